#pragma once

#include "FakeHost.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testing_support
{
// Lets the message thread deliver what the processor posted to it.
void pumpMessages(int milliseconds = 60);
// Delivers messages until `done` holds, for as long as a loaded machine may need; says whether it held.
bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000);

// Processors that read and write presets in a folder of their own, removed after the test.
class PresetsFolderTest : public testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File presetsFile;

    void SetUp() override
    {
        ASSERT_TRUE(folderName.getFile().createDirectory().wasOk());
        presetsFile = folderName.getFile().getChildFile(presets::fileName);
    }
    void TearDown() override { folderName.getFile().deleteRecursively(); }

    std::unique_ptr<BramblewayAudioProcessor> makeProcessor()
    {
        return std::make_unique<BramblewayAudioProcessor>(presetsFile);
    }
};

// Counts the steps a smoother takes to reach a new target: its ramp length.
int rampLength(juce::LinearSmoothedValue<float> smoother);
} // namespace testing_support
