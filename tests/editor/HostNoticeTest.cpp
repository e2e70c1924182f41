// What the host hears from the editor: a modified project after every change no parameter shows, change
// gestures only for the user's own moves, and the chosen preset's number in the current state.

#include "ScratchFolder.h"
#include "EditorFixture.h"
#include "HostSpy.h"

#include <functional>

namespace
{
// The whole editor on a processor with three presets of its own.
class EditorWithPresets : public testing::Test
{
protected:
    void SetUp() override
    {
        testing_support::installQuietXErrorHandler();
        for (auto* name : {"A", "B", "C"})
            processor.saveProgram(name);
        editorOwner.reset(processor.createEditorIfNeeded());
        editor = dynamic_cast<BramblewayAudioProcessorEditor*>(editorOwner.get());
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override
    {
        editorOwner.reset();
        folder.deleteRecursively();
    }

    GlobalPanel& globalPanel() { return editor->effectPanel.globalPanel; }
    void choosePreset(int id) { globalPanel().presetBox.setSelectedId(id, juce::sendNotificationSync); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        return state;
    }

    juce::File folder{testing_support::scratchFolderPath("brambleway-notice")};
    juce::File file{folder.getChildFile(presets::fileName)};
    BramblewayAudioProcessor processor{(folder.createDirectory(), file)};
    std::unique_ptr<juce::AudioProcessorEditor> editorOwner;
    BramblewayAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST_F(EditorWithPresets, EveryChangeOfTheCurvesMarksTheProjectModified)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Clear Automation",
         [this]
         {
             processor.editorSession().setEffectModulationScreen(4, 1);
             editor->modulationPanel.gridPanel->clearAutomation.onClick();
         }},
        {"Reset All", [this] { globalPanel().resetButton.onClick(); }},
        {"a preset chosen in the box", [this] { choosePreset(2); }},
    };
    for (const auto& c : cases)
    {
        testing_support::HostSpy host(processor);
        c.act();
        EXPECT_GE(host.nonParameterChanges, 1) << c.what;
    }
}

TEST_F(EditorWithPresets, OnlyTheUsersOwnMovesAreGestures)
{
    testing_support::HostSpy host(processor);
    choosePreset(3);
    EXPECT_EQ(host.gestures, 0) << "a preset leaves no automation behind";

    // Turning a knob of the all-lines strip moves that setting on every line, as the user's gesture.
    editor->allPanel.panKnob.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(host.gestures, 2 * numLines) << "a begin and an end per line";
}

TEST_F(EditorWithPresets, APresetChosenAfterARestoreIsStoredWithTheProject)
{
    const auto earlier = save();
    processor.setStateInformation(earlier.getData(), (int) earlier.getSize());
    choosePreset(3);

    BramblewayAudioProcessor reopened(file);
    const auto project = save();
    reopened.setStateInformation(project.getData(), (int) project.getSize());
    EXPECT_EQ((int) reopened.savedPresetNo, 3);

    // The reopened editor shows that preset without applying it.
    GlobalPanel panel(reopened);
    EXPECT_EQ(panel.presetBox.getSelectedId(), 3);
    EXPECT_EQ(reopened.getCurrentProgram(), 0);
}
