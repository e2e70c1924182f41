#include "SongTime.h"

#include <cmath>
#include <limits>

namespace engine
{
namespace
{
// Sums of quarter notes carry rounding of about 1e-12 of a quarter; a millionth of a sample is far above
// it and far below anything audible.
constexpr double onTheSample = 1e-6;
// Whole bars or beats between two positions, a hair's rounding forgiven.
double wholeUnitsAfter(double from, double position, double unit) noexcept
{
    return std::ceil((position - from) / unit - onTheSample);
}

bool isWhole(double value) noexcept
{
    return std::abs(value - std::round(value)) < 1e-9;
}
} // namespace

SongBlock SongBlock::at(const HostTime& time, double position, double sampleRate) noexcept
{
    SongBlock block;
    block.start = position;
    block.perSample = time.bpm / 60.0 / sampleRate;
    block.barLength = time.numerator * 4.0 / time.denominator;
    block.beatLength = 4.0 / time.denominator;
    // Some hosts report bars of four quarter notes whatever the meter: a bar start that does not hold the
    // position within one bar of the meter, or that lies off the meter's bar lines with no bar number to
    // vouch for it, is not the song's.
    if (time.lastBarStart && position - *time.lastBarStart >= -onTheSample * block.perSample &&
        position - *time.lastBarStart < block.barLength &&
        (time.barCount || isWhole(*time.lastBarStart / block.barLength)))
    {
        block.barStart = *time.lastBarStart;
        block.bar = time.barCount.value_or(std::llround(block.barStart / block.barLength));
        return block;
    }
    block.bar = (juce::int64) std::floor((position + onTheSample * block.perSample) / block.barLength);
    block.barStart = (double) block.bar * block.barLength;
    return block;
}

SongBlock SongBlock::after(int numSamples) const noexcept
{
    auto next = *this;
    next.start = positionOf(numSamples);
    const auto barsOn =
        (juce::int64) std::floor((next.start - barStart + onTheSample * perSample) / barLength);
    next.bar = bar + barsOn;
    next.barStart = barStart + (double) barsOn * barLength;
    return next;
}

juce::int64 SongBlock::sampleAt(double position) const noexcept
{
    const double samples = std::ceil((position - start) / perSample - onTheSample);
    constexpr auto far = (double) (std::numeric_limits<juce::int64>::max() / 4);
    return (juce::int64) juce::jlimit(-far, far, samples);
}

double SongBlock::nextBarLine(double position) const noexcept
{
    return barStart + wholeUnitsAfter(barStart, position, barLength) * barLength;
}

double SongBlock::nextBeat(double position) const noexcept
{
    return barStart + wholeUnitsAfter(barStart, position, beatLength) * beatLength;
}

double SongBlock::periodStart(int barsPerPeriod) const noexcept
{
    const auto barsIn = bar - period(barsPerPeriod) * barsPerPeriod;
    return barStart - (double) barsIn * barLength;
}

double SongGrid::boundary(juce::int64 cycleIndex, int stepIndex) const noexcept
{
    const double cycleStart = origin + (double) cycleIndex * cycle();
    if (stepIndex >= gridNum)
        return cycleStart + cycle();
    return cycleStart + (double) (stepIndex / 2) * 2.0 * step + (stepIndex % 2 == 1 ? firstOfPair : 0.0);
}

std::pair<juce::int64, int> SongGrid::locate(double position) const noexcept
{
    const auto cycleIndex = (juce::int64) std::floor((position - origin) / cycle());
    const double intoCycle = position - origin - (double) cycleIndex * cycle();
    const auto pair = (int) std::floor(intoCycle / (2.0 * step));
    const double intoPair = intoCycle - (double) pair * 2.0 * step;
    const int stepIndex = 2 * pair + (intoPair >= firstOfPair ? 1 : 0);
    return {cycleIndex, juce::jlimit(0, gridNum - 1, stepIndex)};
}
} // namespace engine
