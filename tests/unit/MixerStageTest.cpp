// The mixer on its own rig: pan, solo, line volume, dry/wet, master volume, saturation and meters, with
// the line buffers as the stages before it would leave them.

#include "MixerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using testing_support::MixerRig;

namespace
{
// The flat top of a sixteenth's block envelope: what a gated input of ones holds there.
constexpr float flatTop = 69.0f / 70.0f;

float noise(int channel, juce::int64 i)
{
    return 0.8f * std::sin(0.37f * (float) i + 1.3f * (float) channel) * std::cos(0.011f * (float) i);
}

// Every line a different signal, each well inside the saturation's gentle part.
float lineNoise(int line, int channel, juce::int64 i)
{
    return 0.15f * std::sin(0.05f * (float) (line + 1) * (float) i + (float) channel);
}

MixerRig::LineSignal only(int heard, float level)
{
    return [heard, level](int line, int, juce::int64) { return line == heard ? level : 0.0f; };
}

MixerRig::LineSignal everyLine(float level)
{
    return [level](int, int, juce::int64) { return level; };
}

float dB(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}

class MixerStage : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.setForLines(Stem::LineVolume, 0.0f);
        rig.levels.masterDecibels = 0.0f;
    }

    MixerRig rig;
};
} // namespace

TEST_F(MixerStage, SoloHearsOnlyTheSoloedLinesWhileTheOthersStillRun)
{
    rig.set(Stem::SOLOSELECT, 2, 1.0f);
    const auto mix = rig.run(3000, everyLine(flatTop), testing_support::silence);

    const int expected[] = {0, 0, 1, 0, 0};
    for (int line = 0; line < numLines; ++line)
        EXPECT_EQ(rig.mixer.soloGains[(size_t) line].load(), expected[line]) << "line " << line;
    for (size_t i = 0; i < 3000; ++i)
    {
        ASSERT_EQ(mix.lines[0][0][i], 0.0f);
        ASSERT_EQ(mix.output[0][i], std::tanh(mix.lines[2][0][i])) << i;
    }

    // Solo off everywhere: every line is heard again and the output is their saturated sum.
    rig.set(Stem::SOLOSELECT, 2, 0.0f);
    const auto all = rig.run(1000, everyLine(flatTop), testing_support::silence);
    for (int line = 0; line < numLines; ++line)
        EXPECT_EQ(rig.mixer.soloGains[(size_t) line].load(), 1);
    EXPECT_NEAR(all.output[0][500], std::tanh(5.0f * all.lines[0][0][500]), 1e-6f);
}

// Whichever lines are soloed, those are heard and no other; none soloed, all of them.
TEST_F(MixerStage, OutputIsTheSaturatedSumOfTheLinesSoloLetsThrough)
{
    const std::vector<std::set<int>> soloCases = {{}, {0}, {4}, {1, 3}, {0, 1, 2, 3, 4}};
    for (const auto& soloed : soloCases)
    {
        MixerRig mixing;
        mixing.setForLines(Stem::LineVolume, 0.0f);
        mixing.levels.masterDecibels = 0.0f;
        for (const int line : soloed)
            mixing.set(Stem::SOLOSELECT, line, 1.0f);
        const auto mix = mixing.run(2000, lineNoise, noise);
        for (int channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < 2000; ++i)
            {
                float sum = 0.0f;
                for (int line = 0; line < numLines; ++line)
                    if (soloed.empty() || soloed.count(line) != 0)
                        sum += lineNoise(line, channel, (juce::int64) i);
                ASSERT_NEAR(mix.output[channel][i], std::tanh(sum), 1e-6f)
                    << soloed.size() << " soloed, channel " << channel << ", sample " << i;
            }
    }
}

// Pan p (with its automation line added, held to -1 .. 1) scales the left channel by 1 - p and the right
// by 1 + p: fully to one side doubles it and silences the other.
TEST_F(MixerStage, PanScalesEachSideByOneMinusAndOnePlusItsValue)
{
    struct Case
    {
        float pan, automation, left, right;
    };
    for (const auto c :
         {Case{-1.0f, 0.0f, 2.0f, 0.0f}, Case{1.0f, 0.0f, 0.0f, 2.0f}, Case{0.0f, 0.0f, 1.0f, 1.0f},
          Case{0.5f, 0.0f, 0.5f, 1.5f}, Case{-0.5f, 1.0f, 0.5f, 1.5f}, Case{0.8f, 0.5f, 0.0f, 2.0f},
          Case{-0.6f, -1.0f, 2.0f, 0.0f}, Case{-0.25f, 0.0f, 1.25f, 0.75f}})
    {
        MixerRig panning;
        panning.setForLines(Stem::LineVolume, 0.0f);
        panning.set(Stem::LINEPAN, 0, c.pan);
        panning.automate(Stem::LINEPAN, 0, c.automation);
        const auto mix = panning.run(1000, only(0, flatTop), testing_support::silence);
        for (size_t i = 0; i < 1000; ++i)
        {
            ASSERT_EQ(mix.lines[0][0][i], flatTop * c.left) << "pan " << c.pan << " + " << c.automation;
            ASSERT_EQ(mix.lines[0][1][i], flatTop * c.right) << "pan " << c.pan << " + " << c.automation;
        }
    }
}

// Fully dry at 0 dB the output is the saturation of the input itself, to the bit, however loud the lines.
TEST_F(MixerStage, DryWetZeroAtZeroDecibelsGivesTheSaturatedInputBitForBit)
{
    for (const int channels : {1, 2})
    {
        MixerRig dry(48000.0, 509, channels);
        dry.levels = {0.0f, 0.0f};
        dry.setForLines(Stem::LINEPAN, 0.7f);
        dry.set(Stem::SOLOSELECT, 3, 1.0f);
        const auto mix = dry.run(4000, everyLine(3.0f), noise);
        for (int channel = 0; channel < channels; ++channel)
            for (size_t i = 0; i < 4000; ++i)
                ASSERT_EQ(mix.output[channel][i], std::tanh(noise(channel, (juce::int64) i)))
                    << channels << " channels, sample " << i;
    }
}

TEST_F(MixerStage, DryWetZeroGivesTheSaturatedDryInputWhateverTheLinesDo)
{
    rig.levels = {0.0f, -6.0f};
    const auto mix = rig.run(4000, everyLine(flatTop), noise);
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < 4000; ++i)
            ASSERT_FLOAT_EQ(mix.output[channel][i], std::tanh(noise(channel, (juce::int64) i) * gain)) << i;
}

TEST_F(MixerStage, FullyWetWithEveryLineSilentIsSilent)
{
    const auto mix = rig.run(4000, everyLine(0.0f), noise);
    for (int channel = 0; channel < 2; ++channel)
        for (float sample : mix.output[channel])
            ASSERT_EQ(sample, 0.0f);
}

TEST_F(MixerStage, MasterVolumeScalesTheMixBeforeTheSaturationBoundsIt)
{
    struct Case
    {
        float decibels;
        float input;
    };
    // At its minimum of -48 dB the mix is scaled by about 0.004; at 6 dB a full-scale square stays below 1.
    for (const auto c : {Case{-48.0f, 1.0f}, Case{0.0f, 1.0f}, Case{6.0f, 1.0f}, Case{6.0f, 4.0f}})
    {
        MixerRig master;
        master.setForLines(Stem::LineVolume, 0.0f);
        master.levels.masterDecibels = c.decibels;
        const auto square = [&c](int line, int, juce::int64 i)
        { return line != 0 ? 0.0f : flatTop * ((i / 50) % 2 == 0 ? c.input : -c.input); };
        const auto mix = master.run(3000, square, testing_support::silence);
        const float gain = std::pow(10.0f, c.decibels / 20.0f);
        for (size_t i = 0; i < 3000; ++i)
        {
            const float line = mix.lines[0][0][i];
            ASSERT_NEAR(mix.output[0][i], std::tanh(line * gain), 1e-6f) << c.decibels << " dB, " << i;
            ASSERT_LT(std::abs(mix.output[0][i]), 1.0f);
        }
        if (c.decibels == -48.0f)
        {
            EXPECT_NEAR(mix.output[0][100], 0.00398f * 69.0f / 70.0f, 2e-5f);
        }
    }
}

TEST_F(MixerStage, LineVolumeRampFollowsTimeWhateverTheChannels)
{
    // From 0 dB to silence over 0.25 s: 12000 samples at 48 kHz, mono or stereo.
    for (const int channels : {1, 2})
    {
        MixerRig fading(48000.0, 500, channels);
        fading.setForLines(Stem::LineVolume, 0.0f);
        fading.run(1000, only(0, flatTop), testing_support::silence);
        fading.set(Stem::LineVolume, 0, -100.0f);
        const auto mix = fading.run(14000, only(0, flatTop), testing_support::silence);
        EXPECT_NE(mix.lines[0][0][12000 - 600], 0.0f) << channels << " channels";
        for (size_t i = 12000; i < 14000; ++i)
            ASSERT_EQ(mix.lines[0][0][i], 0.0f) << channels << " channels, sample " << i;
    }
}

// A move of a line's volume glides in gain, a straight line over 0.25 s from the old gain to the new one,
// one step per sample whatever the blocks and channels.
TEST_F(MixerStage, LineVolumeGlidesInAStraightLineOfGain)
{
    struct Case
    {
        int channels, blockSize;
        float from, to;
    };
    constexpr int glide = 12000;
    for (const auto c : {Case{2, 512, 0.0f, -12.0f}, Case{1, 32, -6.0f, 3.0f}, Case{2, 509, -20.0f, 0.0f}})
    {
        MixerRig gliding(48000.0, c.blockSize, c.channels);
        gliding.set(Stem::LineVolume, 1, c.from);
        gliding.run(777, only(1, 0.5f), testing_support::silence);
        gliding.set(Stem::LineVolume, 1, c.to);
        const auto mix = gliding.run(glide + 1000, only(1, 0.5f), testing_support::silence);
        const float from = dB(c.from), to = dB(c.to);
        for (size_t i = 0; i < glide + 1000; ++i)
        {
            const float gain = i < glide ? from + (to - from) * (float) (i + 1) / (float) glide : to;
            // The ramp sums its step in single precision: within a step or two of the straight line.
            ASSERT_NEAR(mix.lines[1][0][i], 0.5f * gain, 1e-4f)
                << c.channels << " channels, blocks of " << c.blockSize << ", sample " << i;
        }
    }
}

// A new instance sounds as its parameters stand from its first sample; a setting that moves later glides
// over its ramp's time, the same however the host slices the audio and whatever the channel count.
TEST(MixerStageStart, BlendAndLineVolumesStartAtTheirParametersAndGlideWithTimeAlone)
{
    struct Case
    {
        int channels, blockSize;
    };
    const float lineGain = std::pow(10.0f, -6.0f / 20.0f);
    std::vector<float> first;
    for (const auto c : {Case{2, 32}, Case{1, 32}, Case{2, 509}, Case{1, 2048}, Case{2, 2048}})
    {
        MixerRig rig(48000.0, c.blockSize, c.channels);
        rig.levels.masterDecibels = 0.0f;
        // Line 1 on every step at -6 dB, the rest silent and fully wet: nothing of the dry track.
        rig.set(Stem::LineVolume, 0, -6.0f);
        const auto ones = [](int, juce::int64) { return 1.0f; };
        auto mix = rig.run(8000, only(0, flatTop), ones);
        rig.set(Stem::LineVolume, 0, 0.0f);
        rig.levels.dryWet = 0.5f;
        const auto later = rig.run(16000, only(0, flatTop), ones);
        auto& output = mix.output[0];
        output.insert(output.end(), later.output[0].begin(), later.output[0].end());

        const std::string where =
            std::to_string(c.channels) + " channels, blocks of " + std::to_string(c.blockSize);
        // From the first sample on: line gain, no glide from silence or from dry.
        EXPECT_NEAR(mix.lines[0][0][1000], lineGain * 69.0f / 70.0f, 1e-6f) << where;
        for (size_t i = 0; i < 6000; i += 7)
            ASSERT_NEAR(output[i], std::tanh(mix.lines[0][0][i]), 1e-7f) << where << ", sample " << i;
        // 0.125 s after the move, halfway through the volume's glide and past the blend's: the line at the
        // middle of -6 dB and 0 dB in gain, blended half and half with the dry input.
        const float volume = 0.5f * (lineGain + 1.0f);
        EXPECT_NEAR(output[8000 + 6000], std::tanh(0.5f * volume * 69.0f / 70.0f + 0.5f), 2e-4f) << where;

        if (first.empty())
            first = output;
        else
            for (size_t i = 0; i < output.size(); ++i)
                ASSERT_EQ(output[i], first[i]) << where << ", sample " << i;
    }
}

TEST_F(MixerStage, MetersRiseAtOnceAndFallOverHalfASecond)
{
    rig.run(1000, only(1, 0.5f * flatTop), testing_support::silence, 500);
    // The line sits at 0.5 * 69/70: its RMS.
    const float level = 20.0f * std::log10(0.5f * 69.0f / 70.0f);
    EXPECT_NEAR(rig.display.meterLevels[1][0].load(), level, 0.01f);
    EXPECT_EQ(rig.display.meterLevels[0][0].load(), -100.0f) << "a silent line shows the floor";

    // Silence from a block boundary on: the meter glides linearly to -100 dB over 24000 samples. The
    // first silent block sets the glide going; each later one moves it 500 steps on.
    rig.run(500 + 12000, everyLine(0.0f), testing_support::silence, 500);
    EXPECT_NEAR(rig.display.meterLevels[1][0].load(), level + (-100.0f - level) * 0.5f, 0.01f);
    rig.run(11500, everyLine(0.0f), testing_support::silence, 500);
    EXPECT_GT(rig.display.meterLevels[1][0].load(), -100.0f);
    rig.run(500, everyLine(0.0f), testing_support::silence, 500);
    EXPECT_EQ(rig.display.meterLevels[1][0].load(), -100.0f);
}
