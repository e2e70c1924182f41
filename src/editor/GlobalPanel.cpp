/*
 * The global panel: builds, lays out and paints the global knobs, the clock choice, the seed
 * button, the bar counter and the preset controls, and keeps them in step with the processor. A
 * 100 ms timer polls the processor's display state and seed to update the bar counter (flashing it
 * on a return to bar 1), the seed text, the clock note and the preset box's edited mark. Preset
 * actions go through the processor and then rebuild the combo box with showPresets, whose item ids
 * are list positions plus one, so id 0 means no selection. Seeding, loading and deleting run while
 * an EditHistory::Step is alive.
 */
#include "GlobalPanel.h"
#include "PanelGrid.h"
#include "../state/ParameterLayout.h"
#include "../state/PresetBrowser.h"

namespace
{
// The bar counter's resting colour; the timer swaps it for white on a flash, and paint reads that
// white back to decide whether to draw the glow.
const juce::Colour barColour{0xFF00FFFF};
const juce::Colour buttonOutline{0x4CFFA500};
const juce::Colour noteColour{0xFF8C8C8C};

// Orange text on a transparent face, orange when toggled on, plus the caption text.
void styleGlobalButton(juce::TextButton& button, const juce::String& text)
{
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::orange);
    button.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);
    button.setColour(juce::ComboBox::outlineColourId, buttonOutline);
    button.setButtonText(text);
}
} // namespace

// Keeps only the low 16 bits as four upper-case hex digits: seed 0x12345ABCD gives "#ABCD", seed 7
// gives "#0007".
juce::String shortSeed(std::uint64_t seed)
{
    return "#" + juce::String::toHexString((int) (seed & 0xFFFF)).paddedLeft('0', 4).toUpperCase();
}

// clockChoice refers to the clock parameter's raw value, which showClockNote reads atomically on
// every tick.
GlobalPanel::GlobalPanel(BramblewayAudioProcessor& processorToUse)
    : processor(processorToUse), triggerLight(processorToUse.display()),
      clockChoice(
          *processorToUse.getParameterTree().getRawParameterValue(appendedParameterID(Appended::CLOCK, 0)))
{
    addAndMakeVisible(titleLabel);
    titleLabel.setText("GLOBAL ", juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    // Timer callbacks arrive through the message loop, so the first tick comes after this
    // constructor has finished.
    startTimer(100);

    presetsLabel.setText("Presets", juce::dontSendNotification);
    presetsLabel.setJustificationType(juce::Justification::centred);
    presetsLabel.setColour(juce::Label::textColourId, juce::Colours::orange);

    for (auto* child : std::initializer_list<juce::Component*>{
             &volumeKnob, &resyncKnob, &resetButton, &saveButton, &deleteButton, &presetBox, &dryWetKnob,
             &barLabel, &presetsLabel, &seedButton, &hitThresholdKnob, &hitHoldKnob, &patternNoteKnob,
             &triggerLight, &clockLabel, &clockBox, &previousButton, &nextButton})
        addAndMakeVisible(child);
    // Added hidden; showClockNote alone decides whether it shows.
    addChildComponent(clockNote);

    auto& tree = processor.getParameterTree();
    volumeKnob.attach(tree, valueTreeNames[Stem::GLOBALMIXVOLUME]);
    resyncKnob.attach(tree, valueTreeNames[Stem::GlobalRestncBar]);
    dryWetKnob.attach(tree, valueTreeNames[Stem::GLOBALDRYWET]);
    volumeKnob.caption = "Volume";
    resyncKnob.caption = "ReSyBar";
    dryWetKnob.caption = "Dry/Wet";
    hitThresholdKnob.attach(tree, appendedParameterID(Appended::HITTHRESHOLD, 0));
    hitHoldKnob.attach(tree, appendedParameterID(Appended::HITHOLD, 0));
    patternNoteKnob.attach(tree, appendedParameterID(Appended::PATTERNNOTE, 0));
    hitThresholdKnob.caption = "Hit Thr";
    hitHoldKnob.caption = "Hit Hold";
    patternNoteKnob.caption = "Pat Note";

    // Ids start at 1, since a combo box keeps id 0 for no selection.
    clockBox.addItemList(clockChoices, 1);
    clockBox.setColour(juce::ComboBox::textColourId, myComboBoxColour);
    clockBox.attach(tree, appendedParameterID(Appended::CLOCK, 0));
    clockLabel.setText("Clock", juce::dontSendNotification);
    clockLabel.setFont(11.0f);
    clockLabel.setBorderSize({});
    clockLabel.setTooltip(clockBox.getTooltip());
    clockNote.setText("No song position: play start", juce::dontSendNotification);
    clockNote.setFont(9.5f);
    clockNote.setBorderSize({});
    clockNote.setColour(juce::Label::textColourId, noteColour);
    clockNote.setTooltip("The host gives no song position, so the lines count from where playing started "
                         "until it does");
    // Sets the note's visibility now rather than waiting for the first tick.
    showClockNote();

    barLabel.setText("1", juce::dontSendNotification);
    styleGlobalButton(resetButton, "Reset All");
    styleGlobalButton(saveButton, "Save");
    styleGlobalButton(deleteButton, "Del.");
    // Remembered so the timer rewrites the button text only when the processor's seed differs from
    // it.
    shownSeed = processor.seed();
    styleGlobalButton(seedButton, shortSeed(shownSeed));
    seedButton.setTooltip(
        "The seed of this instance's chance: with it, steps below 100 % chance play or rest "
        "the same way on every playback and render. Click to draw a new seed");
    seedButton.onClick = [this] { drawNewSeed(); };

    barLabel.setColour(juce::Label::textColourId, barColour);
    // The label lies over the resync knob's upper half; at the back it stays behind the knob.
    barLabel.toBack();
    barLabel.setFont(11.0f);
    barLabel.setJustificationType(juce::Justification::centred);

    resetButton.onClick = [this] { resetAll(); };
    resetButton.setTooltip(
        "Start from scratch: every step off, every setting at its default, automation flat");
    saveButton.setTooltip("Save the current settings as a preset");
    deleteButton.setTooltip("Delete the selected preset");
    presetBox.setTooltip("Load a preset");
    previousButton.setTooltip("Load the previous preset");
    nextButton.setTooltip("Load the next preset");
    saveButton.onClick = [this] { openNameDialog(); };
    previousButton.onClick = [this] { stepThroughPresets(-1); };
    nextButton.onClick = [this] { stepThroughPresets(1); };

    refillPresetBox();
    // Rebuilt on every opening so the list follows the preset file as it is then.
    presetBox.onOpening = [this] { refillPresetBox(); };
    // The saved selection is restored only when it lies between 1 and the number of listed
    // presets, and before onChange is set, so restoring it loads nothing.
    if (juce::isPositiveAndNotGreaterThan((int) processor.savedPresetNo, storedPresets()))
        presetBox.setSelectedId(processor.savedPresetNo, juce::dontSendNotification);
    presetBox.onChange = [this] { loadSelectedPreset(); };
    deleteButton.onClick = [this] { deletePresetMenu(); };

    // The delete confirmation is shown with dialogAnchor as its associated component and so takes
    // these colours.
    dialogAnchor.getLookAndFeel().setColour(juce::AlertWindow::backgroundColourId, juce::Colours::black);
    dialogAnchor.getLookAndFeel().setColour(juce::AlertWindow::textColourId, juce::Colours::orange);
}

int GlobalPanel::storedPresets()
{
    return (int) listed.size();
}

void GlobalPanel::refillPresetBox()
{
    showPresets(processor.readPresets());
}

// Rebuilds the box from a fresh listing while keeping the selection on the same preset even if its
// position moved; a preset no longer found gives keep -1, so id 0 and nothing selected.
void GlobalPanel::showPresets(const std::vector<presets::Listed>& now)
{
    const auto* shown = selectedPreset();
    // Located before listed is replaced, since shown points into the old list.
    const int keep = shown != nullptr ? presets::locate(now, *shown) : -1;
    listed = now;
    presetBox.clear(juce::dontSendNotification);
    // Clearing the box drops the starred text, so no item is marked any more.
    markedId = 0;
    for (const auto& group : presets::groupByCategory(listed))
    {
        presetBox.addSectionHeading(group.category);
        // Headings group the items by category, but each id stays its position plus one, so ids
        // still index listed.
        for (const int position : group.positions)
            presetBox.addItem(itemText(position + 1), position + 1);
    }
    presetBox.setSelectedId(keep + 1, juce::dontSendNotification);
    showEditedMark();
}

// id is a list position plus one.
juce::String GlobalPanel::itemText(int id) const
{
    // A combo box drops items with empty text, which would shift the selection off the preset.
    const auto& name = listed[(size_t) id - 1].name;
    return name.isEmpty() ? "(no name)" : name;
}

// At most one item carries " *"; markedId remembers it so its plain text can be put back. With id
// 3 marked and the preset no longer edited, wanted is 0, so item 3 gets its plain name and
// markedId becomes 0.
void GlobalPanel::showEditedMark()
{
    const int id = presetBox.getSelectedId();
    const int wanted = id > 0 && processor.presetEdited() ? id : 0;
    if (wanted == markedId)
        return;
    if (markedId > 0)
        presetBox.changeItemText(markedId, itemText(markedId));
    if (wanted > 0)
        presetBox.changeItemText(wanted, itemText(wanted) + " *");
    markedId = wanted;
    // The box shows the item's text only when the item is selected again.
    presetBox.setSelectedId(id, juce::dontSendNotification);
}

const presets::Listed* GlobalPanel::selectedPreset() const
{
    const int index = presetBox.getSelectedId() - 1;
    // The pointer is into listed and only holds until the next showPresets.
    return juce::isPositiveAndBelow(index, (int) listed.size()) ? &listed[(size_t) index] : nullptr;
}

void GlobalPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The title row is 30 px, or the whole height when the panel is shorter.
    const int t = juce::jmin(h, 30);
    // The seed sits at the right of the title row.
    constexpr int seedWidth = 48;
    titleLabel.setBounds(clampedRect(0, 0, w - seedWidth - 6, t));
    seedButton.setBounds(clampedRect(w - seedWidth - 6, 6, seedWidth, t - 10));

    const int wi = juce::jmax(w - 20, 0);
    const int left = wi / 2;
    const int right = wi - left;
    // Four rows of knobs share what the clock and the preset controls leave. The clock sits under the
    // restart knob, since the two together say where the lines start again: its box on one line, the note
    // under it.
    constexpr int clockHeight = 27;
    constexpr int presetsHeight = 68;
    // With a height of 400, q is (400 - 30 - 27 - 68) / 4 = 68, giving rows at 30, 98, 193, 261
    // and 329, and the preset controls end at 329 + 42 + 22 = 393.
    const int q = juce::jmax(h - t - clockHeight - presetsHeight, 0) / 4;
    // From row 2 on, each row is pushed down by clockHeight, which leaves the clock's gap between
    // rows 1 and 2.
    const auto row = [&](int i) { return t + i * q + (i >= 2 ? clockHeight : 0); };
    const auto placePair = [&](juce::Component& a, juce::Component& b, int y)
    {
        a.setBounds(clampedRect(13, y + 1, left - 6, q - 2));
        b.setBounds(clampedRect(left + 13, y + 1, right - 6, q - 2));
    };

    placePair(dryWetKnob, volumeKnob, row(0));
    placePair(resyncKnob, resetButton, row(1));
    resetButton.setBounds(resetButton.getBounds().reduced(2, 2));
    const auto knob = resyncKnob.getBounds();
    // Covers the middle half of the knob's width and its top half: a knob 80 px wide gives a label
    // 40 px wide starting 20 px in.
    barLabel.setBounds(clampedRect(knob.getX() + knob.getWidth() / 4, knob.getY(),
                                   knob.getWidth() - 2 * (knob.getWidth() / 4), knob.getHeight() / 2));
    // The clock takes the gap just above row 2, across both columns.
    placeClock(row(2) - clockHeight, wi - 6);
    placePair(hitThresholdKnob, hitHoldKnob, row(2));
    placePair(patternNoteKnob, triggerLight, row(3));
    // Centred in its cell, at most 20 px high.
    triggerLight.setBounds(triggerLight.getBounds().withSizeKeepingCentre(right - 6, juce::jmin(q / 2, 20)));

    const int y = row(4);
    saveButton.setBounds(clampedRect(13, y + 2, left - 6, 22));
    deleteButton.setBounds(clampedRect(left + 13, y + 2, right - 6, 22));
    presetsLabel.setBounds(clampedRect(13, y + 25, wi - 6, 16));
    // The previous and next arrows flank the box.
    constexpr int arrowWidth = 12;
    previousButton.setBounds(clampedRect(13, y + 42, arrowWidth, 22));
    presetBox.setBounds(clampedRect(13 + arrowWidth + 1, y + 42, wi - 6 - 2 * (arrowWidth + 1), 22));
    // The right arrow ends where the box's full-width area ends, mirroring the left arrow.
    nextButton.setBounds(clampedRect(13 + wi - 6 - arrowWidth, y + 42, arrowWidth, 22));
}

// The caption is 32 px wide, the box takes the rest after a 2 px gap, and the 10 px note under the
// 17 px box fills the 27 px clock height.
void GlobalPanel::placeClock(int y, int width)
{
    constexpr int captionWidth = 32;
    constexpr int boxHeight = 17;
    clockLabel.setBounds(clampedRect(13, y, captionWidth, boxHeight));
    clockBox.setBounds(clampedRect(13 + captionWidth + 2, y, width - captionWidth - 2, boxHeight));
    clockNote.setBounds(clampedRect(13, y + boxHeight, width, 10));
}

void GlobalPanel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
    g.setColour(myBorderColour);
    g.drawRoundedRectangle(clampedRect(2, 2, getWidth() - 4, getHeight() - 4).toFloat(), 3.0f, 1.0f);

    // The glow fills the resync knob's bounds, inset 5 px top and bottom.
    const auto knob = resyncKnob.getBounds();
    const int glowHeight = juce::jmax(knob.getHeight() - 10, 0);
    const juce::Rectangle<int> glow(knob.getX(), knob.getY() + 5, knob.getWidth(), glowHeight);
    const auto edge = dryWetKnob.findColour(juce::Label::backgroundColourId);
    // White means the timer is flashing the counter: the glow is then a radial gradient from
    // yellow at the knob's centre to the dry/wet knob's label background at the glow's corner, and
    // otherwise a flat fill of that background.
    if (barLabel.findColour(juce::Label::textColourId) == juce::Colours::white)
    {
        const juce::Point<float> centre((float) (knob.getX() + knob.getWidth() / 2),
                                        (float) (knob.getY() + 5 + glowHeight / 2));
        g.setGradientFill(
            juce::ColourGradient(juce::Colours::yellow, centre, edge, glow.getTopLeft().toFloat(), true));
    }
    else
    {
        g.setColour(edge);
    }
    g.fillRect(glow);
}

void GlobalPanel::timerCallback()
{
    const auto& display = processor.display();
    // While playing, the counter shows the processor's zero-based bar plus one; when stopped it
    // shows 1.
    const int n = display.wasPlaying.load(std::memory_order_relaxed)
                      ? display.barCounter.load(std::memory_order_relaxed) + 1
                      : 1;
    barLabel.setText(juce::String(n), juce::dontSendNotification);
    // The counter flashes for one tick whenever it falls back to the first bar.
    const bool flash = lastBar != 1 && n == 1;
    barLabel.setColour(juce::Label::textColourId, flash ? juce::Colours::white : barColour);
    barLabel.setFont(flash ? 13.0f : 11.0f);
    // Repaints the knob's area so paint redraws the glow for the new flash state.
    repaint(resyncKnob.getBounds());
    lastBar = n;

    // The seed can change without this panel's button, so each tick compares it with the one
    // shown.
    if (processor.seed() != shownSeed)
    {
        shownSeed = processor.seed();
        seedButton.setButtonText(shortSeed(shownSeed));
    }
    showClockNote();
    showEditedMark();
}

void GlobalPanel::showClockNote()
{
    // The raw parameter value is a float, so it is rounded before comparing with the clock source.
    const bool song =
        juce::roundToInt(clockChoice.load(std::memory_order_relaxed)) == (int) engine::ClockSource::song;
    const bool noPosition = !processor.display().hostGivesSongPosition.load(std::memory_order_relaxed);
    // The note shows only for the song clock when the host gives no song position.
    clockNote.setVisible(song && noPosition);
}

void GlobalPanel::drawNewSeed()
{
    const EditHistory::Step step(processor.history());
    // The signed random value is cast to the seed's unsigned type; the button is updated at once
    // instead of on the next tick.
    processor.setSeedAndTellHost((std::uint64_t) juce::Random::getSystemRandom().nextInt64());
    shownSeed = processor.seed();
    seedButton.setButtonText(shortSeed(shownSeed));
}

void GlobalPanel::resetAll()
{
    auto& tree = processor.getParameterTree();
    const auto toDefault = [](juce::RangedAudioParameter& parameter)
    { writeParameter(parameter, parameter.getDefaultValue(), Gesture::none); };

    // Global stems have one parameter, the block stem one per line and block, and every other stem
    // one per line.
    for (int k = 0; k < numStems; ++k)
    {
        if (isGlobalStem(k))
            toDefault(*tree.getParameter(valueTreeNames[k]));
        else if (k == Stem::block)
            // Through the parameter, not the tree's value: the tree catches up with a host's change only
            // on its timer, and a value already equal to the default there would never reach the block.
            for (int line = 0; line < numLines; ++line)
                for (int block = 0; block < numBlocks; ++block)
                    toDefault(*tree.getParameter(blockParameterID(line, block)));
        else
            for (int line = 0; line < numLines; ++line)
                toDefault(*tree.getParameter(lineParameterID(k, line)));
    }
    // Appended stems have one parameter per line or a single one, as their spec says.
    for (int stem = 0; stem < Appended::numStems; ++stem)
        for (int line = 0; line < (appendedParameterSpecs()[(size_t) stem].perLine ? numLines : 1); ++line)
            toDefault(*tree.getParameter(appendedParameterID(stem, line)));
    for (int line = 0; line < numLines; ++line)
        processor.initLineAutomationAndTellHost(line);
    // The seed stays: it is the instance's, and changes nothing while every chance is 100 %.
    processor.editPatternsAndTellHost(
        [](engine::PatternStore& store)
        {
            for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
                store.clearPattern(pattern);
        });
}

void GlobalPanel::openNameDialog()
{
    // The final true passed to enterModalState hands this window to the modal manager, which
    // deletes it after the callback has run, so dialog is still valid inside the callback.
    auto* dialog = new juce::AlertWindow("Add Preset", "Please enter your preset name",
                                         juce::MessageBoxIconType::NoIcon);
    nameDialog = dialog;
    dialog->addTextEditor("Preset", "Preset ?", {}, false);
    // The file's categories or a new one typed in; the user's own by default.
    const auto categories = presets::categoriesToSaveIn(processor.readPresets());
    dialog->addComboBox("Category", categories, "Category");
    auto* category = dialog->getComboBoxComponent("Category");
    category->setEditableText(true);
    // Preselects the user category.
    category->setSelectedItemIndex(categories.indexOf(presets::userCategory), juce::dontSendNotification);
    dialog->setColour(juce::AlertWindow::textColourId, juce::Colours::orange);
    dialog->setColour(juce::AlertWindow::backgroundColourId, myBorderColour);
    dialog->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    // The editor may close before the user answers: the dialog then stores nothing.
    dialog->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [panel = SafePointer<GlobalPanel>(this), dialog](int result)
                                {
                                    // Result 0 is Cancel or Escape; a null SafePointer means the
                                    // panel has been destroyed.
                                    if (result == 0 || panel == nullptr)
                                        return;
                                    auto* editor = dialog->getTextEditor("Preset");
                                    auto* chosen = dialog->getComboBoxComponent("Category");
                                    // A missing editor or box gives an empty name or category.
                                    panel->saveAs(editor != nullptr ? editor->getText() : juce::String(),
                                                  presets::storedCategory(chosen != nullptr
                                                                              ? chosen->getText()
                                                                              : juce::String()));
                                }),
                            true);
}

void GlobalPanel::saveAs(const juce::String& name, const juce::String& category)
{
    const auto saved = processor.saveProgram(name, category);
    showPresets(processor.listedPresets());
    // A negative position means nothing was stored, so the selection stays as the refreshed box
    // left it.
    if (saved.position < 0)
        return;
    processor.choosePreset(saved);
    // The asynchronous notice makes onChange run later, as it does for a pick by the user.
    presetBox.setSelectedId(saved.position + 1, juce::sendNotificationAsync);
    showEditedMark();
}

void GlobalPanel::loadSelectedPreset()
{
    const EditHistory::Step step(processor.history());
    // A preset gone from the file since the box listed it is dropped from the box.
    if (const auto* preset = selectedPreset(); preset != nullptr && !processor.choosePreset(*preset))
        showPresets(processor.listedPresets());
    showEditedMark();
}

void GlobalPanel::stepThroughPresets(int steps)
{
    // In the order the box shows when it opens: the file as it is now.
    refillPresetBox();
    // neighbour gives -1 when there is nowhere to step; otherwise the synchronous notice runs
    // onChange and loads the preset at once.
    if (const int position = presets::neighbour(listed, presetBox.getSelectedId() - 1, steps); position >= 0)
        presetBox.setSelectedId(position + 1, juce::sendNotificationSync);
}

void GlobalPanel::deletePresetMenu()
{
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "The preset will be deleted.",
                                       "Are you sure to delete it?", "Yes", "Cancel", &dialogAnchor,
                                       juce::ModalCallbackFunction::create(
                                           [panel = SafePointer<GlobalPanel>(this)](int result)
                                           {
                                               if (result == 1 && panel != nullptr)
                                                   panel->deleteCurrentPreset();
                                           }));
}

void GlobalPanel::deleteCurrentPreset()
{
    // Without a current preset, or with only one left in the file, nothing is erased.
    const int position = processor.deleteProgram(processor.currentPreset());
    showPresets(processor.listedPresets());
    // Nothing is selected when the delete failed or the list is now empty.
    if (position < 0 || listed.empty())
        return;

    // Its successor, or the one before when it was the last.
    const auto& next = listed[(size_t) juce::jmin(position, (int) listed.size() - 1)];
    // The asynchronous notice lets onChange run later, as it does for a pick by the user.
    presetBox.setSelectedId(next.position + 1, juce::sendNotificationAsync);
    const EditHistory::Step step(processor.history());
    processor.choosePreset(next);
    showEditedMark();
}
