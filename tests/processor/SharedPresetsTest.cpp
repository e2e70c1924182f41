// Several instances, and several processes, sharing one presets file: no record is ever lost, a delete
// removes the record the user saw, and the host's program list stays as it was when the host loaded it.

#include "AllocationCounter.h"
#include "PluginProcessor.h"
#include "state/PresetFunctions.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

using testing_support::plainValue;
using testing_support::setPlain;

namespace
{
class SharedPresets : public testing_support::PresetsFolderTest
{
protected:
    // The names in the file, after checking that it is a whole presets document.
    juce::StringArray namesOnDisk() const
    {
        juce::MemoryBlock bytes;
        if (!presetsFile.loadFileAsData(bytes) || bytes.isEmpty() || bytes[bytes.getSize() - 1] != 0)
            return {"<not a presets file>"};
        const auto json = juce::JSON::parse(juce::String::fromUTF8((const char*) bytes.getData()));
        const auto* list = json.getProperty("Presets", {}).getArray();
        if (list == nullptr)
            return {"<no preset list>"};

        juce::StringArray names;
        for (const auto& record : *list)
            names.add(record.getProperty("PresetName", "<no name>").toString());
        return names;
    }

    static juce::StringArray namesListed(BramblewayAudioProcessor& processor)
    {
        juce::StringArray names;
        for (const auto& preset : processor.readPresets())
            names.add(preset.name);
        return names;
    }

    // The occurrence-th record of that name in what the processor listed last.
    static presets::Listed listed(const BramblewayAudioProcessor& processor, const juce::String& name,
                                  int occurrence = 0)
    {
        for (const auto& preset : processor.listedPresets())
            if (preset.name == name && occurrence-- == 0)
                return preset;
        ADD_FAILURE() << name << " is not listed";
        return {};
    }

    // Saves under that name with CutOff0 at a value of its own, so each preset sounds different.
    static void saveDistinct(BramblewayAudioProcessor& processor, const juce::String& name)
    {
        setPlain(processor, "CutOff0", 100.0f + 10.0f * (float) (name.hashCode() & 0xff));
        ASSERT_GE(processor.saveProgram(name).position, 0) << name;
    }
};
} // namespace

TEST_F(SharedPresets, TwoInstancesInterleavingSavesAndDeletesLoseNothing)
{
    std::array<std::unique_ptr<BramblewayAudioProcessor>, 2> instances{makeProcessor(), makeProcessor()};
    // What each instance listed after its own last change; the other has changed the file since.
    std::array<std::vector<presets::Listed>, 2> seen;
    struct Step
    {
        int instance;
        bool save; // else delete the record of that name as the instance listed it last
        const char* name;
        juce::StringArray onDisk;
    };
    const std::vector<Step> steps{
        {0, true, "a1", {"a1"}},
        {1, true, "b1", {"a1", "b1"}},
        {0, true, "a2", {"a1", "b1", "a2"}},
        {1, false, "a1", {"b1", "a2"}},
        {1, true, "b2", {"b1", "a2", "b2"}},
        {0, false, "b1", {"a2", "b2"}},
        {0, true, "a3", {"a2", "b2", "a3"}},
        {1, false, "a2", {"b2", "a3"}},
        {1, true, "b3", {"b2", "a3", "b3"}},
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        auto& instance = *instances[(size_t) step.instance];
        if (step.save)
        {
            saveDistinct(instance, step.name);
        }
        else
        {
            const auto& before = seen[(size_t) step.instance];
            const auto preset = std::find_if(before.begin(), before.end(),
                                             [&step](const auto& p) { return p.name == step.name; });
            ASSERT_NE(preset, before.end());
            EXPECT_GE(instance.deleteProgram(*preset), 0);
        }
        seen[(size_t) step.instance] = instance.listedPresets();
        EXPECT_EQ(namesOnDisk(), step.onDisk);
        for (auto& each : instances)
            EXPECT_EQ(namesListed(*each), step.onDisk);
    }
}

TEST_F(SharedPresets, ADeleteRemovesTheRecordTheUserSawWhereverItHasMoved)
{
    struct Case
    {
        const char* what;
        juce::StringArray stored;
        juce::StringArray erasedByTheOther;
        const char* chosen; // the record the user saw, by name and occurrence
        int occurrence;
        juce::StringArray left;
    };
    const std::vector<Case> cases{
        {"moved up by a delete before it", {"x", "y", "z"}, {"x"}, "y", 0, {"z"}},
        {"moved but still unique", {"w", "x", "y", "z"}, {"w", "x"}, "z", 0, {"y"}},
        {"already gone", {"x", "y", "z"}, {"y"}, "y", 0, {"x", "z"}},
        {"twin records, neither at its place", {"y", "w", "q", "y"}, {"w"}, "y", 1, {"y", "q", "y"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        presetsFile.deleteFile();
        auto user = makeProcessor();
        for (const auto& name : c.stored)
            // Twins: records saved from the same set-up under the same name are identical.
            ASSERT_GE(user->saveProgram(name).position, 0);
        const auto seen = listed(*user, c.chosen, c.occurrence);

        auto other = makeProcessor();
        for (const auto& name : c.erasedByTheOther)
            ASSERT_GE(other->deleteProgram(listed(*other, name)), 0);

        user->deleteProgram(seen);
        EXPECT_EQ(namesOnDisk(), c.left);
    }
}

TEST_F(SharedPresets, TheHostsProgramListStaysAsLoadedAndEachProgramFindsItsPresetNow)
{
    auto writer = makeProcessor();
    for (auto* name : {"a", "b"})
        saveDistinct(*writer, name);

    auto host = makeProcessor();
    saveDistinct(*writer, "c");
    ASSERT_GE(writer->deleteProgram(listed(*writer, "a")), 0);
    ASSERT_EQ(namesOnDisk(), juce::StringArray({"b", "c"}));

    // Count and names as the host was given them at load, from whatever thread it asks.
    std::thread hostThread(
        [&]
        {
            EXPECT_EQ(host->getNumPrograms(), 3);
            EXPECT_EQ(host->getProgramName(0), "Init");
            EXPECT_EQ(host->getProgramName(1), "a");
            EXPECT_EQ(host->getProgramName(2), "b");
            EXPECT_EQ(host->getProgramName(3), "");
        });
    hostThread.join();

    writer->choosePreset(listed(*writer, "b"));
    const float cutoffB = plainValue(*writer, "CutOff0");
    host->setCurrentProgram(2);
    EXPECT_EQ(plainValue(*host, "CutOff0"), cutoffB) << "b, now first in the file";
    EXPECT_EQ(host->getCurrentProgram(), 2);

    host->setCurrentProgram(1);
    EXPECT_EQ(plainValue(*host, "CutOff0"), cutoffB) << "a is gone: nothing applied";
    EXPECT_EQ(host->getCurrentProgram(), 2);

    // Its own editor can choose a preset the host never listed; the host then sees no program of its.
    ASSERT_EQ(namesListed(*host), juce::StringArray({"b", "c"}));
    ASSERT_TRUE(host->choosePreset(listed(*host, "c")));
    EXPECT_EQ(host->getCurrentProgram(), 0);
    EXPECT_EQ(host->getNumPrograms(), 3);
}

TEST_F(SharedPresets, AProgramChangeOnTheAudioThreadOnlyLeavesANoteForTheMessageThread)
{
    saveDistinct(*makeProcessor(), "a");
    auto host = makeProcessor();
    long allocations = -1;
    std::thread audio(
        [&]
        {
            const allocation_counter::Scope counting;
            host->setCurrentProgram(1);
            allocations = counting.count();
        });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(host->getCurrentProgram(), 0);
    testing_support::pumpMessages();
    EXPECT_EQ(host->getCurrentProgram(), 1);
}

// Two processes, each saving K presets into the same file at the same moment.
TEST_F(SharedPresets, TwoProcessesSavingAtOnceLoseNothing)
{
    const int perProcess = 8;
    const auto startAt = juce::String(juce::Time::currentTimeMillis() + 1500);
    std::array<juce::ChildProcess, 2> writers;
    const juce::StringArray tags{"left", "right"};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(writers[(size_t) i].start(juce::StringArray{BRAMBLEWAY_PRESET_WRITER,
                                                                presetsFile.getFullPathName(), tags[i],
                                                                juce::String(perProcess), startAt}));
    for (auto& writer : writers)
    {
        ASSERT_TRUE(writer.waitForProcessToFinish(120000));
        EXPECT_EQ(writer.getExitCode(), 0u);
    }

    const auto names = namesOnDisk();
    EXPECT_EQ(names.size(), 2 * perProcess);
    for (const auto& tag : tags)
    {
        // Each writer's records, all there and in the order it saved them.
        int last = -1;
        for (int k = 0; k < perProcess; ++k)
        {
            const int at = names.indexOf(tag + juce::String(k));
            EXPECT_GT(at, last) << tag << k;
            last = at;
        }
    }
}

TEST_F(SharedPresets, ASavedPresetIsKnownByWhatTheFileGivesBack)
{
    auto processor = makeProcessor();
    saveDistinct(*processor, "a");
    ASSERT_TRUE(processor->choosePreset(listed(*processor, "a")));

    // Only a damaged state leaves a curve without points; the file gives it back flat.
    processor->editLineAutomation([](auto& lines) { lines[1][(size_t) Stem::Q].clear(); });
    const auto saved = processor->saveProgram("b");
    ASSERT_TRUE(processor->choosePreset(saved));
    EXPECT_EQ(processor->currentPreset().name, "b");
    EXPECT_EQ(processor->deleteProgram(processor->currentPreset()), 1) << "b, not a";
    EXPECT_EQ(namesOnDisk(), juce::StringArray("a"));
}
