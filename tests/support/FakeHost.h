#pragma once

// What a host does to the processor under test: its transport, and parameter writes as a host makes
// them. Free of gtest, so the benchmark uses it too.

#include "PluginProcessor.h"

#include <cmath>
#include <optional>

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
        if (songStart)
        {
            const double ppq = *songStart + (double) samplePosition * bpm / 60.0 / sampleRate;
            const double bar = numerator * 4.0 / denominator;
            info.setPpqPosition(ppq);
            info.setTimeSignature(TimeSignature{numerator, denominator});
            info.setPpqPositionOfLastBarStart(reportedBar > 0.0 ? std::floor(ppq / reportedBar) * reportedBar
                                                                : std::floor(ppq / bar) * bar);
        }
        return info;
    }

    bool hasPosition = true;
    bool hasTempo = true;
    double bpm = 120.0;
    bool playing = true;
    juce::int64 samplePosition = 0;
    // A song position: the quarter note at samplePosition 0, moving at bpm; none withholds it.
    std::optional<double> songStart;
    double sampleRate = 48000.0;
    int numerator = 4, denominator = 4;
    // Quarter notes a bar as the host counts its bar starts when they are not the meter's (0: the meter's).
    double reportedBar = 0.0;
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
