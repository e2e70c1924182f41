/*
 * Holds one song-sample counter that advance moves and that getPosition, samplesToNextEdge and
 * samplesUntil read through the timeline's tempo map. The loop becomes sample bounds once, at
 * construction, and wraps the counter only while the counter is still before the loop's end.
 */
#include "SongTransport.h"

#include <cmath>

namespace brambleway
{
SongTransport::SongTransport(SongTimeline timelineToUse, SongPosition start, std::optional<SongLoop> songLoop)
    : timeline(std::move(timelineToUse)), songSample(timeline.sampleAt(start))
{
    if (!songLoop.has_value())
        return;
    const auto& meter = timeline.getMeter();
    // Both ends round through the same tempo map as bars do, while the points keep their exact
    // quarters for what getPosition reports.
    loop = LoopSamples{timeline.sampleAt(songLoop->start),
                       timeline.sampleAt(songLoop->end),
                       {meter.quartersAt(songLoop->start), meter.quartersAt(songLoop->end)}};
    jassert(loop->start < loop->end);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SongTransport::getPosition() const
{
    const auto& meter = timeline.getMeter();
    const auto quarters = timeline.quartersAtSample(songSample);
    // Bars are counted from 0: in 4/4 at 9.5 quarters, bars is 2 and the last bar started at
    // quarter 8.
    const auto bars = std::floor(quarters / meter.quartersPerBar());

    PositionInfo info;
    info.setBpm(timeline.bpmAtSample(songSample));
    info.setIsPlaying(playing);
    info.setTimeInSamples(songSample);
    info.setTimeInSeconds((double) songSample / timeline.getSampleRate());
    info.setPpqPosition(quarters);
    info.setPpqPositionOfLastBarStart(bars * meter.quartersPerBar());
    info.setBarCount((juce::int64) bars);
    info.setTimeSignature(TimeSignature{meter.numerator, meter.denominator});
    if (loop.has_value())
    {
        info.setLoopPoints(loop->points);
        info.setIsLooping(true);
    }
    return info;
}

// Playback that is past the loop's end never comes back to it, as in a host.
bool SongTransport::loopsAhead() const
{
    return loop.has_value() && songSample < loop->end;
}

void SongTransport::advance(int numSamples)
{
    if (!playing)
        return;
    // This is checked before moving, so a block that starts before the end wraps: in a loop of
    // 1000 to 2000, 1900 plus 300 lands on 1200.
    const bool looping = loopsAhead();
    songSample += numSamples;
    if (looping && songSample >= loop->end)
        songSample = loop->start + (songSample - loop->end) % (loop->end - loop->start);
}

std::optional<juce::int64> SongTransport::samplesToNextEdge() const
{
    std::optional<juce::int64> edge;
    if (const auto change = timeline.nextChangeAfter(songSample))
        edge = *change - songSample;
    if (loopsAhead())
    {
        const auto toLoopEnd = loop->end - songSample;
        edge = edge.has_value() ? juce::jmin(*edge, toLoopEnd) : toLoopEnd;
    }
    return edge;
}

std::optional<juce::int64> SongTransport::samplesUntil(juce::int64 sample) const
{
    const bool looping = loopsAhead();
    if (sample >= songSample && (!looping || sample < loop->end))
        return sample - songSample;
    // A sample that is behind but inside the loop sounds after the jump back: at 1500 in a loop of
    // 1000 to 2000, sample 1200 is 500 + 200 = 700 samples away.
    if (looping && sample >= loop->start && sample < songSample)
        return loop->end - songSample + sample - loop->start;
    return std::nullopt;
}
} // namespace brambleway
