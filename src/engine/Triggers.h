#pragma once

// What runs a line's cycle besides the host's clock: MIDI notes and hits in the audio. The processor
// reads them at the start of each block into per-line lists of events at exact samples, which the
// sequencer works through as it does the restarts.

#include "../SharedTables.h"

#include <array>

namespace engine
{
// TRIGMODE's choices, in order.
enum class TriggerMode : int
{
    host,
    noteRestart,
    noteGate,
    oneShot,
    hit
};

struct TriggerEvent
{
    enum class Kind
    {
        // The line restarts its cycle here (a note-on, a hit).
        start,
        // The held note ends: the sounding block falls away and no other starts.
        release
    };

    int sample = 0;
    Kind kind = Kind::start;
    // What scales the level of the blocks the start sets off: the velocity's share, or 1.
    float level = 1.0f;
};

// A block's events for one line, in order of their samples. Fixed capacity: a host flooding a block
// with more notes than that loses the latest ones rather than making the audio thread allocate.
class TriggerEvents
{
public:
    static constexpr int capacity = 256;

    void clear() noexcept { count = 0; }
    void add(TriggerEvent event) noexcept
    {
        if (count < capacity)
            events[(size_t) count++] = event;
    }
    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const TriggerEvent& operator[](int index) const noexcept { return events[(size_t) index]; }

private:
    std::array<TriggerEvent, capacity> events{};
    int count = 0;
};

using LineTriggers = std::array<TriggerEvents, numLines>;

// Transients: a hit is the first sample at which the louder channel reaches the threshold, once the level
// has fallen back below it since the last hit and the hold-off has passed. The level follows peaks at
// once and falls within a few milliseconds, so a tone counts as one hit, not one per cycle. It looks at
// no sample ahead: it adds no latency.
class HitDetector
{
public:
    void prepare(double sampleRate);
    // Forgets the level and the last hit: the next transient counts at once.
    void reset() noexcept;

    // Calls onHit(sample) for each hit in the block.
    template <typename OnHit>
    void detect(const float* const* channels, int numChannels, int numSamples, float thresholdGain,
                int holdSamples, OnHit&& onHit) noexcept
    {
        for (int sample = 0; sample < numSamples; ++sample)
        {
            float peak = 0.0f;
            for (int channel = 0; channel < numChannels; ++channel)
                peak = std::max(peak, std::abs(channels[channel][sample]));
            if (step(peak, thresholdGain, holdSamples))
                onHit(sample);
        }
    }

private:
    bool step(float peak, float thresholdGain, int holdSamples) noexcept;

    float release = 0.99f;
    float level = 0.0f;
    bool armed = true;
    int sinceHit = 0;
};
} // namespace engine
