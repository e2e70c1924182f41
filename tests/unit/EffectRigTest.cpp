// The effect rig against the processor it stands in for: the settings an effect reads through it are
// those a fresh plug-in's line holds, and a test's writes land as a host's would.

#include "EffectRig.h"
#include "FakeHost.h"
#include "OpenProcessor.h"
#include "state/ParameterLayout.h"

#include <gtest/gtest.h>

using testing_support::Channels;
using testing_support::EffectRig;
using testing_support::OpenProcessor;

namespace
{
constexpr int noEffect = 0;
constexpr int blockLength = 3 * 48000;
// Slides the pitch shifter from each block start.
constexpr float slide = 0.5f;

// The effect run on the first line of a prepared processor, as its routine runs it, from the start of a
// block at the first sample of a playing transport.
Channels runOnAProcessorsLine(int effectType, juce::int64 samples, const testing_support::Signal& input)
{
    OpenProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    testing_support::setPlain(processor, lineParameterID(Stem::PITCHSLIDEVALUE, 0), slide);
    auto& line = processor.lines[0];
    auto& audio = processor.audio;
    audio.bpm = 120.0f;
    audio.playing = true;
    line.gate.setTiming(blockLength, 0.0f, 0.0f, blockLength);
    line.startBlock(0, audio.sampleRate);
    line.effectIndex = (size_t) effectType;
    return testing_support::runInBlocks(line.buffer, samples, input, 512,
                                        [&](int length)
                                        {
                                            audio.numSamples = length;
                                            auto context = line.effectContext(audio);
                                            engine::visitActiveEffect(line, [&context](auto& effect)
                                                                      { effect.process(context); });
                                        });
}
} // namespace

// What the rig hands an effect, a processor's line hands it too, so every effect sounds the same on both.
TEST(EffectRig, EveryEffectSoundsOnItAsOnAPreparedProcessorsLine)
{
    for (int type = 0; type < numEffectTypes; ++type)
    {
        EffectRig rig(type);
        rig.set(Stem::PITCHSLIDEVALUE, slide);
        rig.playing = true;
        rig.blockLength = blockLength;
        rig.startBlock(0);
        const auto expected = runOnAProcessorsLine(type, 2 * 48000, testing_support::busy);
        const auto actual = rig.runChannels(2 * 48000, testing_support::busy);
        for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
            EXPECT_EQ(actual[channel], expected[channel])
                << effectChoicesStr[type] << ", channel " << channel;
    }
}

// The chorus hears of its delay from the processor, not through its settings.
TEST(EffectRig, StartsFromTheValuesOfAFreshProcessorsLine)
{
    testing_support::OpenProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    for (int line = 0; line < numLines; ++line)
    {
        EffectRig rig(noEffect, 48000.0, 512, line);
        for (const auto& spec : perLineParameterSpecs())
            EXPECT_EQ(rig.settings().live(spec.stem), processor.liveValue(spec.stem, line))
                << valueTreeNames[spec.stem] << ", line " << line;
        EXPECT_EQ(rig.effect<ChorusEffect>().centreDelayMs(),
                  std::get<ChorusEffect>(processor.lines[(size_t) line].effects).centreDelayMs())
            << "line " << line;
    }
}

// Off the steps, below the range and above it, for every kind of parameter.
TEST(EffectRig, SetsAValueAsAHostWritesIt)
{
    BramblewayAudioProcessor processor;
    const int line = 3;
    EffectRig rig(noEffect, 48000.0, 512, line);
    for (const auto& spec : perLineParameterSpecs())
        for (const float fraction : {0.3731f, -0.5f, 1.5f})
        {
            const float plain = spec.minimum + fraction * (spec.maximum - spec.minimum);
            rig.set(spec.stem, plain);
            testing_support::setPlain(processor, lineParameterID(spec.stem, line), plain);
            EXPECT_EQ(rig.settings().live(spec.stem), processor.liveValue(spec.stem, line))
                << valueTreeNames[spec.stem] << " set to " << plain;
        }
}

TEST(EffectRig, AnswersAFlatAutomationLineWithItsValueAndThePreviousAnswer)
{
    EffectRig rig(noEffect, 48000.0, 512, 1);
    const auto settings = rig.settings();
    EXPECT_EQ(settings.automation(Stem::DISTDRIVE), std::make_pair(0.0f, 0.0f));
    rig.automate(Stem::DISTDRIVE, -0.25f);
    EXPECT_EQ(settings.automation(Stem::DISTDRIVE), std::make_pair(-0.25f, 0.0f));
    EXPECT_EQ(settings.automation(Stem::DISTDRIVE), std::make_pair(-0.25f, -0.25f));
    EXPECT_EQ(settings.automation(Stem::DISTMIX), std::make_pair(0.0f, 0.0f));
}
