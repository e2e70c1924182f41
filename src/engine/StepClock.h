#pragma once

// Where a line stands in its grid of steps, in samples: the step it is on, how far into that step and
// into its cycle, and how many cycles it has begun. It counts samples itself and says how many of the
// next ones only count before its next step begins. Fed by the play-start rules it steps by whole
// samples at the block's tempo; following the song, each step begins on the sample where the song's
// position crosses the step's boundary.

#include "SongTime.h"
#include "StepValues.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <utility>

namespace engine
{
// (counter + 1) mod length, dividing only when the counter wraps.
inline int wrapIncrement(int counter, int length) noexcept
{
    const int next = counter + 1;
    return next < length ? next : next % length;
}

// A step's length and where each of its parts begins, in samples from its first sample: a step with
// repeats starts its block again at the start of each part.
struct StepTiming
{
    static constexpr int maxParts = StepValue::maxRepeats;
    int length = 1;
    std::array<int, maxParts> partStarts{};
};

// A step of a grid laid on the song, timed on a block of it: its first sample and those of its parts are
// the first at or after the song's crossing of their starts.
StepTiming stepTimingOnSong(const SongBlock& block, const SongGrid& grid, juce::int64 cycle, int stepIndex,
                            int parts) noexcept;

class StepClock
{
public:
    // The lengths at this block's tempo, a straight step, the first step of each pair (the step itself
    // when straight) and the cycle; the play-start rules count by them.
    void setLengths(int gridNum, int stepLength, int firstOfPair, int cycleLength) noexcept;

    // Song: the line's grid on this block of the song. Unless told to find its place afresh (a jump, or the
    // first block on the song), the clock keeps its step and counts on, its next step beginning where the
    // song crosses that step's boundary; a boundary the song has just passed begins at the block's first
    // sample. cycleNumber is the number chance knows the grid's cycle 0 by.
    void followSong(const SongBlock& block, const SongGrid& grid, std::uint64_t cycleNumber, bool findPlace,
                    int cycleLength) noexcept;
    bool followsSong() const noexcept { return onSong; }
    // Back to the play-start rules, from where the clock stands.
    void leaveSong() noexcept { onSong = false; }
    // The line's grid on the song, and the number chance knows its cycle 0 by, while it follows it.
    const SongGrid& songGrid() const noexcept { return song; }
    std::uint64_t originCycleNumber() const noexcept { return cycles - (std::uint64_t) songCycle; }

    int gridNum() const noexcept { return grid; }
    int currentStep() const noexcept { return step; }
    int stepSampleCounter() const noexcept { return samplesIntoStep; }
    juce::int64 lineSampleCounter() const noexcept { return samplesIntoCycle; }
    int lineLengthSamples() const noexcept { return cycleLength; }
    // Following the song: the cycle the current step lies in, counted from the grid's origin.
    juce::int64 songCycleIndex() const noexcept { return songCycle; }
    // Cycles begun since the transport started (or, following the song, since the song's start),
    // restarts included: with the step, what keys chance.
    std::uint64_t cyclesBegun() const noexcept { return cycles; }
    bool isSwung() const noexcept { return firstOfPair != straightLength; }

    // How long a step lasts, swing included: the first of each pair lasts firstOfPair, the second the
    // rest of the pair, and the last step of an odd grid is straight.
    int stepLength(int stepIndex) const noexcept
    {
        if (onSong)
            return stepLengthOnSong(stepIndex);
        if (!isSwung() || (stepIndex == grid - 1 && grid % 2 == 1))
            return straightLength;
        return stepIndex % 2 == 0 ? firstOfPair : 2 * straightLength - firstOfPair;
    }
    // The step's length and the starts of its parts, split into parts (1 .. StepTiming::maxParts): whole
    // shares of the play-start length, or following the song, the first sample at or after the song's
    // crossing of each part's start.
    StepTiming stepTiming(int stepIndex, int parts) const noexcept;
    // Following the song: where the current step begins on the song, in quarter notes, and the samples
    // from its first sample to the first at or after quarters later.
    double stepStart() const noexcept { return song.boundary(songCycle, step); }
    int samplesFromStepStart(double quarters) const noexcept;
    // The samples that only count before the next step begins.
    int samplesBeforeNextStep() const noexcept { return currentLength() - 1 - samplesIntoStep; }

    // Counts one sample; true when it begins a step. Inline: it runs once or twice per line and block.
    bool countSample() noexcept
    {
        ++blockSample;
        ++samplesIntoCycle;
        samplesIntoStep = wrapIncrement(samplesIntoStep, currentLength());
        if (samplesIntoStep != 0)
            return false;
        beginNextStep();
        return true;
    }
    // Counts samples on which no step begins.
    void countWithinStep(int count) noexcept
    {
        blockSample += count;
        samplesIntoCycle += count;
        samplesIntoStep += count;
    }
    // Counts samples that may begin steps and cycles, leaving the clock as countSample would.
    void countAcrossSteps(int count) noexcept;
    // Step 0 begins at the next sample counted.
    void restart() noexcept;
    // Following the song: the line's cycle 0 begins at the next sample counted, at origin on the song, and
    // chance knows it by cycleNumber.
    void restartOnSong(double origin, std::uint64_t cycleNumber) noexcept;
    // The transport started: cycles count afresh.
    void forgetCycles() noexcept { cycles = 0; }

private:
    int currentLength() const noexcept { return onSong ? songStepLength : stepLength(step); }
    int stepLengthOnSong(int stepIndex) const noexcept;
    void beginNextStep() noexcept;
    void countStraightSamples(int count) noexcept;
    void countStepByStep(int count) noexcept;
    std::pair<juce::int64, int> placeBeforeBlock() const noexcept;
    void endStepOnItsBoundary() noexcept;

    int grid = 1;
    int straightLength = 1;
    int firstOfPair = 1;
    int cycleLength = 0;
    int step = 0;
    int samplesIntoStep = 0;
    juce::int64 samplesIntoCycle = 0;
    std::uint64_t cycles = 0;

    // Following the song: the block, the grid, the cycle the step lies in counted from the grid's origin,
    // the sample of the block counted last and the length that ends the step on its boundary.
    bool onSong = false;
    SongBlock block;
    SongGrid song;
    juce::int64 songCycle = 0;
    juce::int64 blockSample = -1;
    int songStepLength = 1;
};
} // namespace engine
