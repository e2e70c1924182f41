#include "EffectRig.h"

#include "state/ParameterLayout.h"

#include <utility>

namespace testing_support
{
Channels runInBlocks(juce::AudioBuffer<float>& buffer, juce::int64 samples, const Signal& input,
                     int blockSize, const std::function<void(int length)>& process)
{
    Channels out;
    for (juce::int64 done = 0; done < samples; done += blockSize)
    {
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
    for (const auto& spec : perLineParameterSpecs())
    {
        const auto stem = (size_t) spec.stem;
        parameters[stem] = makeParameter(spec, lineParameterID(spec.stem, line), line);
        // A parameter tree starts from the unsnapped default, and a fresh tree state then writes the
        // snapped one.
        const auto& parameter = *parameters[stem];
        values[stem] = parameter.getNormalisableRange().convertFrom0to1(parameter.getDefaultValue());
        stemValues[stem][(size_t) line] = &values[stem];
        set(spec.stem, parameter.convertFrom0to1(parameter.getDefaultValue()));
    }

    engineLine.bind(line, {stemValues, patterns, swing, triggerMode});
    engineLine.prepare({sampleRate, (juce::uint32) blockSize, (juce::uint32) maxChannels});
    engineLine.automation.flatten();
    // The rig never runs a cycle: its line reads its flat curves in the middle of one.
    engineLine.automation.beginBlock(true, 0.5f);
}

void EffectRig::automate(int stem, float m)
{
    // A height y reads as 1 - 2y: m exactly for the dyadic values tests draw.
    const float y = 0.5f - 0.5f * m;
    engineLine.automation.curves[(size_t) stem] = {{0.0f, y}, {1.0f, y}};
}

void EffectRig::set(int stem, float plain)
{
    auto& parameter = *parameters[(size_t) stem];
    parameter.setValue(parameter.convertTo0to1(plain));
    const float snapped = parameter.convertFrom0to1(parameter.getValue());
    if (values[(size_t) stem].exchange(snapped) == snapped)
        return;
    // The processor hands the chorus its delay when the parameter changes.
    if (stem == Stem::CHORUSDELAY)
        effect<ChorusEffect>().setDelayTarget(snapped);
}

std::vector<float> EffectRig::run(juce::int64 samples, const Signal& input, int blockSize, int channels)
{
    return runChannels(samples, input, blockSize, channels).front();
}

EffectRig::Channels EffectRig::runChannels(juce::int64 samples, const Signal& input, int blockSize,
                                           int channels)
{
    if (blockSize <= 0)
        blockSize = preparedBlockSize;
    jassert(blockSize <= preparedBlockSize);
    return runInBlocks(buffer, samples, input, blockSize,
                       [this, channels](int length) { process(length, channels); });
}

void EffectRig::process(int numSamples, int numChannels)
{
    engineLine.gate.setTiming(blockLength, 0.0f, 0.0f, blockLength);
    auto context = engineLine.effectContext({numSamples, numChannels, sampleRate, bpm, playing, song});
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
