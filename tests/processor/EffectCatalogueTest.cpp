// Every effect of the catalogue against what all effects promise: silence stays silence where the
// effect keeps no tail, a reset empties every tail, a mono block leaves the second channel alone where
// the effect follows the channel count, hostile input never reaches the host as anything but finite
// numbers, and nothing allocates. What an effect promises by itself is checked on the effect alone;
// what the processor adds (its reset reaching the line filters, its mending of what an effect lets out,
// its audio callback) on the whole processor.

#include "AllocationCounter.h"
#include "EffectRig.h"
#include "HeldLineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using held_line::busy;
using held_line::noteUnit;
using testing_support::EffectRig;
using testing_support::EngineRig;
using testing_support::Recording;

// Settings under which an effect that does nothing by default sets to work.
struct Audible
{
    const char* effect;
    int stem;
    float value;
};
const Audible audible[] = {{"Obs-DIST", Stem::DISTMODE, (float) distChoicesStr.indexOf("Hard")}};

void setAudible(int type, const std::function<void(int stem, float value)>& set)
{
    for (const auto& setting : audible)
        if (effectChoicesStr.indexOf(setting.effect) == type)
            set(setting.stem, setting.value);
}

// Every line plays the effect with its blocks always sounding, no line filter and unit gains, so what
// comes out of a line is what its effect made of the gated input. Steps of a whole note leave the
// repeater time to loop its slice.
void playOnEveryLine(EngineRig& rig, int type)
{
    rig.settleGains();
    rig.setForLines(Stem::EFFECT, (float) type);
    setAudible(type, [&rig](int stem, float value) { rig.setForLines(stem, value); });
    rig.setForLines(Stem::Speed, noteUnit("1n"));
    rig.setForLines(Stem::Dur, noteUnit("1nd"));
    rig.setForLines(Stem::LINEVOLATTACK, 0.0f);
    rig.setForLines(Stem::FILTERTYPE, (float) filterChoicesStr.indexOf("NoFilter"));
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < numBlocks; ++block)
            rig.set(blockParameterID(line, block), 1.0f);
}

// Whether any sample of the output or of a line buffer holds anything, or anything but a finite number.
template <typename Test> bool any(const Recording& recording, Test test)
{
    for (const auto& channel : recording.output)
        for (float sample : channel)
            if (test(sample))
                return true;
    for (const auto& line : recording.lines)
        for (const auto& channel : line)
            for (float sample : channel)
                if (test(sample))
                    return true;
    return false;
}

bool sounds(const Recording& recording)
{
    return any(recording, [](float sample) { return sample != 0.0f; });
}

bool allFinite(const Recording& recording)
{
    return !any(recording, [](float sample) { return !std::isfinite(sample); });
}

// Stretches of every kind of trouble a host can send between stretches of music.
float hostile(int channel, juce::int64 i)
{
    switch ((i / 97 + channel) % 7)
    {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return std::numeric_limits<float>::infinity();
    case 2:
        return -std::numeric_limits<float>::infinity();
    case 3:
        return i % 2 == 0 ? 3.0e38f : -3.0e38f;
    case 4:
        return std::numeric_limits<float>::denorm_min() * (float) (i % 5 + 1);
    default:
        return busy(channel, i);
    }
}

constexpr juce::int64 oneSecond = 48000;

class EveryEffect : public testing::TestWithParam<int>
{
protected:
    int type() const { return GetParam(); }
    const CatalogueEntry& entry() const { return effectCatalogue[(size_t) GetParam()]; }
};

// A block of the line starts with the first sample, on a playing transport, and lasts a dotted whole
// note at 120 bpm, as on the lines of the processor tests below.
void startABlock(EffectRig& rig)
{
    rig.playing = true;
    rig.blockLength = 3 * 48000;
    rig.startBlock(0);
}

// The effect as a fresh line plays it from its first block, with the settings under which it sounds.
void playFromTheStart(EffectRig& rig)
{
    setAudible(rig.effectType, [&rig](int stem, float value) { rig.set(stem, value); });
    startABlock(rig);
}

bool sounds(const EffectRig::Channels& channels)
{
    for (const auto& channel : channels)
        for (float sample : channel)
            if (sample != 0.0f)
                return true;
    return false;
}

TEST_P(EveryEffect, SilenceInGivesSilenceOutFromAFreshStart)
{
    EffectRig rig(type());
    playFromTheStart(rig);
    EXPECT_FALSE(sounds(rig.runChannels(oneSecond, held_line::silence)));
}

// The catalogue's word on tails holds both ways: without one, the first silent block after sound is
// exact silence; with one, something of the sound still rings in it.
TEST_P(EveryEffect, SoundOutlastsItsInputExactlyWhenTheEffectHasATail)
{
    EffectRig rig(type());
    playFromTheStart(rig);
    ASSERT_TRUE(sounds(rig.runChannels(oneSecond, busy)));
    EXPECT_EQ(sounds(rig.runChannels(rig.preparedBlockSize, held_line::silence)), entry().hasTail);
}

TEST_P(EveryEffect, AResetEmptiesEveryTail)
{
    EffectRig rig(type());
    playFromTheStart(rig);
    rig.runChannels(oneSecond, busy);
    rig.reset();
    EXPECT_FALSE(sounds(rig.runChannels(oneSecond, held_line::silence)));
    // And the effect still works afterwards, from the next block on.
    startABlock(rig);
    EXPECT_TRUE(sounds(rig.runChannels(oneSecond / 4, busy)));
}

// JUCE's VST3 wrapper may reset a plug-in it has just prepared.
TEST_P(EveryEffect, AResetRightAfterPreparingChangesNothing)
{
    EffectRig plain(type()), reset(type());
    for (auto* rig : {&plain, &reset})
        playFromTheStart(*rig);
    reset.reset();
    startABlock(reset);
    const auto expected = plain.runChannels(oneSecond, busy);
    const auto actual = reset.runChannels(oneSecond, busy);
    for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
        EXPECT_EQ(actual[channel], expected[channel]) << channel;
}

TEST_P(EveryEffect, AMonoBlockLeavesTheSecondChannelAloneWhereTheEffectFollowsTheChannelCount)
{
    EffectRig rig(type());
    playFromTheStart(rig);
    const juce::int64 length = 4096;
    const auto out = rig.runChannels(length, busy, 512, 1);
    bool secondUntouched = true, firstChanged = false;
    for (juce::int64 i = 0; i < length; ++i)
    {
        secondUntouched = secondUntouched && out[1][(size_t) i] == busy(1, i);
        firstChanged = firstChanged || out[0][(size_t) i] != busy(0, i);
    }
    if (entry().followsChannelCount)
    {
        EXPECT_TRUE(secondUntouched);
    }
    // NO EFFECT is the one entry that passes its line unchanged; any other must have been at work.
    EXPECT_EQ(firstChanged, type() != effectChoicesStr.indexOf("NO EFFECT"));
}

TEST_P(EveryEffect, ProcessingAndResettingAllocateNothing)
{
    EffectRig rig(type());
    playFromTheStart(rig);
    long allocations = 0;
    int round = 0;
    for (const int size : {512, 0, 1, 100, 511, 37, 512, 512, 512})
    {
        for (int channel = 0; channel < maxChannels; ++channel)
            for (int i = 0; i < size; ++i)
                rig.buffer.setSample(channel, i, busy(channel, i));
        // The repeater's second algorithm takes the other paths.
        rig.set(Stem::REPEATERTYPE, (float) (round % 2));
        allocation_counter::Scope scope;
        rig.process(size);
        if (++round % 3 == 0)
            rig.reset();
        allocations += scope.count();
    }
    EXPECT_EQ(allocations, 0);
}

//======================================================================================================
// The whole processor, every line playing the effect

class EveryEffectInTheProcessor : public EveryEffect
{
};

// The line filters run too, so their states must empty as well.
TEST_P(EveryEffectInTheProcessor, AHostResetEmptiesEveryTail)
{
    EngineRig rig;
    playOnEveryLine(rig, type());
    rig.setForLines(Stem::FILTERTYPE, (float) filterChoicesStr.indexOf("LowPass"));
    rig.run(oneSecond, busy);
    rig.processor.reset();
    EXPECT_FALSE(sounds(rig.run(oneSecond, held_line::silence)));
    // And the effect still works afterwards.
    EXPECT_TRUE(sounds(rig.run(oneSecond / 4, busy)));
}

TEST_P(EveryEffectInTheProcessor, AHostResetRightAfterPreparingChangesNothing)
{
    EngineRig plain, reset;
    for (auto* rig : {&plain, &reset})
        playOnEveryLine(*rig, type());
    reset.processor.reset();
    const auto expected = plain.run(oneSecond, busy);
    const auto actual = reset.run(oneSecond, busy);
    for (int channel = 0; channel < maxChannels; ++channel)
    {
        EXPECT_EQ(actual.output[channel], expected.output[channel]) << channel;
        for (int line = 0; line < numLines; ++line)
            EXPECT_EQ(actual.lines[line][channel], expected.lines[line][channel]) << line << ", " << channel;
    }
}

TEST_P(EveryEffectInTheProcessor, HostileInputComesOutFinite)
{
    for (int channels : {2, 1})
    {
        EngineRig rig(48000.0, 512, channels);
        playOnEveryLine(rig, type());
        EXPECT_TRUE(allFinite(rig.run(oneSecond, hostile, 331))) << channels;
        EXPECT_TRUE(allFinite(rig.run(oneSecond / 2, busy))) << channels;
    }
}

TEST_P(EveryEffectInTheProcessor, ProcessingAndResettingAllocateNothing)
{
    EngineRig rig;
    playOnEveryLine(rig, type());
    juce::AudioBuffer<float> buffer(2, 2048);
    juce::MidiBuffer midi;
    long allocations = 0;
    int round = 0;
    for (const int size : {512, 0, 1, 100, 511, 2048, 37, 512, 512})
    {
        buffer.setSize(2, size, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < size; ++i)
                buffer.setSample(channel, i, busy(channel, i));
        // The repeater's second algorithm takes the other paths.
        rig.set("REPEATERTYPE0", (float) (round % 2));
        allocation_counter::Scope scope;
        rig.processor.processBlock(buffer, midi);
        if (++round % 3 == 0)
            rig.processor.reset();
        allocations += scope.count();
    }
    EXPECT_EQ(allocations, 0);
}

std::string effectName(const testing::TestParamInfo<int>& info)
{
    return effectCatalogue[(size_t) info.param].routine;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEffect, testing::Range(0, (int) effectCatalogue.size()), effectName);
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEffectInTheProcessor,
                         testing::Range(0, (int) effectCatalogue.size()), effectName);
} // namespace
