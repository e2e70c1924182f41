#pragma once

#include "OpenProcessor.h"
#include "ProcessorHarness.h"
#include "RigLines.h"
#include "Signals.h"

#include <functional>
#include <vector>

namespace testing_support
{
// A prepared processor with a playing transport at 120 bpm, driven block by block.
class EngineRig
{
public:
    using Signal = testing_support::Signal;

    explicit EngineRig(double sampleRate = 48000.0, int blockSize = 512, int channels = 2);
    ~EngineRig();

    void set(const juce::String& id, float plain) { setPlain(processor, id, plain); }
    void setForLines(int stem, float plain);
    // Lines at 0 dB with no ramp, dry/wet fully wet with no ramp: line buffers then hold the gated signal.
    void settleGains();

    // Runs samples through in blocks of the given size (the prepared size when 0).
    Recording run(juce::int64 samples, const Signal& input, int blockSize = 0);
    Recording run(juce::int64 samples, int blockSize = 0) { return run(samples, ones, blockSize); }

    static float ones(int, juce::int64) { return 1.0f; }

    // A MIDI message for the block that holds this sample of the run, stamped with its place in it.
    void queueMidi(juce::int64 sample, const juce::MidiMessage& message)
    {
        midiQueue.push_back({sample, message});
    }

    OpenProcessor processor;
    FakePlayHead playHead;
    double sampleRate;
    int preparedBlockSize;
    int channels;
    juce::int64 position = 0;

private:
    std::vector<std::pair<juce::int64, juce::MidiMessage>> midiQueue;
};
} // namespace testing_support
