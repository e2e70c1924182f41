#include "ChorusAndPhaser.h"

#include <cmath>

namespace
{
bool allFinite(const juce::dsp::AudioBlock<float>& block)
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (!std::isfinite(block.getSample((int) channel, (int) i)))
                return false;
    return true;
}

// Huge samples can overflow in the processors' feedback paths; one that lets a non-finite
// value out starts again from silence rather than hold it for good.
template <typename Processor>
void processInPlace(Processor& processor, juce::AudioBuffer<float>& buffer, int samples)
{
    auto block = juce::dsp::AudioBlock<float>(buffer).getSubBlock(0, (size_t) samples);
    processor.process(juce::dsp::ProcessContextReplacing<float>(block));
    if (!allFinite(block))
        processor.reset();
}
} // namespace

void ChorusEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    chorus.prepare(spec);
    chorus.reset();
    // A target the listener set before this preparation holds at once, without a glide.
    centreDelay.reset(spec.sampleRate, 0.1);
    centreDelay.setCurrentAndTargetValue(delayTarget.load(std::memory_order_relaxed));
}

void ChorusEffect::reset()
{
    chorus.reset();
}

void ChorusEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    centreDelay.setTargetValue(delayTarget.load(std::memory_order_relaxed));
    centreDelay.skip(context.numSamples);

    chorus.setRate(settings.modulated(Stem::CHORUSRATE, 1.0f, 0.0f, 30.0f));
    chorus.setDepth(settings.modulated(Stem::CHORUSDEPTH, 1.0f, 0.0f, 1.0f));
    // The automation line moves the delay by at most a millisecond either way; CHORUSDELAY itself
    // reaches the ramp only through the listener.
    const float delayModulation = settings.automation(Stem::CHORUSDELAY).first;
    chorus.setCentreDelay(juce::jlimit(0.0f, 50.0f, delayModulation + centreDelay.getNextValue()));
    chorus.setFeedback(settings.modulated(Stem::CHORUSFEEDBACK, 1.0f, -0.99f, 0.99f));
    chorus.setMix(settings.modulated(Stem::CHORUSMIX, 1.0f, 0.0f, 1.0f));

    context.markHoldingData();
    processInPlace(chorus, context.buffer, context.numSamples);
}

namespace
{
// One first-order all-pass in topology-preserving form; s is the stage's state.
inline float allPassStage(float x, float g, float& s) noexcept
{
    const float v = g * (x - s);
    const float y = v + s;
    s = y + v;
    return 2 * y - x;
}
} // namespace

void AllPassPhaser::setCentreFrequency(float hz)
{
    normalisedCentre = (std::log10(hz) - logLowest) / (logHighest - logLowest);
}

void AllPassPhaser::prepare(const juce::dsp::ProcessSpec& spec)
{
    jassert(spec.numChannels <= (juce::uint32) maxChannels);
    sampleRate = spec.sampleRate;
    logHighest = std::log10((float) juce::jmin(20000.0, 0.49 * sampleRate));
    lfoSampleRate = (float) (sampleRate / samplesPerUpdate);
    update();
    reset();
}

void AllPassPhaser::reset()
{
    channelStates = {};
    lfoPhase = 0.0f;
    lfoHz.reset(lfoSampleRate, 0.05);
    lfoDepth.reset(sampleRate / samplesPerUpdate, 0.05);
    for (auto* ramp : {&feedbackGain, &dryGain, &wetGain})
        ramp->reset(sampleRate, 0.05);
    updateCounter = 0;
}

void AllPassPhaser::setAndUpdate(float& setting, float value)
{
    setting = value;
    update();
}

void AllPassPhaser::update()
{
    lfoHz.setTargetValue(rate);
    lfoDepth.setTargetValue(depth * 0.5f);
    const float wet = juce::jlimit(0.0f, 1.0f, mix);
    dryGain.setTargetValue(1.0f - wet);
    wetGain.setTargetValue(wet);
    feedbackGain.setTargetValue(feedback);
}

// Advances the LFO by one update and returns the all-pass coefficient at the frequency it points to.
float AllPassPhaser::nextCoefficient() noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float increment = twoPi / lfoSampleRate * lfoHz.getNextValue();
    const float phase = lfoPhase;
    float next = phase + increment;
    while (next >= twoPi)
        next -= twoPi;
    lfoPhase = next;

    const float swing = std::sin(phase - juce::MathConstants<float>::pi) * lfoDepth.getNextValue();
    const float position = juce::jlimit(0.0f, 1.0f, swing + normalisedCentre);
    const float hz = std::pow(10.0f, position * (logHighest - logLowest) + logLowest);
    const auto g = (float) std::tan(juce::MathConstants<double>::pi * hz / sampleRate);
    return g / (1 + g);
}

template <int channels> void AllPassPhaser::processChannels(float* const* samples, int numSamples) noexcept
{
    // Local copies, so the cascade stays in registers whatever the sample pointers may alias.
    std::array<ChannelState, (size_t) channels> states;
    for (size_t c = 0; c < (size_t) channels; ++c)
        states[c] = channelStates[c];
    float g = coefficient;
    int counter = updateCounter;

    for (int i = 0; i < numSamples; ++i)
    {
        if (counter == 0)
            g = nextCoefficient();
        counter = (counter + 1) % samplesPerUpdate;
        const float feedbackNow = feedbackGain.getNextValue();
        const float wet = wetGain.getNextValue();
        const float dry = dryGain.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            auto& state = states[(size_t) c];
            const float x = samples[c][i];
            float y = x - state.fedBack;
            for (float& s : state.stages)
                y = allPassStage(y, g, s);
            state.fedBack = y * feedbackNow;
            samples[c][i] = y * wet + x * dry;
        }
    }

    for (size_t c = 0; c < (size_t) channels; ++c)
        channelStates[c] = states[c];
    coefficient = g;
    updateCounter = counter;
}

void AllPassPhaser::process(const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto channels = block.getNumChannels();
    jassert(channels <= (size_t) maxChannels);
    if (channels == 0)
        return;
    // A mono block fills the unused second place with its one channel.
    float* samples[maxChannels] = {block.getChannelPointer(0), block.getChannelPointer(channels > 1 ? 1 : 0)};
    if (channels == 1)
        processChannels<1>(samples, (int) block.getNumSamples());
    else
        processChannels<2>(samples, (int) block.getNumSamples());
}

void PhaserEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    phaser.prepare(spec);
    phaser.reset();
}

void PhaserEffect::reset()
{
    phaser.reset();
}

void PhaserEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    phaser.setRate(settings.modulated(Stem::PHASERRATE, 5.0f, 0.0f, 5.0f));
    phaser.setDepth(settings.modulated(Stem::PHASERDEPTH, 1.0f, 0.0f, 0.99f));
    phaser.setFeedback(settings.modulated(Stem::PHASERPEEDBAC, 1.0f, -1.0f, 0.99f));
    phaser.setCentreFrequency(settings.modulated(Stem::PHASERDECAY, 100.0f, 0.0f, 100.0f));
    phaser.setMix(settings.modulated(Stem::PHASERMIX, 1.0f, 0.0f, 1.0f));

    context.markHoldingData();
    processInPlace(phaser, context.buffer, context.numSamples);
}
