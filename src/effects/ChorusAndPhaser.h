#pragma once

// The chorus and phaser, their settings following the line's parameters and automation.

#include "AutomationRows.h"
#include "EffectContext.h"

#include <array>
#include <atomic>
#include <cmath>

// "CHORUS-FLANGER".
class ChorusEffect
{
public:
    static constexpr bool hasTail = true;
    // The framework processor works on every channel of the line buffer.
    static constexpr bool followsChannelCount = false;
    inline static const AutomationRows automationRows{-1,
                                                      {{"Rate", Stem::CHORUSRATE},
                                                       {"Depth", Stem::CHORUSDEPTH},
                                                       {"Delay", Stem::CHORUSDELAY},
                                                       {"Feedback", Stem::CHORUSFEEDBACK},
                                                       {"Mix", Stem::CHORUSMIX}},
                                                      {}};

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();
    void process(EffectContext& context);

    // CHORUSDELAY reaches the centre delay only through here, from whichever thread changed it; the
    // audio thread starts the glide at its next block.
    void setDelayTarget(float milliseconds) { delayTarget.store(milliseconds, std::memory_order_relaxed); }
    float centreDelayMs() const noexcept { return centreDelay.getCurrentValue(); }

private:
    juce::dsp::Chorus<float> chorus;
    // In milliseconds, gliding over 0.1 s.
    LinearRamp centreDelay;
    std::atomic<float> delayTarget{0.0f};
};

// Six first-order all-pass stages swept by a sine LFO, with feedback and a dry/wet blend: the framework's
// phaser, operation for operation, computing the stages' one shared coefficient once per update for both
// channels and running the cascade inline.
class AllPassPhaser
{
public:
    void setRate(float hz) { setAndUpdate(rate, hz); }
    void setDepth(float newDepth) { setAndUpdate(depth, newDepth); }
    void setCentreFrequency(float hz);
    void setFeedback(float newFeedback) { setAndUpdate(feedback, newFeedback); }
    void setMix(float newMix) { setAndUpdate(mix, newMix); }

    // At most two channels.
    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();
    void process(const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    static constexpr int numStages = 6;
    static constexpr int maxChannels = 2;
    // The LFO and the coefficient move once every this many samples.
    static constexpr int samplesPerUpdate = 4;

    struct ChannelState
    {
        std::array<float, numStages> stages{};
        float fedBack = 0.0f;
    };

    void setAndUpdate(float& setting, float value);
    void update();
    float nextCoefficient() noexcept;
    // What one sample of the cascade works with.
    struct SampleSettings
    {
        float coefficient, feedback, wet, dry;
    };
    // Steps the LFO and the ramps once per sample and hands cascade(i, settings) each sample's values.
    template <typename Cascade> void forEachSample(int numSamples, Cascade&& cascade) noexcept;
    void processMono(float* samples, int numSamples) noexcept;
    // Both channels side by side in the lanes of one register.
    void processStereo(float* left, float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    float rate = 1.0f, depth = 0.5f, feedback = 0.0f, mix = 0.5f;
    // The sweep's range in decades, 20 Hz up to min(20 kHz, 0.49 × sample rate).
    float logLowest = std::log10(20.0f), logHighest = std::log10(20000.0f);
    float normalisedCentre = 0.5f;

    // The LFO runs at a quarter of the sample rate.
    LinearRamp lfoHz, lfoDepth;
    float lfoSampleRate = 11025.0f;
    float lfoPhase = 0.0f;

    LinearRamp feedbackGain, dryGain, wetGain;
    std::array<ChannelState, maxChannels> channelStates{};
    float coefficient = 0.0f;
    int updateCounter = 0;
};

// "PHASER".
class PhaserEffect
{
public:
    static constexpr bool hasTail = true;
    static constexpr bool followsChannelCount = false;
    inline static const AutomationRows automationRows{-1,
                                                      {{"Rate", Stem::PHASERRATE},
                                                       {"Feedback", Stem::PHASERPEEDBAC},
                                                       {"Mix", Stem::PHASERMIX},
                                                       {"Decay", Stem::PHASERDECAY},
                                                       {"Depth", Stem::PHASERDEPTH}},
                                                      {}};

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();
    void process(EffectContext& context);

private:
    AllPassPhaser phaser;
};
