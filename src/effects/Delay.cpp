#include "Delay.h"

#include <cmath>

void DelayEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    delayLine = DelayLineType((int) ((double) longestDelaySeconds * spec.sampleRate));
    delayLine.prepare(spec);
    current = {};
}

// The glide keeps its place: it follows a setting, not the sound.
void DelayEffect::reset()
{
    delayLine.reset();
    current.lastDelayed = {};
}

void DelayEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    context.markHoldingData();
    const float time =
        settings.live(Stem::DELAYSYNC) != 0.0f
            ? tempo::syncedDelaySeconds(context.bpm, settings.modulatedSyncIndex(Stem::DELAYTIMEDELAYSYNC))
            : settings.modulated(Stem::DELAYTIMEDELAY, 1.0f, 0.0f, 1.0f);
    // A tempo too small for single precision makes the synced time infinite: the glide would turn to
    // NaN and so would the read position. No delay outlasts the line anyway.
    const float target = std::isfinite(time) ? time : longestDelaySeconds;
    const float feedback = settings.modulated(Stem::DELAYFEEDBACKDELAY, 1.0f, 0.0f, 1.0f);
    const float wet = settings.modulated(Stem::DELAYDREYWETDELAY, 1.0f, 0.0f, 1.0f);

    auto& state = current;
    const auto longest = (float) delayLine.getMaximumDelayInSamples();
    float* channels[maxChannels] = {context.buffer.getWritePointer(0), context.buffer.getWritePointer(1)};

    for (int i = 0; i < context.numSamples; ++i)
    {
        state.smoothedTime = state.smoothedTime - 0.001f * (state.smoothedTime - target);
        state.delaySamples = (float) ((double) state.smoothedTime * context.sampleRate);
        delayLine.setDelay(juce::jlimit(0.0f, longest, state.delaySamples));
        for (int channel = 0; channel < context.numChannels; ++channel)
        {
            const float x = channels[channel][i];
            // Two huge samples that meet overflow: the line never holds what could not decay.
            const float fed = (x + state.lastDelayed[(size_t) channel]) * feedback;
            delayLine.pushSample(channel, std::isfinite(fed) ? fed : 0.0f);
            const float y = delayLine.popSample(channel);
            state.lastDelayed[(size_t) channel] = y;
            channels[channel][i] = y * wet + x * (1.0f - wet);
        }
    }
}
