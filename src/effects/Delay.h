#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"

#include <array>

// "DELAY": a feedback delay whose time glides toward its target, free or tempo-synchronised.
class DelayEffect
{
public:
    static constexpr bool hasTail = true;
    static constexpr bool followsChannelCount = true;
    inline static const AutomationRows automationRows{Stem::DELAYSYNC,
                                                      {{"Dry Wet", Stem::DELAYDREYWETDELAY},
                                                       {"Sync Time Delay", Stem::DELAYTIMEDELAYSYNC},
                                                       {"Feedback", Stem::DELAYFEEDBACKDELAY}},
                                                      {{"Dry Wet", Stem::DELAYDREYWETDELAY},
                                                       {"Time Delay", Stem::DELAYTIMEDELAY},
                                                       {"Feedback", Stem::DELAYFEEDBACKDELAY}}};
    static constexpr float longestDelaySeconds = 5.0f;

    struct State
    {
        float smoothedTime = 0.0f; // seconds, gliding toward the target time
        float delaySamples = 0.0f;
        std::array<float, 2> lastDelayed{};
    };

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();
    void process(EffectContext& context);

    const State& state() const noexcept { return current; }

private:
    using DelayLineType = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
    DelayLineType delayLine;
    State current;
};
