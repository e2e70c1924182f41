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
    void processStretch(float* left, float* right, int numSamples) noexcept;

    static constexpr size_t numCombs = 8, numAllPasses = 4, numChannels = 2;

    // One delay line of the tank.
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

        // Moves on by samples that stay short of the end, or end exactly there.
        void skip(int samples) noexcept
        {
            index += samples;
            if (index == size)
                index = 0;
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
    };

    Parameters parameters;
    float gain = 0.015f;
    // Channel 0's combs, then channel 1's, with their damping filters' states beside them: the sixteen
    // combs' arithmetic runs in vector lanes, each lane as the comb would alone.
    std::array<Delay, numChannels * numCombs> combs;
    alignas(16) std::array<float, numChannels * numCombs> combStates{};
    std::array<std::array<Delay, numAllPasses>, numChannels> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
