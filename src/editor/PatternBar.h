#pragma once

// The sixteen patterns over the grid rows: a click asks for a pattern to play, a right-click opens its
// menu, and the title opens the menu of the pattern in the grid. Each button shows whether its pattern
// plays, waits to play, is the one in the grid (held there or following the playing one) and holds steps.

#include "../PluginProcessor.h"
#include "EditorSession.h"
#include "LineMenu.h"

#include <cstdint>
#include <optional>

// What the bar shows, read from the processor on each tick.
struct PatternBarState
{
    int playing = 0;
    // Asked for and not yet playing on every line.
    std::optional<int> queued;
    // Shown in the grid, and whether the user holds it there.
    int editing = 0;
    bool pinned = false;
    // Bit p: pattern p holds steps.
    std::uint32_t filled = 0;

    bool holdsSteps(int pattern) const noexcept { return (filled >> pattern) & 1u; }
    bool operator==(const PatternBarState& other) const noexcept;
    bool operator!=(const PatternBarState& other) const noexcept { return !(*this == other); }

    static PatternBarState of(const BramblewayAudioProcessor& processor);
};

class PatternButton : public WithMenu<juce::Button>
{
public:
    PatternButton(const PatternBarState& shown, int pattern);

    // Says what the pattern is doing now, beside what a click does.
    juce::String getTooltip() override;

private:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    const PatternBarState& shown;
    const int pattern;
};

// The bar's title with a mark that says a menu opens under it.
class PatternTitleButton : public juce::Button
{
public:
    PatternTitleButton();

private:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

class PatternBar : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    PatternBar(BramblewayAudioProcessor& processor, EditorSession& session);

    void resized() override;

    // Reads the processor again and repaints if anything shown changed; the timer calls it.
    void refresh();
    const PatternBarState& state() const noexcept { return shown; }

    juce::OwnedArray<PatternButton> buttons;
    // Opens the menu of the pattern in the grid.
    PatternTitleButton menuButton;

private:
    void timerCallback() override { refresh(); }

    BramblewayAudioProcessor& processor;
    EditorSession& session;
    PatternBarState shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatternBar)
};
