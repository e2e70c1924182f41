/*
 * Mixes each input sample with a delayed copy read from the line's ring buffer. The delay comes
 * from the comb delay parameter, its automation and the line's comb LFO. The block is first
 * written into the ring, and each output sample then reads back from it at a fractional position
 * with linear interpolation.
 */
#include "CombFilter.h"
#include "RingReader.h"

#include <algorithm>
#include <cmath>

void CombFilterEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    const int numSamples = context.numSamples;
    const int numChannels = context.numChannels;
    delayRamp.setTargetValue(settings.live(Stem::COBFILTERDELAY));
    delayRamp.skip(numSamples);
    // The ramp skips the whole block, so this one value, one step past the block's end, serves
    // every sample.
    const float delay = delayRamp.getNextValue();

    auto& lfo = context.lfos.comb;
    context.updateLfo(lfo, (int) settings.live(Stem::COMBFILTEROFWAVE), Stem::COMBFILTERSYNC,
                      Stem::COMBFILTEROFFREQSYNC, Stem::COMBFILTEROFFREQ, 50.0f);
    const float depth = settings.modulated(Stem::COMBFILTERDEPTH, 1.0f, 0.0f, 1.0f);

    context.markHoldingData();
    auto& ring = context.ring;
    if (numSamples < 1 || !ring.isReady(numChannels))
        return;
    const int start = ring.moveBlockIn(context.buffer, numChannels, numSamples);

    // The delay automation ramps across the block from its previous value.
    const auto [modulation, previousModulation] = settings.automation(Stem::COBFILTERDELAY);
    const float endDelay = juce::jlimit(0.0f, 10.0f, delay + 10.0f * modulation);
    const float startDelay = juce::jlimit(0.0f, 10.0f, delay + 10.0f * previousModulation);
    // currentDelay steps before its first use, so the ramp ends exactly on endDelay: from 2 to 4
    // ms over 4 samples the step is 0.5, and the samples use 2.5, 3, 3.5 and 4 ms.
    const float delayStep = (endDelay - startDelay) / (float) numSamples;
    float* const* out = context.buffer.getArrayOfWritePointers();
    float currentDelay = startDelay;

    lfo.forEachValue(numSamples,
                     [&](int i, float lfoOutput)
                     {
                         currentDelay += delayStep;
                         const auto lfoValue = (double) lfoOutput;
                         // In samples, whatever the sample rate.
                         const float sweep = std::max(
                             0.0f, (float) ((lfoValue * (double) (depth * endDelay) + endDelay) * 10.0));
                         // The read point is the sample's ring index minus the delay in samples
                         // and minus the sweep; at 48 kHz, a 2 ms delay reads 96 samples back.
                         const auto position =
                             (float) ((double) (start + i) +
                                      (double) currentDelay * context.sampleRate / -1000.0 - (double) sweep);
                         const auto read = ring_reader::locate(position, ring.size);
                         const int current = (start + i) % ring.size;
                         for (int channel = 0; channel < numChannels; ++channel)
                         {
                             const float* stored = ring.channels[(size_t) channel].data();
                             out[channel][i] = stored[read.i0] * (1.0f - read.frac) +
                                               stored[read.i1] * read.frac + stored[current];
                         }
                     });
}
