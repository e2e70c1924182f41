/*
 * Hands message pumping to the engine's pump, waits on a condition until a deadline, and counts a
 * smoother's ramp in samples.
 */
#include "ProcessorHarness.h"

#include "MessagePump.h"

namespace testing_support
{
void pumpMessages(int milliseconds)
{
    brambleway::pumpMessages(milliseconds);
}

bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (!done())
    {
        // Checked only after done() fails, so a condition already true returns true even with no
        // time left.
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        brambleway::pumpMessages(5);
    }
    return true;
}

int rampLength(juce::LinearSmoothedValue<float> smoother)
{
    // The smoother is a copy, so ramping it from 0 to 1 here leaves the caller's own untouched;
    // the step cap ends a ramp that never settles.
    smoother.setCurrentAndTargetValue(0.0f);
    smoother.setTargetValue(1.0f);
    int steps = 0;
    while (smoother.isSmoothing() && steps < 10'000'000)
    {
        smoother.getNextValue();
        ++steps;
    }
    return steps;
}
} // namespace testing_support
