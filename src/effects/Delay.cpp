#include "Delay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A one-pole glide of the smoothed time toward the target, per sample.
float glide(float time, float target)
{
    return time - 0.001f * (time - target);
}

constexpr juce::int64 unbounded = std::numeric_limits<juce::int64>::max() / 2;
} // namespace

void DelayEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    delayLine = DelayLineType((int) ((double) longestDelaySeconds * spec.sampleRate));
    delayLine.prepare(spec);
    current = {};
    silentSamples = unbounded;
    silentChannels = maxChannels;
}

// The glide keeps its place: it follows a setting, not the sound.
void DelayEffect::reset()
{
    delayLine.reset();
    current.lastDelayed = {};
    silentSamples = unbounded;
    silentChannels = maxChannels;
}

void DelayEffect::heardSound(int numChannels) noexcept
{
    silentSamples = 0;
    silentChannels = numChannels;
}

DelayEffect::Settings DelayEffect::readSettings(const EffectContext& context)
{
    const auto& settings = context.settings;
    const float time =
        settings.live(Stem::DELAYSYNC) != 0.0f
            ? tempo::syncedDelaySeconds(context.bpm, settings.modulatedSyncIndex(Stem::DELAYTIMEDELAYSYNC))
            : settings.modulated(Stem::DELAYTIMEDELAY, 1.0f, 0.0f, 1.0f);
    // A tempo too small for single precision makes the synced time infinite: the glide would turn to
    // NaN and so would the read position. No delay outlasts the line anyway.
    return {std::isfinite(time) ? time : longestDelaySeconds,
            settings.modulated(Stem::DELAYFEEDBACKDELAY, 1.0f, 0.0f, 1.0f),
            settings.modulated(Stem::DELAYDREYWETDELAY, 1.0f, 0.0f, 1.0f)};
}

void DelayEffect::skipSilence(EffectContext& context)
{
    const float target = readSettings(context).time;
    for (int i = 0; i < context.numSamples; ++i)
    {
        const float next = glide(current.smoothedTime, target);
        // Settled: every further step would give the same.
        if (next == current.smoothedTime)
            break;
        current.smoothedTime = next;
    }
    if (context.numSamples > 0)
        current.delaySamples = (float) ((double) current.smoothedTime * context.sampleRate);
}

void DelayEffect::process(EffectContext& context)
{
    context.markHoldingData();
    const auto [target, feedback, wet] = readSettings(context);
    if (context.numChannels != silentChannels)
        heardSound(context.numChannels);

    auto& state = current;
    const auto longest = (float) delayLine.getMaximumDelayInSamples();
    float* channels[maxChannels] = {context.buffer.getWritePointer(0), context.buffer.getWritePointer(1)};
    bool pushedSound = false;

    for (int i = 0; i < context.numSamples; ++i)
    {
        state.smoothedTime = glide(state.smoothedTime, target);
        state.delaySamples = (float) ((double) state.smoothedTime * context.sampleRate);
        delayLine.setDelay(juce::jlimit(0.0f, longest, state.delaySamples));
        for (int channel = 0; channel < context.numChannels; ++channel)
        {
            const float x = channels[channel][i];
            // Two huge samples that meet overflow: the line never holds what could not decay.
            const float fed = (x + state.lastDelayed[(size_t) channel]) * feedback;
            const float pushed = std::isfinite(fed) ? fed : 0.0f;
            pushedSound |= pushed != 0.0f;
            delayLine.pushSample(channel, pushed);
            const float y = delayLine.popSample(channel);
            state.lastDelayed[(size_t) channel] = y;
            channels[channel][i] = y * wet + x * (1.0f - wet);
        }
    }
    if (pushedSound)
        heardSound(context.numChannels);
    else
        silentSamples = std::min(unbounded, silentSamples + context.numSamples);
}
