#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"
#include "FilterBlock.h"

// "DECIMATOR": fewer bits and a lower sample rate, then a low-pass filter.
class DecimatorEffect
{
public:
    // The low-pass filter rings on.
    static constexpr bool hasTail = true;
    static constexpr bool followsChannelCount = true;
    inline static const AutomationRows automationRows{
        -1,
        {{"Rate", Stem::RATEDECIMATOR}, {"Bit", Stem::BITDECIMATOR}, {"Cut off Freq", Stem::CUTOFFDECIMATOR}},
        {}};

    void prepare(const juce::dsp::ProcessSpec&) {}
    void reset() { resetFilters(filters); }
    void process(EffectContext& context);

    const Filter& filter(int channel) const { return filters[(size_t) channel]; }

private:
    // Their settings and state last for the life of the processor.
    ChannelFilters filters;
};
