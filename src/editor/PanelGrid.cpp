/*
 * Cuts an effect panel into integer rectangles. The constructor derives the inner width, the top
 * strip's height and a quarter-row height from the panel size. nextRow then hands out rows
 * downwards until the height is used up, while slot, the toggles and the buttons place controls
 * inside a row or the panel, each through clampedRect.
 */
#include "PanelGrid.h"

juce::Rectangle<int> clampedRect(int x, int y, int w, int h)
{
    return {x, y, juce::jmax(w, 0), juce::jmax(h, 0)};
}

// For a 200 by 230 panel: iw 180, half 90, th 30 and q 50, so rows start at y 30 with 200 left.
PanelGrid::PanelGrid(int width, int height)
    : w(width), h(height), iw(juce::jmax(width - 20, 0)), half(iw / 2), th(juce::jmin(height, 30)),
      q((height - th) / 4), rowY(th), left(height - th)
{
}

PanelGrid::Row PanelGrid::nextRow()
{
    // A row takes q but never more than is left, and never less than zero: with q 50 and 200 left,
    // four rows start at 30, 80, 130 and 180, and a fifth has height 0.
    const Row row{rowY, juce::jmax(juce::jmin(q, left), 0)};
    rowY += row.h;
    left -= row.h;
    return row;
}

void PanelGrid::restartRowsAt(int y)
{
    rowY = y;
    left = h - y;
}

juce::Rectangle<int> PanelGrid::slot(Slot shape, Row row) const
{
    const int y = row.y;
    const int rh = row.h;
    switch (shape)
    {
    case Slot::L:
        return clampedRect(13, y + 3, half - 6, rh - 6);
    case Slot::R:
        // R starts at half and takes iw - half, so an odd inner width gives R the extra pixel.
        return clampedRect(13 + half, y + 3, iw - half - 6, rh - 6);
    case Slot::L0:
        return clampedRect(13, y, half - 6, rh);
    case Slot::R0:
        return clampedRect(13 + half, y, iw - half - 6, rh);
    case Slot::F:
        return clampedRect(10 + iw / 5, y, iw - 2 * (iw / 5), rh);
    case Slot::F3:
        return clampedRect(10 + iw / 5, y + 3, iw - 2 * (iw / 5), rh - 6);
    case Slot::Q:
        return clampedRect(10 + iw / 4, y, iw - 2 * (iw / 4), rh);
    case Slot::Q3:
        return clampedRect(10 + iw / 4, y + 3, iw - 2 * (iw / 4), rh - 6);
    case Slot::B:
        return clampedRect(10, y + 13, iw, rh - 26);
    case Slot::B3:
        return clampedRect(13, y + 13, iw - 6, rh - 26);
    case Slot::W:
        return clampedRect(14, y + 15, iw - 8, rh - 30);
    case Slot::M:
    {
        // M insets from q rather than from the row's height, and from w rather than iw: q 50 gives
        // d 16.
        const int d = (int) (q * 1.6 / 5.0);
        return clampedRect(10 + w / 7, y + d, iw - 2 * (w / 7), rh - 2 * d);
    }
    }
    return {};
}

juce::Rectangle<int> PanelGrid::automationButton() const
{
    return clampedRect(13, 10, iw - 6, th - 10);
}

juce::Rectangle<int> PanelGrid::toggleUnder(Row row) const
{
    return clampedRect(23, row.bottom() + 10, iw - 26, toggleHeight);
}

juce::Rectangle<int> PanelGrid::middleToggleUnder(Row row) const
{
    return clampedRect(10 + iw / 3, row.bottom() + 13, iw - 2 * (iw / 3), toggleHeight);
}

juce::Rectangle<int> PanelGrid::randButton() const
{
    // Integer steps throughout: h 230 gives 57 * 3 / 5 = 34, so the button spans y 203 to 223.
    const int hb = juce::jmin(h, (int) ((h / 4) * 3.0 / 5.0));
    return clampedRect(w / 4, h - hb + 7, w - 2 * (w / 4), hb - 14);
}
