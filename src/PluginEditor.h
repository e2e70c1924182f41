#pragma once

// The plug-in window: column titles, the five grid rows, the all-lines strip, the effect panel host and
// the automation-line screen over everything.

#include "editor/EffectModulationPanel.h"
#include "editor/EffectsPanel.h"
#include "editor/Grids.h"
#include "editor/LineMenu.h"
#include "editor/PatternBar.h"
#include "editor/MyLookAndFeel.h"
#include "editor/RowViewSwitch.h"
#include "PluginProcessor.h"
#include "editor/EditorSession.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

// The column titles, with the pattern bar over the blocks; the titles of the settings columns follow the
// rows' view.
class HeaderPanel : public juce::Component, private EditorSession::Listener
{
public:
    HeaderPanel(BramblewayAudioProcessor& processor, EditorSession& session);
    ~HeaderPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // One per entry of topLabel, in table order.
    juce::OwnedArray<juce::Label> labels;
    // One per groove column, in column order.
    juce::OwnedArray<juce::Label> grooveLabels;
    PatternBar patternBar;

private:
    void rowViewChanged(RowView view) override;
    juce::Label* addTitle(juce::OwnedArray<juce::Label>& titles, const juce::String& text);

    EditorSession& session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeaderPanel)
};

// Writes one value into the same setting of all five lines, draws random values per line and clears or
// fills a line's blocks; it holds the switch of the rows' view, and shows its grid settings only with them.
class GolabalAllPanel : public juce::Component, private EditorSession::Listener
{
public:
    GolabalAllPanel(BramblewayAudioProcessor& processor, EditorSession& session);
    ~GolabalAllPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void setUpKnob(CustomRoratySlider& knob, double minimum, double maximum, double step, int stem);
    void setUpBox(juce::ComboBox& box, const juce::StringArray& items, int stem);
    // Each line draws its own value within the stem's range.
    void randomiseStem(int stem);
    // A line with any block on is cleared; an empty one is filled at random.
    void clearOrFillLine(int line);
    void rowViewChanged(RowView view) override;

    BramblewayAudioProcessor& processor;
    EditorSession& session;

    struct StemControl
    {
        juce::Component* control;
        int stem;
    };
    // The knobs and boxes in the order they are set up, with the stem each writes to all lines.
    std::vector<StemControl> stemControls;

public:
    CustomRoratySlider gridNumKnob;
    CustomRoratySlider volumeKnob;
    EditorComboBox speedBox;
    EditorComboBox durationBox;
    EditorComboBox effectBox;
    CustomRoratySlider panKnob;
    CustomRoratySlider attackKnob;
    CustomRoratySlider decayKnob;
    // One under each control above, in the same order, drawing values for its stem.
    std::array<FittedTextButton, 8> randButtons;
    std::array<LineNumberButton, numLines> lineButtons;
    juce::Label randomizeLabel;
    juce::Label allEditLabel;
    RowViewSwitch rowViewSwitch;

private:
    int titleWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GolabalAllPanel)
};

// The editor's panels at their 100 % layout, 1040 by 550; the editor shows it scaled to its window.
class EditorCanvas : public juce::Component
{
public:
    void paint(juce::Graphics& g) override;
};

// The window's size grip: it shows itself only under the mouse, so the layout looks the same without it.
class SizeGrip : public juce::ResizableCornerComponent
{
public:
    SizeGrip(juce::Component& editor, juce::ComponentBoundsConstrainer& limits);

    void paint(juce::Graphics& g) override;
};

// Its panels draw with the looks it owns. It can take any size from 70 % to 200 % of 1040 by 550 in those
// proportions, by its corner or by the host, and keeps the size it was given in the processor's state.
// It opens the automation-line screen when its processor's session asks for it.
class BramblewayAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       public EditorLooksOwner,
                                       private EditorSession::Listener
{
public:
    explicit BramblewayAudioProcessorEditor(BramblewayAudioProcessor& processorToUse);
    ~BramblewayAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; other keys go on to the host.
    bool keyPressed(const juce::KeyPress& key) override;
    // Whatever one press in the window changes, from press to release, is one step of the history.
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // Opens the automation-line screen over the grid rows; ignored while it is open.
    void showModulationScreen(int effectType, int line);
    void closeModulationScreen();

private:
    void modulationScreenRequested(int effectType, int line) override;
    // A grid row's solo button changed: the lines heard are recomputed from the rows' solo flags.
    void setSoloFlag(int line, bool soloed);
    void setGridRowsVisible(bool visible);
    void layOutCanvas();

    BramblewayAudioProcessor& audioProcessor;
    EditorSession& session;

public:
    EditorCanvas canvas;
    juce::OwnedArray<Grids> grids;
    EffectPanel effectPanel;
    EffectModulationPanel modulationPanel;
    HeaderPanel header;
    GolabalAllPanel allPanel;

private:
    std::array<bool, numLines> soloFlags{};
    std::unique_ptr<SizeGrip> sizeGrip;
    EditorTooltipWindow tooltipWindow{*this};
    std::optional<EditHistory::Step> pressStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BramblewayAudioProcessorEditor)
};
