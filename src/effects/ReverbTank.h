#pragma once

// The framework reverb's arithmetic (eight damped combs in parallel, then four all-passes in series, per
// channel; its gains and damping gliding over 10 ms), bit for bit, with each delay's index wrapping by a
// comparison where the framework divides: twenty-four divisions a sample.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

class ReverbTank
{
public:
    using Parameters = juce::Reverb::Parameters;

    ReverbTank();

    // Sizes the delays for the rate and silences them; allocates.
    void setSampleRate(double sampleRate);
    void setParameters(const Parameters& newParameters);
    const Parameters& getParameters() const noexcept { return parameters; }
    void reset() noexcept;
    void processStereo(float* left, float* right, int numSamples) noexcept;

private:
    static constexpr size_t numCombs = 8, numAllPasses = 4, numChannels = 2;

    // One delay line of the tank; a comb also keeps its damping filter's state.
    struct Delay
    {
        void setSize(int newSize);
        void clear() noexcept;

        // The framework adds and takes away 0.1 to flush values too small for a float's normal range.
        static float undenormalise(float x) noexcept
        {
            x += 0.1f;
            x -= 0.1f;
            return x;
        }
        void advance() noexcept
        {
            if (++index == size)
                index = 0;
        }

        float comb(float input, float undamped, float damp, float feedbackLevel) noexcept
        {
            const float output = buffer[(size_t) index];
            last = undenormalise(output * undamped + last * damp);
            buffer[(size_t) index] = undenormalise(input + last * feedbackLevel);
            advance();
            return output;
        }

        float allPass(float input) noexcept
        {
            const float buffered = buffer[(size_t) index];
            buffer[(size_t) index] = undenormalise(input + buffered * 0.5f);
            advance();
            return buffered - input;
        }

        std::vector<float> buffer;
        int size = 0, index = 0;
        float last = 0.0f;
    };

    Parameters parameters;
    float gain = 0.015f;
    std::array<std::array<Delay, numCombs>, numChannels> combs;
    std::array<std::array<Delay, numAllPasses>, numChannels> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
