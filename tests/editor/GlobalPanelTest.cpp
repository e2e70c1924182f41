// The global panel: its layout, the bar counter, the seed, "Reset All" and the preset controls against the
// presets file on disk.

#include "ScratchFolder.h"
#include "DrawnPatterns.h"
#include "EngineDisplay.h"
#include "EngineRig.h"
#include "HostSpy.h"
#include "QuietXErrors.h"

#include "editor/GlobalPanel.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::pumpMessages;

// getModalComponent(0) is the topmost modal component. The cast yields null if that component is
// not an alert window.
juce::AlertWindow* openAlert()
{
    return dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
}

// Answers the dialog on top as a user would, then lets its callback run.
void answer(int result)
{
    auto* alert = openAlert();
    // An ASSERT here returns only from this helper, not from the calling test. The caller's later
    // checks still run after a missing dialog.
    ASSERT_NE(alert, nullptr);
    alert->exitModalState(result);
    // The dialog's callback runs from the message loop, so messages are pumped before the effect
    // is checked.
    pumpMessages(50);
}

// The letters a label draws, as its look-and-feel lays them out: a text too wide even when squeezed loses
// its end to an ellipsis.
juce::String shownText(juce::Label& label)
{
    // Uses the label's own font and inner area, and allows as many lines as whole font heights fit
    // (at least one). Spaces are dropped so that a layout that moves or drops spaces still
    // compares equal, while a lost ending does not.
    const auto font = label.getLookAndFeel().getLabelFont(label);
    const auto area = label.getLookAndFeel().getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(font, label.getText(), (float) area.getX(), (float) area.getY(),
                         (float) area.getWidth(), (float) area.getHeight(), label.getJustificationType(),
                         juce::jmax(1, (int) ((float) area.getHeight() / font.getHeight())),
                         label.getMinimumHorizontalScale());
    juce::String shown;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        shown += glyphs.getGlyph(i).getCharacter();
    return shown.removeCharacters(" ");
}

// Fixture whose processor reads and writes a presets file in its own scratch folder. TearDown
// destroys the panel before deleting the folder, so no panel outlives the file it lists.
class PresetsOnDisk : public testing::Test
{
protected:
    void SetUp() override { testing_support::installQuietXErrorHandler(); }
    void TearDown() override
    {
        panel.reset();
        folder.deleteRecursively();
    }

    void store(std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            processor.saveProgram(name);
    }

    // Line 2's volume at -12 dB in "quiet", at 3 dB in "loud".
    const juce::String volume = lineParameterID(Stem::LineVolume, 2);
    void storeQuietAndLoud()
    {
        testing_support::setPlain(processor, volume, -12.0f);
        store({"quiet"});
        testing_support::setPlain(processor, volume, 3.0f);
        store({"loud"});
    }

    void openPanel()
    {
        panel = std::make_unique<GlobalPanel>(processor);
        panel->setSize(125, 270);
    }

    // The category as the user picks or types it; by default the dialog's own choice.
    void save(const juce::String& name, const char* category = nullptr)
    {
        // Presses Save directly, fills in the name (and the category if one is given), then
        // accepts the dialog as the user would.
        panel->saveButton.onClick();
        ASSERT_NE(panel->nameDialog, nullptr);
        panel->nameDialog->getTextEditor("Preset")->setText(name);
        if (category != nullptr)
            panel->nameDialog->getComboBoxComponent("Category")->setText(category);
        answer(1);
    }

    void deleteCurrent()
    {
        panel->deletePresetMenu();
        answer(1);
    }

    // The number of the preset applied last in the box's numbering; 0 for none.
    int current() const { return processor.currentPreset().position + 1; }

    juce::StringArray namesInBox() const
    {
        juce::StringArray names;
        for (int i = 0; i < panel->presetBox.getNumItems(); ++i)
            names.add(panel->presetBox.getItemText(i));
        return names;
    }

    juce::StringArray namesOnDisk() const
    {
        juce::StringArray names;
        // Reads the file again on every call, so the result shows what is on disk, not what the
        // panel lists.
        for (const auto& program : presets::readFile(file))
            names.add(program.name);
        return names;
    }

    juce::File folder{testing_support::scratchFolderPath("brambleway-global")};
    juce::File file{folder.getChildFile(presets::fileName)};
    // The comma operator creates the folder before the file is passed to the processor. folder and
    // file are declared first, so both are already initialised here.
    BramblewayAudioProcessor processor{(folder.createDirectory(), file)};
    std::unique_ptr<GlobalPanel> panel;
};
} // namespace

TEST(GlobalPanelLayout, PlacesEveryChildAtTheFixedSize)
{
    BramblewayAudioProcessor processor;
    GlobalPanel panel(processor);
    panel.setSize(125, 270);

    // Four rows of knobs, 36 high since the clock joined under the restart knob, over the preset controls.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expected{
        {&panel.titleLabel, {0, 0, 71, 30}},          {&panel.seedButton, {71, 6, 48, 20}},
        {&panel.dryWetKnob, {13, 31, 46, 34}},        {&panel.volumeKnob, {65, 31, 47, 34}},
        {&panel.resyncKnob, {13, 67, 46, 34}},        {&panel.barLabel, {24, 67, 24, 17}},
        {&panel.resetButton, {67, 69, 43, 30}},       {&panel.clockLabel, {13, 102, 32, 17}},
        {&panel.clockBox, {47, 102, 65, 17}},         {&panel.clockNote, {13, 119, 99, 10}},
        {&panel.hitThresholdKnob, {13, 130, 46, 34}}, {&panel.hitHoldKnob, {65, 130, 47, 34}},
        {&panel.patternNoteKnob, {13, 166, 46, 34}},  {&panel.triggerLight, {65, 174, 47, 18}},
        {&panel.saveButton, {13, 203, 46, 22}},       {&panel.deleteButton, {65, 203, 47, 22}},
        {&panel.presetsLabel, {13, 226, 99, 16}},     {&panel.previousButton, {13, 243, 12, 22}},
        {&panel.presetBox, {26, 243, 73, 22}},        {&panel.nextButton, {100, 243, 12, 22}},
    };
    for (const auto& [child, bounds] : expected)
        EXPECT_EQ(child->getBounds(), bounds) << child->getName();
    // The knob draws over the counter.
    EXPECT_EQ(panel.getIndexOfChildComponent(&panel.barLabel), 0);
}

TEST(GlobalPanelSeed, ShowsTheLastFourHexDigitsOfTheSeedAsItIsNow)
{
    // shortSeed keeps only the low 16 bits, as four upper-case hex digits after '#'. So 0x10000
    // shows "#0000", and 0xA is zero-padded to "#000A".
    const std::pair<std::uint64_t, const char*> cases[] = {{0, "#0000"},
                                                           {0x0123456789ABCDEFu, "#CDEF"},
                                                           {~std::uint64_t{0}, "#FFFF"},
                                                           {0x10000, "#0000"},
                                                           {0xA, "#000A"}};
    for (const auto& [seed, text] : cases)
        EXPECT_EQ(shortSeed(seed), text);

    BramblewayAudioProcessor processor;
    GlobalPanel panel(processor);
    EXPECT_EQ(panel.seedButton.getButtonText(), shortSeed(processor.seed()));
    // The seed is changed on the processor, not through the button. The text must follow on the
    // panel's next timer tick: 0x77AB12 shows "#AB12".
    processor.setSeedAndTellHost(0x77AB12);
    panel.timerCallback();
    EXPECT_EQ(panel.seedButton.getButtonText(), "#AB12") << "a seed set elsewhere";
    EXPECT_TRUE(panel.seedButton.getTooltip().containsIgnoreCase("seed"));
    EXPECT_TRUE(panel.seedButton.getTooltip().contains("chance"));
}

TEST(GlobalPanelBarCounter, CountsTheBarsOfTheRestartPeriodAndFlashesOnlyOnReturningToOne)
{
    testing_support::EngineRig rig;
    rig.set(valueTreeNames[Stem::GlobalRestncBar], 4.0f);
    GlobalPanel panel(rig.processor);
    // 4 × 60 × 48000 / 120 = 96000 samples per bar.
    const juce::int64 bar = 4 * 60 * 48000 / 120;

    struct Tick
    {
        bool playing;
        const char* text;
        bool white;
    };
    // Each tick falls in the middle of a bar; stopping while above 1 flashes once more.
    const std::vector<Tick> ticks{{false, "1", false}, {true, "1", false}, {true, "2", false},
                                  {true, "3", false},  {true, "4", false}, {true, "1", true},
                                  {true, "2", false},  {false, "1", true}, {false, "1", false}};
    bool wasPlaying = false;
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        SCOPED_TRACE("tick " + std::to_string(i));
        rig.playHead.playing = ticks[i].playing;
        // Starting or stopped, only half a bar runs, so the first playing tick lands in the middle
        // of bar 1. While playing continues a full bar runs, keeping every later tick mid-bar.
        rig.run(ticks[i].playing && wasPlaying ? bar : bar / 2);
        wasPlaying = ticks[i].playing;
        panel.timerCallback();

        EXPECT_EQ(panel.barLabel.getText(), ticks[i].text);
        const auto colour = panel.barLabel.findColour(juce::Label::textColourId);
        // The counter is cyan at 11 px normally, and white at 13 px while flashing.
        EXPECT_EQ(colour, ticks[i].white ? juce::Colours::white : juce::Colour(0xFF00FFFF));
        EXPECT_EQ(panel.barLabel.getFont().getHeight(), ticks[i].white ? 13.0f : 11.0f);
    }
}

// With the restart period set to one bar, the counter never returns to 1 from a higher bar. So it
// must never flash.
TEST(GlobalPanelBarCounter, NeverLeavesOneWithARestartEveryBar)
{
    testing_support::EngineRig rig;
    rig.set(valueTreeNames[Stem::GlobalRestncBar], 1.0f);
    GlobalPanel panel(rig.processor);
    for (int i = 0; i < 5; ++i)
    {
        rig.run(4 * 60 * 48000 / 120);
        panel.timerCallback();
        EXPECT_EQ(panel.barLabel.getText(), "1");
        EXPECT_NE(panel.barLabel.findColour(juce::Label::textColourId), juce::Colours::white);
    }
}

TEST(GlobalPanelClock, TheBoxShowsCLOCKAndTheUsersChoiceSetsItInOneGesture)
{
    BramblewayAudioProcessor processor;
    GlobalPanel panel(processor);
    const auto clock = appendedParameterID(Appended::CLOCK, 0);
    EXPECT_EQ(panel.clockBox.getText(), "Play start") << "the default";

    const std::pair<float, const char*> fromTheHost[] = {{1.0f, "Song"}, {0.0f, "Play start"}};
    for (const auto& [value, text] : fromTheHost)
    {
        testing_support::setPlain(processor, clock, value);
        EXPECT_EQ(panel.clockBox.getText(), text);
    }

    const std::pair<int, float> chosen[] = {{1, 1.0f}, {0, 0.0f}};
    for (const auto& [item, value] : chosen)
    {
        // A new spy for each choice, so the count of 2 covers only that one selection.
        testing_support::HostSpy host(processor);
        panel.clockBox.setSelectedItemIndex(item, juce::sendNotificationSync);
        EXPECT_EQ(testing_support::plainValue(processor, clock), value) << panel.clockBox.getText();
        EXPECT_EQ(host.gestures, 2) << "a begin and an end, which a host in touch mode records";
    }

    // The tooltip says what each choice does, on the caption too.
    for (const auto* choice : {"Play start:", "Song:"})
        EXPECT_TRUE(panel.clockBox.getTooltip().contains(choice)) << choice;
    EXPECT_EQ(panel.clockLabel.getTooltip(), panel.clockBox.getTooltip());
}

TEST(GlobalPanelClock, TheNoteShowsOnlyWhileSongIsChosenAndTheHostGivesNoSongPosition)
{
    BramblewayAudioProcessor processor;
    const auto clock = appendedParameterID(Appended::CLOCK, 0);
    auto& display = engineDisplay(processor);
    // Song is chosen before the panel exists, so the note must already be visible when it opens.
    testing_support::setPlain(processor, clock, 1.0f);
    GlobalPanel panel(processor);
    EXPECT_TRUE(panel.clockNote.isVisible()) << "opened with Song before any audio: no position yet";
    EXPECT_TRUE(panel.clockNote.getTooltip().contains("no song position"));

    // One change at a time, so that each tick must follow the change it sees.
    struct Tick
    {
        const char* what;
        float choice;
        bool position;
        bool note;
    };
    const Tick ticks[] = {
        {"the host gives a position", 1.0f, true, false},
        {"it stops giving one", 1.0f, false, true},
        {"Play start chosen", 0.0f, false, false},
        {"a position with Play start", 0.0f, true, false},
        {"Song chosen with a position", 1.0f, true, false},
        {"Play start chosen again", 0.0f, true, false},
        {"no position with Play start", 0.0f, false, false},
        {"Song chosen without a position", 1.0f, false, true},
    };
    for (const auto& t : ticks)
    {
        testing_support::setPlain(processor, clock, t.choice);
        // The flag is atomic and set as the audio side would set it. The panel reads it only on
        // its next timer tick.
        display.hostGivesSongPosition.store(t.position);
        panel.timerCallback();
        EXPECT_EQ(panel.clockNote.isVisible(), t.note) << t.what;
    }
}

TEST(GlobalPanelClock, TheClocksTextsShowWhole)
{
    BramblewayAudioProcessor processor;
    GlobalPanel panel(processor);
    panel.setSize(125, 270);
    // Child 0 of a combo box is taken to be its text label, and the assertion stops the test if it
    // is not.
    auto* boxText = dynamic_cast<juce::Label*>(panel.clockBox.getChildComponent(0));
    ASSERT_NE(boxText, nullptr);

    for (int choice = 0; choice < clockChoices.size(); ++choice)
    {
        panel.clockBox.setSelectedItemIndex(choice, juce::sendNotificationSync);
        EXPECT_EQ(shownText(*boxText), clockChoices[choice].removeCharacters(" "));
    }
    for (auto* label : {&panel.clockLabel, &panel.clockNote})
        EXPECT_EQ(shownText(*label), label->getText().removeCharacters(" "));
}

TEST_F(PresetsOnDisk, ResetAllRestoresEveryParameterAndStepAndPatternAndFlattensEveryLineButKeepsThePresets)
{
    store({"A", "B"});
    openPanel();
    panel->presetBox.setSelectedId(2, juce::sendNotificationSync);
    const auto fileBefore = file.loadFileAsString();

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
    processor.editLineAutomation(
        [](auto& lines)
        {
            for (auto& line : lines)
                for (auto& points : line)
                    points = {{0.0f, 0.1f}, {0.3f, 0.8f}, {1.0f, 0.2f}};
        });
    for (int line = 0; line < numLines; ++line)
        processor.setStepValueAndTellHost(line, 31 - line, {10, 20, 2});

    engine::StepValue changed;
    changed.level = 30;
    changed.repeats = 2;
    for (const auto& [line, step] : {std::pair{0, 0}, {2, 17}, {4, 31}})
        processor.setStepValueAndTellHost(line, step, changed);
    processor.setSeedAndTellHost(0xBEEF);
    testing_support::drawPatterns(processor, 7);
    processor.pinEditingPattern(4);
    // Every pattern is filled first, so finding them all empty after the reset proves the reset
    // emptied them.
    for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
        ASSERT_FALSE(processor.stepStore().isEmpty(pattern)) << pattern;

    panel->resetButton.onClick();

    for (auto* parameter : processor.getParameters())
        EXPECT_EQ(parameter->getValue(), parameter->getDefaultValue()) << parameter->getName(64);
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
            EXPECT_TRUE(processor.stepValue(line, step).isDefault()) << line << " " << step;
    for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
        EXPECT_TRUE(processor.stepStore().isEmpty(pattern)) << "pattern " << pattern + 1;
    EXPECT_EQ(processor.seed(), 0xBEEFu) << "the seed is the instance's, not a setting";
    BramblewayAudioProcessor fresh;
    EXPECT_EQ(processor.automationCurves(), fresh.automationCurves());
    // The presets file must be unchanged byte for byte, and the box keeps its two items and its
    // selection.
    EXPECT_EQ(file.loadFileAsString(), fileBefore);
    EXPECT_EQ(panel->presetBox.getNumItems(), 2);
    EXPECT_EQ(panel->presetBox.getSelectedId(), 2);
}

TEST_F(PresetsOnDisk, SaveStoresEveryNameAsTypedAndSelectsTheNewPreset)
{
    openPanel();
    EXPECT_EQ(panel->presetBox.getNumItems(), 0);

    // The name is typed twice, and then an empty name. Both are kept as separate presets, each
    // selected in turn.
    const std::vector<juce::String> typed{"Pad", "Pad", ""};
    juce::StringArray expected;
    for (const auto& name : typed)
    {
        save(name);
        expected.add(name);
        EXPECT_EQ(namesOnDisk(), expected);
        EXPECT_EQ(panel->presetBox.getNumItems(), expected.size());
        EXPECT_EQ(panel->presetBox.getSelectedId(), expected.size());
        EXPECT_EQ(current(), expected.size());
        EXPECT_EQ(processor.getCurrentProgram(), 0) << "the host's list was fixed before these existed";
    }
    // The box cannot list an empty text.
    EXPECT_EQ(panel->presetBox.getItemText(2), "(no name)");
}

TEST_F(PresetsOnDisk, CancellingTheNameDialogStoresNothing)
{
    store({"A"});
    openPanel();
    panel->saveButton.onClick();
    // Result 0 dismisses the dialog, so the file and the box must keep only "A".
    answer(0);
    EXPECT_EQ(namesOnDisk(), juce::StringArray("A"));
    EXPECT_EQ(panel->presetBox.getNumItems(), 1);
}

TEST_F(PresetsOnDisk, DeleteErasesTheCurrentPresetAndSelectsItsSuccessorOrTheOneBefore)
{
    struct Case
    {
        int current;
        juce::StringArray left;
        int selected;
    };
    // Deleting the 3rd of five selects "4", which now sits at position 3. Deleting the last
    // selects the one before. Deleting the first selects "2" at position 1.
    const std::vector<Case> cases{
        {3, {"1", "2", "4", "5"}, 3}, {5, {"1", "2", "3", "4"}, 4}, {1, {"2", "3", "4", "5"}, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("deleting " + std::to_string(c.current));
        file.deleteFile();
        store({"1", "2", "3", "4", "5"});
        openPanel();
        panel->presetBox.setSelectedId(c.current, juce::sendNotificationSync);
        ASSERT_EQ(current(), c.current);

        deleteCurrent();

        EXPECT_EQ(namesOnDisk(), c.left);
        EXPECT_EQ(panel->presetBox.getNumItems(), 4);
        EXPECT_EQ(panel->presetBox.getSelectedId(), c.selected);
        EXPECT_EQ(current(), c.selected);
        EXPECT_EQ(processor.currentPreset().name, c.left[c.selected - 1]);
    }
}

TEST_F(PresetsOnDisk, DeleteKeepsTheLastPresetAndErasesNothingWithoutACurrentOne)
{
    store({"only"});
    openPanel();
    panel->presetBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(current(), 1) << "one stored preset still loads";
    deleteCurrent();
    EXPECT_EQ(namesOnDisk(), juce::StringArray("only"));

    store({"second"});
    // The first panel is destroyed before reopening. The new processor has applied no preset, so
    // Delete must erase nothing.
    panel = nullptr;
    BramblewayAudioProcessor reopened(file);
    GlobalPanel fresh(reopened);
    ASSERT_EQ(reopened.getCurrentProgram(), 0);
    fresh.deletePresetMenu();
    answer(1);
    EXPECT_EQ(namesOnDisk(), juce::StringArray({"only", "second"}));
}

TEST_F(PresetsOnDisk, ChoosingAPresetAppliesItAgainAfterTheRefreshWithoutHarm)
{
    storeQuietAndLoud();
    openPanel();
    const auto fileBefore = file.loadFileAsString();

    panel->presetBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(testing_support::plainValue(processor, volume), -12.0f);

    // Saving a copy of the loaded sound selects the copy and must not change the volume. The pump
    // afterwards lets the box refresh without changing the selection.
    save("copy");
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(testing_support::plainValue(processor, volume), -12.0f);
    EXPECT_EQ(namesOnDisk(), juce::StringArray({"quiet", "loud", "copy"}));
    EXPECT_NE(file.loadFileAsString(), fileBefore);
    pumpMessages(50);
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(panel->presetBox.getSelectedId(), 3);
}

TEST_F(PresetsOnDisk, ADialogAnsweredAfterThePanelIsGoneReachesNothing)
{
    store({"A", "B"});
    openPanel();
    panel->presetBox.setSelectedId(2, juce::sendNotificationSync);

    panel->saveButton.onClick();
    // Each dialog is answered only after its panel is destroyed. The file and the processor's list
    // must still hold both presets.
    panel = nullptr;
    answer(1);

    openPanel();
    panel->deletePresetMenu();
    panel = nullptr;
    answer(1);

    EXPECT_EQ(namesOnDisk(), juce::StringArray({"A", "B"}));
    EXPECT_EQ(processor.listedPresets().size(), 2u);
}

TEST_F(PresetsOnDisk, OpensWithTheLastChosenPresetSelectedWithoutLoadingIt)
{
    store({"A", "B", "C"});
    openPanel();
    panel->presetBox.setSelectedId(2, juce::sendNotificationSync);
    // The second processor gets the first one's state. Its panel should show preset 2 as chosen
    // while the host's program stays 0, so nothing is applied.
    BramblewayAudioProcessor reopened(file);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    reopened.setStateInformation(state.getData(), (int) state.getSize());

    GlobalPanel fresh(reopened);
    EXPECT_EQ(fresh.presetBox.getNumItems(), 3);
    EXPECT_EQ(fresh.presetBox.getSelectedId(), 2);
    EXPECT_EQ(reopened.getCurrentProgram(), 0);
}

// Other instances change the file while this panel is open.
TEST_F(PresetsOnDisk, TheBoxListsTheFileAsItIsWhenItOpensWithTheSamePresetSelected)
{
    store({"1", "2", "3"});
    openPanel();
    panel->presetBox.setSelectedId(3, juce::sendNotificationSync);

    BramblewayAudioProcessor other(file);
    // Another processor on the same file removes "1" and appends "theirs". The closed box still
    // shows its old list.
    other.deleteProgram(other.listedPresets()[0]);
    other.saveProgram("theirs");
    EXPECT_EQ(namesInBox(), juce::StringArray({"1", "2", "3"})) << "closed, it keeps what it listed";

    // Opening the popup reloads the list from the file. The selection is kept by name ("3"), not
    // by position.
    panel->presetBox.showPopup();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages(50);
    EXPECT_EQ(namesInBox(), juce::StringArray({"2", "3", "theirs"}));
    EXPECT_EQ(panel->presetBox.getText(), "3");
}

TEST_F(PresetsOnDisk, DelErasesThePresetTheUserChoseAfterAnotherInstanceMovedIt)
{
    store({"1", "2", "3", "4", "5"});
    openPanel();
    panel->presetBox.setSelectedId(3, juce::sendNotificationSync);

    BramblewayAudioProcessor other(file);
    // "1" is removed elsewhere, so the chosen "3" has moved to position 2. Delete must still erase
    // "3", not the preset now at its old position.
    other.deleteProgram(other.listedPresets()[0]);
    deleteCurrent();

    EXPECT_EQ(namesOnDisk(), juce::StringArray({"2", "4", "5"}));
    EXPECT_EQ(namesInBox(), juce::StringArray({"2", "4", "5"}));
    EXPECT_EQ(panel->presetBox.getText(), "4") << "its successor";
    EXPECT_EQ(processor.currentPreset().name, "4");
}

TEST_F(PresetsOnDisk, ChoosingAppliesThePresetAsTheFileHoldsItNowAndNothingOnceItIsGone)
{
    storeQuietAndLoud();
    openPanel();
    testing_support::setPlain(processor, volume, 0.0f);

    BramblewayAudioProcessor other(file);
    other.deleteProgram(other.listedPresets()[0]);

    // The box still lists "quiet" first: it has not been opened since.
    panel->presetBox.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(testing_support::plainValue(processor, volume), 3.0f) << "loud, now first in the file";
    panel->presetBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(testing_support::plainValue(processor, volume), 3.0f) << "quiet is gone";
    EXPECT_EQ(namesInBox(), juce::StringArray({"loud"}));
}

namespace
{
// The box's menu as the user reads it: "# " before a heading.
juce::StringArray menuOf(juce::ComboBox& box)
{
    juce::StringArray shown;
    // The iterator walks the menu recursively, so items in submenus are listed as well.
    for (juce::PopupMenu::MenuItemIterator item(*box.getRootMenu(), true); item.next();)
        shown.add((item.getItem().isSectionHeader ? "# " : "") + item.getItem().text);
    return shown;
}

// The record of each preset on disk: its name, and its category key if it has one.
juce::StringArray recordsOnDisk(const juce::File& file)
{
    juce::StringArray records;
    const juce::String text(file.loadFileAsString().toRawUTF8());
    const auto json = juce::JSON::parse(text);
    const auto* presets = json.getProperty("Presets", {}).getArray();
    // A file with no "Presets" array gives a single readable entry that no expected list matches.
    if (presets == nullptr)
        return {"(no presets)"};
    for (const auto& preset : *presets)
        records.add(preset.getProperty("PresetName", {}).toString() +
                    (preset.hasProperty("Category") ? " in " + preset.getProperty("Category", {}).toString()
                                                    : juce::String()));
    return records;
}
} // namespace

TEST_F(PresetsOnDisk, TheBoxListsTheFactoryGroupsInFileOrderThenTheUsersUnderHeadings)
{
    // An empty category marks the user's own preset. Named groups are listed in the order they
    // first appear in the file, then "User" comes last.
    for (const auto& [name, category] : std::vector<std::pair<const char*, const char*>>{{"Hall", "Classics"},
                                                                                         {"Mine", ""},
                                                                                         {"Crush", "Dirt"},
                                                                                         {"Gate", "Classics"},
                                                                                         {"Yours", ""},
                                                                                         {"Fuzz", "Dirt"}})
        processor.saveProgram(name, category);
    openPanel();

    EXPECT_EQ(menuOf(panel->presetBox), juce::StringArray({"# Classics", "Hall", "Gate", "# Dirt", "Crush",
                                                           "Fuzz", "# User", "Mine", "Yours"}));
    // Each item still stands for its place in the file.
    panel->presetBox.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(processor.currentPreset().name, "Yours");
}

TEST_F(PresetsOnDisk, AnOlderFileWithoutCategoriesListsEveryPresetUnderUser)
{
    ASSERT_TRUE(file.replaceWithText(
        R"({"Presets": [{"PresetName": "Pad", "LineVolume2": -6}, {"PresetName": "Chop"}]})"));
    BramblewayAudioProcessor older(file);
    GlobalPanel fresh(older);
    EXPECT_EQ(menuOf(fresh.presetBox), juce::StringArray({"# User", "Pad", "Chop"}));
    fresh.presetBox.setSelectedId(1, juce::sendNotificationSync);
    // The file stores the value under the plain key "LineVolume2", and choosing the preset must
    // apply −6 dB.
    EXPECT_EQ(testing_support::plainValue(older, volume), -6.0f);
}

TEST_F(PresetsOnDisk, PreviousAndNextLoadThePresetsInTheBoxsOrderWrappingAcrossCategories)
{
    // The level of line 2 tells which preset was applied: the file's position, in dB below 0.
    const std::vector<std::pair<const char*, const char*>> stored{
        {"u0", ""}, {"c1", "Classics"}, {"d2", "Dirt"}, {"c3", "Classics"}, {"u4", ""}};
    for (size_t i = 0; i < stored.size(); ++i)
    {
        testing_support::setPlain(processor, volume, -(float) i);
        processor.saveProgram(stored[i].first, stored[i].second);
    }
    // The box's order: Classics (c1, c3), then Dirt (d2), then User (u0, u4).
    const juce::StringArray order{"c1", "c3", "d2", "u0", "u4"};
    openPanel();

    const auto loaded = [this]
    {
        const auto name = processor.currentPreset().name;
        EXPECT_EQ(panel->presetBox.getText(), name);
        EXPECT_EQ(testing_support::plainValue(processor, volume), -(float) name.getTrailingIntValue());
        return name;
    };
    juce::StringArray forward, backward;
    for (int i = 0; i <= order.size(); ++i)
    {
        panel->nextButton.onClick();
        forward.add(loaded());
    }
    EXPECT_EQ(forward, juce::StringArray({"c1", "c3", "d2", "u0", "u4", "c1"})) << "from nothing, then round";
    for (int i = 0; i <= order.size(); ++i)
    {
        panel->previousButton.onClick();
        backward.add(loaded());
    }
    EXPECT_EQ(backward, juce::StringArray({"u4", "u0", "d2", "c3", "c1", "u4"}));

    // Each step is one step of the history, as choosing in the box is.
    ASSERT_TRUE(processor.history().undo());
    EXPECT_EQ(testing_support::plainValue(processor, volume), -1.0f) << "c1's level again";
}

TEST_F(PresetsOnDisk, TheSelectedNameCarriesAMarkWhileTheSoundDiffersFromTheLoadedPreset)
{
    storeQuietAndLoud();
    openPanel();
    // Runs the timer tick that updates the mark, then checks the box's text and that an item is
    // still selected.
    const auto shows = [this](const juce::String& text)
    {
        panel->timerCallback();
        EXPECT_EQ(panel->presetBox.getText(), text);
        EXPECT_GT(panel->presetBox.getSelectedId(), 0) << "the marked item is still the selected one";
    };

    panel->presetBox.setSelectedId(1, juce::sendNotificationSync);
    shows("quiet");

    struct Case
    {
        const char* what;
        std::function<void()> edit;
    };
    const std::vector<Case> cases{
        {"a parameter", [this] { testing_support::setPlain(processor, volume, 1.0f); }},
        {"a curve",
         [this]
         {
             // The Step object groups the edit into one undo step for as long as it is in scope.
             const EditHistory::Step step(processor.history());
             processor.editLineAutomationAndTellHost([](auto& lines)
                                                     { lines[0][(size_t) Stem::CutOff][1].y = 0.1f; });
         }},
        {"a step",
         [this]
         {
             const EditHistory::Step step(processor.history());
             processor.setStepValueAndTellHost(0, 3, {50, 100, 3});
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.edit();
        shows("quiet *");
        EXPECT_EQ(menuOf(panel->presetBox), juce::StringArray({"# User", "quiet *", "loud"}));

        // Loading another preset clears the mark, and coming back with Previous shows the stored
        // sound unmarked.
        panel->nextButton.onClick();
        shows("loud");
        EXPECT_EQ(menuOf(panel->presetBox), juce::StringArray({"# User", "quiet", "loud"})) << "loaded";
        panel->previousButton.onClick();
        shows("quiet");
    }

    // Undone back to the loaded sound.
    {
        const EditHistory::Step step(processor.history());
        testing_support::setPlain(processor, volume, 2.0f);
    }
    shows("quiet *");
    // Undoing back to the loaded sound removes the mark again.
    ASSERT_TRUE(processor.history().undo());
    shows("quiet");

    testing_support::setPlain(processor, volume, 2.0f);
    shows("quiet *");
    // Saving the edited sound makes the new preset current, so no mark is shown, even after the
    // box refreshes.
    save("louder");
    shows("louder");
    pumpMessages(50);
    shows("louder");
}

TEST_F(PresetsOnDisk, SaveStoresTheCategoryChosenOrTypedAndTheUsersOwnWithoutOne)
{
    processor.saveProgram("Hall", "Classics");
    processor.saveProgram("Crush", "Dirt");
    openPanel();

    panel->saveButton.onClick();
    ASSERT_NE(panel->nameDialog, nullptr);
    auto* category = panel->nameDialog->getComboBoxComponent("Category");
    ASSERT_NE(category, nullptr);
    juce::StringArray offered;
    for (int i = 0; i < category->getNumItems(); ++i)
        offered.add(category->getItemText(i));
    // The dialog offers the categories already in the file, plus "User", and selects "User" by
    // default.
    EXPECT_EQ(offered, juce::StringArray({"Classics", "Dirt", "User"}));
    EXPECT_EQ(category->getText(), "User") << "the user's own unless chosen otherwise";
    answer(0);

    save("Mine");
    save("Gate", "Classics");
    // The typed category is trimmed, so "  Space " is stored as "Space". "user" matches User
    // regardless of case and is stored with no category key.
    save("Wide", "  Space ");
    save("Also mine", "user");
    EXPECT_EQ(recordsOnDisk(file), juce::StringArray({"Hall in Classics", "Crush in Dirt", "Mine",
                                                      "Gate in Classics", "Wide in Space", "Also mine"}));
    EXPECT_EQ(menuOf(panel->presetBox),
              juce::StringArray({"# Classics", "Hall", "Gate", "# Dirt", "Crush", "# Space", "Wide", "# User",
                                 "Mine", "Also mine"}));
    EXPECT_EQ(panel->presetBox.getText(), "Also mine");
    EXPECT_EQ(processor.currentPreset().name, "Also mine");
}
