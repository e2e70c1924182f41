#pragma once

// Tremolo and ring modulator: the line times a gain that follows the line's modulation oscillator.

#include "AutomationRows.h"
#include "EffectContext.h"

// "TREMOLO".
class TremoloEffect
{
public:
    static constexpr bool hasTail = false;
    // Both channels are scaled whatever the block's channel count.
    static constexpr bool followsChannelCount = false;
    inline static const AutomationRows automationRows{
        Stem::TREMOLOSYNC,
        {{"Frequency of Sync", Stem::TREMOLOFREQSYNC}, {"Depth", Stem::TREMOLODEPTH}},
        {{"Frequency", Stem::TREMOLOFREQ}, {"Depth", Stem::TREMOLODEPTH}}};

    void prepare(const juce::dsp::ProcessSpec&) {}
    void reset() {}
    void process(EffectContext& context);
};

// "RING MOD.".
class RingModulatorEffect
{
public:
    static constexpr bool hasTail = false;
    static constexpr bool followsChannelCount = false;
    inline static const AutomationRows automationRows{
        Stem::RINGMUSICALSET,
        {{"Octave", Stem::RINGMUSICALOCTAVE},
         {"Note", Stem::RINGMUSICALNOTE},
         {"Fine", Stem::RINGMUSICALFINE},
         {"Depth", Stem::RINGODEPTH}},
        {{"Freq", Stem::RINGLOFREQ}, {"Depth", Stem::RINGODEPTH}}};

    void prepare(const juce::dsp::ProcessSpec&) {}
    void reset() {}
    void process(EffectContext& context);
};
