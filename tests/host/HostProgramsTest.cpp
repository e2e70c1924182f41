// The host's program list while other instances change the presets file under a loaded instance.

#include "MessagePump.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::File bundle{BRAMBLEWAY_BUNDLE_PATH};

// Removes the first preset as another instance would, leaving the others in order.
bool removeFirstPreset(const juce::File& presetsFile)
{
    auto json = juce::JSON::parse(presetsFile.loadFileAsString());
    auto* list = json.getProperty("Presets", {}).getArray();
    if (list == nullptr || list->isEmpty())
        return false;
    list->remove(0);
    juce::MemoryOutputStream text;
    text << juce::JSON::toString(json);
    text.writeByte(0);
    return presetsFile.replaceWithData(text.getData(), text.getDataSize());
}

// The plug-in applies a program on a message thread of its own, after reading the file: true once the
// parameter reaches the value within the time given.
bool reaches(const juce::AudioProcessorParameter& parameter, float value, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        brambleway::pumpMessages(10);
        if (std::abs(parameter.getValue() - value) < 1e-6f)
            return true;
    } while (juce::Time::getMillisecondCounter() < end);
    return false;
}
} // namespace

TEST(HostPrograms, StayAsLoadedAndEachFindsItsPresetWhereverItHasMoved)
{
    // A bundle of its own: the built one's presets stay as they are.
    juce::TemporaryFile folderName;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const juce::ScopeGuard cleanUp{[&]
                                   {
                                       plugin = nullptr;
                                       folderName.getFile().deleteRecursively();
                                   }};
    const auto copy = folderName.getFile().getChildFile(bundle.getFileName());
    ASSERT_TRUE(folderName.getFile().createDirectory().wasOk());
    ASSERT_TRUE(bundle.copyDirectoryTo(copy));
    ASSERT_TRUE(brambleway::loadVst3(copy, 48000.0, 512, plugin).wasOk());

    ASSERT_TRUE(removeFirstPreset(copy.getChildFile("BramblewayPresetsV3.json")));
    EXPECT_EQ(plugin->getNumPrograms(), 9) << "the list the host was given at load";
    EXPECT_EQ(plugin->getProgramName(1), "Gated Hall");
    EXPECT_EQ(plugin->getProgramName(2), "Stutter Engine");

    auto* effect = brambleway::findParameter(*plugin, "EFFECT0");
    ASSERT_NE(effect, nullptr);
    const float repeater = 9.0f / 13.0f, reverb = 1.0f / 13.0f;
    plugin->setCurrentProgram(2);
    EXPECT_TRUE(reaches(*effect, repeater, 5000)) << "Stutter Engine, now first in the file";
    EXPECT_EQ(plugin->getCurrentProgram(), 2);

    plugin->setCurrentProgram(1);
    EXPECT_FALSE(reaches(*effect, reverb, 1000)) << "Gated Hall is gone: nothing applied";
}
