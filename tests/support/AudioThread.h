#pragma once

// Runs a rig's audio callback over a sine, block after block, on a thread of its own until stopped.

#include "EngineRig.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace testing_support
{
class AudioThread
{
public:
    // beforeBlock runs on the audio thread ahead of every block, as a host's automation, transport and
    // MIDI do; the block's MIDI starts empty.
    explicit AudioThread(EngineRig& rig,
                         std::function<void(long block, juce::MidiBuffer& midi)> beforeBlock = {})
        : beforeEachBlock(std::move(beforeBlock)), thread([this, &rig] { run(rig); })
    {
    }
    ~AudioThread() { stop(); }

    long blocks() const { return processed.load(); }

    // Returns the number of blocks processed.
    long stop()
    {
        running.store(false);
        if (thread.joinable())
            thread.join();
        return blocks();
    }

    static constexpr int blockSize = 256;

private:
    void run(EngineRig& rig)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (juce::int64 position = 0; running.load(); position += blockSize)
        {
            midi.clear();
            if (beforeEachBlock)
                beforeEachBlock(processed.load(), midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(channel, i, std::sin(0.01f * (float) (position + i)));
            rig.processor.processBlock(buffer, midi);
            processed.fetch_add(1);
        }
    }

    std::atomic<bool> running{true};
    std::atomic<long> processed{0};
    const std::function<void(long, juce::MidiBuffer&)> beforeEachBlock;
    std::thread thread;
};
} // namespace testing_support
