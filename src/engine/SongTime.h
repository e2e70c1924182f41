#pragma once

// The host's musical time as the engine reads it, one position per audio block, and the song's grid laid
// over a block: which sample a position of the song falls on.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>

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

// floor(a / b) and the matching remainder, for positions before the song's start too.
inline juce::int64 floorDivide(juce::int64 a, juce::int64 b) noexcept
{
    const auto quotient = a / b;
    return quotient * b > a ? quotient - 1 : quotient;
}

// One block of the song: where it starts, how fast it moves and the bar it starts in, all in quarter notes.
struct SongBlock
{
    double start = 0.0;
    double perSample = 0.0;
    double barLength = 4.0;
    double beatLength = 1.0;
    // The bar the block's first sample lies in: where it starts and its number, bar 1 of the song being 0.
    double barStart = 0.0;
    juce::int64 bar = 0;

    // The song at the host's position; the bar from the host where it holds the position, else from the
    // meter counted from the song's start.
    static SongBlock at(const HostTime& time, double position, double sampleRate) noexcept;
    // The same song numSamples later, at the same tempo and meter.
    SongBlock after(int numSamples) const noexcept;

    double positionOf(double sample) const noexcept { return start + sample * perSample; }
    // The first sample at or after the position. A position a hair past a sample (rounding of the sums
    // that led to it) counts as on it.
    juce::int64 sampleAt(double position) const noexcept;
    // The first bar line, or beat, at or after the position.
    double nextBarLine(double position) const noexcept;
    double nextBeat(double position) const noexcept;
    // The start of the latest period of barsPerPeriod bars, counted from bar 1, at or before the block's
    // start, and that period's number.
    double periodStart(int barsPerPeriod) const noexcept;
    juce::int64 period(int barsPerPeriod) const noexcept { return floorDivide(bar, barsPerPeriod); }
};
// A line's grid laid on the song, in quarter notes.
struct SongGrid
{
    // Where the line's cycle 0 begins: a restart's bar line, or where a note restarted it.
    double origin = 0.0;
    double step = 1.0;
    // The first step of each pair; the step itself when straight.
    double firstOfPair = 1.0;
    int gridNum = 1;

    double cycle() const noexcept { return gridNum * step; }
    // Where step stepIndex of the cycle begins; step gridNum is the next cycle's step 0.
    double boundary(juce::int64 cycleIndex, int stepIndex) const noexcept;
    // The cycle and step in force at the position.
    std::pair<juce::int64, int> locate(double position) const noexcept;
};
} // namespace engine
