/*
 * Runs several lines' stereo four-stage filters over one block together, each line given as a
 * FilterLaneJob with two Filters, two channel pointers and per-sample cutoff offsets. load copies
 * a job's filter state into vector lanes, and processSample advances every lane one sample and
 * writes the outputs back into the channels in place. store then returns the stages to the Filter
 * objects; it must follow the block's last processSample. With SSE2 each line fills one two-lane
 * pair; with AVX two lines share a four-lane quad and an odd line takes a pair. processScalar does
 * the same work one channel at a time through Filter's own setCutoffMod and process.
 */
#include "FilterLanes.h"

#include <array>
#include <immintrin.h>

namespace
{
using Lanes = __m128d;

// std::clamp's comparisons, operand order included, so NaN passes through as it does there.
inline Lanes clampCutoff(Lanes value)
{
    // An offset pushing past the range is pinned: cutoff 0.95 plus offset 0.2 gives 0.99.
    return _mm_min_pd(_mm_set1_pd(0.99), _mm_max_pd(_mm_set1_pd(0.01), value));
}

} // namespace

// One line's two filters, held in registers for the block.
class FilterLanePair
{
public:
    void load(const FilterLaneJob& lineJob)
    {
        // Only the pointer is kept, and processSample and store read through it, so the job must
        // live until store.
        job = &lineJob;
        // Only the left filter's mode is read; it selects the output of both channels.
        mode = lineJob.filters[0].mode;
        const Filter& left = lineJob.filters[0];
        const Filter& right = lineJob.filters[1];
        // _mm_set_pd takes the high lane first, so lane 0 holds the left channel and lane 1 the
        // right.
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
        // feedback = resonance × (1 + 1/(1 − c)), with the clamp keeping the divisor at least
        // 0.01: resonance 0.5 gives 1.5 at c = 0.5 and 50.5 at c = 0.99.
        const Lanes feedback = _mm_add_pd(resonance, _mm_div_pd(resonance, _mm_sub_pd(_mm_set1_pd(1.0), c)));

        float* left = job->channels[0];
        float* right = job->channels[1];
        const Lanes input = _mm_set_pd((double) right[i], (double) left[i]);
        // Four one-pole stages in series, each moving the fraction c toward the stage before it.
        // The first also adds feedback times (s0 − s1), so s1 must still hold the previous
        // sample's value here.
        s0 = _mm_add_pd(
            s0, _mm_mul_pd(c, _mm_add_pd(_mm_sub_pd(input, s0), _mm_mul_pd(feedback, _mm_sub_pd(s0, s1)))));
        s1 = _mm_add_pd(s1, _mm_mul_pd(c, _mm_sub_pd(s0, s1)));
        s2 = _mm_add_pd(s2, _mm_mul_pd(c, _mm_sub_pd(s1, s2)));
        s3 = _mm_add_pd(s3, _mm_mul_pd(c, _mm_sub_pd(s2, s3)));

        // x - x is 0 exactly when x is finite; a lane that is not loses its stages, as in Filter::process.
        // A branch rather than a mask keeps the check off the chain from one sample to the next.
        const Lanes sum = _mm_add_pd(_mm_add_pd(_mm_add_pd(s0, s1), s2), s3);
        const Lanes finite = _mm_cmpeq_pd(_mm_sub_pd(sum, sum), _mm_setzero_pd());
        // A mask of 3 means both lanes are finite. Finite stages whose sum overflows also clear
        // their lane.
        if (_mm_movemask_pd(finite) != 3)
        {
            s0 = _mm_and_pd(s0, finite);
            s1 = _mm_and_pd(s1, finite);
            s2 = _mm_and_pd(s2, finite);
            s3 = _mm_and_pd(s3, finite);
        }

        // The two doubles narrow into the lower two floats; the shuffle brings lane 1 down for the
        // right channel.
        const __m128 output = _mm_cvtpd_ps(result(input));
        left[i] = _mm_cvtss_f32(output);
        right[i] = _mm_cvtss_f32(_mm_shuffle_ps(output, output, 1));
    }

    Lanes result(Lanes input) const
    {
        // Mode 0 gives s3, 1 gives s0 − s3, 2 gives input − s3, and any other mode passes the
        // input unchanged.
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
            // Only the stages and this cutoff modulation are written back. cutoff and resonance
            // were only read.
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
        // Lane 0 is read directly; the high lane is first copied down by the unpack.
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
    // Pairs start default-constructed; load sets every member that processSample reads.
    std::array<FilterLanePair, count> pairs;
    for (auto& pair : pairs)
        pair.load(*jobs++);
    // Sample-outer order finishes every line's sample i before i + 1. The lines share no state, so
    // their order within a sample does not matter.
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

// Two lines in one AVX register each step, [left a, right a, left b, right b]: the same operations as the
// pairs, lane for lane, on processors that have AVX.
#pragma GCC push_options
#pragma GCC target("avx")

class FilterLaneQuad
{
public:
    using Lanes = __m256d;

    void load(const FilterLaneJob& a, const FilterLaneJob& b)
    {
        jobs = {&a, &b};
        modes = {a.filters[0].mode, b.filters[0].mode};
        // Lane order [left a, right a, left b, right b]; every register set below follows it.
        const Filter* f[4] = {&a.filters[0], &a.filters[1], &b.filters[0], &b.filters[1]};
        cutoff = _mm256_set_pd(f[3]->cutoff, f[2]->cutoff, f[1]->cutoff, f[0]->cutoff);
        resonance = _mm256_set_pd(f[3]->resonance, f[2]->resonance, f[1]->resonance, f[0]->resonance);
        s0 = _mm256_set_pd(f[3]->stage0, f[2]->stage0, f[1]->stage0, f[0]->stage0);
        s1 = _mm256_set_pd(f[3]->stage1, f[2]->stage1, f[1]->stage1, f[0]->stage1);
        s2 = _mm256_set_pd(f[3]->stage2, f[2]->stage2, f[1]->stage2, f[0]->stage2);
        s3 = _mm256_set_pd(f[3]->stage3, f[2]->stage3, f[1]->stage3, f[0]->stage3);
        // −1 sets every bit of a lane. A filter with a mode outside 0..2 leaves all three masks
        // zero in its lane.
        for (size_t lane = 0; lane < 4; ++lane)
            for (int mode = 0; mode < 3; ++mode)
                modeMasks[(size_t) mode][lane] = f[lane]->mode == mode ? -1 : 0;
    }

    void processSample(int i)
    {
        const float offsetA = jobs[0]->offsets[i];
        const float offsetB = jobs[1]->offsets[i];
        // _mm_set_ps also takes the high lane first: lanes 0 and 1 get line a's offset, and lanes
        // 2 and 3 get line b's, before widening to doubles.
        const Lanes offsets = _mm256_cvtps_pd(_mm_set_ps(offsetB, offsetB, offsetA, offsetA));
        const Lanes c = _mm256_min_pd(_mm256_set1_pd(0.99),
                                      _mm256_max_pd(_mm256_set1_pd(0.01), _mm256_add_pd(cutoff, offsets)));
        const Lanes feedback =
            _mm256_add_pd(resonance, _mm256_div_pd(resonance, _mm256_sub_pd(_mm256_set1_pd(1.0), c)));

        float* channels[4] = {jobs[0]->channels[0], jobs[0]->channels[1], jobs[1]->channels[0],
                              jobs[1]->channels[1]};
        const Lanes input =
            _mm256_cvtps_pd(_mm_set_ps(channels[3][i], channels[2][i], channels[1][i], channels[0][i]));
        s0 = _mm256_add_pd(s0,
                           _mm256_mul_pd(c, _mm256_add_pd(_mm256_sub_pd(input, s0),
                                                          _mm256_mul_pd(feedback, _mm256_sub_pd(s0, s1)))));
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(c, _mm256_sub_pd(s0, s1)));
        s2 = _mm256_add_pd(s2, _mm256_mul_pd(c, _mm256_sub_pd(s1, s2)));
        s3 = _mm256_add_pd(s3, _mm256_mul_pd(c, _mm256_sub_pd(s2, s3)));

        const Lanes sum = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s0, s1), s2), s3);
        const Lanes finite = _mm256_cmp_pd(_mm256_sub_pd(sum, sum), _mm256_setzero_pd(), _CMP_EQ_OQ);
        // A mask of 15 means all four lanes are finite.
        if (_mm256_movemask_pd(finite) != 15)
        {
            s0 = _mm256_and_pd(s0, finite);
            s1 = _mm256_and_pd(s1, finite);
            s2 = _mm256_and_pd(s2, finite);
            s3 = _mm256_and_pd(s3, finite);
        }

        // _mm_store_ps needs 16-byte alignment.
        alignas(16) float output[4];
        _mm_store_ps(output, _mm256_cvtpd_ps(result(input)));
        for (size_t lane = 0; lane < 4; ++lane)
            channels[lane][i] = output[lane];
    }

    Lanes result(Lanes input) const
    {
        // When both lines' left filters share a mode, a single switch serves all four lanes.
        if (modes[0] == modes[1])
            switch (modes[0])
            {
            case 0:
                return s3;
            case 1:
                return _mm256_sub_pd(s0, s3);
            case 2:
                return _mm256_sub_pd(input, s3);
            default:
                return input;
            }
        // Each lane picks its own mode's result; a lane in no listed mode passes its input.
        const Lanes lowPass = mask(0), bandPass = mask(1), highPass = mask(2);
        const Lanes through =
            _mm256_andnot_pd(_mm256_or_pd(_mm256_or_pd(lowPass, bandPass), highPass), input);
        // At most one mask is set in a lane, and otherwise through is, so OR-ing the masked terms
        // leaves exactly one result per lane.
        return _mm256_or_pd(
            _mm256_or_pd(_mm256_and_pd(lowPass, s3), _mm256_and_pd(bandPass, _mm256_sub_pd(s0, s3))),
            _mm256_or_pd(_mm256_and_pd(highPass, _mm256_sub_pd(input, s3)), through));
    }

    void store(int numSamples) const
    {
        // _mm256_store_pd needs 32-byte alignment.
        alignas(32) double lanes[4][4];
        _mm256_store_pd(lanes[0], s0);
        _mm256_store_pd(lanes[1], s1);
        _mm256_store_pd(lanes[2], s2);
        _mm256_store_pd(lanes[3], s3);
        for (size_t n = 0; n < 2; ++n)
            for (size_t channel = 0; channel < 2; ++channel)
            {
                Filter& filter = jobs[n]->filters[channel];
                // Line n's channel sits in lane 2n + channel, as in load.
                const size_t lane = 2 * n + channel;
                filter.stage0 = lanes[0][lane];
                filter.stage1 = lanes[1][lane];
                filter.stage2 = lanes[2][lane];
                filter.stage3 = lanes[3][lane];
                if (numSamples > 0)
                    filter.setCutoffMod((double) jobs[n]->offsets[numSamples - 1]);
            }
    }

private:
    Lanes mask(int mode) const
    {
        // An unaligned load, since the array of long long is only guaranteed 8-byte alignment.
        return _mm256_castsi256_pd(_mm256_loadu_si256((const __m256i*) modeMasks[(size_t) mode].data()));
    }

    std::array<const FilterLaneJob*, 2> jobs{};
    std::array<int, 2> modes{};
    std::array<std::array<long long, 4>, 3> modeMasks{};
    Lanes cutoff, resonance, s0, s1, s2, s3;
};

namespace
{
// Pairs of lines in AVX registers, an odd one out in SSE2 lanes, all in one loop.
template <size_t quads, size_t pairs> void processQuads(const FilterLaneJob* jobs, int numSamples)
{
    std::array<FilterLaneQuad, quads> wide;
    std::array<FilterLanePair, pairs> narrow;
    for (auto& quad : wide)
    {
        // Quads take jobs two at a time from the front, and any remaining job goes to a pair.
        quad.load(jobs[0], jobs[1]);
        jobs += 2;
    }
    for (auto& pair : narrow)
        pair.load(*jobs++);
    // Both widths advance in the same sample loop, so every line reaches sample i before any line
    // moves on.
    for (int i = 0; i < numSamples; ++i)
    {
        for (auto& quad : wide)
            quad.processSample(i);
        for (auto& pair : narrow)
            pair.processSample(i);
    }
    for (const auto& quad : wide)
        quad.store(numSamples);
    for (const auto& pair : narrow)
        pair.store(numSamples);
}

void processAvx(const FilterLaneJob* jobs, int count, int numSamples)
{
    // Five jobs become two quads and a pair, three become a quad and a pair. A count outside 1 to
    // 5 processes nothing.
    switch (count)
    {
    case 5:
        return processQuads<2, 1>(jobs, numSamples);
    case 4:
        return processQuads<2, 0>(jobs, numSamples);
    case 3:
        return processQuads<1, 1>(jobs, numSamples);
    case 2:
        return processQuads<1, 0>(jobs, numSamples);
    case 1:
        return processQuads<0, 1>(jobs, numSamples);
    default:
        return;
    }
}
} // namespace
#pragma GCC pop_options

namespace
{
void processSse2(const FilterLaneJob* jobs, int count, int numSamples)
{
    switch (count)
    {
    // A count outside 1 to 5 processes nothing, as in processAvx.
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
} // namespace

namespace filterLanes
{
Width widest()
{
    // The static local runs the CPU check on the first call only; later calls return the stored
    // width.
    static const Width width = __builtin_cpu_supports("avx") ? Width::avx : Width::sse2;
    return width;
}

void process(const FilterLaneJob* jobs, int count, int numSamples, Width width)
{
    // Only this region was compiled for AVX, so width should be avx only where widest() reports
    // it.
    if (width == Width::avx)
        processAvx(jobs, count, numSamples);
    else
        processSse2(jobs, count, numSamples);
}

// Both channels take the same offset each sample, and setCutoffMod runs before each process call.
// The Filters therefore end the block holding the last offset, as store leaves them.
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
