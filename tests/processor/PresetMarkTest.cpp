// Whether the sound has changed since a preset was loaded or saved: the user's edits of every kind set it;
// loading, saving, undoing back and a host restoring a state clear it; what only changes the view does not.

#include "editor/BoundControls.h"
#include "FakeHost.h"
#include "ScratchFolder.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Processor = BramblewayAudioProcessor;

// A change as the editor's controls make it: one gesture, one step of the history.
void userSets(Processor& processor, const juce::String& id, float plain)
{
    // The lookup is dereferenced without a check, so the ID must name a parameter in the tree.
    auto& parameter = *processor.getParameterTree().getParameter(id);
    // writeParameter takes a 0..1 value, so the plain one goes through the parameter's own range,
    // skew included.
    writeParameter(parameter, parameter.convertTo0to1(plain), Gesture::wrapped);
}

// The label feeds SCOPED_TRACE, so a failure names the kind of edit that caused it.
struct Edit
{
    const char* what;
    std::function<void(Processor&)> make;
};

// Each changes something the preset "A" below holds otherwise.
const std::vector<Edit> edits{
    {"a level", [](Processor& p) { userSets(p, lineParameterID(Stem::LineVolume, 2), 1.5f); }},
    // A skewed range: undo puts the value back through the normalised range.
    {"a cutoff", [](Processor& p) { userSets(p, lineParameterID(Stem::CutOff, 0), 1234.5f); }},
    {"an effect", [](Processor& p) { userSets(p, lineParameterID(Stem::EFFECT, 1), 7.0f); }},
    {"a global", [](Processor& p) { userSets(p, valueTreeNames[Stem::GLOBALDRYWET], 0.25f); }},
    {"a step switched on", [](Processor& p) { userSets(p, blockParameterID(3, 9), 1.0f); }},
    {"a step switched off", [](Processor& p) { userSets(p, blockParameterID(0, 0), 0.0f); }},
    {"a curve",
     [](Processor& p)
     {
         // These edits bypass userSets, so holding a Step for the lambda's scope is what makes the
         // change a single entry that the tests undo and redo.
         const EditHistory::Step step(p.history());
         p.editLineAutomationAndTellHost([](auto& lines) { lines[1][(size_t) Stem::DISTMIX][0].y = 0.9f; });
     }},
    {"a step's values",
     [](Processor& p)
     {
         const EditHistory::Step step(p.history());
         p.setStepValueAndTellHost(4, 12, {30, 60, 2});
     }},
    {"the seed",
     [](Processor& p)
     {
         const EditHistory::Step step(p.history());
         p.setSeedAndTellHost(p.seed() + 1);
     }},
    {"another pattern",
     [](Processor& p)
     {
         const EditHistory::Step step(p.history());
         // This changes stored pattern data, not a parameter, yet the tests still expect it to set
         // the mark.
         p.editPatternsAndTellHost([](engine::PatternStore& store) { store.copyPattern(0, 6); });
     }},
};

// Each test gets a fresh scratch folder and a processor whose preset file lives there, with "A"
// and "B" saved before the test runs.
class PresetMark : public testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT inside SetUp ends the test at once if the folder cannot be made.
        ASSERT_TRUE(folder.createDirectory().wasOk());
        // "A": away from the defaults wherever an edit below reaches, so every edit is a change.
        testing_support::setPlain(processor, lineParameterID(Stem::LineVolume, 2), -12.0f);
        testing_support::setPlain(processor, lineParameterID(Stem::CutOff, 0), 800.0f);
        testing_support::setPlain(processor, blockParameterID(0, 0), 1.0f);
        processor.saveProgram("A", "Classics");
        testing_support::setPlain(processor, lineParameterID(Stem::LineVolume, 2), 0.0f);
        processor.saveProgram("B");
    }
    void TearDown() override { folder.deleteRecursively(); }

    void load(int position)
    {
        // The Step makes loading a preset an undoable entry of its own.
        const EditHistory::Step step(processor.history());
        const auto listed = processor.readPresets();
        // An ASSERT in a void helper returns only from the helper, so the calling test carries on
        // after a failure here.
        ASSERT_LT((size_t) position, listed.size());
        ASSERT_TRUE(processor.choosePreset(listed[(size_t) position]));
    }

    // As the editor saves: the new preset is stored, then chosen.
    void save(const juce::String& name)
    {
        const auto saved = processor.saveProgram(name);
        // A negative position means the save failed.
        ASSERT_GE(saved.position, 0);
        processor.choosePreset(saved);
    }

    juce::File folder = testing_support::scratchFolderPath("brambleway-mark");
    // Members are built in declaration order, so folder exists before the processor is given the
    // preset file inside it.
    Processor processor{folder.getChildFile(presets::fileName)};
};
} // namespace

TEST_F(PresetMark, EveryKindOfEditSetsItAndLoadingOrUndoingBackClearsIt)
{
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        // Loading "B" first means "A" is truly loaded again each round, whatever the previous edit
        // left.
        load(1);
        load(0);
        EXPECT_FALSE(processor.presetEdited()) << "just loaded";

        edit.make(processor);
        EXPECT_TRUE(processor.presetEdited());
        EXPECT_TRUE(processor.presetEdited()) << "asking again changes nothing";

        // Each edit is one history step, so a single undo returns to "A".
        ASSERT_TRUE(processor.history().undo());
        EXPECT_FALSE(processor.presetEdited()) << "undone back to the preset";
        ASSERT_TRUE(processor.history().redo());
        EXPECT_TRUE(processor.presetEdited()) << "redone";

        load(0);
        EXPECT_FALSE(processor.presetEdited()) << "loaded again";
    }
}

TEST_F(PresetMark, SavingClearsItAndUndoingPastTheSaveSetsItAgain)
{
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        load(0);
        edit.make(processor);
        ASSERT_TRUE(processor.presetEdited());

        save(juce::String("saved ") + edit.what);
        EXPECT_FALSE(processor.presetEdited()) << "the saved preset sounds as it is now";

        // save() opens no Step, so this undo takes back the edit; the sound is "A" again while the
        // mark is measured from the preset just saved.
        ASSERT_TRUE(processor.history().undo());
        EXPECT_TRUE(processor.presetEdited()) << "back to A, which is not the preset saved last";
    }
}

TEST_F(PresetMark, ChangingAValueAndBackByHandClearsIt)
{
    load(0);
    const auto volume = lineParameterID(Stem::LineVolume, 2);
    userSets(processor, volume, 2.0f);
    ASSERT_TRUE(processor.presetEdited());
    // The mark compares values with the preset rather than counting edits: -12 is what "A" holds,
    // so the mark clears.
    userSets(processor, volume, -12.0f);
    EXPECT_FALSE(processor.presetEdited());

    // One Step spans both step-value changes below.
    const EditHistory::Step step(processor.history());
    processor.setStepValueAndTellHost(2, 3, {10, 100, 1});
    ASSERT_TRUE(processor.presetEdited());
    processor.setStepValueAndTellHost(2, 3, {});
    // The mark clears, so the empty value must be what "A" holds for this step.
    EXPECT_FALSE(processor.presetEdited());
}

TEST_F(PresetMark, ShowingAnotherPatternForEditingIsNoChange)
{
    // This runs with no Step and no load first; the save right after makes this state the
    // reference.
    processor.editPatternsAndTellHost([](engine::PatternStore& store) { store.setOn(4, 2, 5, true); });
    save("with pattern 5");
    ASSERT_FALSE(processor.presetEdited());

    // The block parameters show pattern 5 while it is pinned, then pattern 1 again.
    processor.pinEditingPattern(4);
    // Pinning index 4 makes the block parameters show that pattern, where setOn switched (2, 5)
    // on.
    ASSERT_EQ(testing_support::plainValue(processor, blockParameterID(2, 5)), 1.0f);
    EXPECT_FALSE(processor.presetEdited());
    processor.pinEditingPattern(std::nullopt);
    ASSERT_EQ(testing_support::plainValue(processor, blockParameterID(2, 5)), 0.0f);
    EXPECT_FALSE(processor.presetEdited());
}

TEST_F(PresetMark, AHostAutomatingAParameterSetsIt)
{
    load(0);
    // setPlain passes no editor gesture, so it stands for a host's write.
    testing_support::setPlain(processor, lineParameterID(Stem::Q, 3), 0.7f);
    EXPECT_TRUE(processor.presetEdited());
}

TEST_F(PresetMark, ARestoredStateIsWhatLaterChangesAreMeasuredFrom)
{
    load(0);
    userSets(processor, lineParameterID(Stem::LineVolume, 2), 1.5f);
    juce::MemoryBlock state;
    // The saved state holds volume 1.5 where "A" holds -12, so it matches neither preset.
    processor.getStateInformation(state);
    load(1);

    // After restoring, the mark reads clear although the state differs from "B", which was just
    // loaded.
    processor.setStateInformation(state.getData(), (int) state.getSize());
    EXPECT_FALSE(processor.presetEdited());
    userSets(processor, lineParameterID(Stem::LineVolume, 2), -3.0f);
    EXPECT_TRUE(processor.presetEdited());
}
