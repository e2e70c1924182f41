#pragma once

// The framework's chorus and phaser, their settings following the line's parameters and automation.

#include "AutomationRows.h"
#include "EffectContext.h"

#include <atomic>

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
    juce::dsp::Phaser<float> phaser;
};
