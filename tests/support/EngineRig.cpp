/*
 * Lays the processor out as mono or stereo with its side-chain disabled, prepares it behind the
 * fake play head, and feeds it a signal block by block. It records both the host buffer and every
 * line buffer. position and the play head's sample position advance together, so the signal,
 * queued MIDI and transport carry on from earlier runs.
 */
#include "EngineRig.h"

namespace testing_support
{
EngineRig::EngineRig(double rate, int blockSize, int channelCount)
    : sampleRate(rate), preparedBlockSize(blockSize), channels(channelCount)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.inputBuses.add(juce::AudioChannelSet::disabled()); // the side-chain
    layout.outputBuses.add(set);
    const bool laidOut = processor.setBusesLayout(layout);
    jassert(laidOut);
    juce::ignoreUnused(laidOut);
    processor.setPlayHead(&playHead);
    processor.prepareToPlay(sampleRate, blockSize);
}

EngineRig::~EngineRig()
{
    processor.setPlayHead(nullptr);
}

void EngineRig::setForLines(int stem, float plain)
{
    for (int line = 0; line < numLines; ++line)
        set(lineParameterID(stem, line), plain);
}

void EngineRig::settleGains()
{
    setForLines(Stem::LineVolume, 0.0f);
    // Pinning each smoother's current and target at 1 after the writes keeps any ramp from earlier
    // values out of the first blocks.
    for (auto& line : processor.lines)
        line.volumeSmoother.setCurrentAndTargetValue(1.0f);
    set("GLOBALDRYWET", 1.0f);
    processor.mixer.dryWetSmoother.setCurrentAndTargetValue(1.0f);
}

Recording EngineRig::run(juce::int64 samples, const Signal& input, int blockSize)
{
    if (blockSize <= 0)
        blockSize = preparedBlockSize;
    Recording recording;
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 done = 0; done < samples; done += blockSize)
    {
        const int length = (int) std::min<juce::int64>(blockSize, samples - done);
        // avoidReallocating keeps the allocation, so a short last block only shrinks the buffer's
        // size.
        buffer.setSize(channels, length, false, false, true);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample(channel, i, input(channel, position + i));

        midi.clear();
        // A message lands in the block whose range from position to position + length holds its
        // sample, offset into it: at sample 600 with 512-sample blocks it goes into the second
        // block at offset 88. The queue is never cleared, so messages whose sample is already
        // behind position are not sent again.
        for (const auto& [at, message] : midiQueue)
            if (at >= position && at < position + length)
                midi.addEvent(message, (int) (at - position));
        processor.processBlock(buffer, midi);
        playHead.samplePosition += length;
        position += length;

        for (int channel = 0; channel < channels; ++channel)
        {
            const float* out = buffer.getReadPointer(channel);
            recording.output[channel].insert(recording.output[channel].end(), out, out + length);
        }
        // A longer block runs in slices and leaves only its last slice in the line buffers.
        if (length > preparedBlockSize)
            continue;
        for (int line = 0; line < numLines; ++line)
            for (int channel = 0; channel < maxChannels; ++channel)
            {
                const float* gated = processor.lines[(size_t) line].buffer.getReadPointer(channel);
                auto& into = recording.lines[line][channel];
                into.insert(into.end(), gated, gated + length);
            }
    }
    return recording;
}
} // namespace testing_support
