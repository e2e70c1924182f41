#pragma once

// A small light that flashes as MIDI notes and hits reach the engine, with the last note's name.

#include "../engine/DisplayState.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TriggerLight : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    static constexpr int pollMs = 50;
    // Three polls: a flash of about 150 ms, long enough to see, short enough to tell notes apart.
    static constexpr int flashPolls = 3;

    explicit TriggerLight(const DisplayState& display);

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    bool noteLit() const { return notePolls > 0; }
    bool hitLit() const { return hitPolls > 0; }
    // The last note's name, or a dash before the first.
    juce::String noteText() const;

private:
    const DisplayState& display;
    int notesSeen, hitsSeen, noteShown;
    int notePolls = 0, hitPolls = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TriggerLight)
};
