/*
 * Drives the sequencer alone over the rig's lines: the constructor starts the transport and fills
 * an input of ones, run splits a stretch into blocks and gathers each line's buffer as its gate,
 * and runBlock does one block as the engine does, then spends the request and triggers and moves
 * the positions on.
 */
#include "SequencerRig.h"

namespace testing_support
{
SequencerRig::SequencerRig(double rate, int blockSize, int channelCount)
    : StageRig(rate, blockSize, channelCount)
{
    time.playing = true;
    sequencer.prepare(blockSize);
    // Ones on every channel, so each line buffer holds the gate times one: the gate itself.
    ones.setSize(maxChannels, blockSize);
    for (int channel = 0; channel < maxChannels; ++channel)
        juce::FloatVectorOperations::fill(ones.getWritePointer(channel), 1.0f, blockSize);
}

void SequencerRig::switchOn(int line, std::initializer_list<int> steps, int pattern)
{
    for (const int step : steps)
        patterns.setOn(pattern, line, step, true);
}

Gates SequencerRig::run(juce::int64 samples, int blockSize)
{
    const int size = blockSize > 0 ? blockSize : preparedBlockSize;
    return run(samples, [size] { return size; });
}

Gates SequencerRig::run(juce::int64 samples, const std::function<int()>& nextSize,
                        const BlockHook& beforeBlock)
{
    Gates gates;
    for (juce::int64 done = 0; done < samples;)
    {
        // The last block takes what is left: 1000 samples at 512 run as 512 then 488.
        const int length = (int) std::min<juce::int64>(nextSize(), samples - done);
        if (beforeBlock)
            beforeBlock(position, length);
        runBlock(length);
        for (size_t line = 0; line < (size_t) numLines; ++line)
            for (int channel = 0; channel < maxChannels; ++channel)
            {
                const float* gate = lines[line].buffer.getReadPointer(channel);
                auto& into = gates.lines[line][channel];
                into.insert(into.end(), gate, gate + length);
            }
        done += length;
    }
    return gates;
}

void SequencerRig::runBlock(int numSamples)
{
    // The input and the lines are sized for the prepared block, so no block may be longer.
    jassert(numSamples <= preparedBlockSize);
    audio.numSamples = numSamples;
    for (auto& line : lines)
        line.setUp();
    // The song place and tempo come first, so timing the lines and running them see this block's.
    const auto song = sequencer.followTime(time, clockSource, sampleRate);
    audio.bpm = (float) time.bpm;
    audio.playing = time.playing;
    audio.song = song ? std::optional<SongPlace>({song->start, song->perSample}) : std::nullopt;
    sequencer.timeLines(lines, time.bpm, sampleRate);
    sequencer.run(lines, ones, audio, barsPerRestart, idleSkipping, request, triggers);

    // A request holds for one block; it is reset so a later one counts from its block's first
    // sample.
    request.fromFirstSample = false;
    request.fromSample = 0;
    for (auto& events : triggers)
        events.clear();
    position += numSamples;
    if (time.ppq && time.playing)
        *time.ppq += numSamples * time.bpm / 60.0 / sampleRate;
}
} // namespace testing_support
