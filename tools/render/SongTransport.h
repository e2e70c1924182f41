#pragma once

// A host's transport playing a song: what a DAW's play head tells a plug-in, block by block.

#include "SongTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace brambleway
{
// Looped playback runs from the start up to the end, then on from the start again.
struct SongLoop
{
    SongPosition start, end;
};

class SongTransport : public juce::AudioPlayHead
{
public:
    // From bar 1 at one tempo in 4/4.
    SongTransport(double bpm, double sampleRate) : SongTransport(SongTimeline(bpm, sampleRate)) {}
    explicit SongTransport(SongTimeline timeline, SongPosition start = {},
                           std::optional<SongLoop> loop = std::nullopt);

    // Everything as of the next block's first sample.
    juce::Optional<PositionInfo> getPosition() const override;

    // Moves on by a block while playing; a stopped transport stays where it is.
    void advance(int numSamples);
    juce::int64 getSongSample() const { return songSample; }
    // Samples from here to the next sample on which a tempo comes in or the loop jumps back; a block that
    // ends there has one tempo and one run of the song.
    std::optional<juce::int64> samplesToNextEdge() const;
    // Samples of playing from here until a song sample sounds for the first time; none when it never does.
    std::optional<juce::int64> samplesUntil(juce::int64 sample) const;

    bool playing = true;

private:
    struct LoopSamples
    {
        juce::int64 start = 0, end = 0;
        juce::AudioPlayHead::LoopPoints points;
    };

    bool loopsAhead() const;

    SongTimeline timeline;
    std::optional<LoopSamples> loop;
    juce::int64 songSample = 0;
};
} // namespace brambleway
