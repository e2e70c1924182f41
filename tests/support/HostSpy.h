#pragma once

// Counts what a processor, or a plug-in loaded from its bundle, tells its host.

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
struct HostSpy : juce::AudioProcessorListener
{
    explicit HostSpy(juce::AudioProcessor& processorToWatch) : processor(processorToWatch)
    {
        processor.addListener(this);
    }
    ~HostSpy() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }

    juce::AudioProcessor& processor;
    // Gestures count both their begin and their end.
    int changes = 0, gestures = 0, nonParameterChanges = 0;

    JUCE_DECLARE_NON_COPYABLE(HostSpy)
};
} // namespace testing_support
