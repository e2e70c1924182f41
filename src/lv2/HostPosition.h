#pragma once

// The host's time as the LV2 build's play head gives it to the processor, from the time:Position messages
// LV2 hosts send. A host need not send one on every block, only when something changes (the transport
// starts, stops, moves, or the tempo or meter changes), so the last position carries on at its speed.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

namespace lv2time
{
// What one message says, in the units of the LV2 time vocabulary; a host leaves out what it does not know.
// Ardour sends bar and barBeat without beat.
struct Message
{
    std::optional<double> frame, speed, beatsPerMinute;
    std::optional<double> beat; // quarter notes from the song's start
    std::optional<double> bar, barBeat, beatsPerBar, beatUnit;
};

// Real-time safe: no allocation, no lock.
class HostPosition
{
public:
    explicit HostPosition(double rate) noexcept : sampleRate(rate) {}

    // A message that came offset samples into the current block: the block's first sample lies that many
    // samples before it, at its speed. What it leaves out keeps its carried-on value.
    void receive(const Message& message, std::int64_t offset) noexcept;
    // The current block's samples have passed.
    void advance(int numSamples) noexcept { elapsed += numSamples; }

    // At the current block's first sample; none before the first message.
    juce::Optional<juce::AudioPlayHead::PositionInfo> position() const noexcept;

private:
    struct Point
    {
        double frame = 0.0, speed = 0.0;
        std::optional<double> bpm, ppq;
        std::optional<double> beatsPerBar, beatUnit;
        // A bar the host named and the quarter note it starts on; every other bar follows in the meter.
        std::optional<double> barCount, barStartPpq;
    };

    struct Bar
    {
        double count, startPpq;
    };

    Point carriedOn() const noexcept;
    // Quarter notes the host moves in a number of samples.
    static double quarterNotes(const Point& point, double samples, double sampleRate) noexcept;
    // In quarter notes.
    static std::optional<double> barLength(const Point& point) noexcept;
    // The bar the point's quarter note lies in, counted on from the bar the host named.
    static std::optional<Bar> barAt(const Point& point) noexcept;

    double sampleRate;
    bool known = false;
    Point last; // at the first sample of the block the last message came in
    std::int64_t elapsed = 0;
};
} // namespace lv2time
