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

// Huge samples can overflow in the framework processors' feedback paths; one that lets a non-finite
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
