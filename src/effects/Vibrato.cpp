/*
 * Implements the vibrato by reading each sample back from a per-channel ring buffer at a point
 * that the modulation oscillator swings behind the write point. prepare must run first: it sizes
 * the ring to five seconds of samples, and reset zeroes it. process stores each input sample, then
 * replaces it with a linearly interpolated sample from behind. The write index carries over from
 * one block to the next.
 */
#include "Vibrato.h"

#include <cmath>

namespace
{
// The vibrato reads at most this many samples behind the newest one, whatever the sample rate.
constexpr int longestVibratoDelay = 201;
} // namespace

void VibratoEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    size = (int) (5.0 * spec.sampleRate);
    for (auto& channel : channels)
        channel.resize((size_t) size, 0.0f);
    writeIndex = 0;
}

void VibratoEffect::reset()
{
    clearChannels(channels);
    writeIndex = 0;
}

void VibratoEffect::process(EffectContext& context)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& settings = context.settings;
    const int numSamples = context.numSamples;
    auto& lfo = context.lfos.modulation;
    lfo.update(settings.modulated(Stem::VIBRATOLFOFREQ, 40.0f, 0.0f, 40.0f),
               (int) settings.live(Stem::VIBRATOLFOWAVE));

    // The width moves from where the automation line was at the last block to where it is now.
    const auto [modulation, previousModulation] = settings.automation(Stem::VIBRATOWIDTH);
    const float plainWidth = settings.live(Stem::VIBRATOWIDTH);
    // Automation counts double and the sum is clamped: with a plain width of 0.3 and a modulation
    // of 0.2, the width is 0.7.
    const float startWidth = juce::jlimit(0.0f, 1.0f, plainWidth + 2.0f * previousModulation);
    const float endWidth = juce::jlimit(0.0f, 1.0f, plainWidth + 2.0f * modulation);
    const float widthStep = numSamples > 0 ? (endWidth - startWidth) / (float) numSamples : 0.0f;
    context.markHoldingData();

    // A ring this short cannot hold the longest delay, so the block passes through unchanged; this
    // is also the case before prepare, while size is 0.
    if (size <= longestVibratoDelay)
        return;
    float* line[maxChannels] = {context.buffer.getWritePointer(0), context.buffer.getWritePointer(1)};
    float* stored[maxChannels] = {channels[0].data(), channels[1].data()};
    float width = startWidth;
    int write = writeIndex;

    lfo.forEachValue(numSamples,
                     [&](int i, float lfoOutput)
                     {
                         // The step is added before use, so the block's last sample lands exactly
                         // on endWidth.
                         width += widthStep;
                         for (int channel = 0; channel < maxChannels; ++channel)
                             stored[channel][write] = line[channel][i];

                         const auto lfoValue = (double) lfoOutput;
                         // With lfoValue times width in -1..1, the offset runs from -200 to 0, so
                         // the read point lies 1 to 201 samples behind the write.
                         const float offset = (float) (-100.0 * (lfoValue * (double) width + 1.0));
                         // Adding size keeps fmod's argument positive. With write 0, offset -100
                         // and size 220500, read is 220399: 101 samples behind, wrapped to the
                         // ring's end.
                         const float read =
                             std::fmod((float) write + offset + (float) size - 1.0f, (float) size);
                         const int first = (int) std::floor(read);
                         const float fraction = read - (float) first;
                         const int second = (first + 1) % size;
                         for (int channel = 0; channel < maxChannels; ++channel)
                         {
                             const float* samples = stored[channel];
                             line[channel][i] =
                                 samples[first] + (samples[second] - samples[first]) * fraction;
                         }
                         // The write index wraps to 0 at size, not by modulo.
                         write = write + 1 == size ? 0 : write + 1;
                     });
    writeIndex = write;
}
