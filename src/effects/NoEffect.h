#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"

// "NO EFFECT": the line passes as the sequencer gated it, and a clear buffer stays flagged clear.
class NoEffect
{
public:
    static constexpr bool hasTail = false;
    static constexpr bool followsChannelCount = true;
    inline static const AutomationRows automationRows{};

    void prepare(const juce::dsp::ProcessSpec&) {}
    void reset() {}
    void process(EffectContext&) {}
    bool isSilent(int) const noexcept { return true; }
    void skipSilence(EffectContext&) {}
};
