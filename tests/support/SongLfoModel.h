#pragma once

// What a tempo-synced LFO plays while it follows the song, from the song position alone: its first period
// begins at the song's start (quarter note 0, bar 1) and each lasts periodQuarters quarter notes. The
// wave at a phase p of its period is the generator's at p - pi, the oscillator's convention: "SIN" is
// sin(p - pi), "SQR" -1 over the first half and +1 over the second, "SAW" rises from -1 to +1, "INV" falls
// from +1 to -1.

#include <juce_core/juce_core.h>

#include <cmath>

namespace testing_support
{
struct SongLfoModel
{
    int wave = 0;
    double periodQuarters = 1.0;

    double value(double songQuarters) const
    {
        const double x = phase(songQuarters) - pi;
        switch (wave)
        {
        case 0:
            return std::sin(x);
        case 1:
            return x < 0.0 ? -1.0 : 1.0;
        case 2:
            return x / pi;
        default:
            return -x / pi;
        }
    }

    // Whether the wave jumps within margin (a phase) of the position, where a sample may land on either side.
    bool nearJump(double songQuarters, double margin) const
    {
        const double p = phase(songQuarters);
        const bool nearStart = p < margin || p > 2.0 * pi - margin;
        const bool nearHalf = std::abs(p - pi) < margin;
        return wave == 0 ? false : wave == 1 ? nearStart || nearHalf : nearStart;
    }

    double phase(double songQuarters) const
    {
        const double periods = songQuarters / periodQuarters;
        return 2.0 * pi * (periods - std::floor(periods));
    }

    static constexpr double pi = juce::MathConstants<double>::pi;
};
} // namespace testing_support
