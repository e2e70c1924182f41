// The host's program list while other instances change the presets file under a loaded instance.

#include "MessagePump.h"
#include "PatternEntries.h"
#include "PluginHost.h"
#include "Programs.h"
#include "StateBlock.h"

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

// A bundle of its own: the built one's presets stay as they are.
class HostPrograms : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folderName.getFile().createDirectory().wasOk());
        ASSERT_TRUE(bundle.copyDirectoryTo(copy));
    }
    void TearDown() override
    {
        plugin = nullptr;
        folderName.getFile().deleteRecursively();
    }

    juce::TemporaryFile folderName;
    const juce::File copy = folderName.getFile().getChildFile(bundle.getFileName());
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F(HostPrograms, StayAsLoadedAndEachFindsItsPresetWhereverItHasMoved)
{
    ASSERT_TRUE(brambleway::loadVst3(copy, 48000.0, 512, plugin).wasOk());
    std::vector<brambleway::Program> programs;
    ASSERT_TRUE(brambleway::readPrograms(copy, programs).wasOk());

    ASSERT_TRUE(removeFirstPreset(copy.getChildFile("BramblewayPresetsV3.json")));
    EXPECT_EQ(plugin->getNumPrograms(), (int) programs.size()) << "the list the host was given at load";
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

namespace
{
// Whether the plug-in's patterns come to hold these entries within the time given.
bool patternsReach(juce::AudioPluginInstance& plugin, const juce::StringArray& entries, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        brambleway::pumpMessages(10);
        const auto block = brambleway::stateBlockOf(plugin, brambleway::PluginFormat::vst3);
        const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
        if (xml != nullptr && testing_support::patternEntriesIn(*xml) == entries)
            return true;
    } while (juce::Time::getMillisecondCounter() < end);
    return false;
}
} // namespace

TEST_F(HostPrograms, APatternedProgramBringsEveryPatternAndAnOlderOneItsBlocksAsPatternOne)
{
    using namespace testing_support;

    // Two records after the factory ones, made from the first: one with sixteen patterns, one without
    // the key, as written before patterns.
    const auto presetsFile = copy.getChildFile("BramblewayPresetsV3.json");
    auto json = juce::JSON::parse(juce::String(presetsFile.loadFileAsString().toRawUTF8()));
    auto* records = json.getProperty("Presets", {}).getArray();
    ASSERT_NE(records, nullptr);
    const auto first = records->getFirst();
    const auto entries = drawnPatternEntries(31);
    auto patterned = juce::JSON::parse(juce::JSON::toString(first));
    patterned.getDynamicObject()->setProperty("PresetName", "Patterned");
    patterned.getDynamicObject()->setProperty("Patterns", patternEntriesJson(entries));
    auto older = juce::JSON::parse(juce::JSON::toString(first));
    older.getDynamicObject()->setProperty("PresetName", "Older");
    older.getDynamicObject()->removeProperty("Patterns");
    older.getDynamicObject()->removeProperty("StepValues");
    std::vector<PatternEntry> olderEntries;
    for (int line = 0; line < 5; ++line)
        for (int step = 0; step < 32; ++step)
            if ((int) older.getProperty("block" + juce::String(line) + juce::String(step), {}) == 1)
                olderEntries.push_back({0, line, step, 1, 100, 100, 1});
    ASSERT_FALSE(olderEntries.empty());
    records->add(patterned);
    records->add(older);
    ASSERT_TRUE(presetsFile.replaceWithText(juce::JSON::toString(json)));

    ASSERT_TRUE(brambleway::loadVst3(copy, 48000.0, 512, plugin).wasOk());
    const int count = plugin->getNumPrograms();
    ASSERT_EQ(plugin->getProgramName(count - 2), "Patterned");
    plugin->setCurrentProgram(count - 2);
    EXPECT_TRUE(patternsReach(*plugin, textOf(entries), 5000));
    plugin->setCurrentProgram(count - 1);
    EXPECT_TRUE(patternsReach(*plugin, textOf(olderEntries), 5000)) << "patterns 2 to 16 empty";
}
