#pragma once

// How the editor's controls look. The colour constants live in SharedTables.h.

#include "../SharedTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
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
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;

    // Where the text of a combo box's label goes and its font: where the framework sets it when it shows
    // it whole there; otherwise reaching to the arrow, in the largest font that fits there as squeezed as
    // the framework would squeeze it, never below a readable size.
    struct ComboText
    {
        juce::Rectangle<int> area;
        juce::Font font;
        // Reaching to the arrow, where the framework would cut the text short.
        bool widened = false;
    };
    static ComboText comboText(juce::Label& label);
    static constexpr float smallestComboFont = 8.0f;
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

// A rotary knob without a text box: its look-and-feel draws the value, paint adds the caption. Inside the
// editor a bubble shows the value with its unit while the mouse is over the knob or drags it, and an
// Alt-click or Ctrl-click (Cmd-click on a Mac) opens a box for typing a value.
class CustomRoratySlider : public WithEditorLook<juce::Slider, &EditorLooks::knobs>
{
public:
    CustomRoratySlider();
    ~CustomRoratySlider() override;

    void paint(juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // The bubble's text, in the units of the readout stem; the knob face keeps the bare number.
    juce::String getTextFromValue(double value) override;
    double getValueFromText(const juce::String& text) override;

    // The parameter stem whose units the readout and the typed entry use; -1 for bare numbers.
    void setReadoutStem(int stem);

    void showValueEntry();
    juce::TextEditor* getValueEntry() const { return valueEntryOpen ? valueEntry.get() : nullptr; }

    // Takes a typed value, read and clamped to the knob's range; unset, the knob moves to it.
    std::function<void(double)> onTypedValue;

    // Drawn under the knob; set it before the knob is first painted.
    juce::String caption;

private:
    std::optional<double> readTypedValue(const juce::String& text) const;
    void closeValueEntry(bool apply);

    int readoutStem = -1;
    std::unique_ptr<juce::TextEditor> valueEntry;
    // A press anywhere else ends the typing: clicks on controls that take no focus leave the box focused.
    struct PressElsewhere : juce::MouseListener
    {
        std::function<void(const juce::MouseEvent&)> onPress;
        void mouseDown(const juce::MouseEvent& event) override { onPress(event); }
    } pressElsewhere;
    bool valueEntryOpen = false;
    bool pressOpenedValueEntry = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomRoratySlider)
};

// The editor's scaled canvas that holds component, where value bubbles go; null outside an editor.
juce::Component* editorCanvasOf(juce::Component& component);

// Shows the tips of one editor's controls only, so that two open editors never show a tip twice.
class EditorTooltipWindow : public juce::TooltipWindow
{
public:
    explicit EditorTooltipWindow(juce::Component& editorToServe);

    juce::String getTipFor(juce::Component& component) override;

private:
    juce::Component& editor;
};

void makePropRandButton(juce::TextButton& button);
// A toggle that reads orange on the dark fill and black on orange while on.
void makeOrangeToggle(juce::TextButton& button);
void makePropModLineButton(juce::TextButton& button);
