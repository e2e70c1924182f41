// The renderer's transport against a model of the song's grid: what its play head reports at the start of
// every block, and where it makes a block end, as a host plays a song with tempo changes, a meter, a start
// and a loop.

#include "SongGrid.h"
#include "SongTransport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
using testing_support::SongGrid;

// A song position as bar and beat, both counted from 1, so the default is the song's first beat.
struct Place
{
    int bar = 1, beat = 1;
};

// One song as a host plays it: meter, tempo list, sample rate, start place, optional loop, and how
// it is cut into blocks.
struct Case
{
    const char* name;
    int numerator, denominator;
    std::vector<SongGrid::Tempo> tempos; // the first at bar 1
    int sampleRate;
    Place start;
    // The loop runs from the first place up to the second, which the main test treats as
    // exclusive: playback jumps back on reaching it and its sample never sounds.
    std::optional<std::pair<Place, Place>> loop;
    int blockSize;
    int blocks; // how many to play
};

// Each case with a loop plays enough blocks to reach the loop's end at least twice, which the main
// test checks after the last block.
const Case cases[] = {
    {"one change in 4/4", 4, 4, {{1, 1, 120}, {2, 1, 97}}, 44100, {1, 1}, std::nullopt, 512, 800},
    {"two changes in 7/8 from bar 3 beat 5",
     7,
     8,
     {{1, 1, 97}, {3, 4, 131}, {5, 1, 83}},
     44100,
     {3, 5},
     std::nullopt,
     1000,
     400},
    // The loop starts before the start, and holds a change.
    {"a loop in 3/4 across a change",
     3,
     4,
     {{1, 1, 128}, {2, 3, 61}},
     48000,
     {2, 2},
     std::pair{Place{2, 1}, Place{4, 2}},
     4096,
     200},
    // At 128 bpm bar 3 lies halfway between two samples, and the loop ends there.
    {"a loop whose end lies halfway between two samples",
     4,
     4,
     {{1, 1, 120}, {2, 1, 128}},
     44100,
     {1, 1},
     std::pair{Place{2, 1}, Place{3, 1}},
     300,
     2000},
    {"a loop from bar 1 in 5/16 with blocks of one sample",
     5,
     16,
     {{1, 1, 150}, {1, 4, 75}},
     8000,
     {1, 2},
     std::pair{Place{1, 1}, Place{2, 3}},
     1,
     20000},
};

// Builds the transport as the renderer would, for example "one change in 4/4" becomes a timeline
// at 120 bpm with one TempoChange to 97 at bar 2 beat 1.
brambleway::SongTransport transportFor(const Case& c)
{
    std::vector<brambleway::TempoChange> changes;
    // Index 0 is skipped because the first tempo becomes the timeline's starting bpm; its bar and
    // beat are never passed on, and front() needs at least one entry.
    for (size_t i = 1; i < c.tempos.size(); ++i)
        changes.push_back({{c.tempos[i].bar, c.tempos[i].beat}, (double) c.tempos[i].bpm});
    const brambleway::SongTimeline timeline({c.numerator, c.denominator}, c.tempos.front().bpm, changes,
                                            c.sampleRate);
    std::optional<brambleway::SongLoop> loop;
    if (c.loop.has_value())
        loop = brambleway::SongLoop{{c.loop->first.bar, c.loop->first.beat},
                                    {c.loop->second.bar, c.loop->second.beat}};
    return brambleway::SongTransport(timeline, {c.start.bar, c.start.beat}, loop);
}
} // namespace

// Plays each case block by block, predicting from SongGrid alone the song sample at each block's
// start and checking the position, the block's length and samplesUntil against it.
TEST(SongTransport, ReportsTheSongAtEveryBlockAndEndsBlocksAtTempoChangesAndTheLoopsEnd)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SongGrid grid(c.numerator, c.denominator, c.tempos, c.sampleRate);
        const auto quartersPerBar = grid.quartersPerBar().toDouble();
        // The loop's start and end as song samples, used to predict the jump back and to bound
        // block lengths.
        std::optional<std::pair<juce::int64, juce::int64>> loop;
        if (c.loop.has_value())
            loop = std::pair{grid.sampleAt(c.loop->first.bar, c.loop->first.beat),
                             grid.sampleAt(c.loop->second.bar, c.loop->second.beat)};

        // fresh is never advanced, so samplesUntil is always asked from the start of playback;
        // transport is the copy that plays.
        const auto fresh = transportFor(c);
        auto transport = fresh;
        const auto start = grid.sampleAt(c.start.bar, c.start.beat);
        // The song sample the play head must report at the start of the next block; it jumps back
        // to the loop's start on reaching the loop's end.
        auto expected = start;
        // played counts output samples over all loop passes, and jumps counts how often playback
        // has wrapped.
        juce::int64 played = 0;
        int jumps = 0;
        for (int block = 0; block < c.blocks; ++block)
        {
            SCOPED_TRACE("song sample " + juce::String(expected));
            const auto position = transport.getPosition();
            ASSERT_TRUE(position.hasValue());
            // The fallback of -1 makes a missing sample time fail; the assertion stops the case,
            // since every later check is built on expected.
            ASSERT_EQ(position->getTimeInSamples().orFallback(-1), expected);
            EXPECT_DOUBLE_EQ(*position->getTimeInSeconds(), (double) expected / c.sampleRate);
            EXPECT_NEAR(*position->getPpqPosition(), grid.quartersAtSample(expected).toDouble(), 1e-9);
            EXPECT_EQ(*position->getBpm(), grid.bpmAtSample(expected));
            EXPECT_EQ(*position->getBarCount(), grid.barCountAt(expected));
            // The meter never changes, so the last bar starts at bar count times quarters per bar:
            // 3 in 3/4, 1.25 in 5/16.
            EXPECT_NEAR(*position->getPpqPositionOfLastBarStart(),
                        (double) grid.barCountAt(expected) * quartersPerBar, 1e-9);
            EXPECT_EQ(position->getTimeSignature()->numerator, c.numerator);
            EXPECT_EQ(position->getTimeSignature()->denominator, c.denominator);
            EXPECT_TRUE(position->getIsPlaying());
            EXPECT_FALSE(position->getIsRecording());
            EXPECT_EQ(position->getIsLooping(), c.loop.has_value());
            if (c.loop.has_value())
            {
                EXPECT_EQ(position->getLoopPoints()->ppqStart,
                          grid.quartersAt(c.loop->first.bar, c.loop->first.beat).toDouble());
                EXPECT_EQ(position->getLoopPoints()->ppqEnd,
                          grid.quartersAt(c.loop->second.bar, c.loop->second.beat).toDouble());
            }
            // A song sample sounds first once playback reaches it, then again after each pass of the loop.
            const auto passesBefore = jumps - (expected < start ? 1 : 0);
            // In "a loop in 3/4 across a change", samples from bar 2 beat 1 up to the start at
            // beat 2 first sound after the first jump, so at jumps 1 passesBefore is 0 and
            // samplesUntil equals played.
            EXPECT_EQ(fresh.samplesUntil(expected),
                      played - (loop.has_value() ? passesBefore * (loop->second - loop->first) : 0));

            // The transport's next edge caps the block; with no edge reported the full block size
            // is played.
            const auto count = (int) juce::jmin<juce::int64>(
                c.blockSize, transport.samplesToNextEdge().value_or(c.blockSize));
            // A count of 0 would let advance leave the play head where it is and repeat the same
            // block forever.
            ASSERT_GT(count, 0);
            const auto end = expected + count;
            EXPECT_EQ(grid.bpmAtSample(end - 1), grid.bpmAtSample(expected)) << "one tempo a block";
            // A change may fall on a block's first sample or exactly at its end, which starts the
            // next block, but never strictly inside.
            for (const auto change : grid.changeSamples())
                EXPECT_FALSE(expected < change && change < end) << "over the change on " << change;
            // The bound holds only while playback is before the loop's end; a position past it is
            // not cut.
            if (loop.has_value() && expected < loop->second)
                ASSERT_LE(end, loop->second) << "over the loop's end";

            transport.advance(count);
            played += count;
            expected = end;
            // The jump happens only when a block ends exactly on the loop's end, which the
            // assertion above has forced.
            if (loop.has_value() && expected == loop->second)
            {
                expected = loop->first;
                ++jumps;
            }
        }
        if (c.loop.has_value())
            EXPECT_GE(jumps, 2);

        // One sample before both the start and the loop's start is never reached, so samplesUntil
        // must report no count.
        EXPECT_FALSE(fresh.samplesUntil(juce::jmin(start, loop.has_value() ? loop->first : start) - 1));
        if (loop.has_value())
            EXPECT_FALSE(fresh.samplesUntil(loop->second)) << "the loop's end never sounds";
    }
}

// A stopped transport reports the case's start in every block and ignores advance.
TEST(SongTransport, AStoppedTransportStaysAtItsStartAndSaysSo)
{
    auto transport = transportFor(cases[1]);
    // playing is set before the first getPosition, so even the first block reports stopped.
    transport.playing = false;
    // The meter is written out here and must match that of cases[1], which is 7/8.
    const SongGrid grid(7, 8, cases[1].tempos, cases[1].sampleRate);
    const auto start = grid.sampleAt(3, 5);
    for (int block = 0; block < 3; ++block)
    {
        const auto position = transport.getPosition();
        ASSERT_TRUE(position.hasValue());
        EXPECT_FALSE(position->getIsPlaying());
        EXPECT_EQ(*position->getTimeInSamples(), start);
        EXPECT_NEAR(*position->getPpqPosition(), grid.quartersAtSample(start).toDouble(), 1e-9);
        EXPECT_EQ(*position->getBpm(), grid.bpmAtSample(start));
        // Advances by cases[1]'s block size, 1000 samples, which must leave the reported position
        // at the start.
        transport.advance(cases[1].blockSize);
    }
}
