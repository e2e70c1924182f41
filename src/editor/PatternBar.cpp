/*
 * Draws the pattern bar and keeps it current by polling. A timer calls refresh, which takes a
 * PatternBarState snapshot from the processor and repaints only when it differs from the one
 * shown. Every PatternButton holds a reference to the bar's own snapshot, so updating it in place
 * and repainting the bar is all the buttons need. Clicks go to patternActions and right-clicks to
 * patternMenu.
 */
#include "PatternBar.h"
#include "PatternActions.h"
#include "PatternMenu.h"

namespace
{
constexpr int numPatterns = engine::PatternStore::numPatterns;
// At 100 %: the title, then the sixteen buttons side by side.
constexpr int titleWidth = 57;
// Polled twenty times a second.
constexpr int refreshMs = 50;

const juce::Colour emptyFill{0xFF262626};
const juce::Colour filledFill{0xFF4A4A4A};
const juce::Colour playingFill{0xFFFFA500};
const juce::Colour queuedOutline{0xFFFFA500};
const juce::Colour editingMark{0xFF00FFFF};
const juce::Colour emptyText{0xFF8A8A8A};
const juce::Colour filledText{0xFFFFFFFF};
const juce::Colour playingText{0xFF000000};
const juce::Colour titleText{0xFFFFA500};
} // namespace

bool PatternBarState::operator==(const PatternBarState& other) const noexcept
{
    // Every field counts, so any change in what a button shows leads to a repaint.
    return playing == other.playing && queued == other.queued && editing == other.editing &&
           pinned == other.pinned && filled == other.filled;
}

PatternBarState PatternBarState::of(const BramblewayAudioProcessor& processor)
{
    PatternBarState state;
    state.playing = processor.playingPattern();
    // queued stays empty unless a switch is waiting.
    if (processor.isPatternSwitchQueued())
        state.queued = processor.requestedPattern();
    state.editing = processor.editingPattern();
    state.pinned = processor.pinnedPattern().has_value();
    for (int p = 0; p < numPatterns; ++p)
        if (!processor.stepStore().isEmpty(p))
            state.filled |= 1u << p;
    return state;
}

//==============================================================================
PatternButton::PatternButton(const PatternBarState& shownState, int patternToShow)
    : WithMenu<juce::Button>("Pattern " + juce::String(patternToShow + 1)), shown(shownState),
      pattern(patternToShow)
{
}

juce::String PatternButton::getTooltip()
{
    juce::StringArray now;
    if (shown.playing == pattern)
        now.add("plays");
    if (shown.queued == pattern)
        now.add("waits to play");
    if (shown.editing == pattern)
        now.add(shown.pinned ? "is held in the grid" : "is in the grid");
    if (!shown.holdsSteps(pattern))
        now.add("is empty");
    // With pattern index 3 playing and held in the grid, the tip reads "Pattern 4 plays, is held
    // in the grid. Click to play it; ..."; with no state the name is followed directly by the
    // period.
    const auto state = now.isEmpty() ? juce::String() : " " + now.joinIntoString(", ");
    return getName() + state +
           ". Click to play it; right-click to copy, paste, clear, duplicate, edit, export or import it";
}

void PatternButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto cell = getLocalBounds().toFloat().reduced(1.5f, 2.0f);
    const bool playing = shown.playing == pattern;
    const bool filled = shown.holdsSteps(pattern);
    // Playing takes precedence over holding steps; hovering brightens the fill by 0.15, pressing
    // by 0.3.
    auto fill = playing ? playingFill : filled ? filledFill : emptyFill;
    if (highlighted || down)
        fill = fill.brighter(down ? 0.3f : 0.15f);
    g.setColour(fill);
    g.fillRoundedRectangle(cell, 3.0f);

    if (shown.queued == pattern)
    {
        g.setColour(queuedOutline);
        // Inset by half the 1.5 stroke width, so the outline stays inside the cell.
        g.drawRoundedRectangle(cell.reduced(0.75f), 3.0f, 1.5f);
    }
    if (shown.editing == pattern)
    {
        g.setColour(editingMark);
        // A 2-pixel strip along the cell's bottom, inset 3 on each side; the pinned corner below
        // keeps this colour.
        g.fillRect(cell.reduced(3.0f, 0.0f).removeFromBottom(2.0f));
        if (shown.pinned)
        {
            // A corner cut off: the pattern stays in the grid whatever plays.
            juce::Path corner;
            corner.addTriangle(cell.getX(), cell.getY(), cell.getX() + 7.0f, cell.getY(), cell.getX(),
                               cell.getY() + 7.0f);
            g.fillPath(corner);
        }
    }

    g.setColour(playing ? playingText : filled ? filledText : emptyText);
    g.setFont(juce::Font(cell.getHeight() * 0.8f, juce::Font::bold));
    // The number shown counts from 1; its colour follows the same precedence as the fill.
    g.drawText(juce::String(pattern + 1), cell, juce::Justification::centred, false);
}

//==============================================================================
PatternTitleButton::PatternTitleButton() : juce::Button("Pattern menu") {}

void PatternTitleButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto area = getLocalBounds().toFloat();
    g.setColour(highlighted || down ? titleText.brighter(0.4f) : titleText);
    // A 7 by 4 downward triangle centred in the rightmost 10 pixels; the word is right-aligned in
    // what remains, so it sits against the mark.
    const auto mark = area.removeFromRight(10.0f).withSizeKeepingCentre(7.0f, 4.0f);
    juce::Path triangle;
    triangle.addTriangle(mark.getTopLeft(), mark.getTopRight(),
                         mark.getBottomLeft().withX(mark.getCentreX()));
    g.fillPath(triangle);
    g.setFont(juce::Font(15.0f));
    g.drawText("Pattern", area, juce::Justification::centredRight, false);
}

//==============================================================================
PatternBar::PatternBar(BramblewayAudioProcessor& processorToUse, EditorSession& sessionToUse)
    : processor(processorToUse), session(sessionToUse), shown(PatternBarState::of(processorToUse))
{
    for (int pattern = 0; pattern < numPatterns; ++pattern)
    {
        // Each button gets a reference to shown, so it draws from the bar's snapshot, not from the
        // processor.
        auto* button = buttons.add(new PatternButton(shown, pattern));
        button->onClick = [this, pattern] { patternActions::play(processor, pattern); };
        button->onMenu = [this, pattern, button] { patternMenu::show(processor, session, pattern, *button); };
        addAndMakeVisible(button);
    }
    menuButton.setTooltip("The menu of the pattern in the grid; right-click a number for that pattern's");
    menuButton.onClick = [this] {
        // The pattern in the grid is read at the click, and its menu is anchored to that pattern's
        // button.
        patternMenu::show(processor, session, processor.editingPattern(),
                          *buttons[processor.editingPattern()]);
    };
    addAndMakeVisible(menuButton);
    setTooltip(
        "Sixteen patterns of all five lines' steps. Orange plays, an orange outline waits for its moment to "
        "play, the line under a number is in the grid (a cut corner: held there), a light one holds steps");
    // The timer starts only after every button exists.
    startTimer(refreshMs);
}

void PatternBar::resized()
{
    auto area = getLocalBounds();
    menuButton.setBounds(area.removeFromLeft(titleWidth));
    // Integer division leaves the remainder unused at the right: 323 pixels after the title give
    // sixteen buttons of 20 and 3 spare.
    const int width = area.getWidth() / numPatterns;
    for (auto* button : buttons)
        button->setBounds(area.removeFromLeft(width));
}

void PatternBar::refresh()
{
    const auto now = PatternBarState::of(processor);
    // An unchanged snapshot skips the repaint, so most ticks cost only the reading.
    if (now == shown)
        return;
    shown = now;
    repaint();
}
