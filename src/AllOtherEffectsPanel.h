#pragma once

// The per-line effect parameter panels, one class per effect, built from one shared base.

#include "BoundControls.h"
#include "PluginProcessor.h"

#include <initializer_list>
#include <memory>
#include <vector>

// One uniform draw over a knob's range, as the panels' "Rand" buttons make it.
void randomiseKnob(juce::Slider& knob);
// One uniform draw over a box's items.
void randomiseBox(juce::ComboBox& box);

// The effect panels' shared layout: a top strip for the automation-line button, rows cut from the rest
// and the slot shapes a control takes within a row.
struct PanelGrid
{
    enum class Slot
    {
        L,
        R,
        L0,
        R0,
        F,
        F3,
        Q,
        Q3,
        B,
        M
    };

    struct Row
    {
        int y = 0;
        int h = 0;
        int bottom() const { return y + h; }
    };

    PanelGrid(int width, int height);

    // The next row from the top, at most a quarter of the space under the strip.
    Row nextRow();
    // Rows continue from y with all that lies below it.
    void restartRowsAt(int y);
    juce::Rectangle<int> slot(Slot shape, Row row) const;

    juce::Rectangle<int> automationButton() const;
    juce::Rectangle<int> randButton() const;

    const int w, h, iw, half, th, q;

private:
    int rowY, left;
};

// The panels' on-off buttons: orange text, orange when on.
void styleToggle(juce::TextButton& toggle, const juce::String& text);

// Sizes never negative: a panel too small for its layout shrinks its controls to nothing.
juce::Rectangle<int> clampedRect(int x, int y, int w, int h);

class EffectParameterPanel : public juce::Component
{
public:
    EffectParameterPanel(BramblewayAudioProcessor& processor, int line, int effectType);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    int getLine() const noexcept { return line; }
    void randomise();

    juce::TextButton randButton;
    juce::TextButton modLineButton;

protected:
    using Slot = PanelGrid::Slot;
    struct Placement
    {
        Slot slot;
        juce::Component* component;
    };

    // Controls are registered in the order they are attached.
    void addKnob(BoundKnob& knob, int stem, const juce::String& caption, bool randomised);
    void addBox(BoundBox& box, int stem, const juce::StringArray& items, bool randomised);
    // A toggle that decides which knobs show; it lays the panel out again and tells the automation screen.
    void addToggle(BoundToggle& toggle, int stem, const juce::String& text, bool announces = true);
    // Call last in the derived constructor: attaches everything, which may already lay the panel out.
    void attachAll();

    PanelGrid layOutFrame();
    static void place(const PanelGrid& grid, PanelGrid::Row row, std::initializer_list<Placement> slots);
    // The second takes the first's bounds; only one of the two shows.
    static void share(bool showFirst, juce::Component& first, juce::Component& second);

    BramblewayAudioProcessor& processor;
    const int line;

private:
    struct Binding
    {
        Attachable* control;
        int stem;
    };

    MyLookAndFeel myLookAndFeel;
    const int effectType;
    std::vector<Binding> bindings;
    std::vector<juce::Slider*> randomKnobs;
    std::vector<juce::ComboBox*> randomBoxes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectParameterPanel)
};

class NoEffectPanel : public juce::Component
{
public:
    NoEffectPanel(BramblewayAudioProcessor& processor, int line);
    void paint(juce::Graphics& g) override;

private:
    BramblewayAudioProcessor& processor;
    const int line;
};

class ReverbePanel : public EffectParameterPanel
{
public:
    ReverbePanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob room, damp, wet, dry, width;
    BoundToggle noTail;
};

class DelayPanel : public EffectParameterPanel
{
public:
    DelayPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob dryWet, delay, syncKnob, feedback;
    BoundToggle sync;
};

class ChorusPanel : public EffectParameterPanel
{
public:
    ChorusPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob rate, depth, chorusDelay, feedback, mix;
};

class DecimatorPanel : public EffectParameterPanel
{
public:
    DecimatorPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob rate, bit, cutOff;
};

class DistortionPanel : public EffectParameterPanel
{
public:
    DistortionPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob drive, mix, treshold;
    BoundBox mode;
};

class PhaserPanel : public EffectParameterPanel
{
public:
    PhaserPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob depth, feedback, mix, center, rate;
};

class PitchShifterPanel : public EffectParameterPanel
{
public:
    PitchShifterPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob pitch, slide, octave, semi;
    BoundToggle musical;
};

class CombFilterPanel : public EffectParameterPanel
{
public:
    CombFilterPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob delay, depth, freq, syncFreq;
    BoundToggle sync;
    BoundBox wave;
};

class RepeaterPanel : public EffectParameterPanel
{
public:
    RepeaterPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob repeate, fadeOut, windowLength;
    BoundBox type;
};

class VibratoPanel : public EffectParameterPanel
{
public:
    VibratoPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob width, freq;
    // Attached but given no area.
    BoundBox wave, interpolation;
};

class TremoloPanel : public EffectParameterPanel
{
public:
    TremoloPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob depth, freq, syncFreq;
    BoundBox wave;
    BoundToggle sync;
};

class RingModulatorPanel : public EffectParameterPanel
{
public:
    RingModulatorPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob depth, freq, note, octave, cent;
    BoundBox wave;
    BoundToggle musical;
};

class DistortionPanel2 : public EffectParameterPanel
{
public:
    DistortionPanel2(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob drive, mix, treshold, cutOff;
    BoundBox mode;
};

// Lists the presets file again whenever it opens: other instances change it at any time.
class PresetBox : public juce::ComboBox
{
public:
    std::function<void()> onOpening;

    void showPopup() override
    {
        if (onOpening != nullptr)
            onOpening();
        juce::ComboBox::showPopup();
    }
};

// The right-hand column: the three global knobs, the bar counter, "Reset All" and the preset controls.
class GlobalPanel : public juce::Component, public juce::Timer
{
public:
    explicit GlobalPanel(BramblewayAudioProcessor& processor);
    ~GlobalPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Asks before deleting the current preset.
    void deletePresetMenu();

private:
    int lastBar = 1;
    BramblewayAudioProcessor& processor;
    MyLookAndFeel myLookAndFeel;

public:
    juce::Label titleLabel;
    BoundKnob volumeKnob, resyncKnob;
    juce::TextButton resetButton, saveButton, deleteButton;
    PresetBox presetBox;
    BoundKnob dryWetKnob;
    juce::Label barLabel, presetsLabel;
    // The "Add Preset" dialog while it is open; the dialog deletes itself when dismissed.
    juce::Component::SafePointer<juce::AlertWindow> nameDialog;

private:
    void resetAll();
    void openNameDialog();
    void saveAs(const juce::String& name);
    void deleteCurrentPreset();
    void loadSelectedPreset();
    // Lists the presets as the file holds them now; item i is listed[i - 1]. The selected preset stays
    // selected wherever it has moved.
    void refillPresetBox();
    void showPresets(const std::vector<presets::Listed>& now);
    const presets::Listed* selectedPreset() const;
    int storedPresets();

    std::vector<presets::Listed> listed;

    // Never shown: the delete confirmation takes the default look-and-feel through it.
    juce::Component dialogAnchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlobalPanel)
};
