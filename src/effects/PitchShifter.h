#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"

#include <array>

// "PITCH SHIFT": two taps sweep through a 100 ms window of the line's ring buffer at a speed set by the
// pitch ratio, cross-faded by triangular windows that always sum to 1.
class PitchShifterEffect
{
public:
    static constexpr bool hasTail = true;
    static constexpr bool followsChannelCount = true;
    inline static const AutomationRows automationRows{
        Stem::PITCHMUSICALSET,
        {{"Octave", Stem::PITCHMUSICALOCTAVE}, {"Semi", Stem::PITCHMUSICALFINE}},
        {{"Pitch", Stem::PITCHVALUE}}};
    static constexpr float windowMs = 100.0f;

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset() {}
    void process(EffectContext& context);

    // The sequencer glides the pitch from where a block starts (PITCHSLIDEVALUE) and drops it where the
    // block ends.
    void startSlide(float slide, double sampleRate);
    void stopSlide();

    // Read positions of the two taps as fractions of the window, 0 <= phase < 1.
    const std::array<double, 2>& tapPhases() const noexcept { return phases; }

private:
    std::array<double, 2> phases{0.0, 0.5};
    float sampleRate = 0.0f;
    // Pitch offsets in octaves, one per tap.
    std::array<juce::LinearSmoothedValue<float>, 2> slides;
};
