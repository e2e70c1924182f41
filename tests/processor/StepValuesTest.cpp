// Step values (level, chance, repeats) and swing, driven block by block with a fake play head and
// checked sample by sample against a model of the gate written from what a producer is promised: where
// each sounding block starts, how long it lasts and how loud it is.

#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::EngineRig;
using testing_support::gateOpenings;

namespace
{
constexpr double rate = 48000.0;

float noteUnit(const char* label)
{
    return (float) myNotetUnitSA.indexOf(label);
}

// A sounding block: the sample it starts on, its length and its level.
struct Sounding
{
    juce::int64 start;
    int length;
    float level;
};

// The gate of one block at a position within it: it rises by 1/A for A = length * attack + 10 samples,
// holds, and falls to nothing over the last length * decay + 10 samples.
float envelopeAt(int position, int length, float attack, float decay)
{
    if (position <= 0 || position >= length)
        return 0.0f;
    const auto rise = (juce::int64)((float) length * attack + 10.0f);
    const auto fallFrom = (juce::int64)((float) length * (1.0f - decay) - 10.0f);
    const double up = (double) std::min<juce::int64>(position, rise - 1) / (double) rise;
    const double down = (double) std::max<juce::int64>(0, position - fallFrom) /
                        (double) std::max<juce::int64>(1, length - fallFrom);
    return (float) juce::jlimit(0.0, 1.0, up - down);
}

// The model's gate over a run: blocks that never overlap, at the line's default attack and decay.
std::vector<float> modelGate(const std::vector<Sounding>& blocks, juce::int64 samples)
{
    std::vector<float> gate((size_t) samples, 0.0f);
    for (const auto& b : blocks)
        for (int position = 1; position < b.length && b.start + position - 1 < samples; ++position)
            gate[(size_t) (b.start + position - 1)] = envelopeAt(position, b.length, 0.01f, 0.01f) * b.level;
    return gate;
}

// Where each step of a cycle begins at a swing, from the step's straight length: each pair splits
// twice the step in round(2 L s) and the rest; an odd grid's last step stays straight.
std::vector<juce::int64> stepStarts(int stepLength, int gridNum, double swing, int cycles)
{
    const auto pair = 2 * (juce::int64) stepLength;
    const auto first = (juce::int64) std::llround((double) pair * swing);
    std::vector<juce::int64> starts;
    juce::int64 at = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
        for (int step = 0; step < gridNum; ++step)
        {
            starts.push_back(at);
            const bool unpaired = step == gridNum - 1 && gridNum % 2 == 1;
            at += unpaired ? stepLength : (step % 2 == 0 ? first : pair - first);
        }
    return starts;
}

testing::AssertionResult matchesModel(const std::vector<float>& gate, const std::vector<float>& model)
{
    if (gate.size() != model.size())
        return testing::AssertionFailure() << gate.size() << " samples, the model has " << model.size();
    for (size_t i = 0; i < gate.size(); ++i)
        if (std::abs(gate[i] - model[i]) > 1e-5f)
            return testing::AssertionFailure()
                   << "sample " << i << ": " << gate[i] << ", the model says " << model[i];
    return testing::AssertionSuccess();
}

class StepValues : public testing::Test
{
protected:
    void SetUp() override { prepare(rig); }

    static void prepare(EngineRig& engine)
    {
        engine.setForLines(Stem::EFFECT, 0.0f);
        engine.settleGains();
    }

    static void switchOn(EngineRig& engine, int line, int fromBlock, int toBlock)
    {
        for (int block = fromBlock; block <= toBlock; ++block)
            engine.set(blockParameterID(line, block), 1.0f);
    }

    static void setStep(EngineRig& engine, int line, int step, engine::StepValue value)
    {
        engine.processor.setStepValueAndTellHost(line, step, value);
    }

    EngineRig rig;
};
} // namespace

TEST_F(StepValues, LevelScalesTheWholeGateOfTheBlockItsStepStarts)
{
    constexpr int sixteenth = 6000;
    switchOn(rig, 0, 0, 7);
    const std::pair<int, int> levels[] = {{1, 50}, {2, 0}, {4, 25}, {5, 100}, {6, 73}};
    std::vector<Sounding> expected;
    for (int step = 0; step < 8; ++step)
        expected.push_back({step * sixteenth, sixteenth, 1.0f});
    for (const auto& [step, level] : levels)
    {
        setStep(rig, 0, step, {level, 100, 1});
        expected[(size_t) step].level = (float) level / 100.0f;
    }

    const auto gate = rig.run(8 * sixteenth).lines[0][0];
    EXPECT_TRUE(matchesModel(gate, modelGate(expected, 8 * sixteenth)));
    EXPECT_EQ(gateOpenings(gate), (std::vector<juce::int64>{0, sixteenth, 3 * sixteenth, 4 * sixteenth,
                                                            5 * sixteenth, 6 * sixteenth, 7 * sixteenth}))
        << "a step at level 0 opens nothing";
    // Exactly half: the step at 50 % gives half of the full step's gate, sample for sample.
    for (int position = 0; position < sixteenth; ++position)
        ASSERT_EQ(gate[(size_t) (sixteenth + position)], gate[(size_t) position] * 0.5f) << position;
}

TEST_F(StepValues, ALevelChangeWhileTheGateIsOpenGlidesOverTheNewBlocksAttack)
{
    // Blocks of an eighth on steps of a sixteenth: step 1 starts while step 0 still sounds.
    rig.set("Dur0", noteUnit("8n"));
    switchOn(rig, 0, 0, 1);
    setStep(rig, 0, 1, {40, 100, 1});
    const auto gate = rig.run(3 * 6000).lines[0][0];

    const int start = 6000;
    const int attack = (int) (12000.0f * 0.01f + 10.0f);
    float largestJump = 0.0f;
    for (int i = start - 50; i < start + attack + 50; ++i)
        largestJump = std::max(largestJump, std::abs(gate[(size_t) i] - gate[(size_t) i - 1]));
    EXPECT_LT(largestJump, 0.6f / (float) attack * 1.5f) << "no step in the gate, only the glide";
    EXPECT_NEAR(gate[(size_t) (start + attack + 100)], 0.4f, 1e-6f) << "settled at the new level";
}

TEST_F(StepValues, RepeatsStartEqualBlocksAtEqualSharesOfTheStep)
{
    struct Case
    {
        const char* duration;
        int repeats;
        int expectedLength; // 1/n of the shorter of step (6000) and duration
    };
    const Case cases[] = {
        {"16n", 2, 3000}, {"16n", 3, 2000}, {"16n", 4, 1500}, {"32n", 3, 1000}, {"4n", 4, 1500}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.duration) + " x" + std::to_string(c.repeats));
        EngineRig engine;
        prepare(engine);
        engine.set("Dur0", noteUnit(c.duration));
        switchOn(engine, 0, 2, 2);
        setStep(engine, 0, 2, {80, 100, c.repeats});

        const juce::int64 samples = 4 * 6000;
        std::vector<Sounding> expected;
        for (int k = 0; k < c.repeats; ++k)
            expected.push_back({2 * 6000 + k * 6000 / c.repeats, c.expectedLength, 0.8f});
        const auto gate = engine.run(samples).lines[0][0];
        EXPECT_TRUE(matchesModel(gate, modelGate(expected, samples)));
        std::vector<juce::int64> starts;
        for (const auto& block : expected)
            starts.push_back(block.start);
        EXPECT_EQ(gateOpenings(gate), starts);
        EXPECT_EQ(engine.processor.display().blockLengthSamples[0].load(), c.expectedLength);
    }
}

TEST_F(StepValues, SwingDelaysTheSecondStepOfEachPairAndKeepsTheCycle)
{
    struct Case
    {
        float bpm;
        const char* speed;
        int stepLength;
        int gridNum;
        float swing;
    };
    const Case cases[] = {
        {120.0f, "16n", 6000, 16, 60.0f},  {120.0f, "16n", 6000, 16, 75.0f}, {100.0f, "16n", 7200, 8, 60.0f},
        {100.0f, "16nd", 10800, 4, 75.0f}, {120.0f, "8nt", 8000, 5, 60.0f},  {100.0f, "8nt", 9600, 7, 75.0f},
        {120.0f, "16n", 6000, 16, 50.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bpm) + " bpm, " + c.speed + ", " + std::to_string(c.gridNum) +
                     " steps, swing " + std::to_string(c.swing));
        EngineRig engine;
        prepare(engine);
        engine.playHead.bpm = c.bpm;
        engine.set("Speed0", noteUnit(c.speed));
        engine.set("Dur0", noteUnit("128nt"));
        engine.set("GridNum0", (float) c.gridNum);
        engine.set("SWING0", c.swing);
        // No bar restart within the two cycles: swing alone decides where the steps start.
        engine.set("GlobalRestncBar", 32.0f);
        switchOn(engine, 0, 0, c.gridNum - 1);

        const auto starts = stepStarts(c.stepLength, c.gridNum, c.swing / 100.0, 2);
        const auto cycle = (juce::int64) c.gridNum * c.stepLength;
        const auto gate = engine.run(2 * cycle).lines[0][0];
        EXPECT_EQ(gateOpenings(gate), starts);
        EXPECT_EQ(starts[(size_t) c.gridNum], cycle) << "the cycle keeps its length";
        EXPECT_EQ(engine.processor.display().lineLengthSamples[0].load(), cycle);
    }
}

TEST_F(StepValues, SwingOnASilentLineKeepsTheSameClockAsOnASoundingOne)
{
    // Line 1 plays nothing, so it only counts; line 0 plays every step. Both swing alike.
    rig.set("GridNum0", 5.0f);
    rig.set("GridNum1", 5.0f);
    rig.set("SWING0", 68.0f);
    rig.set("SWING1", 68.0f);
    switchOn(rig, 0, 0, 4);
    for (int block = 0; block < 1000; ++block)
    {
        rig.run(333);
        const auto& display = rig.processor.display();
        ASSERT_EQ(display.currentStep[1].load(), display.currentStep[0].load()) << block;
        ASSERT_EQ(display.stepSampleCounter[1].load(), display.stepSampleCounter[0].load()) << block;
        ASSERT_EQ(display.lineSampleCounter[1].load(), display.lineSampleCounter[0].load()) << block;
    }
}

TEST_F(StepValues, AnOffBlockStaysSilentWhateverItsValues)
{
    setStep(rig, 0, 0, {100, 100, 4});
    setStep(rig, 0, 1, {50, 30, 2});
    const auto gate = rig.run(4 * 6000).lines[0][0];
    EXPECT_TRUE(gateOpenings(gate).empty());
}

//==============================================================================
namespace
{
// Line 0 playing every step of 32 at 1/128 triplets (500 samples), half of them by chance.
void chanceProject(EngineRig& engine, std::uint64_t seed)
{
    engine.set("Speed0", noteUnit("128nt"));
    engine.set("Dur0", noteUnit("128nt"));
    engine.set("GridNum0", 32.0f);
    engine.processor.setSeedAndTellHost(seed);
    for (int step = 0; step < numBlocks; ++step)
    {
        engine.set(blockParameterID(0, step), 1.0f);
        engine.processor.setStepValueAndTellHost(0, step, {100, step % 2 == 0 ? 50 : 100, 1});
    }
    // Restarts every bar: the count of cycles begun keeps the draws apart all the same.
    engine.set("GlobalRestncBar", 1.0f);
}

std::vector<float> render(std::uint64_t seed, int blockSize, juce::int64 samples, juce::int64 splitAt = 0)
{
    EngineRig engine(rate, blockSize);
    engine.setForLines(Stem::EFFECT, 0.0f);
    engine.settleGains();
    chanceProject(engine, seed);
    if (splitAt == 0)
        return engine.run(samples).output[0];
    auto output = engine.run(splitAt).output[0];
    const auto rest = engine.run(samples - splitAt).output[0];
    output.insert(output.end(), rest.begin(), rest.end());
    return output;
}
} // namespace

TEST(StepChance, TheSameSeedRendersTheSameAudioAtAnyBlockSizeAndSplit)
{
    constexpr juce::int64 samples = 4 * 96000;
    const auto reference = render(77, 512, samples);
    for (int blockSize : {32, 2048})
        EXPECT_EQ(render(77, blockSize, samples), reference) << "blocks of " << blockSize;
    juce::Random random(5);
    for (int split = 0; split < 3; ++split)
    {
        const auto at = 1 + random.nextInt64() % (samples - 1);
        EXPECT_EQ(render(77, 512, samples, std::abs(at)), reference) << "split at " << std::abs(at);
    }
    EXPECT_NE(render(78, 512, samples), reference) << "another seed plays other steps";
}

TEST(StepChance, OverTenThousandOccurrencesTheRateIsTheChance)
{
    for (int chance : {25, 50, 90})
    {
        SCOPED_TRACE(chance);
        EngineRig engine;
        engine.setForLines(Stem::EFFECT, 0.0f);
        engine.settleGains();
        engine.set("Speed0", noteUnit("128nt"));
        engine.set("Dur0", noteUnit("128nt"));
        engine.set("GridNum0", 32.0f);
        engine.set("GlobalRestncBar", 1.0f);
        for (int step = 0; step < numBlocks; ++step)
        {
            engine.set(blockParameterID(0, step), 1.0f);
            engine.processor.setStepValueAndTellHost(0, step, {100, chance, 1});
        }
        constexpr int occurrences = 10000;
        const auto played = gateOpenings(engine.run((juce::int64) occurrences * 500).lines[0][0]).size();
        EXPECT_NEAR((double) played / occurrences, chance / 100.0, 0.02);
    }
}
