/*
 * Runs the reverb tank over the line's stereo buffer and, when REVERBINST is on, gates the result
 * by the step markers that flag where a block starts and ends. Each call first passes the
 * modulated settings to the tank through setUp, which restarts a glide countdown whenever they
 * differ from the tank's current ones. render then processes the audio, counts the glide down and
 * applies the gate. skipSilence renders silent input only while that glide runs; otherwise it just
 * steps the gate and consumes the markers, so both keep time. heardSound records whether any
 * non-zero input has reached the tank since prepare or reset.
 */
#include "Reverb.h"

#include <algorithm>
#include <cmath>

namespace
{
// Opens the gate where a block started and closes it where one ended, each marker consumed once.
// Without channels it only takes the markers and steps the ramp.
void applyGate(SampleMarkers& markers, juce::LinearSmoothedValue<float>& gate, float* const* out,
               int channels, int samples)
{
    for (int i = 0; i < samples; ++i)
    {
        // A marker fires only when it equals i, so markers outside 0..samples-1 never match here
        // and are left untouched.
        if (i == markers.start)
        {
            markers.start = -1;
            gate.setTargetValue(1.0f);
        }
        if (i == markers.end)
        {
            // If start and end share a sample, the start is handled first, so that sample's gate
            // target still ends at 0.
            markers = {};
            gate.setTargetValue(0.0f);
        }
        // The ramp steps once per sample even with zero channels, so the 20 ms gate keeps time
        // through skipped silence.
        const float gain = gate.getNextValue();
        for (int channel = 0; channel < channels; ++channel)
            out[channel][i] *= gain;
    }
}
bool inBlock(int marker, int samples)
{
    // -1 and any position past this call's samples count as no marker.
    return marker >= 0 && marker < samples;
}

bool sameSettings(const ReverbTank::Parameters& a, const ReverbTank::Parameters& b)
{
    // Exact float equality, so any change, however small, restarts the whole glide; setUp never
    // writes freezeMode, so it compares as whatever the member already holds.
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel &&
           a.dryLevel == b.dryLevel && a.width == b.width && a.freezeMode == b.freezeMode;
}

bool holdsSound(const juce::AudioBuffer<float>& buffer, int samples)
{
    // Only channels 0 and 1 are read; a min/max range equal to the empty Range means every sample
    // is exactly 0.
    for (int channel = 0; channel < 2; ++channel)
        if (buffer.findMinMax(channel, 0, samples) != juce::Range<float>())
            return true;
    return false;
}

// The reverb ramps its gains over 10 ms.
constexpr double reverbGlideSeconds = 0.01;
} // namespace

void ReverbEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    // Below this rate the reverb's shortest all-pass (225 samples at 44.1 kHz) would get no sample at all.
    constexpr double lowestReverbRate = 196.0;
    const double rate = std::max(spec.sampleRate, lowestReverbRate);
    reverb.setSampleRate(rate);
    // The tank's 10 ms glide in samples: at 48 kHz, floor(0.01 × 48000) = 480.
    glideLength = (int) std::floor(reverbGlideSeconds * rate);
    glideSamples = 0;
    heardSound = false;
    // The gate snaps to its current target and will ramp over 20 ms at the real rate, not the
    // raised one.
    gate.reset(spec.sampleRate, 0.02);
}

void ReverbEffect::reset()
{
    reverb.reset();
    // Only the tank's delays and heardSound are cleared; the gate and the glide count carry on.
    heardSound = false;
}

void ReverbEffect::process(EffectContext& context)
{
    setUp(context);
    render(context);
}

void ReverbEffect::skipSilence(EffectContext& context)
{
    // The tank's smoothed gains only advance while it processes, so during a glide the silent
    // block is rendered in full.
    if (setUp(context))
    {
        render(context);
        return;
    }
    const auto& markers = context.stepMarkers;
    const int samples = context.numSamples;
    // With the gate off, or no ramp or marker in this call, nothing needs stepping and the markers
    // stay as written.
    if (context.settings.live(Stem::REVERBINST) != 0.0f && samples > 0 &&
        (gate.isSmoothing() || inBlock(markers.start, samples) || inBlock(markers.end, samples)))
        applyGate(context.stepMarkers, gate, nullptr, 0, samples);
}

bool ReverbEffect::setUp(const EffectContext& context)
{
    const auto& settings = context.settings;
    // Every tank setting is read through the same call, clamped to 0..1.
    const auto level = [&settings](int stem) { return settings.modulated(stem, 1.0f, 0.0f, 1.0f); };
    parameters.dryLevel = level(Stem::REVERBDRYLEVEL);
    parameters.damping = level(Stem::REVERBDAMPING);
    parameters.roomSize = level(Stem::REVERBROOMSIZE);
    parameters.wetLevel = level(Stem::REVERBWETLEVEL);
    parameters.width = level(Stem::REVERBWIDTH);
    // Compared before setParameters replaces the tank's copy; a change restarts the countdown at
    // its full length.
    if (!sameSettings(parameters, reverb.getParameters()))
        glideSamples = glideLength;
    reverb.setParameters(parameters);
    return glideSamples > 0;
}

void ReverbEffect::render(EffectContext& context)
{
    context.markHoldingData();
    auto& buffer = context.buffer;
    // Checked on the input before processing, so an input of exact zeros never marks the reverb as
    // sounding.
    heardSound = heardSound || holdsSound(buffer, context.numSamples);
    reverb.processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), context.numSamples);
    // Counts down by whole blocks: glideLength 480 with 256-sample blocks leaves 224 after one
    // block and 0 after two.
    glideSamples = std::max(0, glideSamples - context.numSamples);

    // With the gate off the markers stay as the sequencer wrote them and the tail rings on.
    if (context.settings.live(Stem::REVERBINST) != 0.0f && context.numSamples > 0)
        applyGate(context.stepMarkers, gate, buffer.getArrayOfWritePointers(), context.numChannels,
                  context.numSamples);
}
