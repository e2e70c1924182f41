#pragma once

// One second of a line's audio, shared by the comb filter, the pitch shifter and the repeater.

#include "../SharedTables.h"

#include <algorithm>
#include <array>
#include <vector>

// Silences every channel of a buffer an effect keeps, without giving up its memory.
template <typename Channels> void clearChannels(Channels& channels)
{
    for (auto& channel : channels)
        std::fill(channel.begin(), channel.end(), 0.0f);
}

struct LineRingBuffer
{
    std::array<std::vector<float>, maxChannels> channels;
    int writeIndex = 0;
    int size = 0;

    bool isReady(int numChannels) const
    {
        if (size < 1)
            return false;
        for (int channel = 0; channel < numChannels; ++channel)
            if (channels[(size_t) channel].size() < (size_t) size)
                return false;
        return true;
    }

    // Moves the block in, leaving silence behind, and returns the ring position of its first sample.
    // The write index moves on by the whole block even when there are no channels to store.
    int moveBlockIn(juce::AudioBuffer<float>& buffer, int numChannels, int samples)
    {
        const int start = writeIndex;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            float* line = buffer.getWritePointer(channel);
            float* stored = channels[(size_t) channel].data();
            for (int j = 0, w = start; j < samples; ++j, w = w + 1 == size ? 0 : w + 1)
            {
                stored[w] = line[j];
                line[j] = 0.0f;
            }
        }
        writeIndex = (int) (((juce::int64) start + samples) % size);
        return start;
    }

    void clear()
    {
        clearChannels(channels);
        writeIndex = 0;
    }
};
