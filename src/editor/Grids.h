#pragma once

// One grid row per line: the line's blocks, its own controls, the envelope and playhead strip above the
// blocks and a level meter.

#include "BoundControls.h"
#include "GridColumns.h"
#include "../PluginProcessor.h"
#include "EditorSession.h"
#include "StepBlock.h"

#include <array>
#include <functional>
#include <memory>

class Grids;

// Who lays out the control columns: the strip's controls sit lower in their columns than the rows'.
enum class ColumnsOf
{
    gridRow,
    allLinesStrip
};

// Cuts the control columns, decay first, from the right of area, each taking at most what is left; the
// controls are given from grid count to decay, and a null one leaves its column as a gap. The groove
// view's controls, swing to velocity, take the same span as grid count to duration.
void layOutControlColumns(juce::Rectangle<int>& area,
                          const std::array<juce::Component*, numControlColumns>& controls, ColumnsOf reader,
                          const std::array<juce::Component*, numGrooveColumns>& grooveControls = {});

// A note unit's rate relative to the dotted whole note, from a box listing myNotetUnit with IDs from 1.
double noteUnitFactor(int selectedId);

class SubGrids : public juce::Component, private juce::Timer
{
public:
    SubGrids(BramblewayAudioProcessor& processor, Grids& row, int line);

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override { repaint(); }
    // x of a block relative to this strip.
    int blockX(int block) const;
    void drawEnvelopes(juce::Graphics& g, float envelopeWidth);
    void drawPlayPosition(juce::Graphics& g, float pitch, float envelopeWidth);

    BramblewayAudioProcessor& processor;
    Grids& row;
    const int line;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubGrids)
};

class SimpleVueMeter : public juce::Component, private juce::Timer
{
public:
    SimpleVueMeter(BramblewayAudioProcessor& processor, int line);

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override { repaint(); }

    BramblewayAudioProcessor& processor;
    const int line;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SimpleVueMeter)
};

// A small mark on a grid row, shown while one of the line's settings is away from its default, the value
// that plays the line plainly (straight swing, the cycle run by the host's clock), so that it is seen
// whichever settings the row shows.
class RowMark : public juce::Component, public juce::SettableTooltipClient
{
public:
    // title names the setting in the tip; textFor gives the mark's text for a value away from the default.
    RowMark(juce::RangedAudioParameter& parameter, const juce::String& title,
            std::function<juce::String(float plainValue)> textFor);

    void paint(juce::Graphics& g) override;
    const juce::String& getText() const noexcept { return text; }

private:
    void show(float plainValue);

    const float defaultValue;
    const int readoutStem;
    const juce::String title;
    const std::function<juce::String(float)> textFor;
    juce::String text;
    // Calls back on the message thread, whichever thread changed the parameter.
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RowMark)
};

class Grids : public juce::Component, private EditorSession::Listener, private juce::Timer
{
public:
    Grids(BramblewayAudioProcessor& processor, EditorSession& session, int line);
    ~Grids() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    bool isSelected() const noexcept { return session.pickedLine() == line; }
    int getLine() const noexcept { return line; }

    // The row's solo button was clicked; the editor keeps the lines' solo flags.
    std::function<void(bool soloed)> onSoloChanged;

private:
    void attachControls();
    void setCallbacks();
    void layOutBlocks();
    void lineSelected(int) override;
    void rowViewChanged(RowView) override;
    void showSelection();
    void showView();
    // Step values have no listeners: the blocks look for changes made elsewhere a few times a second.
    void timerCallback() override;

    BramblewayAudioProcessor& processor;
    EditorSession& session;

public:
    // The row's controls; the strip and the editor's tests read them.
    juce::OwnedArray<StepBlock> blocks;
    BoundKnob gridNumKnob;
    BoundKnob volumeKnob;
    SimpleVueMeter meter;
    BoundBox speedBox;
    BoundBox durationBox;
    BoundBox effectBox;
    BoundKnob panKnob;
    BoundToggle soloButton;
    juce::Label lineLabel;
    BoundKnob attackKnob;
    BoundKnob decayKnob;
    std::unique_ptr<SubGrids> strip;
    // The groove view's controls, in the span of grid count, speed and duration.
    BoundKnob swingKnob;
    BoundBox triggerBox;
    BoundKnob noteKnob;
    BoundFittedToggle velocityButton;
    RowMark swingMark;
    RowMark triggerMark;

private:
    juce::int64 lastPressTime = 0;
    const int line;
    juce::Rectangle<int> blocksArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Grids)
};
