#include "AutomationLine.h"

#include <algorithm>

AutomationLine defaultAutomationLine()
{
    return {{0.0f, 0.5f}, {1.0f, 0.5f}};
}

float automationPosition(juce::int64 lineSampleCounter, int lineLengthSamples) noexcept
{
    return (float) ((double) lineSampleCounter / (double) lineLengthSamples);
}

bool readsZeroEverywhere(const AutomationLine& line) noexcept
{
    // Within 0..1 a segment's share of its width stays finite, so its flat value is exact.
    return std::all_of(line.begin(), line.end(),
                       [](juce::Point<float> point)
                       { return point.y == 0.5f && point.x >= 0.0f && point.x <= 1.0f; });
}
