#include "AutomationLine.h"

AutomationLine defaultAutomationLine()
{
    return {{0.0f, 0.5f}, {1.0f, 0.5f}};
}

float automationPosition(juce::int64 lineSampleCounter, int lineLengthSamples) noexcept
{
    return (float) ((double) lineSampleCounter / (double) lineLengthSamples);
}
