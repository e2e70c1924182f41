#pragma once

// The base of the effect parameter panels: the automation-line and "Rand" buttons, the controls each
// panel registers with their stems, and the slot placement its layout uses.

#include "BoundControls.h"
#include "PanelGrid.h"
#include "../PluginProcessor.h"
#include "EditorSession.h"

#include <initializer_list>
#include <vector>

// One uniform draw over a knob's range, as the panels' "Rand" buttons make it.
void randomiseKnob(juce::Slider& knob);
// One uniform draw over a box's items.
void randomiseBox(juce::ComboBox& box);

// The panels' on-off buttons: orange text, orange when on.
void styleToggle(juce::TextButton& toggle, const juce::String& text);

// A press anywhere on it selects its line; it darkens while its line is the selected one.
class EffectParameterPanel : public juce::Component, private EditorSession::Listener
{
public:
    EffectParameterPanel(BramblewayAudioProcessor& processor, int line, int effectType);
    ~EffectParameterPanel() override;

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
    // The processor's: the catalogue builds the panels from a processor and a line.
    EditorSession& session;
    const int line;

private:
    void lineSelected(int) override { repaint(); }

    struct Binding
    {
        Attachable* control;
        int stem;
    };

    const int effectType;
    std::vector<Binding> bindings;
    std::vector<juce::Slider*> randomKnobs;
    std::vector<juce::ComboBox*> randomBoxes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectParameterPanel)
};
