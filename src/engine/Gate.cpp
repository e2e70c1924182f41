#include "Gate.h"

#include "StepClock.h"

#include <algorithm>
#include <limits>

namespace engine
{
void Gate::setTiming(int duration, float attack, float decay, int startStepLength) noexcept
{
    durationLength = duration;
    attackShare = attack;
    decayShare = decay;
    shape(startStepLength);
}

// One Duration, or with repeats their share of the shorter of the step and the Duration.
void Gate::shape(int startStepLength) noexcept
{
    length = durationLength;
    if (repeatCount > 1)
        length = std::max(1, std::min(startStepLength, durationLength) / repeatCount);

    const auto duration = (float) length;
    attackLength = (juce::int64)(duration * attackShare + 10.0f);
    decayStart = (juce::int64)(duration * (1.0f - decayShare) - 10.0f);
    attackIncrement = 1.0f / (float) attackLength;
    // Rounding of very long blocks could leave no room for the fall.
    decayIncrement = 1.0f / (float) juce::jmax((juce::int64) 1, length - decayStart);
}

void Gate::begin(int step, int repeats, int startStepLength) noexcept
{
    startStep = step;
    repeatCount = repeats;
    position = 1;
    shape(startStepLength);
    repeatsLeft = repeats - 1;
    scheduleNextRepeat(startStepLength);
}

void Gate::repeat(int startStepLength) noexcept
{
    position = 1;
    shape(startStepLength);
    --repeatsLeft;
    scheduleNextRepeat(startStepLength);
}

// Repeat k of n starts k/n of the way through the step.
void Gate::scheduleNextRepeat(int startStepLength) noexcept
{
    if (repeatsLeft <= 0)
        return;
    const int started = repeatCount - repeatsLeft;
    nextRepeatAt = (int) ((juce::int64) started * startStepLength / repeatCount);
}

void Gate::release() noexcept
{
    repeatsLeft = 0;
    if (!isSounding())
        return;
    position = (int) juce::jlimit((juce::int64) position, (juce::int64) length - 1, decayStart);
}

bool Gate::countSample() noexcept
{
    if (!isSounding())
        return false;
    position = wrapIncrement(position, length);
    if (position != 0)
        return false;
    position = notSounding;
    return true;
}

int Gate::samplesBeforeBoundary(int stepSampleCounter, int limit) const noexcept
{
    int count = limit;
    if (isSounding())
        count = juce::jmin(count, length - 1 - position);
    if (repeatsLeft > 0 && nextRepeatAt > stepSampleCounter)
        count = juce::jmin(count, nextRepeatAt - 1 - stepSampleCounter);
    return count;
}

float Gate::nextEnvelopeValue() noexcept
{
    if (!isSounding())
        return envelope = 0.0f;

    float value = envelope;
    if (position < attackLength)
        value += attackIncrement;
    if (position > decayStart)
        value -= decayIncrement;
    if (value >= 1.0f)
        value = 1.0f;
    else if (value <= 0.0f)
        value = 0.0f;
    return envelope = value;
}

void Gate::runStretch(float* gains, int count) noexcept
{
    if (count <= 0)
        return;
    if (!isSounding())
    {
        std::fill(gains, gains + count, 0.0f);
        envelope = 0.0f;
        return;
    }
    for (int i = 0; i < count;)
    {
        const juce::int64 next = position + 1;
        if (next >= attackLength && next <= decayStart)
        {
            // Between the rise and the fall the value is only kept within 0..1, which settles it at once.
            const int held = (int) std::min<juce::int64>(count - i, decayStart - next + 1);
            position += held;
            std::fill(gains + i, gains + i + held, nextEnvelopeValue());
            i += held;
            continue;
        }
        ++position;
        gains[i++] = nextEnvelopeValue();
    }
}

void Gate::setLevel(float newLevel) noexcept
{
    levelTarget = newLevel;
    levelGlide = 0;
    if (envelope == 0.0f || level == newLevel)
    {
        level = newLevel;
        return;
    }
    levelGlide = (int) std::min<juce::int64>(std::numeric_limits<int>::max(), attackLength);
    levelIncrement = (newLevel - level) / (float) levelGlide;
}

void Gate::applyLevel(float* gains, int count) noexcept
{
    int i = 0;
    for (; i < count && levelGlide > 0; ++i)
    {
        level = --levelGlide > 0 ? level + levelIncrement : levelTarget;
        gains[i] *= level;
    }
    // At full level the gate stays as it is, bit for bit.
    if (level != 1.0f)
        for (; i < count; ++i)
            gains[i] *= level;
}
} // namespace engine
