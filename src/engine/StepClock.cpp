#include "StepClock.h"

#include <algorithm>

namespace engine
{
void StepClock::setLengths(int gridNum, int stepLength, int firstStepOfPair, int cycle) noexcept
{
    grid = gridNum;
    straightLength = stepLength;
    firstOfPair = firstStepOfPair;
    cycleLength = cycle;
}

int StepClock::stepLength(int stepIndex) const noexcept
{
    if (!isSwung() || (stepIndex == grid - 1 && grid % 2 == 1))
        return straightLength;
    return stepIndex % 2 == 0 ? firstOfPair : 2 * straightLength - firstOfPair;
}

int StepClock::samplesBeforeNextStep() const noexcept
{
    return stepLength(step) - 1 - samplesIntoStep;
}

bool StepClock::countSample() noexcept
{
    ++samplesIntoCycle;
    samplesIntoStep = wrapIncrement(samplesIntoStep, stepLength(step));
    if (samplesIntoStep != 0)
        return false;
    step = wrapIncrement(step, grid);
    if (step == 0)
    {
        samplesIntoCycle = 0;
        ++cycles;
    }
    return true;
}

void StepClock::countWithinStep(int count) noexcept
{
    samplesIntoCycle += count;
    samplesIntoStep += count;
}

void StepClock::countAcrossSteps(int count) noexcept
{
    if (count <= 0)
        return;
    if (isSwung())
        countSwungSamples(count);
    else
        countStraightSamples(count);
}

// Steps of one length: the steps and cycles begun worked out at once.
void StepClock::countStraightSamples(int count) noexcept
{
    // A shorter step or grid than the counters were running on wraps them at the first step boundary.
    const juce::int64 position = samplesIntoStep % straightLength;
    const juce::int64 stepsBegun = (position + count) / straightLength;
    samplesIntoStep = (int) ((position + count) % straightLength);
    const int from = step % grid;
    if (stepsBegun > 0)
        step = (int) ((from + stepsBegun) % grid);

    // Step k of the stretch begins on its (straightLength - position + (k - 1) straightLength)-th sample;
    // the line is back at step 0 at step grid - from and every grid steps after, and counts from there.
    const juce::int64 firstReturn = grid - from;
    if (stepsBegun < firstReturn)
    {
        samplesIntoCycle += count;
        return;
    }
    const juce::int64 lastReturn = firstReturn + (stepsBegun - firstReturn) / grid * grid;
    cycles += (std::uint64_t)(1 + (stepsBegun - firstReturn) / grid);
    samplesIntoCycle = count - (straightLength - position + (lastReturn - 1) * straightLength);
}

// Steps of two lengths: a step at a time, each counted in one go up to the sample that begins the next.
void StepClock::countSwungSamples(int count) noexcept
{
    while (count > 0)
    {
        const int onlyCounting = samplesBeforeNextStep();
        if (onlyCounting > 0)
        {
            const int counted = std::min(count, onlyCounting);
            countWithinStep(counted);
            count -= counted;
            continue;
        }
        countSample();
        --count;
    }
}

void StepClock::restart() noexcept
{
    step = grid - 1;
    samplesIntoStep = stepLength(step) - 1;
}
} // namespace engine
