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

    // Every channel in use has pushed only zeros for the whole length of the line, so it holds nothing
    // and feeds nothing back.
    bool isSilent(int numChannels) const noexcept
    {
        return numChannels <= silentChannels && silentSamples > delayLine.getMaximumDelayInSamples();
    }
    // The glide moves on as it would over a block of silence.
    void skipSilence(EffectContext& context);

    const State& state() const noexcept { return current; }

private:
    using DelayLineType = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
    struct Settings
    {
        float time, feedback, wet;
    };
    static Settings readSettings(const EffectContext& context);
    // Forgets what was counted of silence: the line holds sound now, or channels that were not counted.
    void heardSound(int numChannels) noexcept;

    DelayLineType delayLine;
    State current;
    // Samples since the line last took a sample that was not 0, counted on this many channels.
    juce::int64 silentSamples = 0;
    int silentChannels = 0;
};
