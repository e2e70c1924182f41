/*
 * Fills every channel of each line's buffer with the same signal, runs the filter stage over them,
 * and collects what each line buffer holds afterwards, block by block. Before each block the
 * transport fields are copied into the shared audio context and each line is set up for it.
 */
#include "LineFilterRig.h"

#include <utility>

namespace testing_support
{
LineFilterRig::LineFilterRig(double rate, int blockSize, int channelCount)
    : StageRig(rate, blockSize, channelCount)
{
    audio.playing = true;
    stage.prepare(blockSize);
}

std::vector<Channels> LineFilterRig::run(juce::int64 samples, const Signal& input, Placement placement,
                                         int blockSize)
{
    if (blockSize <= 0)
        blockSize = preparedBlockSize;
    // The constructor prepared the stage for preparedBlockSize, so a larger block would overrun
    // it.
    jassert(blockSize <= preparedBlockSize);
    std::vector<Channels> out((size_t) numLines);
    for (juce::int64 done = 0; done < samples; done += blockSize)
    {
        const int length = (int) std::min<juce::int64>(blockSize, samples - done);
        for (auto& line : lines)
            for (int channel = 0; channel < maxChannels; ++channel)
                for (int i = 0; i < length; ++i)
                    line.buffer.setSample(channel, i, input(channel, done + i));
        runBlock(length, placement);
        for (size_t line = 0; line < (size_t) numLines; ++line)
            for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
            {
                const float* filtered = lines[line].buffer.getReadPointer((int) channel);
                out[line][channel].insert(out[line][channel].end(), filtered, filtered + length);
            }
    }
    return out;
}

void LineFilterRig::runBlock(int numSamples, Placement placement)
{
    audio.numSamples = numSamples;
    audio.bpm = bpm;
    audio.song = song;
    for (auto& line : lines)
    {
        line.setUp();
        // std::exchange reads the mark and resets it to none, so a start or end a test marks is
        // applied to the next block only, after setUp.
        switch (std::exchange(marks[(size_t) line.number()], Mark::none))
        {
        case Mark::start:
            line.startBlock(0, sampleRate);
            break;
        case Mark::end:
            line.endBlock(0);
            break;
        case Mark::none:
            break;
        }
    }
    // Only post is passed on as a flag, so Placement::pre runs the stage in its place before the
    // effects.
    stage.run(lines, audio, placement == Placement::post);
}
} // namespace testing_support
