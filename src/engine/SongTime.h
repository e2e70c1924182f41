#pragma once

// The host's musical time as the engine reads it: one position per audio block.

#include <juce_core/juce_core.h>

#include <optional>

namespace engine
{
// CLOCK's choices, in order: what the lines count their steps from.
enum class ClockSource : int
{
    playStart,
    song
};

// The host's time at the first sample of a block, read once from its play head.
struct HostTime
{
    double bpm = 120.0;
    bool playing = false;
    // Quarter notes from the song's start; none when the host gives no position.
    std::optional<double> ppq;
    int numerator = 4;
    int denominator = 4;
    // Quarter notes from the song's start to the bar the position lies in, and that bar's number from 0,
    // where the host gives them.
    std::optional<double> lastBarStart;
    std::optional<juce::int64> barCount;
};
} // namespace engine
