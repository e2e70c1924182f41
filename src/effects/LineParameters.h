#pragma once

// One line's parameters as the engine and its effects read them: plain values the host and the editor
// write, bound once when the instance is made and read lock-free on any thread.

#include "../SharedTables.h"

#include <array>
#include <atomic>
#include <functional>

// A parameter's plain value by its ID; none for an ID without one.
using FindParameterValue = std::function<const std::atomic<float>*(const juce::String& id)>;

struct LineParameters
{
    using Value = const std::atomic<float>*;

    // The line's settings packed in stem order, without the stems that belong to no line.
    std::array<Value, numLineSettings> settings{};
    // The host's view of the line's steps in the pattern selected for editing.
    std::array<Value, numBlocks> blocks{};
    // The share of each pair of steps its first step lasts, in percent.
    Value swing = nullptr;
    // How notes and hits run the line, the note that does, and whether its velocity scales the levels.
    Value triggerMode = nullptr;
    Value triggerNote = nullptr;
    Value triggerVelocity = nullptr;

    // Every member of line number `line`, found by its parameter's ID.
    void bind(int line, const FindParameterValue& find);

    static float read(Value value) noexcept { return value->load(std::memory_order_relaxed); }
    static constexpr size_t placeOf(int stem) noexcept { return (size_t) lineSettingPlaces[(size_t) stem]; }
    Value& setting(int stem) noexcept { return settings[placeOf(stem)]; }
    float live(int stem) const noexcept { return read(settings[placeOf(stem)]); }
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

    void bind(const FindParameterValue& find);

    static float read(Value value) noexcept { return LineParameters::read(value); }
};
