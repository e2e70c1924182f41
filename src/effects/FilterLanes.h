#pragma once

// The line filters of several lines run side by side: a line's two channels share one SSE2 register and
// the lines' recursions interleave, so no single filter's chain of dependent operations sets the pace.

#include "../dsp/Filter.h"

// One line's work for a block: its two filters (channel 0, channel 1), the cutoff offset of every sample
// and the two channels it filters in place.
struct FilterLaneJob
{
    Filter* filters = nullptr;
    const float* offsets = nullptr;
    float* channels[2] = {};
};

namespace filterLanes
{
// SSE2 lanes are always there on x86-64; AVX ones only where the processor has them.
enum class Width
{
    sse2,
    avx
};
Width widest();

// Per sample and channel the same operations in the same order as Filter::setCutoffMod followed by
// Filter::process, so the result is bit-identical to processScalar. Both filters of a job share a mode.
void process(const FilterLaneJob* jobs, int count, int numSamples, Width width = widest());

// The reference: one filter call after the other, channel 0 first.
void processScalar(const FilterLaneJob& job, int numSamples);
} // namespace filterLanes
