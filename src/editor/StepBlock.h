#pragma once

// A grid row's block. A click switches the step on or off, as ever. On a lit block a vertical drag sets the
// step's level, a Shift-drag its chance, and a right-click opens the menu of repeats; a bubble shows the
// value while it is dragged. A lit block draws its values: the fill's height is the level, a chance below
// 100 % hatches and dims the fill, and n repeats split the block by n - 1 thin lines.

#include "BoundControls.h"
#include "../PluginProcessor.h"

#include <memory>
#include <optional>

// The floating text of a value being dragged, in the knobs' bubble colours, over the editor's canvas.
class ValueBubble : public WithEditorLook<juce::BubbleComponent, &EditorLooks::knobs>
{
public:
    // Shows text pointing at target; nothing shows outside an editor.
    void show(juce::Component& target, const juce::String& text);
    const juce::String& getText() const noexcept { return text; }

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

private:
    juce::String text;
};

namespace stepMenu
{
enum Item
{
    // Repeats n is repeatsItem + n - 1.
    repeatsItem = 1,
    resetItem = 100
};

juce::PopupMenu build(engine::StepValue value);
// The step's values after choosing item; 0 (dismissed) leaves them.
engine::StepValue choose(engine::StepValue value, int item);
} // namespace stepMenu

class StepBlock : public BoundToggle
{
public:
    StepBlock(BramblewayAudioProcessor& processor, int line, int step);

    // A drag moves level or chance by one percent per pixel, up for more, once it has gone this far.
    static constexpr int dragThreshold = 4;

    void attach(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID) override;
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // Repaints when the step's values were changed elsewhere: undo, a preset, the host's state.
    void refreshValues();
    // What a menu item does, as one step of the history.
    void chooseMenuItem(int item);
    // The bubble's text while a drag shows it, else empty.
    juce::String bubbleText() const;

private:
    enum class Dragging
    {
        nothing,
        level,
        chance
    };

    void showMenu();
    void write(engine::StepValue value);

    BramblewayAudioProcessor& processor;
    const int line, step;
    engine::StepValue shown;

    // Whether the press began on a lit block with the left button: only then may it become a drag.
    bool pressMayDrag = false;
    Dragging dragging = Dragging::nothing;
    engine::StepValue valueAtPress;
    std::optional<EditHistory::Step> dragStep;
    std::unique_ptr<ValueBubble> bubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepBlock)
};
