// The grid sequencer on its own rig, driven block by block, checked sample by sample through the gate it
// writes into the line buffers (input 1), against the samples a model of the grid gives.

#include "SequencerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using testing_support::gateOpenings;
using testing_support::SequencerRig;

namespace
{
constexpr int sixteenth = 6000; // "16n" at 48 kHz and 120 bpm: a quarter beat of 24000 samples
constexpr int beat = 24000;
constexpr int bar = 96000; // four beats

// Indices of Speed and Dur choices, by label.
float noteUnit(const char* label)
{
    return (float) myNotetUnitSA.indexOf(label);
}

// The block envelope with LINEVOLATTACK and LINEVOLDECAY at 0.01 over 6000 samples: it rises by 1/70
// at positions 1 to 69 and falls by 1/70 after position 5930.
float sixteenthEnvelope(int position)
{
    if (position <= 0 || position >= sixteenth)
        return 0.0f;
    const float rise = (float) std::min(position, 69) / 70.0f;
    const float fall = (float) std::max(0, position - 5930) / 70.0f;
    return std::max(0.0f, rise - fall);
}

// The grid from a transport that starts on the first sample and restarts every line on every bar line:
// within each bar, a step every stepLength samples and a cycle every gridNum steps.
std::vector<juce::int64> gridStarts(int stepLength, juce::int64 until)
{
    std::vector<juce::int64> starts;
    for (juce::int64 barStart = 0; barStart < until; barStart += bar)
        for (juce::int64 start = barStart; start < std::min(barStart + bar, until); start += stepLength)
            starts.push_back(start);
    return starts;
}

juce::int64 firstAtOrAfter(const std::vector<juce::int64>& starts, juce::int64 sample)
{
    return *std::lower_bound(starts.begin(), starts.end(), sample);
}

juce::int64 roundUpTo(juce::int64 sample, juce::int64 multiple)
{
    return (sample + multiple - 1) / multiple * multiple;
}

class SequencerStage : public testing::Test
{
protected:
    SequencerRig rig;
};
} // namespace

TEST_F(SequencerStage, SixteenthNotesGateEverySixThousandSamples)
{
    rig.switchOn(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const auto gates = rig.run(3 * sixteenth + 100);
    const auto& gate = gates.lines[0][0];

    EXPECT_EQ(rig.display.stepLengthSamples[0].load(), sixteenth);
    EXPECT_EQ(rig.display.lineLengthSamples[0].load(), 16 * sixteenth);
    EXPECT_EQ(rig.display.blockLengthSamples[0].load(), sixteenth);
    EXPECT_EQ(rig.lines[0].gate.attackSamples(), 70);
    EXPECT_EQ(rig.lines[0].gate.decayStartSample(), 5930);

    // Playing from the first sample: a block starts at 0 and every 6000 samples after it.
    for (int start : {0, sixteenth, 2 * sixteenth})
    {
        for (int position = 1; position < sixteenth; ++position)
            ASSERT_NEAR(gate[(size_t) (start + position - 1)], sixteenthEnvelope(position), 1e-5f)
                << "block at " << start << ", position " << position;
        EXPECT_EQ(gate[(size_t) (start + sixteenth - 1)], 0.0f) << "the block's last sample";
    }
    EXPECT_NEAR(gate[68], 69.0f / 70.0f, 1e-5f);
    EXPECT_EQ(gate[69], gate[5929]) << "flat between rise and fall";
    EXPECT_NEAR(gate[5998], 0.0f, 1e-5f);
    EXPECT_EQ(gateOpenings(gate), (std::vector<juce::int64>{0, sixteenth, 2 * sixteenth, 3 * sixteenth}));
    EXPECT_EQ(rig.display.currentStep[0].load(), 3);
}

// Every step of every line on, each line at its own speed, blocks ending anywhere: each block opens on
// the sample of its step, the bar line cutting short the cycle that does not fit a bar.
TEST_F(SequencerStage, StepsLandOnTheGridsSamplesWhateverTheBlockSizes)
{
    struct Speed
    {
        const char* unit;
        int samples;
    };
    // Beats of the note value times 24000 samples.
    const Speed speeds[numLines] = {
        {"16n", 6000}, {"8nt", 8000}, {"16nd", 9000}, {"32n", 3000}, {"4n", 24000}};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anySize(1, 512);
    struct Case
    {
        const char* name;
        std::function<int()> nextSize;
    };
    const Case cases[] = {{"blocks of 32", [] { return 32; }},
                          {"blocks of 509", [] { return 509; }},
                          {"blocks of random sizes", [&] { return anySize(random); }}};
    const juce::int64 length = 5 * bar / 2;
    for (const auto& c : cases)
    {
        SequencerRig grid;
        for (int line = 0; line < numLines; ++line)
        {
            grid.set(Stem::Speed, line, noteUnit(speeds[line].unit));
            grid.set(Stem::Dur, line, noteUnit("64n"));
            grid.switchOn(line, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        }
        const auto gates = grid.run(length, c.nextSize);
        for (int line = 0; line < numLines; ++line)
            EXPECT_EQ(gateOpenings(gates.lines[line][0]), gridStarts(speeds[line].samples, length))
                << c.name << ", " << speeds[line].unit;
    }
}

// A request made mid-block for pattern 2, where line 0 (five steps of 6000) and line 1 (sixteen of 8000)
// have every step on, pattern 1 having none: the switch lands where its quantisation says, and each line's
// first block opens on its first step from there.
TEST_F(SequencerStage, PatternRequestLandsWhereItsQuantisationSays)
{
    using Q = engine::PatternQuantisation;
    const int stepLengths[] = {6000, 8000};
    const int gridNums[] = {5, 16};
    const juce::int64 length = 3 * bar;
    const auto switchSample = [&](Q quantisation, juce::int64 asked, int line) -> juce::int64
    {
        switch (quantisation)
        {
        case Q::atOnce:
            return asked;
        case Q::step:
            return firstAtOrAfter(gridStarts(stepLengths[line], length), asked);
        case Q::beat:
            return roundUpTo(asked, beat);
        case Q::bar:
            return roundUpTo(asked, bar);
        case Q::cycle:
            return firstAtOrAfter(gridStarts(stepLengths[line] * gridNums[line], length), asked);
        }
        return -1;
    };
    for (const auto quantisation : {Q::atOnce, Q::step, Q::beat, Q::bar, Q::cycle})
        for (const juce::int64 asked : {50000, 2 * beat, bar, 100000})
            for (const int blockSize : {32, 509})
            {
                SequencerRig switching;
                for (int line = 0; line < 2; ++line)
                {
                    switching.set(Stem::Speed, line, noteUnit(line == 0 ? "16n" : "8nt"));
                    switching.set(Stem::GridNum, line, (float) gridNums[line]);
                    switching.set(Stem::Dur, line, noteUnit("64n"));
                    switching.switchOn(line, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1);
                }
                const auto gates = switching.run(
                    length, [blockSize] { return blockSize; },
                    [&](juce::int64 start, int samples)
                    {
                        if (asked >= start && asked < start + samples)
                            switching.request = {1, quantisation, false, (int) (asked - start)};
                    });
                for (int line = 0; line < 2; ++line)
                {
                    const auto openings = gateOpenings(gates.lines[line][0]);
                    const auto expected = firstAtOrAfter(gridStarts(stepLengths[line], length),
                                                         switchSample(quantisation, asked, line));
                    ASSERT_FALSE(openings.empty());
                    EXPECT_EQ(openings.front(), expected)
                        << "quantisation " << (int) quantisation << ", asked at " << asked << ", blocks of "
                        << blockSize << ", line " << line;
                }
                EXPECT_EQ(switching.patterns.playingPattern(0), 1);
            }
}

// A note restarts the cycle of a line in note restart mode on its sample, at the note's velocity, and the
// line leaves the bars alone from then on; a line in note gate mode sounds only while its note is held.
TEST_F(SequencerStage, NotesRestartAndGateTheirLinesOnTheirSamples)
{
    using Kind = engine::TriggerEvent::Kind;
    struct Note
    {
        juce::int64 sample;
        int line;
        Kind kind;
        float level;
    };
    const Note notes[] = {{10000, 0, Kind::start, 1.0f},
                          {30500, 0, Kind::start, 0.5f},
                          {20000, 1, Kind::start, 1.0f},
                          {45100, 1, Kind::release, 1.0f}};
    rig.rigLines.setTriggerMode(0, engine::TriggerMode::noteRestart);
    rig.rigLines.setTriggerMode(1, engine::TriggerMode::noteGate);
    rig.switchOn(0, {0});
    rig.switchOn(1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});

    const auto gates = rig.run(
        2 * bar, [] { return 509; },
        [this, &notes](juce::int64 start, int length)
        {
            for (const auto& note : notes)
                if (note.sample >= start && note.sample < start + length)
                    rig.triggers[(size_t) note.line].add(
                        {(int) (note.sample - start), note.kind, note.level});
        });

    // Line 0: the bar at the start, each note, and a whole cycle after the last note, no bar line.
    const auto& restarted = gates.lines[0][0];
    EXPECT_EQ(gateOpenings(restarted), (std::vector<juce::int64>{0, 10000, 30500, 30500 + 16 * sixteenth}));
    EXPECT_NEAR(restarted[10000 + 68], 69.0f / 70.0f, 1e-5f);
    EXPECT_NEAR(restarted[30500 + 68], 0.5f * 69.0f / 70.0f, 1e-5f) << "the note's velocity";

    // Line 1: a step every 6000 samples from the note on, none after the release, its block falling
    // away over the envelope's decay.
    const auto& held = gates.lines[1][0];
    EXPECT_EQ(gateOpenings(held), (std::vector<juce::int64>{20000, 26000, 32000, 38000, 44000}));
    EXPECT_GT(held[45100], 0.0f);
    for (size_t i = 45100 + 70; i < held.size(); ++i)
        ASSERT_EQ(held[i], 0.0f) << i;
}

TEST_F(SequencerStage, FreeRunsFromInstantiationUntilPlayStartRestartsEveryLineAtOnce)
{
    rig.time.playing = false;
    rig.switchOn(0, {1});
    rig.switchOn(3, {0});
    rig.set(Stem::Speed, 3, noteUnit("8n"));

    // Before the host ever plays, the first boundary comes after one step less one sample.
    auto gates = rig.run(sixteenth + 700);
    EXPECT_EQ(gateOpenings(gates.lines[0][0]), (std::vector<juce::int64>{sixteenth - 1}));
    EXPECT_EQ(rig.display.currentStep[0].load(), 1);

    // Play starts mid-stream, at the first sample of this block.
    rig.time.playing = true;
    gates = rig.run(100);
    for (int line = 0; line < numLines; ++line)
    {
        EXPECT_EQ(rig.display.currentStep[(size_t) line].load(), 0) << "line " << line;
        EXPECT_EQ(rig.display.lineSampleCounter[(size_t) line].load(), 99) << "line " << line;
        EXPECT_EQ(rig.display.stepSampleCounter[(size_t) line].load(), 99) << "line " << line;
    }
    EXPECT_NEAR(gates.lines[3][0][0], 1.0f / 70.0f, 1e-6f) << "step 0 of line 3 starts on the first sample";
    // A block still sounding goes on: the restart moves the step counters, not the block.
    EXPECT_NEAR(gates.lines[0][0][0], 69.0f / 70.0f, 1e-5f);
    EXPECT_TRUE(rig.display.wasPlaying.load());
}

TEST_F(SequencerStage, GlobalRestartPullsEveryLineBackToStepZero)
{
    // Steps of 8000 samples ("8nt") in a cycle of 5: cycles of 40000 samples that do not fit a bar.
    for (const int restartBars : {1, 2})
    {
        SequencerRig restarting;
        restarting.set(Stem::Speed, 0, noteUnit("8nt"));
        restarting.set(Stem::GridNum, 0, 5.0f);
        restarting.switchOn(0, {0});
        restarting.barsPerRestart = restartBars;

        const juce::int64 length = 3 * bar;
        const auto gate = restarting.run(length).lines[0][0];

        std::vector<juce::int64> expected;
        const juce::int64 period = (juce::int64) restartBars * bar;
        for (juce::int64 restart = 0; restart < length; restart += period)
            for (juce::int64 start = restart; start < std::min(restart + period, length); start += 40000)
                expected.push_back(start);
        EXPECT_EQ(gateOpenings(gate), expected) << "GlobalRestncBar " << restartBars;
    }
}

TEST_F(SequencerStage, DurationLongerThanSpeedSoundsOnAndRestartsOnTheNextSwitchedStep)
{
    rig.set(Stem::Dur, 0, noteUnit("8n")); // 12000 samples
    rig.switchOn(0, {0, 2, 3});
    const auto gate = rig.run(6 * sixteenth).lines[0][0];

    // Step 1 is off: the block of step 0 sounds through it and ends on its 12000th sample.
    for (int i = 0; i < 11999; ++i)
        ASSERT_GT(gate[(size_t) i], 0.0f) << i;
    EXPECT_EQ(gate[11999], 0.0f);

    // Step 3 restarts the block of step 2 while it sounds: no gap, the envelope carries on upwards.
    for (int i = 2 * sixteenth; i < 3 * sixteenth + 11999; ++i)
        ASSERT_GT(gate[(size_t) i], 0.0f) << i;
    EXPECT_GE(gate[3 * sixteenth], gate[3 * sixteenth - 1]);
    EXPECT_EQ(gate[3 * sixteenth + 11999], 0.0f);
    EXPECT_EQ(rig.display.blockStartStep[0].load(), 3);
}

TEST_F(SequencerStage, NoteValuesFollowTheTempoInDottedPlainAndTripletLengths)
{
    struct Case
    {
        const char* unit;
        double bpm;
        int samples;
    };
    // Beats of the note value times 60 / bpm seconds, at 48 kHz.
    const Case cases[] = {
        {"16n", 120.0, 6000},  {"4nd", 120.0, 36000}, {"1nd", 120.0, 144000}, {"1n", 120.0, 96000},
        {"1nt", 120.0, 64000}, {"8nt", 120.0, 8000},  {"128nt", 120.0, 500},  {"4n", 90.0, 32000},
        {"2nt", 140.0, 27428}, {"16n", 999.0, 720},
    };
    for (const auto& c : cases)
    {
        SequencerRig timed;
        timed.time.bpm = c.bpm;
        timed.set(Stem::Speed, 2, noteUnit(c.unit));
        timed.run(64);
        EXPECT_EQ(timed.display.stepLengthSamples[2].load(), c.samples) << c.unit << " at " << c.bpm;
    }
}
