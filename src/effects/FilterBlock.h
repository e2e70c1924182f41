#pragma once

// Runs a block through one Filter per channel, for the decimator and "DISTORTION".

#include "../dsp/Filter.h"
#include "../SharedTables.h"
#include "Shapers.h"

#include <array>

using ChannelFilters = std::array<Filter, maxChannels>;

// Each sample through its channel's filter, the channels' recursions side by side. A huge but finite
// input can still come out beyond the range of a float.
inline void filterBlock(ChannelFilters& filters, float* const* samples, int channels, int count)
{
    for (int i = 0; i < count; ++i)
        for (int channel = 0; channel < channels; ++channel)
            samples[channel][i] = shaping::finiteOrZero(
                (float) filters[(size_t) channel].process((double) samples[channel][i]));
}

inline void resetFilters(ChannelFilters& filters)
{
    for (auto& filter : filters)
        filter.reset();
}
