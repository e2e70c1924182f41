#pragma once

// The columns of a grid row, left to right: the one table by which the header places its titles, the grid
// rows lay out their controls and the all-lines strip lines its controls up under the rows'.

#include <array>

enum GridColumn
{
    lineLabelColumn,
    soloColumn,
    blocksColumn,
    gridNumColumn,
    speedColumn,
    durationColumn,
    meterColumn,
    volumeColumn,
    panColumn,
    effectColumn,
    attackColumn,
    decayColumn,
    numGridColumns
};

// Takes whatever the other columns leave.
inline constexpr int restOfWidth = -1;

struct GridColumnLayout
{
    // The header titles a column with the next topLabel entry, or leaves its width as a gap.
    bool titled;
    int headerWidth;
    // The column's width in a grid row and its control's inset there; the strip's controls sit lower.
    int width;
    int insetX;
    int insetY;
    int stripInsetY;
};

inline constexpr std::array<GridColumnLayout, numGridColumns> gridColumns{{
    {false, 25, 25, 0, 0, 0},           // line number
    {true, 50, 40, 10, 10, 0},          // solo
    {false, 473, restOfWidth, 0, 0, 0}, // blocks, with the envelope strip over them; the pattern bar heads it
    {true, 60, 50, 0, 0, 2},            // grid count
    {true, 60, 70, 5, 8, 10},           // speed
    {true, 80, 70, 5, 8, 10},           // duration
    {false, 10, 10, 0, 0, 0},           // level meter; a gap in the strip
    {true, 40, 50, 0, 0, 2},            // volume
    {true, 60, 50, 0, 0, 2},            // pan
    {true, 90, 100, 2, 8, 10},          // effect
    {true, 47, 40, 0, 0, 2},            // attack
    {true, restOfWidth, 40, 0, 0, 2},   // decay
}};

// The controls of the columns from grid count to decay, each cut from the right of a row in its width.
inline constexpr int numControlColumns = numGridColumns - gridNumColumn;

// The groove view gives the span of the grid settings, grid count to duration, to a line's swing and the
// way notes or hits trigger it; the columns right of it stay where they are.
enum GrooveColumn
{
    swingColumn,
    triggerColumn,
    noteColumn,
    velocityColumn,
    numGrooveColumns
};

inline constexpr std::array<GridColumnLayout, numGrooveColumns> grooveColumns{{
    {true, 52, 40, 0, 0, 2},  // swing
    {true, 76, 86, 2, 8, 10}, // trigger mode: its longest choice needs the room
    {true, 42, 38, 0, 0, 2},  // trigger note
    {true, 30, 26, 2, 8, 10}, // velocity
}};

// The header's titles of the groove columns, left to right.
inline constexpr std::array<const char*, numGrooveColumns> grooveTitles{"Swing", "Trigger", "Note", "Vel"};

namespace gridColumnSums
{
template <size_t n>
constexpr int sum(const std::array<GridColumnLayout, n>& columns, int GridColumnLayout::*width, size_t first,
                  size_t last)
{
    int total = 0;
    for (size_t c = first; c <= last; ++c)
        total += columns[c].*width;
    return total;
}
} // namespace gridColumnSums

static_assert(gridColumnSums::sum(grooveColumns, &GridColumnLayout::width, 0, numGrooveColumns - 1) ==
                  gridColumnSums::sum(gridColumns, &GridColumnLayout::width, gridNumColumn, durationColumn),
              "the groove columns fill the rows' span of the grid settings exactly");
static_assert(gridColumnSums::sum(grooveColumns, &GridColumnLayout::headerWidth, 0, numGrooveColumns - 1) ==
                  gridColumnSums::sum(gridColumns, &GridColumnLayout::headerWidth, gridNumColumn,
                                      durationColumn),
              "the groove titles fill the header's span of the grid settings titles exactly");
