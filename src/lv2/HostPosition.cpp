/*
 * Keeps the last time point taken from LV2 time messages and carries it forward by the samples
 * elapsed since, so JUCE's play head can be answered at any moment. receive folds each message
 * into that point, filling fields the message leaves out from the carried-on state. position
 * converts the current point to a PositionInfo.
 */
#include "HostPosition.h"

#include <cmath>

namespace lv2time
{
namespace
{
// A position a hair before a bar line, by rounding, still counts as on it.
constexpr double barTolerance = 1.0e-9;
} // namespace

double HostPosition::quarterNotes(const Point& point, double samples, double sampleRate) noexcept
{
    // samples · speed · bpm / 60 / rate: 48000 samples at 120 bpm, speed 1 and 48 kHz give 2
    // quarter notes. The result is 0 when there is no tempo.
    return point.bpm ? samples * point.speed * *point.bpm / 60.0 / sampleRate : 0.0;
}

std::optional<double> HostPosition::barLength(const Point& point) noexcept
{
    if (!point.beatsPerBar || !point.beatUnit || *point.beatsPerBar <= 0.0 || *point.beatUnit <= 0.0)
        return {};
    // The bar length in quarter notes: 6/8 gives 6 · 4 / 8 = 3.
    return *point.beatsPerBar * 4.0 / *point.beatUnit;
}

HostPosition::Point HostPosition::carriedOn() const noexcept
{
    auto now = last;
    now.frame += (double) elapsed * last.speed;
    if (now.ppq)
        *now.ppq += quarterNotes(last, (double) elapsed, sampleRate);
    return now;
}

std::optional<HostPosition::Bar> HostPosition::barAt(const Point& point) noexcept
{
    const auto length = barLength(point);
    if (!length || !point.ppq || !point.barCount || !point.barStartPpq)
        return {};
    // Whole bars since the last known bar start. With ppq 10, bar start 4 and length 3, bars is 2,
    // so the count rises by 2 and the bar starts at 10. The tolerance makes a quotient of
    // 1.9999999999 count as 2.
    const double bars = std::floor((*point.ppq - *point.barStartPpq) / *length + barTolerance);
    return Bar{*point.barCount + bars, *point.barStartPpq + bars * *length};
}

void HostPosition::receive(const Message& message, std::int64_t offset) noexcept
{
    // The point is carried to now before the message applies, so a change of meter counts from the
    // bar already reached.
    auto next = carriedOn();
    // The bar reached so far, in the meter so far: a new meter counts from there.
    if (const auto bar = barAt(next))
    {
        next.barCount = bar->count;
        next.barStartPpq = bar->startPpq;
    }

    next.speed = message.speed.value_or(next.speed);
    next.bpm = message.beatsPerMinute ? message.beatsPerMinute : next.bpm;
    next.beatsPerBar = message.beatsPerBar ? message.beatsPerBar : next.beatsPerBar;
    next.beatUnit = message.beatUnit ? message.beatUnit : next.beatUnit;

    const auto length = barLength(next);
    auto ppq = message.beat;
    // Without a beat, the position is rebuilt from bar and barBeat as though the meter never
    // changed: bar 2, barBeat 1 in 4/4 gives 9 quarter notes.
    if (!ppq && message.bar && message.barBeat && length)
        ppq = (*message.bar * *next.beatsPerBar + *message.barBeat) * 4.0 / *next.beatUnit;
    // Not from barBeat where a beat comes with it: JUCE's LV2 hosting counts barBeat in quarter notes.
    if (message.bar)
    {
        next.barCount = message.bar;
        next.barStartPpq.reset();
        if (length)
            next.barStartPpq = *message.bar * *length;
    }

    // The message describes the sample at offset, so frame and ppq are backed off by offset
    // samples. Because elapsed is reset to 0 below, carrying on adds those samples back.
    const auto before = (double) offset;
    if (message.frame)
        next.frame = *message.frame - before * next.speed;
    if (ppq)
        next.ppq = *ppq - quarterNotes(next, before, sampleRate);

    last = next;
    elapsed = 0;
    known = true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPosition::position() const noexcept
{
    if (!known)
        return {};
    const auto now = carriedOn();
    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples((juce::int64) std::llround(now.frame));
    info.setTimeInSeconds(now.frame / sampleRate);
    // Any non-zero speed, backwards included, counts as playing.
    info.setIsPlaying(now.speed != 0.0);
    if (now.bpm)
        info.setBpm(*now.bpm);
    if (now.ppq)
        info.setPpqPosition(*now.ppq);
    if (now.beatsPerBar && now.beatUnit)
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{(int) std::lround(*now.beatsPerBar),
                                                                 (int) std::lround(*now.beatUnit)});
    // A bar worked out from the position wins; otherwise the host's bar count is passed on without
    // a bar start.
    if (const auto bar = barAt(now))
    {
        info.setBarCount((juce::int64) bar->count);
        info.setPpqPositionOfLastBarStart(bar->startPpq);
    }
    else if (now.barCount)
    {
        info.setBarCount((juce::int64) *now.barCount);
    }
    return info;
}
} // namespace lv2time
