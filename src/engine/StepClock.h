#pragma once

// Where a line stands in its grid of steps, in samples: the step it is on, how far into that step and
// into its cycle, and how many cycles it has begun. It counts samples itself and says how many of the
// next ones only count before its next step begins.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace engine
{
// (counter + 1) mod length, dividing only when the counter wraps.
inline int wrapIncrement(int counter, int length) noexcept
{
    const int next = counter + 1;
    return next < length ? next : next % length;
}

class StepClock
{
public:
    // The lengths at this block's tempo: a straight step, the first step of each pair (the step itself
    // when straight) and the cycle.
    void setLengths(int gridNum, int stepLength, int firstOfPair, int cycleLength) noexcept;

    int gridNum() const noexcept { return grid; }
    int currentStep() const noexcept { return step; }
    int stepSampleCounter() const noexcept { return samplesIntoStep; }
    juce::int64 lineSampleCounter() const noexcept { return samplesIntoCycle; }
    int lineLengthSamples() const noexcept { return cycleLength; }
    // Cycles begun since the transport started, restarts included: with the step, what keys chance.
    std::uint64_t cyclesBegun() const noexcept { return cycles; }
    bool isSwung() const noexcept { return firstOfPair != straightLength; }

    // How long a step lasts, swing included: the first of each pair lasts firstOfPair, the second the
    // rest of the pair, and the last step of an odd grid is straight.
    int stepLength(int stepIndex) const noexcept;
    // The samples that only count before the next step begins.
    int samplesBeforeNextStep() const noexcept;

    // Counts one sample; true when it begins a step.
    bool countSample() noexcept;
    // Counts samples on which no step begins.
    void countWithinStep(int count) noexcept;
    // Counts samples that may begin steps and cycles, leaving the clock as countSample would.
    void countAcrossSteps(int count) noexcept;
    // Step 0 begins at the next sample counted.
    void restart() noexcept;
    // The transport started: cycles count afresh.
    void forgetCycles() noexcept { cycles = 0; }

private:
    void countStraightSamples(int count) noexcept;
    void countSwungSamples(int count) noexcept;

    int grid = 1;
    int straightLength = 1;
    int firstOfPair = 1;
    int cycleLength = 0;
    int step = 0;
    int samplesIntoStep = 0;
    juce::int64 samplesIntoCycle = 0;
    std::uint64_t cycles = 0;
};
} // namespace engine
