#pragma once

// Test signals, by channel and sample index, and measurements over stretches of recorded samples.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace testing_support
{
using Signal = std::function<float(int channel, juce::int64 sample)>;

// Sample indices where a gate opens: non-zero after zero (or at the start).
inline std::vector<juce::int64> gateOpenings(const std::vector<float>& gate)
{
    std::vector<juce::int64> openings;
    for (size_t i = 0; i < gate.size(); ++i)
        if (gate[i] != 0.0f && (i == 0 || gate[i - 1] == 0.0f))
            openings.push_back((juce::int64) i);
    return openings;
}

inline float silence(int, juce::int64)
{
    return 0.0f;
}

inline Signal impulseAt(juce::int64 at)
{
    return [at](int, juce::int64 i) { return i == at ? 1.0f : 0.0f; };
}

// Every sample of a vector as the signal of every channel, 0 beyond its end.
inline Signal samplesOf(std::vector<float> values)
{
    return [values = std::move(values)](int, juce::int64 i)
    { return i < (juce::int64) values.size() ? values[(size_t) i] : 0.0f; };
}

// Two unrelated sines, so no stretch of it repeats within a few seconds.
inline float busy(int channel, juce::int64 i)
{
    return 0.4f * std::sin(0.0123f * (float) i + (float) channel) + 0.3f * std::sin(0.371f * (float) i);
}

// A bright partial over a slow one, different on each channel.
inline float music(int channel, juce::int64 i)
{
    return 0.5f * std::sin(0.031f * (float) i + (float) channel) + 0.2f * std::sin(0.0071f * (float) i);
}

inline double rms(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt(sum / (double) (to - from));
}

inline double rms(const std::vector<float>& samples)
{
    return rms(samples, 0, samples.size());
}

inline float peak(const std::vector<float>& samples, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = from; i < to; ++i)
        largest = std::max(largest, std::abs(samples[i]));
    return largest;
}

inline double sum(const std::vector<float>& samples, size_t from, size_t to)
{
    double total = 0.0;
    for (size_t i = from; i < to; ++i)
        total += samples[i];
    return total;
}

// Centre of mass of the samples in [from, to): where an interpolated echo sits.
inline double centroid(const std::vector<float>& samples, size_t from, size_t to)
{
    double total = 0.0, weighted = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        total += samples[i];
        weighted += (double) i * samples[i];
    }
    return weighted / total;
}

// Frequency of a periodic signal from its first and last rising zero crossings in [from, to).
inline double frequencyOf(const std::vector<float>& samples, size_t from, size_t to, double sampleRate)
{
    std::vector<double> crossings;
    for (size_t i = from + 1; i < to; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back((double) (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]));
    if (crossings.size() < 2)
        return 0.0;
    return (double) (crossings.size() - 1) * sampleRate / (crossings.back() - crossings.front());
}
} // namespace testing_support
