#pragma once

// The song a render plays in: its meter, its tempo map, and where its bars and beats fall in samples.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace brambleway
{
// A bar and a beat of the song, both counted from 1.
struct SongPosition
{
    int bar = 1, beat = 1;

    juce::String toString() const { return juce::String(bar) + "." + juce::String(beat); }
};

// N/D: a bar holds N beats, each a 1/D note.
struct Meter
{
    int numerator = 4, denominator = 4;

    // Whole notes split into at most 32 parts, as hosts offer them.
    static bool isDenominator(int value) { return value >= 1 && value <= 32 && juce::isPowerOfTwo(value); }

    double quartersPerBeat() const { return 4.0 / denominator; }
    double quartersPerBar() const { return numerator * quartersPerBeat(); }
    // Quarter notes from the start of bar 1.
    double quartersAt(SongPosition position) const
    {
        return (position.bar - 1) * quartersPerBar() + (position.beat - 1) * quartersPerBeat();
    }
};

// The tempo, in quarter notes per minute, from a position on.
struct TempoChange
{
    SongPosition at;
    double bpm = 120.0;
};

// Song time in samples, sample 0 being the start of bar 1. A position lies on the sample nearest its exact
// time through the tempo map (halves up), rounded once from that time and never built up from earlier
// ones. A tempo is in force from its change's sample on.
class SongTimeline
{
public:
    // One tempo in 4/4.
    SongTimeline(double bpm, double sampleRate);
    // The tempo from bar 1, then the changes; of two changes at one position the later one holds.
    SongTimeline(Meter meter, double bpm, const std::vector<TempoChange>& changes, double sampleRate);

    const Meter& getMeter() const { return meter; }
    double getSampleRate() const { return sampleRate; }

    juce::int64 sampleAt(double quarters) const;
    juce::int64 sampleAt(SongPosition position) const { return sampleAt(meter.quartersAt(position)); }
    // Seconds from bar 1, whatever the tempo.
    juce::int64 sampleAtSeconds(double seconds) const;
    // The exact position of a sample, in quarter notes from bar 1.
    double quartersAtSample(juce::int64 sample) const;
    double bpmAtSample(juce::int64 sample) const;
    // The first sample after this one on which another tempo comes in; none after the last change.
    std::optional<juce::int64> nextChangeAfter(juce::int64 sample) const;

private:
    struct Segment
    {
        double quarters = 0.0, bpm = 120.0;
        double exactSample = 0.0; // where it starts, unrounded
        juce::int64 sample = 0;   // where its tempo comes in
    };

    const Segment& segmentAtExactSample(double sample) const;
    // The first segment whose tempo comes in after a sample.
    std::vector<Segment>::const_iterator firstComingAfter(juce::int64 sample) const;
    double exactSampleAt(double quarters) const;

    Meter meter;
    double sampleRate;
    std::vector<Segment> segments; // in song order, the first at bar 1
};
} // namespace brambleway
