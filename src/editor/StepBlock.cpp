/*
 * Paints a lit step's level, chance and repeats from the processor's step values, and edits them
 * with drags and a menu. Every edit goes through write, which skips equal values and repaints
 * through refreshValues. A press snapshots the value. A left press on a lit block that then moves
 * dragThreshold pixels switches to editing level or chance. It opens a history step that lasts
 * until release and shows a ValueBubble over the editor's canvas. stepMenu turns menu item ids
 * into a repeat count or a reset.
 */
#include "StepBlock.h"

namespace
{
const juce::Colour hatchColour{0x99000000};
const juce::Colour repeatLineColour{0xCC000000};
// How much of the on colour the unfilled rest of a lit block takes, so that a lit block at level 0 still
// reads as on.
constexpr float restTint = 0.3f;
constexpr float hatchSpacing = 5.0f;

const char* const blockTip =
    "A step of the line: a click switches it on or off. On a lit step, drag up or down to set its level, "
    "Shift-drag to set its chance, right-click for its repeats. The line's swing is on its automation "
    "screen: double-click the row";

void drawHatching(juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour(hatchColour);
    const auto a = area.toFloat();
    // Lines start one height left of the area so their 45-degree rise still covers the lower-left
    // corner. The caller's clip trims the overspill. With height 20, lines start at x - 20 and
    // step by 5.
    for (float x = a.getX() - a.getHeight(); x < a.getRight(); x += hatchSpacing)
        g.drawLine(x, a.getBottom(), x + a.getHeight(), a.getY(), 1.2f);
}
} // namespace

//==============================================================================
void ValueBubble::show(juce::Component& target, const juce::String& newText)
{
    text = newText;
    auto* canvas = editorCanvasOf(target);
    if (canvas == nullptr)
        return;
    if (getParentComponent() != canvas)
        canvas->addChildComponent(this);
    setAllowedPlacement(above | below);
    setPosition(&target);
    setVisible(true);
    toFront(false);
    repaint();
}

void ValueBubble::getContentSize(int& width, int& height)
{
    const juce::Font font(15.0f, juce::Font::bold);
    width = font.getStringWidth(text) + 18;
    height = juce::roundToInt(font.getHeight() * 1.6f);
}

void ValueBubble::paintContent(juce::Graphics& g, int width, int height)
{
    g.setFont(juce::Font(15.0f, juce::Font::bold));
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    g.drawFittedText(text, 0, 0, width, height, juce::Justification::centred, 1);
}

//==============================================================================
namespace stepMenu
{
juce::PopupMenu build(engine::StepValue value)
{
    juce::PopupMenu menu;
    for (int n = 1; n <= engine::StepValue::maxRepeats; ++n)
        menu.addItem(repeatsItem + n - 1, "Repeats " + juce::String(n), true, value.repeats == n);
    menu.addSeparator();
    menu.addItem(resetItem, "Reset step values", !value.isDefault());
    return menu;
}

engine::StepValue choose(engine::StepValue value, int item)
{
    if (item == resetItem)
        return {};
    // Any other id, such as 0 from a dismissed menu, gives n outside 1 to maxRepeats and leaves
    // the value as it was. Id 2 gives n = 2.
    if (const int n = item - repeatsItem + 1; n >= 1 && n <= engine::StepValue::maxRepeats)
        value.repeats = n;
    return value;
}
} // namespace stepMenu

//==============================================================================
StepBlock::StepBlock(BramblewayAudioProcessor& processorToUse, int lineToUse, int stepToUse)
    : processor(processorToUse), line(lineToUse), step(stepToUse), shown(processor.stepValue(line, step))
{
}

void StepBlock::attach(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    BoundToggle::attach(tree, parameterID);
    setTooltip(blockTip);
}

void StepBlock::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                            bool shouldDrawButtonAsDown)
{
    shown = processor.stepValue(line, step);
    if (!getToggleState() || shown.isDefault())
    {
        TextButton::paintButton(g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    auto& look = getLookAndFeel();
    const auto on = findColour(buttonOnColourId);
    const auto bounds = getLocalBounds();
    // The fill grows from the bottom: at height 40 and level 25 it covers the lowest 10 pixels.
    const auto filled =
        bounds.withTop(bounds.getBottom() - juce::roundToInt(getHeight() * shown.level / 100.0));
    // The on colour is translucent: fill and rest are each drawn on the row alone, so the fill of a sure step
    // is exactly the colour of a plain lit block.
    {
        const juce::Graphics::ScopedSaveState state(g);
        g.excludeClipRegion(filled);
        look.drawButtonBackground(g, *this, findColour(buttonColourId).interpolatedWith(on, restTint),
                                  shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    }
    {
        const juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(filled);
        const bool sure = shown.chance >= 100;
        // Below 100 the fill's alpha is scaled by 0.4 plus 0.006 per percent: chance 0 gives 0.4,
        // chance 50 gives 0.7.
        look.drawButtonBackground(g, *this, sure ? on : on.withMultipliedAlpha(0.4f + 0.006f * shown.chance),
                                  shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        if (!sure)
            drawHatching(g, filled);
    }

    g.setColour(repeatLineColour);
    // n repeats draw n - 1 dividers 1.5 pixels wide, each centred on k/n of the width and inset 2
    // pixels top and bottom.
    for (int k = 1; k < shown.repeats; ++k)
        g.fillRect((float) getWidth() * (float) k / (float) shown.repeats - 0.75f, 2.0f, 1.5f,
                   (float) getHeight() - 4.0f);
}

void StepBlock::mouseDown(const juce::MouseEvent& event)
{
    pressMayDrag = false;
    if (event.mods.isPopupMenu())
    {
        // Repeats belong to lit steps; an unlit block takes no right-click.
        if (getToggleState())
            showMenu();
        return;
    }
    pressMayDrag = getToggleState() && event.mods.isLeftButtonDown();
    // The drag works from this snapshot, so each move sets the value afresh from the press instead
    // of adding up.
    valueAtPress = processor.stepValue(line, step);
    BoundToggle::mouseDown(event);
}

void StepBlock::mouseDrag(const juce::MouseEvent& event)
{
    const int moved = event.getDistanceFromDragStartY();
    if (dragging == Dragging::nothing)
    {
        // Short drags, or drags that are not allowed, pass to the toggle, so a small wobble still
        // counts as a click.
        if (!pressMayDrag || std::abs(moved) < dragThreshold)
        {
            BoundToggle::mouseDrag(event);
            return;
        }
        dragging = event.mods.isShiftDown() ? Dragging::chance : Dragging::level;
        // The history step opens once, at the start of the drag, and is kept until mouseUp so
        // every write of the drag falls inside it.
        dragStep.emplace(processor.history());
        // No longer a press of the button: the release will not switch the step.
        setState(buttonNormal);
    }

    auto value = valueAtPress;
    auto& field = dragging == Dragging::level ? value.level : value.chance;
    // Moving up gives a negative distance, so subtracting it raises the value. Level 60 at press,
    // dragged 15 pixels up, gives 75. The result is held to 0..100.
    field = juce::jlimit(0, 100, field - moved);
    write(value);
    if (!bubble)
        bubble = std::make_unique<ValueBubble>();
    bubble->show(*this, (dragging == Dragging::level ? "Level " : "Chance ") + juce::String(field) + " %");
}

void StepBlock::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        return;
    BoundToggle::mouseUp(event);
    if (dragging == Dragging::nothing)
        return;
    dragging = Dragging::nothing;
    bubble.reset();
    // Closing the history step here ends it after the drag's last write.
    dragStep.reset();
}

void StepBlock::showMenu()
{
    stepMenu::build(processor.stepValue(line, step))
        .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                       [block = SafePointer<StepBlock>(this)](int item)
                       {
                           if (block != nullptr && item != 0)
                               block->chooseMenuItem(item);
                       });
}

void StepBlock::chooseMenuItem(int item)
{
    // The history step stays open while write runs, so the menu's change sits within it.
    const EditHistory::Step oneStep(processor.history());
    write(stepMenu::choose(processor.stepValue(line, step), item));
}

void StepBlock::write(engine::StepValue value)
{
    if (value == processor.stepValue(line, step))
        return;
    processor.setStepValueAndTellHost(line, step, value);
    refreshValues();
}

void StepBlock::refreshValues()
{
    // shown is refreshed in paintButton, so this repaints only when the processor's value differs
    // from what was last painted.
    if (processor.stepValue(line, step) != shown)
        repaint();
}

juce::String StepBlock::bubbleText() const
{
    return bubble != nullptr && bubble->isVisible() ? bubble->getText() : juce::String();
}
