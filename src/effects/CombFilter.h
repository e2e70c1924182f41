#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"

// "COMBFILTER": the input plus the input delayed by the comb delay and a sweep of the line's comb LFO.
class CombFilterEffect
{
public:
    static constexpr bool hasTail = true;
    static constexpr bool followsChannelCount = true;
    inline static const AutomationRows automationRows{Stem::COMBFILTERSYNC,
                                                      {{"Delay", Stem::COBFILTERDELAY},
                                                       {"LFO Depth", Stem::COMBFILTERDEPTH},
                                                       {"Sync LFO Freq", Stem::COMBFILTEROFFREQSYNC}},
                                                      {{"Delay", Stem::COBFILTERDELAY},
                                                       {"LFO Depth", Stem::COMBFILTERDEPTH},
                                                       {"LFO Freq", Stem::COMBFILTEROFFREQ}}};

    void prepare(const juce::dsp::ProcessSpec& spec) { delayRamp.reset(spec.sampleRate, 0.1); }
    void reset() {}
    void process(EffectContext& context);

private:
    // The comb delay in milliseconds, gliding over 0.1 s.
    juce::LinearSmoothedValue<float> delayRamp;
};
