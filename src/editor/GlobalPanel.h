#pragma once

// The effect panel host's right-hand column with the preset controls.

#include "BoundControls.h"
#include "TriggerLight.h"
#include "../PluginProcessor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// Lists the presets file again whenever it opens: other instances change it at any time.
class PresetBox : public EditorComboBox
{
public:
    std::function<void()> onOpening;

    void showPopup() override
    {
        if (onOpening != nullptr)
            onOpening();
        EditorComboBox::showPopup();
    }
};

// The seed as the global panel shows it: its last four hex digits, enough to tell two seeds apart.
juce::String shortSeed(std::uint64_t seed);

// The right-hand column: the three global knobs, the bar counter, "Reset All", what the lines' clock
// follows, the instance's seed for chance, what notes and hits do with the light that shows them arriving,
// and the preset controls.
class GlobalPanel : public juce::Component, public juce::Timer
{
public:
    explicit GlobalPanel(BramblewayAudioProcessor& processor);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Asks before deleting the current preset.
    void deletePresetMenu();

private:
    int lastBar = 1;
    BramblewayAudioProcessor& processor;

public:
    juce::Label titleLabel;
    BoundKnob volumeKnob, resyncKnob;
    FittedTextButton resetButton;
    juce::TextButton saveButton, deleteButton;
    // Step through the presets in the box's order, wrapping around, and load each.
    // Arrows drawn as shapes: at the box's side there is no room for a text button's glyph and insets.
    juce::ArrowButton previousButton{"Previous preset", 0.5f, juce::Colours::orange},
        nextButton{"Next preset", 0.0f, juce::Colours::orange};
    // Shows the seed; a click draws a new one.
    juce::TextButton seedButton;
    PresetBox presetBox;
    BoundKnob dryWetKnob;
    BoundKnob hitThresholdKnob, hitHoldKnob, patternNoteKnob;
    TriggerLight triggerLight;
    juce::Label barLabel, presetsLabel;
    juce::Label clockLabel;
    BoundBox clockBox;
    // Shown while "Song" is chosen and the host gives no song position to follow.
    juce::Label clockNote;
    // The "Add Preset" dialog, with the preset's name and category, while it is open; the dialog deletes
    // itself when dismissed.
    juce::Component::SafePointer<juce::AlertWindow> nameDialog;

private:
    void resetAll();
    void drawNewSeed();
    void openNameDialog();
    void saveAs(const juce::String& name, const juce::String& category);
    void deleteCurrentPreset();
    void loadSelectedPreset();
    void stepThroughPresets(int steps);
    // Lists the presets as the file holds them now, grouped by category; item i is listed[i - 1]. The
    // selected preset stays selected wherever it has moved.
    void refillPresetBox();
    void showPresets(const std::vector<presets::Listed>& now);
    // "*" after the selected preset's name while the sound differs from what loading or saving it left.
    void showEditedMark();
    juce::String itemText(int id) const;
    const presets::Listed* selectedPreset() const;
    int storedPresets();
    void placeClock(int y, int width);
    void showClockNote();

    std::vector<presets::Listed> listed;
    // The item whose text carries the mark; 0 for none.
    int markedId = 0;
    // What the seed button shows; a preset, undo or the host may change the seed meanwhile.
    std::uint64_t shownSeed = 0;
    const std::atomic<float>& clockChoice;

    // Never shown: the delete confirmation takes the default look-and-feel through it.
    juce::Component dialogAnchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlobalPanel)
};
