#pragma once

// A line's automation lines, one curve per stem across the line's cycle, and what each answered last:
// the processor's lineAutomation[n] and lastModulationValues[n] of old are lines[n].automation.
//
// Threads: whoever edits or copies the curves (the editor, a state or preset being applied, a host
// asking for the state) holds the processor's automation lock. The audio thread only tries that lock,
// once per block, and tells each line whether its curves can be read until the block is mixed.

#include "../dsp/AutomationLine.h"
#include "../SharedTables.h"

#include <array>
#include <utility>
#include <vector>

class LineAutomation
{
public:
    // Every curve becomes flat; the last values stay.
    void flatten();
    // Whoever edits the curves calls this before letting go of the automation lock: it notes which of
    // them read 0 everywhere.
    void curvesChanged() noexcept;

    // Audio thread, before the block's filters, effects and mixer read anything: whether the curves may
    // be read in this block, and where the line stands in its cycle.
    void beginBlock(bool curvesReadable, float cyclePosition) noexcept
    {
        readable = curvesReadable;
        position = cyclePosition;
    }

    // The value of the stem's curve now and the one the previous read of it returned. While the curves
    // cannot be read it answers the previous value twice and remembers nothing.
    std::pair<float, float> calculateEffectModulation(int paramIndex) noexcept
    {
        auto& previous = lastModulationValues[(size_t) paramIndex];
        if (!readable)
            return {previous, previous};

        const float value = !readsZero[(size_t) paramIndex] && (size_t) paramIndex < curves.size()
                                ? evaluateAutomationLine(curves[(size_t) paramIndex], position)
                                : 0.0f;
        return {value, std::exchange(previous, value)};
    }

    // By stem; an empty list only comes from a corrupt state, and reads as 0.
    std::vector<AutomationLine> curves;

private:
    // By stem: the curve is missing or flat at the middle, so it reads 0 at every position. Most curves
    // are, and a block reads several of each line's.
    std::array<bool, numStems> readsZero = allTrue();
    static std::array<bool, numStems> allTrue() noexcept
    {
        std::array<bool, numStems> flags{};
        flags.fill(true);
        return flags;
    }

    std::array<float, numStems> lastModulationValues{};
    bool readable = false;
    float position = 0.0f;
};

// The five lines' curves as one table, [line][stem], over the lines that own them: for editing in place
// while the automation lock is held.
class CurvesTable
{
public:
    explicit CurvesTable(const std::array<LineAutomation*, numLines>& linesToEdit) : lines(linesToEdit) {}

    std::vector<AutomationLine>& operator[](size_t line) const { return lines[line]->curves; }

    // Line by line.
    struct Iterator
    {
        LineAutomation* const* at;
        std::vector<AutomationLine>& operator*() const { return (*at)->curves; }
        Iterator& operator++()
        {
            ++at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {lines.data()}; }
    Iterator end() const { return {lines.data() + lines.size()}; }

private:
    std::array<LineAutomation*, numLines> lines;
};
