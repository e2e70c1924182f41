/*
 * Drives one catalogue effect through a line the rig owns. runInBlocks copies each stretch of the
 * signal into the buffer, calls back to process it, and appends what is left there. EffectRig
 * hands that to process, which retimes the gate and builds the effect's context from the rig's
 * transport fields.
 */
#include "EffectRig.h"

namespace testing_support
{
Channels runInBlocks(juce::AudioBuffer<float>& buffer, juce::int64 samples, const Signal& input,
                     int blockSize, const std::function<void(int length)>& process)
{
    Channels out;
    for (juce::int64 done = 0; done < samples; done += blockSize)
    {
        // The last block is short when samples is not a multiple of blockSize: 1000 samples in
        // blocks of 512 run as 512, then 488.
        const int length = (int) std::min<juce::int64>(blockSize, samples - done);
        for (int channel = 0; channel < maxChannels; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample(channel, i, input(channel, done + i));
        process(length);
        for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
        {
            const float* samplesOut = buffer.getReadPointer((int) channel);
            out[channel].insert(out[channel].end(), samplesOut, samplesOut + length);
        }
    }
    return out;
}

EffectRig::EffectRig(int effectTypeToRun, double rate, int blockSize, int lineToRun)
    : effectType(effectTypeToRun), sampleRate(rate), preparedBlockSize(blockSize), line(lineToRun)
{
    rigLines.prepareLine(engineLine, line,
                         {sampleRate, (juce::uint32) blockSize, (juce::uint32) maxChannels});
}

void EffectRig::set(int stem, float plain)
{
    // The processor hands the chorus its delay when the parameter changes.
    if (rigLines.set(stem, line, plain) && stem == Stem::CHORUSDELAY)
        effect<ChorusEffect>().setDelayTarget(rigLines.live(stem, line));
}

std::vector<float> EffectRig::run(juce::int64 samples, const Signal& input, int blockSize, int channels)
{
    return runChannels(samples, input, blockSize, channels).front();
}

EffectRig::Channels EffectRig::runChannels(juce::int64 samples, const Signal& input, int blockSize,
                                           int channels)
{
    // Zero or a negative size picks the prepared size; a larger one trips the assert, since the
    // line was prepared for preparedBlockSize samples only.
    if (blockSize <= 0)
        blockSize = preparedBlockSize;
    jassert(blockSize <= preparedBlockSize);
    return runInBlocks(buffer, samples, input, blockSize,
                       [this, channels](int length) { process(length, channels); });
}

void EffectRig::process(int numSamples, int numChannels)
{
    // The gate is retimed from blockLength on every block, so a change a test makes to it takes
    // hold from the next block.
    engineLine.gate.setTiming(blockLength, 0.0f, 0.0f, blockLength);
    auto context = engineLine.effectContext({numSamples, numChannels, sampleRate, bpm, playing, song});
    // visitEffect picks the effect by its catalogue index, so only the effect chosen at
    // construction processes the block.
    visitEffect(engineLine.effects, (size_t) effectType,
                [&context](auto& effect) { effect.process(context); });
}

void EffectRig::reset()
{
    engineLine.reset();
}

void EffectRig::startBlock(int sample)
{
    engineLine.startBlock(sample, sampleRate);
}
} // namespace testing_support
