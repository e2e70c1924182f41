#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// The framework oscillator's per-sample arithmetic (a gliding frequency, a phase that wraps at 2 pi, a
// generator called with phase - pi), bit for bit, with the members in reach: a silent line advances its
// LFO without calling the generator.
class LfoOscillator
{
public:
    using Generator = float (*)(float);

    void initialise(Generator newGenerator) noexcept { generator = newGenerator; }
    void setFrequency(float newFrequency) noexcept { frequency.setTargetValue(newFrequency); }
    float getFrequency() const noexcept { return frequency.getTargetValue(); }

    // Phase 0, the frequency gliding over 0.05 s from here on.
    void prepare(const juce::dsp::ProcessSpec& spec) noexcept;

    float processSample(float input) noexcept
    {
        return input + generator(phase.advance(nextIncrement()) - juce::MathConstants<float>::pi);
    }

    // Exactly what as many processSample calls would leave behind, without their outputs.
    void skip(int samples) noexcept;

private:
    float nextIncrement() noexcept
    {
        return juce::MathConstants<float>::twoPi * frequency.getNextValue() / sampleRate;
    }
    void skipSteadily(float increment, int samples) noexcept;

    Generator generator = nullptr;
    juce::SmoothedValue<float> frequency{440.0f};
    float sampleRate = 48000.0f;
    juce::dsp::Phase<float> phase;
};

// A low-frequency oscillator with one oscillator per wave ("SIN", "SQR", "SAW", "INV"). Each keeps its
// own frequency and phase, so switching the wave switches to another running oscillator.
class MyLfo
{
public:
    static constexpr int numWaves = 4;

    // Installs the four generators, then prepares each oscillator: phase 0, frequency gliding over 0.05 s.
    void setParamaters(juce::dsp::ProcessSpec spec);

    // The next output of the oscillator selected by waveType, -1..+1; the others do not advance.
    float processSample() noexcept { return oscillators[(size_t) waveType].processSample(0.0f); }

    // Advances the selected oscillator as processSample would, for a line that needs no output.
    void skip(int samples) noexcept { oscillators[(size_t) waveType].skip(samples); }

    // Gives the selected oscillator a new target frequency, then selects the wave: a new wave sounds in
    // this block, but its oscillator gets the new frequency only from the next update on.
    void update(float frequency, int newWaveType) noexcept;

    std::array<LfoOscillator, numWaves> oscillators;
    int waveType = 0;
};
