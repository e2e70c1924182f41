#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"

// "REVERB": the framework's reverb, optionally gated to the line's sounding blocks (REVERBINST).
class ReverbEffect
{
public:
    static constexpr bool hasTail = true;
    // The framework reverb always works on both channels.
    static constexpr bool followsChannelCount = false;
    inline static const AutomationRows automationRows{-1,
                                                      {{"Room", Stem::REVERBROOMSIZE},
                                                       {"Damping", Stem::REVERBDAMPING},
                                                       {"Wet", Stem::REVERBWETLEVEL},
                                                       {"Dry", Stem::REVERBDRYLEVEL},
                                                       {"Width", Stem::REVERBWIDTH}},
                                                      {}};

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();
    void process(EffectContext& context);

private:
    juce::Reverb reverb;
    juce::Reverb::Parameters parameters;
    // The gate of REVERBINST, 0..1, rising and falling over 20 ms.
    juce::LinearSmoothedValue<float> gate;
};
