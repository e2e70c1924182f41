#pragma once

// What a host does to the processor under test: its transport, and parameter writes as a host makes
// them. Free of gtest, so the benchmark uses it too.

#include "PluginProcessor.h"

namespace testing_support
{
// A transport for the processor under test: tempo and position may be withheld, as some hosts do.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        if (hasTempo)
            info.setBpm(bpm);
        info.setIsPlaying(playing);
        info.setTimeInSamples(samplePosition);
        return info;
    }

    bool hasPosition = true;
    bool hasTempo = true;
    double bpm = 120.0;
    bool playing = true;
    juce::int64 samplePosition = 0;
};

// Sets a parameter by ID from its plain value, as a host would, announcing the change.
inline void setPlain(BramblewayAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter(id);
    jassert(parameter != nullptr);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

inline float plainValue(BramblewayAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue(id)->load();
}
} // namespace testing_support
