/*
 * Applies tremolo and ring modulation by multiplying both channels, sample by sample, by a gain
 * taken from the line's modulation oscillator. The tremolo sets the oscillator's rate and waveform
 * through updateLfo and maps its value to a level between 1 − depth and 1. The ring modulator sets
 * the oscillator directly, taking its frequency from a musical note when RINGMUSICALSET is on and
 * otherwise from a free setting clamped to 1..10000. It maps the value by l × depth + 1 − depth.
 */
#include "TremoloAndRingModulator.h"

#include <cmath>

namespace
{
// Multiplies both channels by gain(l), l the oscillator's next value, sample by sample.
template <typename Gain>
void applyOscillatorGain(MyLfo& lfo, juce::AudioBuffer<float>& buffer, int samples, Gain gain)
{
    // Only channels 0 and 1 are written.
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    lfo.forEachValue(samples,
                     [&](int i, float value)
                     {
                         const float g = gain((double) value);
                         left[i] *= g;
                         right[i] *= g;
                     });
}

// A note of the octaves 2 to 9, with A of octave 5 at 440 Hz, tuned by cents.
float musicalRingFrequency(const LineSettings& settings)
{
    const float octaveModulation = settings.automation(Stem::RINGMUSICALOCTAVE).first;
    // Rounded automation plus the live setting; octaveSemitones then clamps an octave below 2 to 2
    // and above 9 to 9.
    const float octave = std::nearbyint(7.0f * octaveModulation) + settings.live(Stem::RINGMUSICALOCTAVE);
    const float octaveSemitones = octave < 2.0f ? 24.0f : juce::jmin(octave, 9.0f) * 12.0f;
    const float noteModulation = settings.automation(Stem::RINGMUSICALNOTE).first;
    const float note = std::nearbyint(12.0f * noteModulation) + settings.live(Stem::RINGMUSICALNOTE);
    // Octave 5 with note 9 gives key 69, which the formula below maps to exactly 440 Hz.
    const int key = (int) (octaveSemitones + note);

    const auto base = (float) (440.0 * std::pow(2.0, (key - 69) / 12.0));
    const float cents = settings.modulated(Stem::RINGMUSICALFINE, 100.0f, -100.0f, 100.0f);
    // The fine setting, clamped to ±100 cents, multiplies by semitoneRatio raised to cents/100.
    return (float) ((double) base * std::pow(tempo::semitoneRatio, (double) (cents / 100.0f)));
}
} // namespace

void TremoloEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    auto& lfo = context.lfos.modulation;
    context.updateLfo(lfo, (int) settings.live(Stem::TREMOLOFWAVE), Stem::TREMOLOSYNC, Stem::TREMOLOFREQSYNC,
                      Stem::TREMOLOFREQ, 40.0f);
    const auto depth = (double) settings.modulated(Stem::TREMOLODEPTH, 1.0f, 0.0f, 1.0f);

    context.markHoldingData();
    // From 1 - depth at the oscillator's bottom up to full level at its top.
    applyOscillatorGain(lfo, context.buffer, context.numSamples,
                        [depth](double l) { return (float) ((l + 1.0) * depth * 0.5 + (1.0 - depth)); });
}

void RingModulatorEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    const float frequency = settings.live(Stem::RINGMUSICALSET) != 0.0f
                                ? musicalRingFrequency(settings)
                                : settings.modulated(Stem::RINGLOFREQ, 10000.0f, 1.0f, 10000.0f);
    auto& lfo = context.lfos.modulation;
    // No sync here: the oscillator runs at the chosen frequency with the chosen waveform.
    lfo.update(frequency, (int) settings.live(Stem::RINGLOFWAVE));
    const auto depth = (double) settings.modulated(Stem::RINGODEPTH, 1.0f, 0.0f, 1.0f);

    context.markHoldingData();
    applyOscillatorGain(lfo, context.buffer, context.numSamples,
                        [depth](double l) { return (float) (l * depth + (1.0 - depth)); });
}
