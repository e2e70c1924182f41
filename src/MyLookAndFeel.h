#pragma once

// How the editor's controls look. The colour constants live in SharedTables.h.

#include "SharedTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>

class MyLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;
};

// The knob face: a value wedge under a dark veil, the value as text and a thin outline arc.
class ZelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// The framework's text buttons, except that a text the framework would break inside a word or cut short
// is set whole, on one line or broken between two words, whichever takes the larger font.
class FittedButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;

    // Where the text goes, its lines (joined by a new line) and the font they take there.
    struct FittedText
    {
        juce::Rectangle<int> area;
        juce::String lines;
        int numLines = 1;
        juce::Font font;
    };
    static FittedText fittedText(juce::TextButton& button);
    // Whether the framework's own drawing shows the whole text on one line.
    bool fitsFrameworkLayout(juce::TextButton& button);
};

// The editor's look-and-feels, one object of each class: the combo boxes (and their popup menus) take
// MyLookAndFeel, the knobs ZelLookAndFeel; every other control keeps the framework's default look.
struct EditorLooks
{
    EditorLooks();

    MyLookAndFeel controls;
    ZelLookAndFeel knobs;
    FittedButtonLookAndFeel buttons;
};

// The editor owns its looks; its controls find them through their parents.
class EditorLooksOwner
{
public:
    virtual ~EditorLooksOwner() = default;

    EditorLooks editorLooks;
};

// A control drawn by one of the editor's look-and-feels. It takes that of the editor it sits in whenever
// it joins a component tree; outside any editor (a panel built on its own) it shares one set with every
// other such control, which lives only as long as one of them needs it.
template <typename Control, auto EditorLooks::*look> class WithEditorLook : public Control
{
public:
    template <typename... Args> explicit WithEditorLook(Args&&... args) : Control(std::forward<Args>(args)...)
    {
        adoptLook();
    }
    ~WithEditorLook() override { this->setLookAndFeel(nullptr); }

    void parentHierarchyChanged() override
    {
        Control::parentHierarchyChanged();
        adoptLook();
    }

private:
    void adoptLook()
    {
        if (auto* owner = this->template findParentComponentOfClass<EditorLooksOwner>())
        {
            this->setLookAndFeel(&(owner->editorLooks.*look));
            standalone.reset();
            return;
        }
        if (!standalone)
            standalone.emplace();
        this->setLookAndFeel(&((*standalone)->*look));
    }

    std::optional<juce::SharedResourcePointer<EditorLooks>> standalone;
};

// A combo box in the editor's look.
using EditorComboBox = WithEditorLook<juce::ComboBox, &EditorLooks::controls>;
// A text button whose text always shows whole, never broken inside a word.
using FittedTextButton = WithEditorLook<juce::TextButton, &EditorLooks::buttons>;

// A rotary knob without a text box: its look-and-feel draws the value, paint adds the caption.
class CustomRoratySlider : public WithEditorLook<juce::Slider, &EditorLooks::knobs>
{
public:
    CustomRoratySlider();

    void paint(juce::Graphics& g) override;

    // Drawn under the knob; set it before the knob is first painted.
    juce::String caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomRoratySlider)
};

void makePropRandButton(juce::TextButton& button);
void makePropModLineButton(juce::TextButton& button);
