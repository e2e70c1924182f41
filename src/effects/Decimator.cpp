/*
 * Bit-crushes and sample-holds each channel in place, then runs every channel through its low-pass
 * filter, whose cutoff is the parameter plus its automation.
 */
#include "Decimator.h"

#include <cmath>

void DecimatorEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    const int numSamples = context.numSamples;
    const int numChannels = context.numChannels;
    const float cutoff = juce::jlimit(0.0f, 1.0f,
                                      Filter::cutoffFraction(settings.live(Stem::CUTOFFDECIMATOR)) +
                                          settings.automation(Stem::CUTOFFDECIMATOR).first);
    for (auto& filter : filters)
        filter.setCutoff((double) cutoff);

    const int rate = (int) settings.modulated(Stem::RATEDECIMATOR, 30.0f, 1.0f, 30.0f);
    const int bits = (int) settings.modulated(Stem::BITDECIMATOR, 16.0f, 1.0f, 16.0f);
    // With 16 bits the quantum is 1/65536; fmod keeps the sign, so values are cut toward zero onto
    // those steps.
    const float quantum = 1.0f / std::pow(2.0f, (float) bits);

    context.markHoldingData();
    float* const* samples = context.buffer.getArrayOfWritePointers();
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* x = samples[channel];
        // Held groups restart with every audio block; held counts j mod rate.
        for (int j = 0, held = 0; j < numSamples; ++j, held = held + 1 == rate ? 0 : held + 1)
            x[j] = held == 0 ? x[j] - std::fmod(x[j], quantum) : x[j - held];
    }
    filterBlock(filters, samples, numChannels, numSamples);
}
