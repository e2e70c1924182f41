/*
 * Shapes a line's buffer in place with either of two distortions. ObsDist reads its mode, drive,
 * mix and threshold once per block and runs every sample of each channel through the shaper for
 * that mode. DISTORTION glides drive, threshold and cutoff through 10 ms linear ramps. It steps
 * drive and threshold once per sample for all channels, then passes the shaped block through its
 * per-channel filters, whose cutoff follows its own ramp. shaping::withMode hands the lambda the
 * mode as a compile-time value, so each per-sample call names its shaper directly. prepare must
 * run before process so the ramps know the sample rate.
 */
#include "Distortions.h"

namespace
{
// filterBlock at the cutoff of each moment. A cutoff that holds still is set once: setting it again for
// every sample would change nothing.
void filterWithGlidingCutoff(juce::LinearSmoothedValue<float>& cutoffs, ChannelFilters& filters,
                             float* const* samples, int channels, int count)
{
    // Once the ramp has settled, getNextValue returns the target. One setCutoff on every filter,
    // including those past the channels in use, then serves the whole block through the plain
    // loop.
    if (!cutoffs.isSmoothing())
    {
        for (auto& filter : filters)
            filter.setCutoff((double) cutoffs.getNextValue());
        filterBlock(filters, samples, channels, count);
        return;
    }
    // While gliding, the cutoff steps once per sample, and every channel's filter takes that same
    // value.
    for (int i = 0; i < count; ++i)
    {
        const auto cutoff = (double) cutoffs.getNextValue();
        for (int channel = 0; channel < channels; ++channel)
        {
            auto& filter = filters[(size_t) channel];
            filter.setCutoff(cutoff);
            samples[channel][i] = shaping::finiteOrZero((float) filter.process((double) samples[channel][i]));
        }
    }
}
} // namespace

void ObsDistEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    // Live value plus seven times the automation, clamped to 0..6 and truncated: live 2 with
    // automation 0.5 gives 5.5, so mode 5.
    state.mode = (int) settings.modulated(Stem::DISTMODE, 7.0f, 0.0f, 6.0f);
    state.drive = settings.modulated(Stem::DISTDRIVE, 25.0f, 0.0f, 25.0f);
    state.mix = settings.modulated(Stem::DISTMIX, 1.0f, 0.0f, 1.0f);
    state.threshold = settings.modulated(Stem::DISTTRESHOLD, 1.0f, 0.0f, 1.0f);

    context.markHoldingData();
    shaping::withMode<obs_dist::shapers.size()>(
        state.mode,
        [this, &context](auto mode)
        {
            for (int channel = 0; channel < context.numChannels; ++channel)
            {
                float* samples = context.buffer.getWritePointer(channel);
                for (int i = 0; i < context.numSamples; ++i)
                    samples[i] = shaping::finiteOrZero(obs_dist::processAt<mode>(state, samples[i]));
            }
        });
}

void DistortionEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    state = {};
    // At 48 kHz a 0.01 s ramp takes 480 steps. Resetting also snaps each ramp onto its target, so
    // the first block after prepare does not glide.
    for (auto* ramp : {&drive, &threshold, &cutoff})
        ramp->reset(spec.sampleRate, 0.01);
}

void DistortionEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    const int numSamples = context.numSamples;
    const int numChannels = context.numChannels;
    drive.setTargetValue(settings.modulated(Stem::DISTDRIVE2, 25.0f, 0.0f, 25.0f));
    threshold.setTargetValue(settings.modulated(Stem::DISTTRESHOLD2, 1.0f, 0.0f, 1.0f));
    // The automation is added to the cutoff fraction, not to the raw parameter: a fraction of 0.8
    // plus automation 0.3 clamps to 1.
    cutoff.setTargetValue(juce::jlimit(0.0f, 1.0f,
                                       Filter::cutoffFraction(settings.live(Stem::DISTCUTOFF2)) +
                                           settings.automation(Stem::DISTCUTOFF2).first));

    // The mode follows the live value alone; its automation is not read here.
    state.mode = (int) settings.live(Stem::DISTMODE2);
    state.mix = settings.modulated(Stem::DISTMIX2, 1.0f, 0.0f, 1.0f);

    context.markHoldingData();
    // An empty block returns before any ramp steps, so the glide does not move. The buffer has
    // already been marked as holding data.
    if (numSamples < 1)
        return;

    float* const* samples = context.buffer.getArrayOfWritePointers();
    shaping::withMode<distortion2::shapers.size()>(
        state.mode,
        [this, samples, numSamples, numChannels](auto mode)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                // Threshold and drive step once per sample, before the channel loop, so every
                // channel sees the same values at that sample.
                state.threshold = threshold.getNextValue();
                state.drive = drive.getNextValue();
                // Some shapers overflow or divide by almost 0 at extreme settings: not a value for the
                // filter.
                for (int channel = 0; channel < numChannels; ++channel)
                    samples[channel][i] =
                        shaping::finiteOrZero(distortion2::processAt<mode>(state, samples[channel][i]));
            }
        });

    // Filtering comes after shaping for the whole block, so the filter only ever receives
    // finiteOrZero output.
    filterWithGlidingCutoff(cutoff, filters, context.buffer.getArrayOfWritePointers(), numChannels,
                            numSamples);
}
