/*
 * Checks how an automation line turns a position in the cycle into a value, how a sample count
 * becomes that position, and that a line's automation reads each curve exactly as evaluating it
 * does. A breakpoint's y runs from 0 at the top (value +1) to 1 at the bottom (value -1). The
 * cases show that a position gets a value only when it lies strictly inside a segment, and 0
 * anywhere else: on a breakpoint, outside all segments, or at an infinite or NaN position.
 */
#include "dsp/AutomationLine.h"
#include "effects/LineAutomation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

TEST(AutomationLine, EvaluatesTheFirstSegmentThatStrictlyHoldsThePosition)
{
    struct Case
    {
        const char* name;
        AutomationLine line;
        float position;
        float expected;
    };
    const AutomationLine rising{{0.0f, 0.0f}, {1.0f, 1.0f}};
    const AutomationLine peak{{0.0f, 0.5f}, {0.5f, 0.0f}, {1.0f, 0.5f}};
    // The two breakpoints at x 0.5 form a zero-length segment that holds no position strictly, so
    // 0.5 falls in no segment and reads 0.
    const AutomationLine step{{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Along a segment the value is 1 - 2y. For peak at 0.49 the falling segment gives y = 0.5 -
    // 0.49 = 0.01, so the value is 1 - 0.02 = 0.98.
    const Case cases[] = {
        {"default", defaultAutomationLine(), 0.3f, 0.0f},
        // The top means +1 and the bottom -1: from (0, top) to (1, bottom) the value falls from 1 to -1.
        {"falling, a quarter in", rising, 0.25f, 0.5f},
        {"falling, three quarters in", rising, 0.75f, -0.5f},
        {"peak, rising half", peak, 0.25f, 0.5f},
        {"peak, near the top", peak, 0.49f, 0.98f},
        {"peak, falling half", peak, 0.75f, 0.5f},
        {"peak, on the top breakpoint", peak, 0.5f, 0.0f},
        {"step, before", step, 0.25f, -1.0f},
        {"step, on the step", step, 0.5f, 0.0f},
        {"step, after", step, 0.75f, 1.0f},
        {"on the first breakpoint", rising, 0.0f, 0.0f},
        {"on the last breakpoint", rising, 1.0f, 0.0f},
        {"past the last breakpoint", rising, 1.5f, 0.0f},
        {"one breakpoint", {{0.0f, 0.0f}}, 0.5f, 0.0f},
        {"no breakpoint", {}, 0.5f, 0.0f},
        {"infinite position", rising, infinity, 0.0f},
        {"NaN position", rising, nan, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(evaluateAutomationLine(c.line, c.position), c.expected, 1e-5f) << c.name;
}

TEST(AutomationLine, PositionIsTheShareOfTheCycleAndUndefinedForAZeroLength)
{
    // Sample 24000 of a 96000-sample cycle gives 24000 / 96000 = 0.25.
    EXPECT_FLOAT_EQ(automationPosition(24000, 96000), 0.25f);
    EXPECT_FLOAT_EQ(automationPosition(0, 96000), 0.0f);
    // Before the first block has computed a length the position lies in no segment.
    EXPECT_TRUE(std::isinf(automationPosition(5, 0)));
    // 0 / 0 gives NaN, which the first test also shows evaluating to 0.
    EXPECT_TRUE(std::isnan(automationPosition(0, 0)));
    EXPECT_EQ(evaluateAutomationLine(defaultAutomationLine(), automationPosition(5, 0)), 0.0f);
}

TEST(AutomationLine, DefaultIsFlatAtTheMiddle)
{
    const auto line = defaultAutomationLine();
    ASSERT_EQ(line.size(), 2u);
    // y 0.5 reads as 1 - 2 * 0.5 = 0, which is why the default gives 0 everywhere inside the
    // cycle.
    EXPECT_EQ(line[0], juce::Point<float>(0.0f, 0.5f));
    EXPECT_EQ(line[1], juce::Point<float>(1.0f, 0.5f));
}

TEST(AutomationLine, ALinesReadingsAreTheCurvesValuesBitForBitWhicheverItPassesOver)
{
    // A line's automation skips reading curves it has found to read 0 everywhere; every curve must still
    // read as evaluating it says, at breakpoints, between them, outside the cycle and at no position.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Flat-at-middle curves, which read 0 everywhere, sit beside near-middle and off-middle ones,
    // so that any curve wrongly taken as reading 0 would show.
    const std::pair<const char*, AutomationLine> curves[] = {
        {"default", defaultAutomationLine()},
        {"middle, three breakpoints", {{0.0f, 0.5f}, {0.3f, 0.5f}, {1.0f, 0.5f}}},
        {"flat above the middle", {{0.0f, 0.25f}, {1.0f, 0.25f}}},
        {"rising", {{0.0f, 1.0f}, {1.0f, 0.0f}}},
        {"middle but one breakpoint a hair off", {{0.0f, 0.5f}, {0.5f, 0.500001f}, {1.0f, 0.5f}}},
        {"middle from minus infinity", {{-infinity, 0.5f}, {1.0f, 0.5f}}},
        {"middle beyond the cycle", {{-2.0f, 0.5f}, {3.0f, 0.5f}}},
        {"one breakpoint", {{0.2f, 0.5f}}},
        {"no breakpoint", {}},
    };
    // Positions on breakpoints, one just past 0, points inside the cycle, points on both sides of
    // it, infinity and NaN.
    const float positions[] = {0.0f, 1.0e-7f, 0.3f, 0.5f, 0.77f, 1.0f, -0.5f, 1.5f, infinity, nan};
    // Compares bit patterns, so a NaN must match a NaN and a -0 cannot pass for a +0.
    const auto bits = [](float value)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    // Any single curve slot works here; the other slots stay as flatten left them.
    constexpr int stem = 3;
    for (const auto& [name, curve] : curves)
    {
        LineAutomation automation;
        automation.flatten();
        automation.curves[(size_t) stem] = curve;
        // Called after the assignment, so that the automation's finding of which curves read 0
        // covers the new curve.
        automation.curvesChanged();
        for (const float position : positions)
        {
            // A new block at each position, so each reading comes from that position alone.
            automation.beginBlock(true, position);
            const float expected = evaluateAutomationLine(curve, position);
            EXPECT_EQ(bits(automation.calculateEffectModulation(stem).first), bits(expected))
                << name << " at " << position;
        }
    }
}
