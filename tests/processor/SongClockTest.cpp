// The "Song" clock: every line's steps, restarts, pattern changes and chances follow the host's musical
// position. Checked against a model of the song's grid computed from tempo, meter and rate alone, sample
// by sample through the gates the lines write (input 1, no filter, no effect, unity gains).

#include "EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using testing_support::EngineRig;
using testing_support::gateOpenings;

namespace
{
// The song's grid at a steady tempo: the first sample at or after a position, in whole numbers so that
// nothing rounds. A position is quarters / 100, the tempo bpm, the rate hz.
struct SongModel
{
    juce::int64 startHundredths; // the song's position at sample 0
    juce::int64 bpm;
    juce::int64 hz;

    juce::int64 sampleOf(juce::int64 hundredths) const
    {
        // samples = quarters x 60 x hz / bpm, exactly; then the first sample at or after it.
        const juce::int64 numerator = (hundredths - startHundredths) * 60 * hz;
        const juce::int64 denominator = 100 * bpm;
        const juce::int64 whole = numerator / denominator;
        return whole * denominator < numerator ? whole + 1 : whole;
    }
};

float noteUnit(const char* label)
{
    return (float) myNotetUnitSA.indexOf(label);
}

// A rig on the song: tempo, rate, meter and where the first sample sits.
struct SongRig
{
    SongRig(const SongModel& model, int blockSize, int numerator = 4, int denominator = 4)
        : rig((double) model.hz, blockSize)
    {
        rig.setForLines(Stem::EFFECT, 0.0f);
        rig.settleGains();
        rig.set("CLOCK", 1.0f);
        rig.playHead.bpm = (double) model.bpm;
        rig.playHead.sampleRate = (double) model.hz;
        rig.playHead.songStart = (double) model.startHundredths / 100.0;
        rig.playHead.numerator = numerator;
        rig.playHead.denominator = denominator;
    }

    void blocksOn(int line, std::initializer_list<int> blocks)
    {
        for (int block : blocks)
            rig.set(blockParameterID(line, block), 1.0f);
    }

    EngineRig rig;
};

std::vector<juce::int64> openingsOf(const testing_support::Recording& recording, int line)
{
    return gateOpenings(recording.lines[line][0]);
}
} // namespace

// Every sixteenth of line 1 opens on the sample where the song crosses it, from any start, before the
// song's start too, whatever the block size; the play-start clock would put the first on the start and
// drift by the fraction of a sample each step loses.
TEST(SongClock, StepsBeginWhereTheSongCrossesThem)
{
    struct Case
    {
        juce::int64 startHundredths, bpm, hz;
        int blockSize;
    };
    const Case cases[] = {
        {0, 93, 44100, 509},     {3230, 93, 44100, 32},    {3230, 93, 44100, 2048},
        {-150, 120, 48000, 512}, {12807, 137, 48000, 333},
    };
    for (const auto& c : cases)
    {
        const SongModel model{c.startHundredths, c.bpm, c.hz};
        SongRig song(model, c.blockSize);
        song.blocksOn(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        const auto length = (juce::int64) c.hz * 6;
        const auto openings = openingsOf(song.rig.run(length), 0);

        std::vector<juce::int64> expected;
        for (juce::int64 sixteenth = (juce::int64) std::ceil((double) c.startHundredths / 25.0);; ++sixteenth)
        {
            const auto at = model.sampleOf(sixteenth * 25);
            if (at >= length)
                break;
            // A step the song was already inside at the first sample opens only if its gate still runs.
            if (at >= 0)
                expected.push_back(at);
        }
        const auto where = "start " + std::to_string(c.startHundredths) + "/100, " + std::to_string(c.bpm) +
                           " bpm, blocks of " + std::to_string(c.blockSize);
        auto heard = openings;
        if (!heard.empty() && heard.front() == 0 && (expected.empty() || expected.front() != 0))
            heard.erase(heard.begin());
        EXPECT_EQ(heard, expected) << where;
    }
}

// GlobalRestncBar 1 restarts every line on every bar line of the song's meter: a grid of five sixteenths
// begins again on each bar line however its cycles fall.
TEST(SongClock, RestartsOnTheBarLinesOfTheSongsMeter)
{
    struct Case
    {
        int numerator, denominator;
    };
    for (const auto c : {Case{3, 4}, Case{7, 8}, Case{4, 4}})
    {
        const SongModel model{0, 120, 48000};
        SongRig song(model, 500, c.numerator, c.denominator);
        song.rig.set("GlobalRestncBar", 1.0f);
        song.rig.set(lineParameterID(Stem::GridNum, 0), 5.0f);
        song.blocksOn(0, {0});
        const juce::int64 barHundredths = 400 * c.numerator / c.denominator;
        const auto length = model.sampleOf(barHundredths * 6) + 100;
        const auto openings = openingsOf(song.rig.run(length), 0);

        // Step 0 on each bar line and every five sixteenths after it within the bar.
        std::vector<juce::int64> expected;
        for (juce::int64 bar = 0; bar < 7; ++bar)
            for (juce::int64 at = bar * barHundredths; at < (bar + 1) * barHundredths; at += 125)
                if (model.sampleOf(at) < length)
                    expected.push_back(model.sampleOf(at));
        EXPECT_EQ(openings, expected) << c.numerator << "/" << c.denominator;
    }
}

// A host that counts its bar starts in four quarter notes whatever the meter is not trusted for the bar.
TEST(SongClock, ABarStartThatDoesNotHoldThePositionGivesWayToTheMeter)
{
    const SongModel model{0, 120, 48000};
    SongRig song(model, 512, 3, 4);
    song.rig.playHead.reportedBar = 4.0;
    song.rig.set("GlobalRestncBar", 1.0f);
    song.rig.set(lineParameterID(Stem::GridNum, 0), 32.0f);
    song.blocksOn(0, {0});
    const auto openings = openingsOf(song.rig.run(model.sampleOf(1200) + 10), 0);
    const std::vector<juce::int64> expected{0, model.sampleOf(300), model.sampleOf(600), model.sampleOf(900),
                                            model.sampleOf(1200)};
    EXPECT_EQ(openings, expected);
}

// A song played from bar 1 and the same song started at bar 9 sound the same from bar 9 on: gates, step
// levels, chances, repeats, swing, restarts and a pattern change on a bar line. A block sounding across
// the start point fades in over its first 3 ms there, so those are left out.
TEST(SongClock, AStartAnywhereSoundsAsTheWholeSongDoesFromThere)
{
    constexpr juce::int64 samplesPerQuarter = 24000; // 120 bpm at 48 kHz
    const auto render = [](juce::int64 startQuarters, juce::int64 endQuarters, int blockSize)
    {
        SongRig song({startQuarters * 100, 120, 48000}, blockSize);
        auto& rig = song.rig;
        for (int line = 0; line < 3; ++line)
        {
            rig.set(lineParameterID(Stem::GridNum, line), (float) (5 + 3 * line));
            rig.set(lineParameterID(Stem::Speed, line), (float) (10 + line * 2));
            rig.set(lineParameterID(Stem::Dur, line), noteUnit("32n"));
        }
        rig.set("SWING1", 62.0f);
        rig.set("GlobalRestncBar", 3.0f);
        rig.set("PATTERNQUANT", 3.0f); // "Bar"
        rig.processor.setSeedAndTellHost(0x5eed);
        rig.processor.editPatternsAndTellHost(
            [](engine::PatternStore& store)
            {
                for (int line = 0; line < 3; ++line)
                    for (int step = 0; step < 12; ++step)
                    {
                        store.setStep(0, line, step,
                                      {step % 3 != 1, {40 + 5 * step, 35 + 6 * step, 1 + step % 3}});
                        store.setStep(1, line, step, {step % 2 == 0, {100, 50, 1}});
                    }
            });
        // Pattern 2 is asked for in the middle of bar 11 and lands on bar 12.
        auto recording = rig.run((42 - startQuarters) * samplesPerQuarter, EngineRig::ones, blockSize);
        rig.set("PATTERN", 2.0f);
        const auto rest = rig.run((endQuarters - 42) * samplesPerQuarter, EngineRig::ones, blockSize);
        for (int line = 0; line < 3; ++line)
            recording.lines[line][0].insert(recording.lines[line][0].end(), rest.lines[line][0].begin(),
                                            rest.lines[line][0].end());
        return recording;
    };

    const auto whole = render(0, 64, 512);
    const size_t bar9 = 32 * samplesPerQuarter, fade = 144;
    for (const int blockSize : {32, 509, 2048})
    {
        const auto fromBar9 = render(32, 64, blockSize);
        for (int line = 0; line < 3; ++line)
        {
            ASSERT_EQ(fromBar9.lines[line][0].size() + bar9, whole.lines[line][0].size());
            for (size_t i = fade; i < fromBar9.lines[line][0].size(); ++i)
                ASSERT_EQ(fromBar9.lines[line][0][i], whole.lines[line][0][bar9 + i])
                    << "line " << line + 1 << ", blocks of " << blockSize << ", sample " << i
                    << " of bar 9 on"
                    << " (bar 9's gate " << fromBar9.lines[line][0][i - 1] << ", "
                    << whole.lines[line][0][bar9 + i - 1] << ")";
        }
    }
}

// A loop of three bars played four times over a steady input: four identical passes, the jump back never
// doubling a step or cutting one with a click.
TEST(SongClock, EveryPassOfALoopSoundsTheSame)
{
    const SongModel model{0, 120, 48000};
    SongRig song(model, 441);
    auto& rig = song.rig;
    song.blocksOn(0, {0, 3, 6, 9, 12, 15});
    song.blocksOn(1, {1, 2, 5});
    rig.set(lineParameterID(Stem::GridNum, 1), 7.0f);
    rig.processor.editPatternsAndTellHost(
        [](engine::PatternStore& store) {
            store.setStep(0, 0, 3, {true, {70, 50, 2}});
        });

    constexpr juce::int64 loop = 3 * 96000;
    std::vector<float> passes[2];
    for (int pass = 0; pass < 4; ++pass)
    {
        rig.playHead.samplePosition = 0;
        const auto recording = rig.run(loop, EngineRig::ones, 441);
        for (int line = 0; line < 2; ++line)
        {
            if (pass == 0)
                passes[line] = recording.lines[line][0];
            else
                for (size_t i = 0; i < (size_t) loop; ++i)
                    ASSERT_EQ(recording.lines[line][0][i], passes[line][i])
                        << "line " << line + 1 << ", pass " << pass + 1 << ", sample " << i;
        }
    }
}

// A start inside a block that an earlier step began sounds it from there: a block whose Duration runs over
// steps that are off, a swung step's block running over the next pair's first step, and a block running
// over the bar line where GlobalRestncBar restarted the line. After the 3 ms fade-in the start sounds as
// the whole song does there.
TEST(SongClock, AStartInsideAnEarlierStepsBlockSoundsItFromThere)
{
    struct Case
    {
        const char* name;
        int gridNum;
        const char* dur;
        float swing;
        int restartBars;
        int block;
        juce::int64 startHundredths;
    };
    const Case cases[] = {
        {"a quarter note's block over three steps that are off", 16, "4n", 50.0f, 4, 1, 60},
        {"a swung sixteenth's block over the next pair's first step", 16, "16n", 75.0f, 4, 3, 101},
        {"a quarter note's block over the restart's bar line", 5, "4n", 50.0f, 1, 4, 410},
    };
    for (const auto& c : cases)
    {
        const auto render = [&](juce::int64 startHundredths, juce::int64 length)
        {
            SongRig song({startHundredths, 120, 48000}, 509);
            song.rig.set(lineParameterID(Stem::GridNum, 0), (float) c.gridNum);
            song.rig.set(lineParameterID(Stem::Dur, 0), noteUnit(c.dur));
            song.rig.set("SWING0", c.swing);
            song.rig.set("GlobalRestncBar", (float) c.restartBars);
            song.blocksOn(0, {c.block});
            return song.rig.run(length).lines[0][0];
        };
        const juce::int64 startSample = c.startHundredths * 240, length = 48000;
        const auto whole = render(0, startSample + length);
        const auto started = render(c.startHundredths, length);
        ASSERT_GT(whole[(size_t) startSample], 0.5f) << c.name << ": the block sounds at the start";
        for (size_t i = 144; i < (size_t) length; ++i)
            ASSERT_EQ(started[i], whole[(size_t) startSample + i]) << c.name << ", sample " << i;
    }
}

// After a jump into the middle of a sounding block, the block sounds from there, fading in over 3 ms while
// the block the jump cut fades out: with both open the gate stays open, and it never rises above them.
TEST(SongClock, AJumpCrossfadesTheCutBlockIntoTheFoundOne)
{
    const SongModel model{0, 120, 48000};
    SongRig song(model, 480);
    auto& rig = song.rig;
    rig.set(lineParameterID(Stem::Dur, 0), noteUnit("4n"));
    song.blocksOn(0, {0, 8});
    rig.run(4800);                              // inside block 0's gate, on its flat top
    rig.playHead.samplePosition = 48000 + 4800; // the same place in block 8's gate
    // The gate's flat top: LINEVOLATTACK 0.01 of a quarter note rises over 250 samples to 249/250.
    const float open = 249.0f / 250.0f;
    const auto jumped = rig.run(480).lines[0][0];
    for (size_t i = 0; i < jumped.size(); ++i)
        ASSERT_NEAR(jumped[i], open, 1e-5f) << i;

    // Into a step where nothing sounds, the cut block falls from its flat top to nothing over 144 samples.
    rig.playHead.samplePosition = 5 * 6000 + 100;
    const auto fallen = rig.run(480).lines[0][0];
    EXPECT_NEAR(fallen[0], open * 143.0f / 144.0f, 1e-5f);
    for (size_t i = 1; i < 143; ++i)
    {
        ASSERT_LT(fallen[i], fallen[i - 1]) << i;
        ASSERT_GT(fallen[i], 0.0f) << i;
    }
    for (size_t i = 143; i < fallen.size(); ++i)
        ASSERT_EQ(fallen[i], 0.0f) << i;
}

// A line in note restart mode runs with the host's bars until its first note: on the play-start clock
// its steps land exactly where a host line's do.
TEST(SongClock, ANoteRestartLineKeepsThePlayStartGridBeforeItsFirstNote)
{
    EngineRig rig;
    rig.setForLines(Stem::EFFECT, 0.0f);
    rig.settleGains();
    rig.playHead.playing = false;
    rig.run(1777); // the instance runs a while before the host plays
    rig.playHead.playing = true;
    rig.set("TRIGMODE0", 1.0f); // "Note restart"
    for (int block = 0; block < 16; ++block)
    {
        rig.set(blockParameterID(0, block), 1.0f);
        rig.set(blockParameterID(1, block), 1.0f);
    }
    const auto recording = rig.run(4 * 6000 + 10);
    EXPECT_EQ(openingsOf(recording, 0), (std::vector<juce::int64>{0, 6000, 12000, 18000, 24000}));
    EXPECT_EQ(openingsOf(recording, 0), openingsOf(recording, 1));
}

// The host's tempo changes between two blocks: steps before the change lie on the old tempo's grid, steps
// after it on the new one's, counted on from the position where the change came.
TEST(SongClock, StepsFollowATempoChangeFromWhereItComes)
{
    for (const int blockSize : {32, 509, 2048})
    {
        SongRig song({0, 120, 48000}, blockSize);
        song.blocksOn(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        // Gates of a 32nd close before the next step, at either tempo, so each step's opening shows.
        song.rig.set(lineParameterID(Stem::Dur, 0), noteUnit("32n"));
        // 120 bpm for 100000 samples (25/6 quarter notes), then 90 bpm from there.
        auto gate = song.rig.run(100000, EngineRig::ones, blockSize).lines[0][0];
        song.rig.playHead.bpm = 90.0;
        song.rig.playHead.songStart = 25.0 / 6.0 - 100000.0 * 90.0 / 60.0 / 48000.0;
        const auto later = song.rig.run(100000, EngineRig::ones, blockSize).lines[0][0];
        gate.insert(gate.end(), later.begin(), later.end());

        // Sixteenth k lies at k/4 quarter notes: 6000 samples each at 120 bpm; past 25/6, 8000 each at 90
        // from sample 100000, that is 100000 + (3k - 50) x 8000 / 3, rounded up.
        std::vector<juce::int64> expected;
        for (juce::int64 k = 0; k < 40; ++k)
        {
            const auto at = 3 * k <= 50 ? k * 6000 : 100000 + ((3 * k - 50) * 8000 + 2) / 3;
            if (at < 200000)
                expected.push_back(at);
        }
        EXPECT_EQ(gateOpenings(gate), expected) << "blocks of " << blockSize;
    }
}

namespace
{
// Where a gate that was open is closed again.
std::vector<juce::int64> gateClosings(const std::vector<float>& gate)
{
    std::vector<juce::int64> closings;
    for (size_t i = 1; i < gate.size(); ++i)
        if (gate[i] == 0.0f && gate[i - 1] != 0.0f)
            closings.push_back((juce::int64) i);
    return closings;
}
} // namespace

// A block lasts its Duration on the song and its repeats start where the song crosses each third of the
// step, at a tempo whose sixteenths are 7112.9 samples long. A block lasts the samples from its first to
// the first at or after its Duration's end on the song, and closes as a play-start block of that many
// whole samples does: its fall reaches 0 on its last sample, two before that end.
TEST(SongClock, DurationsAndRepeatsAreMeasuredOnTheSong)
{
    // Positions in 600ths of a quarter note at 93 bpm and 44.1 kHz: the first sample at or after one.
    const auto sampleOf = [](juce::int64 units) { return (units * 4410 + 92) / 93; };
    constexpr juce::int64 sixteenth = 150, thirtySecond = 75, bar = 2400;
    for (const int blockSize : {32, 509, 2048})
    {
        SongRig song({0, 93, 44100}, blockSize);
        song.rig.set(lineParameterID(Stem::Dur, 0), noteUnit("32n"));
        song.rig.processor.editPatternsAndTellHost(
            [](engine::PatternStore& store)
            {
                store.setStep(0, 0, 0, {true, {100, 100, 3}});
                store.setStep(0, 0, 6, {true, {100, 100, 1}});
            });
        const auto gate = song.rig.run(44100 * 4, EngineRig::ones, blockSize).lines[0][0];
        const auto openings = gateOpenings(gate), closings = gateClosings(gate);

        std::vector<juce::int64> expectedOpenings;
        for (juce::int64 cycle = 0; cycle * bar < 4 * 93 * 10; ++cycle)
        {
            for (juce::int64 third = 0; third < 3; ++third)
                expectedOpenings.push_back(sampleOf(cycle * bar + third * sixteenth / 3));
            const auto sixth = sampleOf(cycle * bar + 6 * sixteenth);
            expectedOpenings.push_back(sixth);
            const auto end = sampleOf(cycle * bar + 6 * sixteenth + thirtySecond);
            const auto closing = std::upper_bound(closings.begin(), closings.end(), sixth);
            if (end - 2 < (juce::int64) gate.size())
            {
                ASSERT_NE(closing, closings.end()) << "blocks of " << blockSize;
                EXPECT_EQ(*closing, end - 2) << "blocks of " << blockSize << ", cycle " << cycle;
            }
        }
        expectedOpenings.erase(std::remove_if(expectedOpenings.begin(), expectedOpenings.end(),
                                              [&](juce::int64 at)
                                              { return at >= (juce::int64) gate.size(); }),
                               expectedOpenings.end());
        EXPECT_EQ(openings, expectedOpenings) << "blocks of " << blockSize;
    }
}

// A tempo change while a block sounds moves its end: the block ends where the song reaches its Duration.
TEST(SongClock, ATempoChangeWhileABlockSoundsMovesItsEnd)
{
    for (const int blockSize : {32, 509, 2048})
    {
        SongRig song({0, 120, 48000}, blockSize);
        song.blocksOn(0, {0});
        song.rig.set(lineParameterID(Stem::Dur, 0), noteUnit("4n"));
        // 120 bpm for half a quarter note (12000 samples), then 90 bpm: the other half takes 16000.
        auto gate = song.rig.run(12000, EngineRig::ones, blockSize).lines[0][0];
        song.rig.playHead.bpm = 90.0;
        song.rig.playHead.songStart = 0.5 - 12000.0 * 90.0 / 60.0 / 48000.0;
        const auto later = song.rig.run(20000, EngineRig::ones, blockSize).lines[0][0];
        gate.insert(gate.end(), later.begin(), later.end());
        EXPECT_EQ(gateOpenings(gate), std::vector<juce::int64>{0}) << "blocks of " << blockSize;
        EXPECT_EQ(gateClosings(gate), std::vector<juce::int64>{28000 - 2}) << "blocks of " << blockSize;
    }
}

// "Bar" pattern changes land on the song's bar lines in its meter, wherever they are asked for.
TEST(SongClock, BarPatternChangesLandOnTheSongsBarLines)
{
    struct Case
    {
        int numerator, denominator;
    };
    for (const auto c : {Case{3, 4}, Case{7, 8}})
    {
        const SongModel model{0, 120, 48000};
        SongRig song(model, 256, c.numerator, c.denominator);
        auto& rig = song.rig;
        rig.set(lineParameterID(Stem::GridNum, 0), 32.0f);
        rig.set("GlobalRestncBar", 32.0f);
        rig.set("PATTERNQUANT", 3.0f); // "Bar"
        // Pattern 2 has every step on; pattern 1 none.
        rig.processor.editPatternsAndTellHost(
            [](engine::PatternStore& store)
            {
                for (int step = 0; step < 32; ++step)
                    store.setStep(1, 0, step, {true, {100, 100, 1}});
            });
        const juce::int64 barHundredths = 400 * c.numerator / c.denominator;
        // Asked for a third of the way into bar 2.
        auto gate = rig.run(model.sampleOf(barHundredths + barHundredths / 3)).lines[0][0];
        rig.set("PATTERN", 2.0f);
        const auto later = rig.run(model.sampleOf(3 * barHundredths)).lines[0][0];
        gate.insert(gate.end(), later.begin(), later.end());
        const auto openings = gateOpenings(gate);
        ASSERT_FALSE(openings.empty()) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(openings.front(), model.sampleOf(2 * barHundredths)) << c.numerator << "/" << c.denominator;
    }
}
