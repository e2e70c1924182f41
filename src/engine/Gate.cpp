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
    // The step's length counts only with repeats.
    const ShapedFrom from{durationLength, attackShare, decayShare, repeatCount,
                          repeatCount > 1 ? startStepLength : 0};
    if (from == shapedFrom)
        return;
    shapedFrom = from;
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

void Gate::placeOnSong(double stepStart, int duration) noexcept
{
    songStart = stepStart;
    durationLength = duration;
}

void Gate::begin(int step, int repeats, const StepTiming& timing) noexcept
{
    startStep = step;
    repeatCount = repeats;
    position = 1;
    shape(timing.length);
    repeatsLeft = repeats - 1;
    scheduleNextRepeat(timing);
}

void Gate::repeat(const StepTiming& timing) noexcept
{
    position = 1;
    shape(timing.length);
    --repeatsLeft;
    scheduleNextRepeat(timing);
}

// Repeat k of n starts at the step's k-th part of n.
void Gate::scheduleNextRepeat(const StepTiming& timing) noexcept
{
    if (repeatsLeft <= 0)
        return;
    nextRepeatAt = timing.partStarts[(size_t) (repeatCount - repeatsLeft)];
}

void Gate::release() noexcept
{
    repeatsLeft = 0;
    if (!isSounding())
        return;
    position = (int) juce::jlimit((juce::int64) position, (juce::int64) length - 1, decayStart);
}

void Gate::cut(int fadeSamples) noexcept
{
    cutGain = envelope * level;
    fadeLeft = fadeLength = fadeSamples;
    fadingIn = false;
    repeatsLeft = 0;
    position = notSounding;
    envelope = 0.0f;
}

bool Gate::enterAt(int step, int repeats, const StepTiming& timing, int intoStep) noexcept
{
    startStep = step;
    repeatCount = repeats;
    shape(timing.length);
    // The repeat whose gate began last before this point of the step.
    int repeat = repeats - 1;
    while (repeat > 0 && timing.partStarts[(size_t) repeat] > intoStep)
        --repeat;
    // The gate's position at the sample before: it began at position 1 on its first sample.
    const int at = intoStep - timing.partStarts[(size_t) repeat] + 1;
    if (at + 1 >= length)
        return false;
    position = at;
    // The envelope as its rise and fall leave it that far in, added up as the samples would have, so that
    // it goes on exactly as a gate that ran from its start.
    envelope = 0.0f;
    for (juce::int64 p = 1; p <= at; ++p)
    {
        if (p >= attackLength && p <= decayStart)
        {
            p = std::min<juce::int64>(at, decayStart);
            continue;
        }
        if (p < attackLength)
            envelope += attackIncrement;
        if (p > decayStart)
            envelope -= decayIncrement;
        envelope = juce::jlimit(0.0f, 1.0f, envelope);
    }
    repeatsLeft = repeats - 1 - repeat;
    scheduleNextRepeat(timing);
    return true;
}

void Gate::fadeIn(int fadeSamples) noexcept
{
    if (fadeLeft == 0)
        cutGain = 0.0f;
    fadeLeft = fadeLength = fadeSamples;
    fadingIn = true;
}

// A block fading in crossfades with the cut one, so two open gates stay open; a block that starts afresh
// rises under the cut one's fall.
void Gate::fade(float* gains, int count) noexcept
{
    for (int i = 0; i < count && fadeLeft > 0; ++i)
    {
        const float out = (float) --fadeLeft / (float) fadeLength;
        gains[i] = fadingIn ? gains[i] * (1.0f - out) + cutGain * out : std::max(gains[i], cutGain * out);
    }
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

void Gate::scaleByLevel(float* gains, int count) noexcept
{
    int i = 0;
    for (; i < count && levelGlide > 0; ++i)
    {
        level = --levelGlide > 0 ? level + levelIncrement : levelTarget;
        gains[i] *= level;
    }
    if (level != 1.0f)
        for (; i < count; ++i)
            gains[i] *= level;
}
} // namespace engine
