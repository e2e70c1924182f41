#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"
#include "ReverbTank.h"

// "REVERB": the framework's reverb (as our own tank), optionally gated to the line's sounding blocks
// (REVERBINST).
class ReverbEffect
{
public:
    static constexpr bool hasTail = true;
    // The reverb always works on both channels.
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

    // The reverb's tail never dies to exact silence (its undenormalising keeps the last few
    // ulps circulating), so only a reverb that has heard nothing since it was cleared is silent.
    bool isSilent(int) const noexcept { return !heardSound; }
    // Follows the settings; while the reverb's own gains glide it is run on the silence, which is exact.
    void skipSilence(EffectContext& context);

private:
    // Hands the block's settings to the reverb; whether its gains are still gliding.
    bool setUp(const EffectContext& context);
    void render(EffectContext& context);

    ReverbTank reverb;
    ReverbTank::Parameters parameters;
    // The gate of REVERBINST, 0..1, rising and falling over 20 ms.
    juce::LinearSmoothedValue<float> gate;
    // Samples until the reverb's own gains reach their targets, and the length of their ramps.
    int glideSamples = 0;
    int glideLength = 0;
    bool heardSound = false;
};
