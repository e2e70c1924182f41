/*
 * Implements a stereo reverb of sixteen comb delays and eight all-pass delays, with the comb
 * arithmetic done four lanes at a time in SSE registers. setSampleRate sizes every delay from its
 * 44.1 kHz tuning and clears it. setParameters turns the settings into targets for five smoothed
 * values. processStereo splits each call into stretches in which no comb index wraps, and
 * processStretch feeds each sample's mono input to all combs, sums each channel's combs, runs the
 * sums through that channel's all-passes and mixes wet with dry.
 */
#include "ReverbTank.h"

#include <algorithm>
#include <xmmintrin.h>

namespace
{
// Delay::undenormalise in each lane.
__m128 undenormalise(__m128 x)
{
    // The same add-then-subtract of 0.1 as the scalar version, so each lane rounds exactly as one
    // comb would alone.
    const __m128 tenth = _mm_set1_ps(0.1f);
    return _mm_sub_ps(_mm_add_ps(x, tenth), tenth);
}
} // namespace

ReverbTank::ReverbTank()
{
    // Targets are set before the rate, so the reset ramps in setSampleRate start at these targets
    // rather than gliding from zero.
    setParameters(Parameters());
    setSampleRate(44100.0);
}

void ReverbTank::Delay::setSize(int newSize)
{
    // A new size allocates and restarts the index at 0; the same size keeps the index and only
    // zeroes the contents.
    if (newSize != size)
    {
        index = 0;
        buffer.assign((size_t) newSize, 0.0f);
        size = newSize;
    }
    clear();
}

void ReverbTank::Delay::clear() noexcept
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

void ReverbTank::setSampleRate(double sampleRate)
{
    // Lengths at 44.1 kHz; the right channel's are longer by a stereo spread.
    constexpr std::array<int, numCombs> combTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr std::array<int, numAllPasses> allPassTunings{556, 441, 341, 225};
    constexpr int stereoSpread = 23;
    // The rate is truncated to an integer before scaling.
    const int rate = (int) sampleRate;
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const int spread = channel == 0 ? 0 : stereoSpread;
        for (size_t i = 0; i < numCombs; ++i)
            combs[channel * numCombs + i].setSize((rate * (combTunings[i] + spread)) / 44100);
        for (size_t i = 0; i < numAllPasses; ++i)
            allPasses[channel][i].setSize((rate * (allPassTunings[i] + spread)) / 44100);
    }

    // The damping states are zeroed with the resized combs so no filter carries old sound.
    combStates.fill(0.0f);

    constexpr double smoothTime = 0.01;
    // Each reset snaps the ramp to its current target; later target changes glide over 10 ms.
    for (auto* ramp : {&damping, &feedback, &dryGain, &wetGain1, &wetGain2})
        ramp->reset(sampleRate, smoothTime);
}

void ReverbTank::setParameters(const Parameters& newParameters)
{
    // Width splits the wet gain between the same and the opposite channel: wetLevel 0.5 gives wet
    // 1.5, so width 1 gives 1.5 and 0, and width 0 gives 0.75 and 0.75.
    const float wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue(newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue(0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - newParameters.width));

    // Frozen, no new input enters and the combs recirculate undamped at feedback 1; the input gain
    // switches at once, unsmoothed.
    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;
    damping.setTargetValue(frozen ? 0.0f : newParameters.damping * 0.4f);
    // roomSize 0..1 maps feedback to 0.7..0.98.
    feedback.setTargetValue(frozen ? 1.0f : newParameters.roomSize * 0.28f + 0.7f);
}

void ReverbTank::reset() noexcept
{
    // Contents only: comb indices, all-pass indices and the ramps are untouched.
    for (auto& comb : combs)
        comb.clear();
    combStates.fill(0.0f);
    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            allPass.clear();
}

void ReverbTank::processStereo(float* left, float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        int stretch = numSamples - done;
        // Each stretch ends at the nearest comb wrap: 512 samples left with one comb at index 1100
        // of 1116 gives a stretch of 16.
        for (const auto& comb : combs)
            stretch = std::min(stretch, comb.size - comb.index);
        processStretch(left + done, right + done, stretch);
        done += stretch;
    }
}

// No comb wraps within the stretch, so each reads and writes at its index plus the sample's place in it.
void ReverbTank::processStretch(float* left, float* right, int numSamples) noexcept
{
    constexpr size_t lanes = numChannels * numCombs;
    std::array<float*, lanes> heads;
    for (size_t k = 0; k < lanes; ++k)
        heads[k] = combs[k].buffer.data() + combs[k].index;
    for (int i = 0; i < numSamples; ++i)
    {
        // Both channels feed every comb the same mono input.
        const float input = (left[i] + right[i]) * gain;
        const float damp = damping.getNextValue();
        const float feedbackLevel = feedback.getNextValue();
        const float undamped = 1.0f - damp;

        alignas(16) std::array<float, lanes> outputs, written;
        for (size_t k = 0; k < lanes; ++k)
            outputs[k] = heads[k][i];
        const __m128 undampedLanes = _mm_set1_ps(undamped), dampLanes = _mm_set1_ps(damp);
        const __m128 inputLanes = _mm_set1_ps(input), feedbackLanes = _mm_set1_ps(feedbackLevel);
        for (size_t k = 0; k < lanes; k += 4)
        {
            // One-pole damping per lane: out × (1 − damp) + previous state × damp, for four combs
            // per step.
            const __m128 state =
                undenormalise(_mm_add_ps(_mm_mul_ps(_mm_load_ps(&outputs[k]), undampedLanes),
                                         _mm_mul_ps(_mm_load_ps(&combStates[k]), dampLanes)));
            _mm_store_ps(&combStates[k], state);
            // The value written back is the input plus the damped state times the feedback.
            _mm_store_ps(&written[k],
                         undenormalise(_mm_add_ps(inputLanes, _mm_mul_ps(state, feedbackLanes))));
        }
        for (size_t k = 0; k < lanes; ++k)
            heads[k][i] = written[k];

        // Each channel sums its combs in their order.
        float outL = 0.0f, outR = 0.0f;
        for (size_t j = 0; j < numCombs; ++j)
        {
            outL += outputs[j];
            outR += outputs[numCombs + j];
        }
        for (size_t j = 0; j < numAllPasses; ++j)
        {
            // Left sums pass only through the left all-passes and right sums only through the
            // right, each chain in order 0 to 3.
            outL = allPasses[0][j].allPass(outL);
            outR = allPasses[1][j].allPass(outR);
        }

        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();
        const float wet2 = wetGain2.getNextValue();
        // wet2 feeds each channel from the opposite one; width 1 makes it 0 and keeps the channels
        // apart.
        left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
        right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
    }
    // Indices move only once the stretch is done, because each sample was addressed relative to
    // its comb's index.
    for (auto& comb : combs)
        comb.skip(numSamples);
}
