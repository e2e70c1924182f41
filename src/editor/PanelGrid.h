#pragma once

// The effect panels' slot layout: plain integer arithmetic on a panel's size.

#include <juce_gui_basics/juce_gui_basics.h>

// The effect panels' shared layout: a top strip for the automation-line button, rows cut from the rest
// and the slot shapes a control takes within a row.
struct PanelGrid
{
    enum class Slot
    {
        L,
        R,
        L0,
        R0,
        F,
        F3,
        Q,
        Q3,
        B,
        // B narrowed by 3 on either side.
        B3,
        M,
        // A wave box: narrower than the knobs' rows and 30 shorter than its row, centred in it.
        W
    };

    struct Row
    {
        int y = 0;
        int h = 0;
        int bottom() const { return y + h; }
        // The same row moved up.
        Row raised(int by) const { return {y - by, h}; }
    };

    PanelGrid(int width, int height);

    // The next row from the top, at most a quarter of the space under the strip.
    Row nextRow();
    // Rows continue from y with all that lies below it.
    void restartRowsAt(int y);
    juce::Rectangle<int> slot(Slot shape, Row row) const;

    juce::Rectangle<int> automationButton() const;
    juce::Rectangle<int> randButton() const;
    // An on-off button under a row: across the panel, or across its middle third.
    juce::Rectangle<int> toggleUnder(Row row) const;
    juce::Rectangle<int> middleToggleUnder(Row row) const;

    static constexpr int toggleHeight = 20;

    const int w, h, iw, half, th, q;

private:
    int rowY, left;
};

// Sizes never negative: a panel too small for its layout shrinks its controls to nothing.
juce::Rectangle<int> clampedRect(int x, int y, int w, int h);
