/*
 * Polls the shared display counters every pollMs. A changed note or hit count lights its dot for
 * flashPolls polls, and a changed last note updates the text between the dots. The seen values
 * start from the current counters, so a new light does not flash at once. It repaints only when a
 * dot turns on or off or the note changes.
 */
#include "TriggerLight.h"
#include "ValueReadout.h"

namespace
{
const juce::Colour noteColour{0xFFFFA500};
const juce::Colour hitColour{0xFF00FFFF};
const juce::Colour darkColour{0xFF3A3A3A};

// Counts down a flash; a changed count starts it again. True when the light changed.
bool poll(int now, int& seen, int& polls)
{
    // Seen 5, now 6, polls 0: returns true and sets polls to 3. The next three unchanged polls
    // count 2, 1, 0, and only the last returns true. A new count during a flash restarts it
    // without a repaint.
    if (now != seen)
    {
        seen = now;
        const bool wasDark = polls == 0;
        polls = TriggerLight::flashPolls;
        return wasDark;
    }
    if (polls == 0)
        return false;
    return --polls == 0;
}
} // namespace

TriggerLight::TriggerLight(const DisplayState& displayToUse)
    : display(displayToUse), notesSeen(display.notesReceived.load(std::memory_order_relaxed)),
      hitsSeen(display.hitsHeard.load(std::memory_order_relaxed)),
      noteShown(display.lastNote.load(std::memory_order_relaxed))
{
    setTooltip("Flashes orange for each MIDI note and cyan for each hit the plug-in takes in; shows the last "
               "note");
    startTimer(pollMs);
}

juce::String TriggerLight::noteText() const
{
    return noteShown >= 0 ? noteName(noteShown) : juce::String("-");
}

void TriggerLight::timerCallback()
{
    bool changed = poll(display.notesReceived.load(std::memory_order_relaxed), notesSeen, notePolls);
    changed = poll(display.hitsHeard.load(std::memory_order_relaxed), hitsSeen, hitPolls) || changed;
    const int note = display.lastNote.load(std::memory_order_relaxed);
    if (note != noteShown)
    {
        noteShown = note;
        changed = true;
    }
    if (changed)
        repaint();
}

void TriggerLight::paint(juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat().reduced(1.0f);
    const float d = juce::jmin(area.getHeight(), area.getWidth() / 3.0f) * 0.6f;
    const auto dot = [&](juce::Rectangle<float> cell, bool lit, juce::Colour colour)
    {
        g.setColour(lit ? colour : darkColour);
        g.fillEllipse(cell.withSizeKeepingCentre(d, d));
    };
    dot(area.removeFromLeft(area.getWidth() / 4.0f), noteLit(), noteColour);
    dot(area.removeFromRight(area.getWidth() / 3.0f), hitLit(), hitColour);
    g.setColour(noteColour);
    g.setFont(juce::jmin(14.0f, area.getHeight()));
    g.drawText(noteText(), area, juce::Justification::centred, false);
}
