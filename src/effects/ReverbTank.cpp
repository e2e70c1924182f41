#include "ReverbTank.h"

ReverbTank::ReverbTank()
{
    setParameters(Parameters());
    setSampleRate(44100.0);
}

void ReverbTank::Delay::setSize(int newSize)
{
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
    last = 0.0f;
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

void ReverbTank::setSampleRate(double sampleRate)
{
    // Lengths at 44.1 kHz; the right channel's are longer by a stereo spread.
    constexpr std::array<int, numCombs> combTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr std::array<int, numAllPasses> allPassTunings{556, 441, 341, 225};
    constexpr int stereoSpread = 23;
    const int rate = (int) sampleRate;
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        const int spread = channel == 0 ? 0 : stereoSpread;
        for (size_t i = 0; i < numCombs; ++i)
            combs[channel][i].setSize((rate * (combTunings[i] + spread)) / 44100);
        for (size_t i = 0; i < numAllPasses; ++i)
            allPasses[channel][i].setSize((rate * (allPassTunings[i] + spread)) / 44100);
    }

    constexpr double smoothTime = 0.01;
    for (auto* ramp : {&damping, &feedback, &dryGain, &wetGain1, &wetGain2})
        ramp->reset(sampleRate, smoothTime);
}

void ReverbTank::setParameters(const Parameters& newParameters)
{
    const float wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue(newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue(0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;
    damping.setTargetValue(frozen ? 0.0f : newParameters.damping * 0.4f);
    feedback.setTargetValue(frozen ? 1.0f : newParameters.roomSize * 0.28f + 0.7f);
}

void ReverbTank::reset() noexcept
{
    for (auto& channel : combs)
        for (auto& comb : channel)
            comb.clear();
    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            allPass.clear();
}

void ReverbTank::processStereo(float* left, float* right, int numSamples) noexcept
{
    auto& combsL = combs[0];
    auto& combsR = combs[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const float input = (left[i] + right[i]) * gain;
        const float damp = damping.getNextValue();
        const float feedbackLevel = feedback.getNextValue();
        const float undamped = 1.0f - damp;

        float outL = 0.0f, outR = 0.0f;
        for (size_t j = 0; j < numCombs; ++j)
        {
            outL += combsL[j].comb(input, undamped, damp, feedbackLevel);
            outR += combsR[j].comb(input, undamped, damp, feedbackLevel);
        }
        for (size_t j = 0; j < numAllPasses; ++j)
        {
            outL = allPasses[0][j].allPass(outL);
            outR = allPasses[1][j].allPass(outR);
        }

        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();
        const float wet2 = wetGain2.getNextValue();
        left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
        right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
    }
}
