// The LV2 build's play head against a model of the host's timeline: from the few time:Position messages
// a host sends, at any sample of a block, it must give at each block's first sample where the host is.

#include "lv2/HostPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// A host playing at a steady tempo and speed in one meter since the song's start: where it is at sample t
// of the render.
struct Timeline
{
    double bpm, beatsPerBar, beatUnit, speed;
    double startFrame, startQuarter;

    double frame(double t) const { return startFrame + speed * t; }
    double quarter(double t) const { return startQuarter + speed * t * bpm / 60.0 / sampleRate; }
    double barLength() const { return beatsPerBar * 4.0 / beatUnit; }
    double bar(double t) const { return std::floor(quarter(t) / barLength() + 1.0e-9); }
};

enum class Style
{
    // bar and the beat within it, no beat: what Ardour 7 sends
    barAndBarBeat,
    // beat from the song's start, no bar: what JUCE's LV2 hosting sends from a play head without bars
    beatOnly,
    // beat, bar, and barBeat in quarter notes: what JUCE's LV2 hosting sends from a play head with bars
    everything
};

lv2time::Message messageAt(const Timeline& timeline, Style style, double t)
{
    lv2time::Message message;
    message.frame = timeline.frame(t);
    message.speed = timeline.speed;
    message.beatsPerMinute = timeline.bpm;
    message.beatsPerBar = timeline.beatsPerBar;
    message.beatUnit = timeline.beatUnit;
    if (style != Style::barAndBarBeat)
        message.beat = timeline.quarter(t);
    if (style == Style::beatOnly)
        return message;
    const double bar = timeline.bar(t);
    const double quartersIntoBar = timeline.quarter(t) - bar * timeline.barLength();
    message.bar = bar;
    message.barBeat =
        style == Style::everything ? quartersIntoBar : quartersIntoBar * timeline.beatUnit / 4.0;
    return message;
}

void expectAt(const juce::AudioPlayHead::PositionInfo& info, const Timeline& timeline, Style style, double t)
{
    ASSERT_TRUE(info.getTimeInSamples().hasValue());
    EXPECT_EQ(*info.getTimeInSamples(), std::llround(timeline.frame(t)));
    EXPECT_NEAR(*info.getTimeInSeconds(), timeline.frame(t) / sampleRate, 1.0e-9);
    EXPECT_EQ(info.getIsPlaying(), timeline.speed != 0.0);
    EXPECT_EQ(info.getBpm().orFallback(0.0), timeline.bpm);
    ASSERT_TRUE(info.getPpqPosition().hasValue());
    EXPECT_NEAR(*info.getPpqPosition(), timeline.quarter(t), 1.0e-9);
    ASSERT_TRUE(info.getTimeSignature().hasValue());
    EXPECT_EQ(info.getTimeSignature()->numerator, (int) timeline.beatsPerBar);
    EXPECT_EQ(info.getTimeSignature()->denominator, (int) timeline.beatUnit);
    if (style == Style::beatOnly)
    {
        EXPECT_FALSE(info.getBarCount().hasValue()) << "no bar was named";
        return;
    }
    ASSERT_TRUE(info.getBarCount().hasValue());
    EXPECT_EQ(*info.getBarCount(), (juce::int64) timeline.bar(t));
    EXPECT_NEAR(*info.getPpqPositionOfLastBarStart(), timeline.bar(t) * timeline.barLength(), 1.0e-9);
}

struct Case
{
    const char* name;
    Timeline timeline;
    Style style;
    std::vector<int> blockSizes; // in turn, over and over
    std::set<int> messageSamples;
    int length;
};
} // namespace

TEST(HostPosition, FollowsTheHostFromFewMessagesAtAnySampleOfTheirBlocks)
{
    const Case cases[] = {
        {"Ardour at 90 bpm in 4/4, one message 488 samples into the second block",
         {90.0, 4, 4, 1.0, 96000.0, 0.0},
         Style::barAndBarBeat,
         {512},
         {1000},
         48000 * 20},
        {"3/4 from the middle of bar 3, a message now and then, uneven blocks",
         {123.0, 3, 4, 1.0, 1234567.0, 7.5},
         Style::barAndBarBeat,
         {300, 1, 777, 64},
         {0, 5001, 90000, 90001, 400000},
         48000 * 12},
        {"6/8 at half speed",
         {137.5, 6, 8, 0.5, 50.0, 30.25},
         Style::barAndBarBeat,
         {256},
         {100, 200000},
         48000 * 10},
        {"stopped: nothing moves",
         {100.0, 4, 4, 0.0, 777.0, 13.0},
         Style::barAndBarBeat,
         {512},
         {3000},
         48000},
        {"JUCE's beat from the song's start, every block",
         {140.0, 4, 4, 1.0, 0.0, 0.0},
         Style::beatOnly,
         {512},
         {},
         48000 * 4},
        {"a beat and no bar, once", {95.5, 5, 4, 1.0, 4800.0, 2.0}, Style::beatOnly, {333}, {10}, 48000 * 6},
        {"JUCE's song position in 7/8, every block",
         {131.0, 7, 8, 1.0, 96000.0, 24.5},
         Style::everything,
         {512},
         {},
         48000 * 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        lv2time::HostPosition position(sampleRate);
        const bool everyBlock = c.messageSamples.empty();
        int start = 0;
        for (size_t block = 0; start < c.length; ++block)
        {
            const int size = c.blockSizes[block % c.blockSizes.size()];
            for (auto at = c.messageSamples.lower_bound(start);
                 at != c.messageSamples.end() && *at < start + size; ++at)
                position.receive(messageAt(c.timeline, c.style, *at), *at - start);
            if (everyBlock)
                position.receive(messageAt(c.timeline, c.style, start), 0);
            const bool heard = everyBlock || *c.messageSamples.begin() < start + size;

            const auto info = position.position();
            ASSERT_EQ(info.hasValue(), heard) << "block at " << start;
            if (info.hasValue())
            {
                SCOPED_TRACE("block at " + std::to_string(start));
                expectAt(*info, c.timeline, c.style, start);
                if (testing::Test::HasFailure())
                    return;
            }
            position.advance(size);
            start += size;
        }
    }
}

namespace
{
// Ardour's message for bar 1|1|0 at 90 bpm in 4/4, playing from frame 0.
lv2time::Message songStart()
{
    lv2time::Message message;
    message.frame = 0.0;
    message.speed = 1.0;
    message.beatsPerMinute = 90.0;
    message.beatsPerBar = 4.0;
    message.beatUnit = 4.0;
    message.bar = 0.0;
    message.barBeat = 0.0;
    return message;
}

constexpr int beat = 32000; // samples at 90 bpm

juce::AudioPlayHead::PositionInfo after(lv2time::HostPosition& position, int samples)
{
    position.advance(samples);
    return *position.position();
}
} // namespace

TEST(HostPosition, AMessageThatLeavesFieldsOutChangesOnlyWhatItSays)
{
    lv2time::HostPosition position(sampleRate);
    position.receive(songStart(), 0);

    // Two beats on, the tempo alone changes: the position it reached stays and moves on faster from there.
    position.advance(2 * beat);
    lv2time::Message faster;
    faster.beatsPerMinute = 120.0;
    position.receive(faster, 0);
    auto info = after(position, 24000 * 3); // three beats at 120
    EXPECT_NEAR(*info.getPpqPosition(), 5.0, 1.0e-9);
    EXPECT_EQ(*info.getBarCount(), 1);
    EXPECT_NEAR(*info.getPpqPositionOfLastBarStart(), 4.0, 1.0e-9);
    EXPECT_EQ(*info.getTimeInSamples(), 2 * beat + 24000 * 3);
    EXPECT_EQ(*info.getBpm(), 120.0);
    EXPECT_TRUE(info.getIsPlaying());

    // A meter of 3/4 from the bar line of bar 2 (quarter 8): bars of three from there on.
    position.advance(24000 * 3);
    lv2time::Message threeFour;
    threeFour.beatsPerBar = 3.0;
    threeFour.beatUnit = 4.0;
    position.receive(threeFour, 0);
    info = after(position, 24000 * 7); // quarter 15: bar 2 began at 8, bar 3 at 11, bar 4 at 14
    EXPECT_NEAR(*info.getPpqPosition(), 15.0, 1.0e-9);
    EXPECT_EQ(*info.getBarCount(), 4);
    EXPECT_NEAR(*info.getPpqPositionOfLastBarStart(), 14.0, 1.0e-9);
    EXPECT_EQ(info.getTimeSignature()->numerator, 3);

    // Stopped 100 samples into a block: from that block's first sample on, nothing moves.
    lv2time::Message stop;
    stop.speed = 0.0;
    position.receive(stop, 100);
    const auto stoppedAt = *position.position();
    info = after(position, 48000);
    EXPECT_FALSE(info.getIsPlaying());
    EXPECT_EQ(*info.getTimeInSamples(), *stoppedAt.getTimeInSamples());
    EXPECT_NEAR(*info.getPpqPosition(), 15.0, 1.0e-9);
    EXPECT_EQ(*info.getBpm(), 120.0) << "the tempo stays";
}

TEST(HostPosition, NoneBeforeTheFirstMessage)
{
    lv2time::HostPosition position(sampleRate);
    position.advance(512);
    EXPECT_FALSE(position.position().hasValue());
}
