#pragma once

// One line's parameters as the engine and its effects read them: plain values the host and the editor
// write, bound once when the instance is made and read lock-free on any thread.

#include "../SharedTables.h"

#include <array>
#include <atomic>

struct LineParameters
{
    using Value = const std::atomic<float>*;

    // The line's settings by stem; the block stem and the three global stems belong to no line.
    std::array<Value, numStems> settings{};
    // The host's view of the line's steps in the pattern selected for editing.
    std::array<Value, numBlocks> blocks{};
    // The share of each pair of steps its first step lasts, in percent.
    Value swing = nullptr;
    // How notes and hits run the line, the note that does, and whether its velocity scales the levels.
    Value triggerMode = nullptr;
    Value triggerNote = nullptr;
    Value triggerVelocity = nullptr;

    static float read(Value value) noexcept { return value->load(std::memory_order_relaxed); }
    float live(int stem) const noexcept { return read(settings[(size_t) stem]); }
    float block(int number) const noexcept { return read(blocks[(size_t) number]); }
};

// The parameters of the whole plug-in, bound the same way.
struct GlobalParameters
{
    using Value = LineParameters::Value;

    Value restartBars = nullptr;         // GlobalRestncBar
    Value mixVolume = nullptr;           // GLOBALMIXVOLUME
    Value dryWet = nullptr;              // GLOBALDRYWET
    Value pattern = nullptr;             // PATTERN, 1 to 16
    Value patternQuantisation = nullptr; // PATTERNQUANT
    Value patternNote = nullptr;         // PATTERNNOTE
    Value hitThreshold = nullptr;        // HITTHRESHOLD, dB
    Value hitHold = nullptr;             // HITHOLD, ms
    Value clock = nullptr;               // CLOCK

    static float read(Value value) noexcept { return LineParameters::read(value); }
};
