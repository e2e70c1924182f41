#include "SongTimeline.h"

#include <algorithm>
#include <cmath>

namespace brambleway
{
namespace
{
// Far beyond any render, yet with room to add a render's length: where positions that a tempo near zero or
// a bar far away would put past it stay.
constexpr auto lastSample = std::numeric_limits<juce::int64>::max() / 4;

juce::int64 nearestSample(double exact)
{
    return exact < (double) lastSample ? (juce::int64) std::llround(exact) : lastSample;
}
} // namespace

SongTimeline::SongTimeline(double bpm, double sampleRateToUse) : SongTimeline({}, bpm, {}, sampleRateToUse) {}

SongTimeline::SongTimeline(Meter meterToUse, double bpm, const std::vector<TempoChange>& changes,
                           double sampleRateToUse)
    : meter(meterToUse), sampleRate(sampleRateToUse)
{
    std::vector<Segment> ordered{{0.0, bpm}};
    for (const auto& change : changes)
        ordered.push_back({meter.quartersAt(change.at), change.bpm});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Segment& a, const Segment& b) { return a.quarters < b.quarters; });

    for (const auto& segment : ordered)
    {
        if (!segments.empty() && segments.back().quarters == segment.quarters)
            segments.pop_back();
        auto next = segment;
        next.exactSample = segments.empty() ? 0.0 : exactSampleAt(segment.quarters);
        next.sample = nearestSample(next.exactSample);
        segments.push_back(next);
    }
}

// Each segment's own time is a product of whole numbers over one division, so a bar of a whole-number
// tempo that falls exactly on a sample, or halfway between two, is computed exactly.
double SongTimeline::exactSampleAt(double quarters) const
{
    const auto after =
        std::upper_bound(segments.begin(), segments.end(), quarters,
                         [](double q, const Segment& segment) { return q < segment.quarters; });
    const auto& segment = *std::prev(after);
    return segment.exactSample + (quarters - segment.quarters) * 60.0 * sampleRate / segment.bpm;
}

juce::int64 SongTimeline::sampleAt(double quarters) const
{
    return nearestSample(exactSampleAt(quarters));
}

juce::int64 SongTimeline::sampleAtSeconds(double seconds) const
{
    return nearestSample(seconds * sampleRate);
}

const SongTimeline::Segment& SongTimeline::segmentAtExactSample(double sample) const
{
    const auto after =
        std::upper_bound(segments.begin(), segments.end(), sample,
                         [](double s, const Segment& segment) { return s < segment.exactSample; });
    return *std::prev(after);
}

double SongTimeline::quartersAtSample(juce::int64 sample) const
{
    const auto& segment = segmentAtExactSample((double) sample);
    return segment.quarters + ((double) sample - segment.exactSample) * segment.bpm / (60.0 * sampleRate);
}

std::vector<SongTimeline::Segment>::const_iterator SongTimeline::firstComingAfter(juce::int64 sample) const
{
    return std::upper_bound(segments.begin(), segments.end(), sample,
                            [](juce::int64 s, const Segment& segment) { return s < segment.sample; });
}

double SongTimeline::bpmAtSample(juce::int64 sample) const
{
    return std::prev(firstComingAfter(sample))->bpm;
}

std::optional<juce::int64> SongTimeline::nextChangeAfter(juce::int64 sample) const
{
    const auto next = firstComingAfter(sample);
    return next != segments.end() ? std::optional(next->sample) : std::nullopt;
}
} // namespace brambleway
