#include "dsp/Filter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

namespace
{
Filter makeFilter(int mode, double cutoff, double resonance)
{
    Filter filter;
    filter.mode = mode;
    filter.setCutoff(cutoff);
    filter.setResonance(resonance);
    filter.setCutoffMod(0.0);
    return filter;
}
} // namespace

TEST(Filter, FirstSampleFollowsTheFourStagesByHand)
{
    // Resonance 0 removes the feedback; with c = 0.5 and x = 1 the stages halve down the chain:
    // 0.5, 0.25, 0.125, 0.0625.
    struct Case
    {
        int mode;
        double expected;
    };
    for (const auto& c : {Case{0, 0.0625}, Case{1, 0.5 - 0.0625}, Case{2, 1.0 - 0.0625}, Case{3, 1.0}})
    {
        auto filter = makeFilter(c.mode, 0.5, 0.0);
        EXPECT_DOUBLE_EQ(filter.process(1.0), c.expected) << "mode " << c.mode;
    }
}

TEST(Filter, DirectCurrentSettlesAsEachModeShapesIt)
{
    // At rest every stage equals the input, whatever the feedback: low-pass passes DC, the others remove it.
    struct Case
    {
        int mode;
        double expected;
    };
    for (const auto& c : {Case{0, 1.0}, Case{1, 0.0}, Case{2, 0.0}})
    {
        auto filter = makeFilter(c.mode, 0.3, 0.2);
        double out = 0.0;
        for (int i = 0; i < 5000; ++i)
            out = filter.process(1.0);
        EXPECT_NEAR(out, c.expected, 1e-9) << "mode " << c.mode;
    }
}

TEST(Filter, NoFilterIsBitExactWhileTheStagesKeepRunning)
{
    auto passing = makeFilter(3, 0.2, 0.7);
    auto lowPass = makeFilter(0, 0.2, 0.7);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const double x = (double) noise(random);
        ASSERT_EQ(passing.process(x), x);
        lowPass.process(x);
    }
    // Switching the mode continues from the states the pass-through mode kept up to date.
    passing.mode = 0;
    EXPECT_EQ(passing.process(0.25), lowPass.process(0.25));
}

TEST(Filter, EffectiveCutoffStaysWithinItsLimitsAndDrivesTheFeedback)
{
    struct Case
    {
        double cutoff, cutoffMod, resonance, effective, feedback;
    };
    const Case cases[] = {
        // CutOff 20000 Hz with the flat automation offset: 1.0 + 0.01 is held at 0.99.
        {1.0, 0.01, 0.01, 0.99, 0.01 + 0.01 / 0.01},      {0.5, 0.0, 0.3, 0.5, 0.3 + 0.3 / 0.5},
        {0.002, 0.0, 0.5, 0.01, 0.5 + 0.5 / 0.99},        {0.4, -1.0, 0.5, 0.01, 0.5 + 0.5 / 0.99},
        {0.4, 0.5, 0.99, 0.9, 0.99 + 0.99 / (1.0 - 0.9)},
    };
    for (const auto& c : cases)
    {
        Filter filter;
        filter.setCutoff(c.cutoff);
        filter.setResonance(c.resonance);
        filter.setCutoffMod(c.cutoffMod);
        EXPECT_NEAR(filter.getEffectiveCutoff(), c.effective, 1e-12) << c.cutoff << " + " << c.cutoffMod;
        EXPECT_NEAR(filter.getFeedbackAmount(), c.feedback, 1e-9) << c.cutoff << " + " << c.cutoffMod;
    }
}

TEST(Filter, DefaultsAndTheCutoffFloor)
{
    Filter filter;
    EXPECT_EQ(filter.getCutoff(), 0.99);
    EXPECT_EQ(filter.getResonance(), 0.3);
    EXPECT_NEAR(filter.getFeedbackAmount(), 30.3, 1e-9);

    filter.setCutoff(0.25);
    filter.setCutoff(0.001); // at or below the floor: the previous cutoff stays
    EXPECT_EQ(filter.getCutoff(), 0.25);
    filter.setCutoff(0.0011);
    EXPECT_EQ(filter.getCutoff(), 0.0011);
}

TEST(Filter, DivergingStagesStartAgainFromZero)
{
    // A cutoff jumping between its limits at resonance 0.99 makes the recursion blow up.
    auto filter = makeFilter(0, 0.5, 0.99);
    for (int i = 0; i < 48000; ++i)
    {
        filter.setCutoffMod((i / 50) % 2 == 0 ? 1.0 : -1.0);
        const double out = filter.process(std::sin(i * 0.05));
        ASSERT_TRUE(std::isfinite(out)) << "sample " << i;
    }

    // Back to calm settings it behaves as a fresh low-pass filter again.
    filter.setCutoffMod(0.0);
    filter.setResonance(0.1);
    double out = 0.0;
    for (int i = 0; i < 20000; ++i)
        out = filter.process(1.0);
    EXPECT_NEAR(out, 1.0, 1e-9);
}

// Under flush-to-zero a dying filter halts just above zero; settling brings it to exact rest, and only then.
TEST(Filter, SettlesToExactSilenceOnlyOnceEveryStageIsBeyondAFloat)
{
    juce::ScopedNoDenormals noDenormals;
    auto filter = makeFilter(0, 0.02, 0.6);
    for (int i = 0; i < 1000; ++i)
        filter.process(0.8);
    filter.settle();
    EXPECT_NE(filter.process(0.0), 0.0) << "a sounding filter keeps its stages";

    // Long silence: the stages halt where their update underflows, still above zero.
    for (int i = 0; i < 2000000; ++i)
        filter.process(0.0);
    EXPECT_NE(filter.process(0.0), 0.0) << "flush-to-zero alone leaves the stages above zero";
    EXPECT_EQ((float) filter.process(0.0), 0.0f) << "yet no float can carry them";

    filter.settle();
    EXPECT_EQ(filter.process(0.0), 0.0);
    // A later sound starts exactly as from a fresh filter.
    auto fresh = makeFilter(0, 0.02, 0.6);
    EXPECT_EQ(filter.process(0.5), fresh.process(0.5));
}

TEST(Filter, CutoffAndResonanceTogetherLeaveTheFilterAsTheTwoSettersInTurn)
{
    // Settings as a line sets them block after block: standing, moving, below the cutoff floor (kept),
    // NaN, and with the modulation moving in between. After every step the combined setter's filter and
    // one set by setCutoff then setResonance give the same feedback and the same next output, bit for bit.
    struct Step
    {
        double cutoff, resonance, modulation;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Step steps[] = {{0.4, 0.5, 0.0},  {0.4, 0.5, 0.0},   {0.4, 0.5, 0.3},    {0.4, 0.5, 0.3},
                          {0.6, 0.5, 0.3},  {0.6, 0.9, -0.2},  {0.0005, 0.9, 0.1}, {0.0005, 0.9, 0.1},
                          {0.6, 0.9, 0.1},  {0.6, nan, 0.1},   {0.6, nan, 0.1},    {0.2, 0.3, 0.05},
                          {0.2, 0.3, 0.05}, {0.001, 0.3, 0.5}, {0.99, 0.01, 0.0}};
    Filter together, inTurn;
    double input = 0.25;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const auto& step = steps[i];
        together.setCutoffAndResonance(step.cutoff, step.resonance);
        inTurn.setCutoff(step.cutoff);
        inTurn.setResonance(step.resonance);
        together.setCutoffMod(step.modulation);
        inTurn.setCutoffMod(step.modulation);
        together.setCutoffAndResonance(step.cutoff, step.resonance);

        const auto bits = [](double value)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, &value, sizeof word);
            return word;
        };
        EXPECT_EQ(bits(together.getCutoff()), bits(inTurn.getCutoff())) << "step " << i;
        EXPECT_EQ(bits(together.getFeedbackAmount()), bits(inTurn.getFeedbackAmount())) << "step " << i;
        input = -input * 1.5;
        EXPECT_EQ(bits(together.process(input)), bits(inTurn.process(input))) << "step " << i;
    }
}
