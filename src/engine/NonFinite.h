#pragma once

// Infinities and NaNs become silence before they reach a later stage or the host.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

inline void zeroNonFinite(float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
}

inline void zeroNonFinite(juce::AudioBuffer<float>& buffer, int channels, int count)
{
    if (buffer.hasBeenCleared())
        return;
    for (int channel = 0; channel < channels; ++channel)
        zeroNonFinite(buffer.getWritePointer(channel), count);
}
