/*
 * Feeds the mixer a dry signal in the host buffer and a signal per line in each line buffer. It
 * then records the mixed output and what each line buffer holds after mixing. position carries on
 * from run to run, so both signals continue rather than restart.
 */
#include "MixerRig.h"

namespace testing_support
{
MixerRig::MixerRig(double rate, int blockSize, int channelCount) : StageRig(rate, blockSize, channelCount)
{
    buffer.setSize(channels, blockSize);
    mixer.prepare(sampleRate, blockSize);
    for (auto& line : lines)
        mixer.silenceMeters(line);
}

Recording MixerRig::run(juce::int64 samples, const LineSignal& lineInput, const Signal& dry, int blockSize)
{
    if (blockSize <= 0)
        blockSize = preparedBlockSize;
    // The buffer and the mixer were prepared for preparedBlockSize samples, so a larger block is
    // not allowed.
    jassert(blockSize <= preparedBlockSize);
    Recording mix;
    for (juce::int64 done = 0; done < samples; done += blockSize)
    {
        const int length = (int) std::min<juce::int64>(blockSize, samples - done);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample(channel, i, dry(channel, position + i));
        for (auto& line : lines)
            for (int channel = 0; channel < maxChannels; ++channel)
                for (int i = 0; i < length; ++i)
                    line.buffer.setSample(channel, i, lineInput(line.number(), channel, position + i));
        runBlock(length);
        position += length;

        for (int channel = 0; channel < channels; ++channel)
        {
            const float* out = buffer.getReadPointer(channel);
            mix.output[channel].insert(mix.output[channel].end(), out, out + length);
        }
        for (size_t line = 0; line < (size_t) numLines; ++line)
            for (int channel = 0; channel < maxChannels; ++channel)
            {
                const float* mixed = lines[line].buffer.getReadPointer(channel);
                mix.lines[line][channel].insert(mix.lines[line][channel].end(), mixed, mixed + length);
            }
    }
    return mix;
}

void MixerRig::runBlock(int numSamples)
{
    audio.numSamples = numSamples;
    // mix writes its result into the same buffer the rig reads the output from, so the dry input
    // must be copied out of it first.
    mixer.copyDryInput(buffer, audio);
    mixer.mix(buffer, lines, audio, levels);
}
} // namespace testing_support
