#pragma once

// The line filter's envelope: the framework's ADSR, stage for stage and bit for bit, that also fills a
// whole stretch of samples at once. Within a stage nothing but the value moves, so a stretch runs as a few
// tight loops instead of a state switch per sample.

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{
class FilterEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    FilterEnvelope() { recalculateRates(); }

    void setSampleRate(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    void setParameters(const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        recalculateRates();
    }
    const Parameters& getParameters() const noexcept { return parameters; }
    bool isActive() const noexcept { return state != State::idle; }

    void reset() noexcept
    {
        envelopeValue = 0.0f;
        state = State::idle;
    }
    void noteOn() noexcept;
    void noteOff() noexcept;

    float getNextSample() noexcept;
    // As many getNextSample calls, their values written out.
    void fill(float* values, int count) noexcept;

private:
    enum class State
    {
        idle,
        attack,
        decay,
        sustain,
        release
    };

    void recalculateRates() noexcept;
    void goToNextState() noexcept;
    // The samples of a stretch within the attack, decay or release, up to and including the one on which it
    // ends; their number.
    int fillStretchOfStage(float* values, int count) noexcept;
    template <typename Reached>
    int fillStage(float* values, int count, float step, Reached reached, float endValue) noexcept;

    State state = State::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float envelopeValue = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
} // namespace engine
