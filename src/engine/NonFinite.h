#pragma once

// Infinities and NaNs become silence before they reach a later stage or the host.

#include <juce_audio_basics/juce_audio_basics.h>

void zeroNonFinite(float* samples, int count);

inline void zeroNonFinite(juce::AudioBuffer<float>& buffer, int channels, int count)
{
    if (buffer.hasBeenCleared())
        return;
    for (int channel = 0; channel < channels; ++channel)
        zeroNonFinite(buffer.getWritePointer(channel), count);
}
