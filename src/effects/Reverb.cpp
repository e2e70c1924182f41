#include "Reverb.h"

#include <algorithm>

namespace
{
// Opens the gate where a block started and closes it where one ended, each marker consumed once.
void applyGate(SampleMarkers& markers, juce::LinearSmoothedValue<float>& gate,
               juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    float* const* out = buffer.getArrayOfWritePointers();
    for (int i = 0; i < samples; ++i)
    {
        if (i == markers.start)
        {
            markers.start = -1;
            gate.setTargetValue(1.0f);
        }
        if (i == markers.end)
        {
            markers = {};
            gate.setTargetValue(0.0f);
        }
        const float gain = gate.getNextValue();
        for (int channel = 0; channel < channels; ++channel)
            out[channel][i] *= gain;
    }
}
} // namespace

void ReverbEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    // Below this rate the framework reverb's shortest all-pass (225 samples at 44.1 kHz) gets no sample
    // at all and its index wraps by zero.
    constexpr double lowestReverbRate = 196.0;
    reverb.setSampleRate(std::max(spec.sampleRate, lowestReverbRate));
    gate.reset(spec.sampleRate, 0.02);
}

void ReverbEffect::reset()
{
    reverb.reset();
}

void ReverbEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    const auto level = [&settings](int stem) { return settings.modulated(stem, 1.0f, 0.0f, 1.0f); };
    parameters.dryLevel = level(Stem::REVERBDRYLEVEL);
    parameters.damping = level(Stem::REVERBDAMPING);
    parameters.roomSize = level(Stem::REVERBROOMSIZE);
    parameters.wetLevel = level(Stem::REVERBWETLEVEL);
    parameters.width = level(Stem::REVERBWIDTH);
    reverb.setParameters(parameters);

    context.markHoldingData();
    auto& buffer = context.buffer;
    reverb.processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), context.numSamples);

    // With the gate off the markers stay as the sequencer wrote them and the tail rings on.
    if (settings.live(Stem::REVERBINST) != 0.0f && context.numSamples > 0)
        applyGate(context.stepMarkers, gate, buffer, context.numChannels, context.numSamples);
}
