#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"

#include <array>
#include <vector>

// "VIBRATO": reads the line a little behind itself at a distance the line's modulation oscillator moves.
class VibratoEffect
{
public:
    static constexpr bool hasTail = true;
    // Works on both channels whatever the block's channel count.
    static constexpr bool followsChannelCount = false;
    inline static const AutomationRows automationRows{
        -1, {{"Width", Stem::VIBRATOWIDTH}, {"Frequency", Stem::VIBRATOLFOFREQ}}, {}};

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();
    void process(EffectContext& context);

private:
    std::array<std::vector<float>, 2> channels;
    int writeIndex = 0;
    int size = 0;
};
