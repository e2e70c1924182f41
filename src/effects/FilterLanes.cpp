#include "FilterLanes.h"

#include <array>
#include <emmintrin.h>

namespace
{
using Lanes = __m128d;

// std::clamp's comparisons, operand order included, so NaN passes through as it does there.
inline Lanes clampCutoff(Lanes value)
{
    return _mm_min_pd(_mm_set1_pd(0.99), _mm_max_pd(_mm_set1_pd(0.01), value));
}

} // namespace

// One line's two filters, held in registers for the block.
class FilterLanePair
{
public:
    void load(const FilterLaneJob& lineJob)
    {
        job = &lineJob;
        mode = lineJob.filters[0].mode;
        const Filter& left = lineJob.filters[0];
        const Filter& right = lineJob.filters[1];
        cutoff = _mm_set_pd(right.cutoff, left.cutoff);
        resonance = _mm_set_pd(right.resonance, left.resonance);
        s0 = _mm_set_pd(right.stage0, left.stage0);
        s1 = _mm_set_pd(right.stage1, left.stage1);
        s2 = _mm_set_pd(right.stage2, left.stage2);
        s3 = _mm_set_pd(right.stage3, left.stage3);
    }

    void processSample(int i)
    {
        const Lanes c = clampCutoff(_mm_add_pd(cutoff, _mm_set1_pd((double) job->offsets[i])));
        const Lanes feedback = _mm_add_pd(resonance, _mm_div_pd(resonance, _mm_sub_pd(_mm_set1_pd(1.0), c)));

        float* left = job->channels[0];
        float* right = job->channels[1];
        const Lanes input = _mm_set_pd((double) right[i], (double) left[i]);
        s0 = _mm_add_pd(
            s0, _mm_mul_pd(c, _mm_add_pd(_mm_sub_pd(input, s0), _mm_mul_pd(feedback, _mm_sub_pd(s0, s1)))));
        s1 = _mm_add_pd(s1, _mm_mul_pd(c, _mm_sub_pd(s0, s1)));
        s2 = _mm_add_pd(s2, _mm_mul_pd(c, _mm_sub_pd(s1, s2)));
        s3 = _mm_add_pd(s3, _mm_mul_pd(c, _mm_sub_pd(s2, s3)));

        // x - x is 0 exactly when x is finite; a lane that is not loses its stages, as in Filter::process.
        // A branch rather than a mask keeps the check off the chain from one sample to the next.
        const Lanes sum = _mm_add_pd(_mm_add_pd(_mm_add_pd(s0, s1), s2), s3);
        const Lanes finite = _mm_cmpeq_pd(_mm_sub_pd(sum, sum), _mm_setzero_pd());
        if (_mm_movemask_pd(finite) != 3)
        {
            s0 = _mm_and_pd(s0, finite);
            s1 = _mm_and_pd(s1, finite);
            s2 = _mm_and_pd(s2, finite);
            s3 = _mm_and_pd(s3, finite);
        }

        const __m128 output = _mm_cvtpd_ps(result(input));
        left[i] = _mm_cvtss_f32(output);
        right[i] = _mm_cvtss_f32(_mm_shuffle_ps(output, output, 1));
    }

    Lanes result(Lanes input) const
    {
        switch (mode)
        {
        case 0:
            return s3;
        case 1:
            return _mm_sub_pd(s0, s3);
        case 2:
            return _mm_sub_pd(input, s3);
        default:
            return input;
        }
    }

    void store(int numSamples) const
    {
        Filter& left = job->filters[0];
        Filter& right = job->filters[1];
        // The modulation the last sample left, with the feedback amount it implies.
        if (numSamples > 0)
        {
            left.setCutoffMod((double) job->offsets[numSamples - 1]);
            right.setCutoffMod((double) job->offsets[numSamples - 1]);
        }
        storeLanes(s0, left.stage0, right.stage0);
        storeLanes(s1, left.stage1, right.stage1);
        storeLanes(s2, left.stage2, right.stage2);
        storeLanes(s3, left.stage3, right.stage3);
    }

    static void storeLanes(Lanes lanes, double& left, double& right)
    {
        left = _mm_cvtsd_f64(lanes);
        right = _mm_cvtsd_f64(_mm_unpackhi_pd(lanes, lanes));
    }

private:
    const FilterLaneJob* job = nullptr;
    int mode = 0;
    Lanes cutoff, resonance, s0, s1, s2, s3;
};

namespace
{
// The line count fixed at compile time, so the inner loop unrolls and the pairs' recursions interleave.
template <size_t count> void processPairs(const FilterLaneJob* jobs, int numSamples)
{
    std::array<FilterLanePair, count> pairs;
    for (auto& pair : pairs)
        pair.load(*jobs++);
    for (int i = 0; i < numSamples; ++i)
    {
#pragma GCC unroll 5
        for (auto& pair : pairs)
            pair.processSample(i);
    }
    for (const auto& pair : pairs)
        pair.store(numSamples);
}
} // namespace

namespace filterLanes
{
void process(const FilterLaneJob* jobs, int count, int numSamples)
{
    switch (count)
    {
    case 5:
        return processPairs<5>(jobs, numSamples);
    case 4:
        return processPairs<4>(jobs, numSamples);
    case 3:
        return processPairs<3>(jobs, numSamples);
    case 2:
        return processPairs<2>(jobs, numSamples);
    case 1:
        return processPairs<1>(jobs, numSamples);
    default:
        return;
    }
}

void processScalar(const FilterLaneJob& job, int numSamples)
{
    auto& left = job.filters[0];
    auto& right = job.filters[1];
    float* channel0 = job.channels[0];
    float* channel1 = job.channels[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const auto offset = (double) job.offsets[i];
        left.setCutoffMod(offset);
        channel0[i] = (float) left.process((double) channel0[i]);
        right.setCutoffMod(offset);
        channel1[i] = (float) right.process((double) channel1[i]);
    }
}
} // namespace filterLanes
