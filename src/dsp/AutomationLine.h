#pragma once

// Automation lines: user-drawn curves across one cycle of a line. x runs 0..1 across the cycle, y 0..1
// from the top of the editor row to its bottom; the value is m = 1 - 2y.

#include "../SharedTables.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

using AutomationLine = std::vector<juce::Point<float>>;

// Every line's curves, [line][stem], as a value: what a state and the undo history keep.
using Curves = std::array<std::vector<AutomationLine>, numLines>;

// Flat at the middle: neutral.
AutomationLine defaultAutomationLine();

// Where a line stands in its cycle. A zero length gives infinity or NaN, which lies in no segment.
float automationPosition(juce::int64 lineSampleCounter, int lineLengthSamples) noexcept;

// Breakpoints all at the middle height and within the cycle: every segment reads exactly 0, as does a
// position outside them.
bool readsZeroEverywhere(const AutomationLine& line) noexcept;

// The value of the first segment whose open x-range holds the position, or 0 when none does (a position
// on a breakpoint, past the last one, or a line of fewer than two breakpoints).
inline float evaluateAutomationLine(const AutomationLine& line, float position) noexcept
{
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        const auto left = line[i];
        const auto right = line[i + 1];
        if (left.x < position && position < right.x)
        {
            const float a = 1.0f - left.y;
            const float b = 1.0f - right.y;
            const float v = a + (b - a) * (position - left.x) / (right.x - left.x);
            return (float) (((double) v - 0.5) * 2.0);
        }
    }
    return 0.0f;
}
