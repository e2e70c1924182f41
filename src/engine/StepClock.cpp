#include "StepClock.h"

#include <algorithm>
#include <limits>

namespace engine
{
namespace
{
int toCount(juce::int64 samples)
{
    return (int) juce::jlimit((juce::int64) 1, (juce::int64) std::numeric_limits<int>::max(), samples);
}
} // namespace

void StepClock::setLengths(int gridNum, int stepLength, int firstStepOfPair, int cycle) noexcept
{
    grid = gridNum;
    straightLength = stepLength;
    firstOfPair = firstStepOfPair;
    cycleLength = cycle;
}

void StepClock::followSong(const SongBlock& newBlock, const SongGrid& newGrid, std::uint64_t cycleNumber,
                           bool findPlace, int cycle) noexcept
{
    const bool countsOn = onSong && !findPlace;
    const auto ownCycle = songCycle;
    const int ownStep = step;
    onSong = true;
    block = newBlock;
    song = newGrid;
    grid = newGrid.gridNum;
    cycleLength = cycle;
    blockSample = -1;

    const auto [foundCycle, foundStep] = placeBeforeBlock();
    const bool onItsStep = foundCycle == ownCycle && foundStep == ownStep;
    const bool justPassed =
        foundStep == (ownStep + 1) % grid && foundCycle == ownCycle + (foundStep == 0 ? 1 : 0);
    if (countsOn && justPassed)
    {
        // The song crossed the step's boundary between blocks: the step begins at the first sample.
        cycles = cycleNumber + (std::uint64_t) songCycle;
        songStepLength = samplesIntoStep + 1;
        return;
    }
    if (!(countsOn && onItsStep))
    {
        songCycle = foundCycle;
        step = foundStep;
        samplesIntoStep = toCount(-block.sampleAt(song.boundary(songCycle, step))) - 1;
        samplesIntoCycle = -1 - block.sampleAt(song.boundary(songCycle, 0));
    }
    cycles = cycleNumber + (std::uint64_t) songCycle;
    endStepOnItsBoundary();
}

// The cycle and step in force at the sample before the block: the sample arithmetic has the last word on
// which side of a boundary a position lies.
std::pair<juce::int64, int> StepClock::placeBeforeBlock() const noexcept
{
    auto [cycleIndex, stepIndex] = song.locate(block.positionOf(-1.0));
    if (block.sampleAt(song.boundary(cycleIndex, stepIndex + 1)) <= -1)
    {
        stepIndex = (stepIndex + 1) % grid;
        cycleIndex += stepIndex == 0 ? 1 : 0;
    }
    else if (block.sampleAt(song.boundary(cycleIndex, stepIndex)) > -1)
    {
        cycleIndex -= stepIndex == 0 ? 1 : 0;
        stepIndex = (stepIndex + grid - 1) % grid;
    }
    return {cycleIndex, stepIndex};
}

// The step ends on the sample where the song crosses its boundary, or at the next sample if the song is
// past it.
void StepClock::endStepOnItsBoundary() noexcept
{
    const auto next = block.sampleAt(song.boundary(songCycle, step + 1));
    const auto stepStart = blockSample - samplesIntoStep;
    songStepLength = toCount(std::max(next - stepStart, (juce::int64) samplesIntoStep + 1));
}

int StepClock::stepLengthOnSong(int stepIndex) const noexcept
{
    return toCount(block.sampleAt(song.boundary(songCycle, stepIndex + 1)) -
                   block.sampleAt(song.boundary(songCycle, stepIndex)));
}

StepTiming StepClock::stepTiming(int stepIndex, int parts) const noexcept
{
    if (onSong)
        return stepTimingOnSong(block, song, songCycle, stepIndex, parts);
    StepTiming timing;
    timing.length = stepLength(stepIndex);
    parts = juce::jlimit(1, StepTiming::maxParts, parts);
    for (int part = 1; part < parts; ++part)
        timing.partStarts[(size_t) part] = (int) ((juce::int64) part * timing.length / parts);
    return timing;
}

StepTiming stepTimingOnSong(const SongBlock& block, const SongGrid& grid, juce::int64 cycle, int stepIndex,
                            int parts) noexcept
{
    StepTiming timing;
    const double from = grid.boundary(cycle, stepIndex);
    const double span = grid.boundary(cycle, stepIndex + 1) - from;
    const auto first = block.sampleAt(from);
    timing.length = toCount(block.sampleAt(from + span) - first);
    parts = juce::jlimit(1, StepTiming::maxParts, parts);
    for (int part = 1; part < parts; ++part)
        timing.partStarts[(size_t) part] = toCount(block.sampleAt(from + span * part / parts) - first);
    return timing;
}

int StepClock::samplesFromStepStart(double quarters) const noexcept
{
    return toCount(block.sampleAt(stepStart() + quarters) - (blockSample - samplesIntoStep));
}

void StepClock::beginNextStep() noexcept
{
    step = wrapIncrement(step, grid);
    if (step == 0)
    {
        samplesIntoCycle = 0;
        ++cycles;
        ++songCycle;
    }
    if (onSong)
        endStepOnItsBoundary();
}

void StepClock::countAcrossSteps(int count) noexcept
{
    if (count <= 0)
        return;
    if (isSwung() || onSong)
        countStepByStep(count);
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

// Steps of several lengths: a step at a time, each counted in one go up to the sample that begins the
// next.
void StepClock::countStepByStep(int count) noexcept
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
    if (onSong)
    {
        restartOnSong(block.positionOf((double) blockSample + 1.0), cycles + 1);
        return;
    }
    step = grid - 1;
    samplesIntoStep = stepLength(step) - 1;
}

void StepClock::restartOnSong(double origin, std::uint64_t cycleNumber) noexcept
{
    song.origin = origin;
    songCycle = -1;
    step = grid - 1;
    cycles = cycleNumber - 1;
    songStepLength = samplesIntoStep + 1;
}
} // namespace engine
