// The phaser against the framework's, side by side: same settings, same input, block by block.

#include "effects/ChorusAndPhaser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// One row of the five values pushed to a phaser before a block, in the order `apply` sets them:
// rate, depth, feedback, centre frequency, mix.
struct Settings
{
    float rate, depth, feedback, centre, mix;
};

// One scenario run through both phasers; its fields are filled by brace lists in the order name,
// sample rate, channels, block sizes, settings, seconds and, optionally, the reset block.
struct Case
{
    const char* name;
    double sampleRate;
    int channels;
    // Cycled through, one entry per block.
    std::vector<int> blockSizes;
    // Cycled the same way as `blockSizes`, by block index modulo its size, so the two lists may
    // differ in length.
    std::vector<Settings> settings;
    // Run length; multiplied by the sample rate for the sample count, e.g. 2.0 s at 48000 Hz gives
    // 96000 samples.
    double seconds;
    // Both phasers are reset before this block; -1: never.
    int resetBeforeBlock = -1;
};

// Works for any phaser with these five setters, so the framework phaser and `AllPassPhaser`,
// stereo and mono, all take the same settings through the same calls.
template <typename Phaser> void apply(Phaser& phaser, const Settings& s)
{
    phaser.setRate(s.rate);
    phaser.setDepth(s.depth);
    phaser.setFeedback(s.feedback);
    phaser.setCentreFrequency(s.centre);
    phaser.setMix(s.mix);
}

// Noise over two sines, different in each channel.
void fillInput(juce::AudioBuffer<float>& buffer, int numSamples, juce::int64 start, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            // The tones use the absolute sample position, not the index in the block, so they run
            // on unbroken across blocks of any size.
            const auto t = (double) (start + i);
            const double tone =
                0.4 * std::sin(0.031 * t + channel) + 0.2 * std::sin(0.0007 * t * (channel + 1));
            // `nextFloat` lies in [0, 1), so the noise spans [-0.15, 0.15). The draws come channel
            // by channel, sample by sample, so the same seed and block sizes give the same input.
            buffer.setSample(channel, i, (float) tone + 0.3f * (random.nextFloat() - 0.5f));
        }
}

template <typename Phaser> void process(Phaser& phaser, juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The buffer is sized to the largest block, so only its first `numSamples` are processed; the
    // rest holds stale samples from earlier blocks.
    auto block = juce::dsp::AudioBlock<float>(buffer).getSubBlock(0, (size_t) numSamples);
    phaser.process(juce::dsp::ProcessContextReplacing<float>(block));
}

// `at` stays -1 when every sample matches exactly, because an update needs a gap above the current
// largest, which starts at 0.
struct Difference
{
    float largest = 0.0f;
    juce::int64 at = -1;
};

Difference runSideBySide(const Case& c)
{
    const int largestBlock = *std::max_element(c.blockSizes.begin(), c.blockSizes.end());
    const juce::dsp::ProcessSpec spec{c.sampleRate, (juce::uint32) largestBlock, (juce::uint32) c.channels};
    juce::dsp::Phaser<float> framework;
    AllPassPhaser ours;
    framework.prepare(spec);
    ours.prepare(spec);

    // `expected` is processed by the framework and `actual` by ours, both in place.
    juce::AudioBuffer<float> expected(c.channels, largestBlock), actual(c.channels, largestBlock);
    // Fixed seed, so a failing sample position is the same on every run.
    juce::Random random(17);
    Difference difference;
    // The loop stops once `position` reaches `total`, so the last block can run past it by up to
    // one block size.
    const auto total = (juce::int64)(c.seconds * c.sampleRate);
    juce::int64 position = 0;
    for (size_t block = 0; position < total; ++block)
    {
        // The reset comes before this block's settings are applied, so the block after a reset
        // starts from fresh state with that block's settings. The default -1 never equals a block
        // index.
        if ((int) block == c.resetBeforeBlock)
        {
            framework.reset();
            ours.reset();
        }
        // E.g. in "settings moving every block", block 7 uses `moving[7 % 5]`, the third row, and
        // block size `{128, 33}[7 % 2]`, which is 33.
        const auto& settings = c.settings[block % c.settings.size()];
        apply(framework, settings);
        apply(ours, settings);

        const int n = c.blockSizes[block % c.blockSizes.size()];
        // Input is drawn once into `expected` and copied to `actual`, so the random stream
        // advances once per block and both phasers see identical samples.
        fillInput(expected, n, position, random);
        for (int channel = 0; channel < c.channels; ++channel)
            actual.copyFrom(channel, 0, expected, channel, 0, n);
        process(framework, expected, n);
        process(ours, actual, n);

        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < n; ++i)
            {
                const float d = std::abs(actual.getSample(channel, i) - expected.getSample(channel, i));
                // Only a strictly larger gap replaces the record, so `at` keeps the first position
                // where the largest gap appears.
                if (!(d <= difference.largest)) // a NaN on either side counts too
                {
                    // A NaN is stored as infinity. A stored NaN would make the test above true for
                    // every later sample and move `at` off the first NaN.
                    difference.largest = std::isnan(d) ? INFINITY : d;
                    difference.at = position + i;
                }
            }
        position += n;
    }
    return difference;
}
} // namespace

TEST(AllPassPhaser, MatchesTheFrameworkPhaserSampleForSample)
{
    const Settings usual{1.0f, 0.5f, 0.3f, 90.0f, 0.5f};
    // Moved between blocks: every ramp is turned back while it glides.
    const std::vector<Settings> moving{{0.3f, 0.9f, 0.7f, 40.0f, 1.0f},
                                       {5.0f, 0.1f, -0.6f, 100.0f, 0.2f},
                                       {2.2f, 0.99f, 0.99f, 3.0f, 0.7f},
                                       {0.0f, 0.0f, -1.0f, 0.0f, 0.0f},
                                       {4.0f, 0.6f, 0.0f, 1000.0f, 0.5f}};
    // Each test also sets `resetBeforeBlock` only where it is given; e.g. "reset mid-run" resets
    // before block 150.
    const Case cases[] = {
        {"usual settings, stereo", 48000.0, 2, {512}, {usual}, 2.0},
        {"mono", 48000.0, 1, {512}, {usual}, 2.0},
        {"blocks of one sample", 48000.0, 2, {1}, {usual}, 0.5},
        {"odd block sizes", 44100.0, 2, {37, 1, 255, 3, 1024}, {usual}, 2.0},
        {"settings moving every block", 48000.0, 2, {128, 33}, moving, 3.0},
        {"settings moving every sample", 96000.0, 2, {1, 2, 5}, moving, 0.3},
        {"mono with settings moving", 44100.0, 1, {100, 7}, moving, 2.0},
        {"negative feedback", 48000.0, 2, {256}, {{3.0f, 0.99f, -1.0f, 50.0f, 0.6f}}, 2.0},
        {"strong feedback, full wet", 96000.0, 2, {480}, {{0.7f, 0.8f, 0.99f, 20.0f, 1.0f}}, 2.0},
        {"no depth, dry only", 44100.0, 2, {64}, {{1.0f, 0.0f, 0.5f, 70.0f, 0.0f}}, 1.0},
        {"centre at 0 sits at the bottom", 48000.0, 2, {512}, {{2.0f, 0.7f, 0.4f, 0.0f, 0.5f}}, 1.0},
        {"high centres", 96000.0, 2, {300}, {{4.5f, 0.4f, 0.2f, 15000.0f, 0.5f}}, 1.0},
        {"fast LFO", 44100.0, 2, {512}, {{40.0f, 0.9f, 0.5f, 300.0f, 0.5f}}, 1.0},
        {"reset mid-run", 48000.0, 2, {256, 77}, moving, 2.0, 150},
        // The LFO wraps dozens of times and its phase grows its float error the framework's way.
        {"long run", 48000.0, 2, {512}, {{4.9f, 0.9f, 0.8f, 60.0f, 0.5f}}, 20.0},
    };
    for (const auto& c : cases)
    {
        const auto difference = runSideBySide(c);
        // An absolute tolerance of 1e-6 per sample; the message names the case and where its
        // largest gap first occurred.
        EXPECT_LE(difference.largest, 1e-6f) << c.name << ", first at sample " << difference.at;
    }
}

// The stereo phaser runs its channels side by side; each must come out as the mono phaser gives it, to
// the bit, from the same settings and the same input.
TEST(AllPassPhaser, EachStereoChannelIsTheMonoPhaserBitForBit)
{
    const std::vector<Settings> moving{{0.3f, 0.9f, 0.7f, 40.0f, 1.0f},
                                       {5.0f, 0.1f, -0.6f, 100.0f, 0.2f},
                                       {0.0f, 0.0f, -1.0f, 0.0f, 0.0f},
                                       {4.0f, 0.6f, 0.0f, 1000.0f, 0.5f}};
    const Case cases[] = {
        {"usual settings", 48000.0, 2, {512}, {{1.0f, 0.5f, 0.3f, 90.0f, 0.5f}}, 2.0},
        {"odd block sizes, settings moving", 44100.0, 2, {37, 1, 255, 3, 1024}, moving, 2.0},
        {"strong feedback, full wet", 96000.0, 2, {480}, {{0.7f, 0.8f, 0.99f, 20.0f, 1.0f}}, 2.0},
        {"reset mid-run", 48000.0, 2, {256, 77}, moving, 2.0, 150},
    };
    for (const auto& c : cases)
    {
        // The stereo phaser and the two mono ones share the sample rate and largest block; only
        // their channel counts differ.
        const int largestBlock = *std::max_element(c.blockSizes.begin(), c.blockSizes.end());
        AllPassPhaser stereo;
        std::array<AllPassPhaser, 2> monos;
        stereo.prepare({c.sampleRate, (juce::uint32) largestBlock, 2});
        for (auto& mono : monos)
            mono.prepare({c.sampleRate, (juce::uint32) largestBlock, 1});

        // `both` is processed in place by the stereo phaser, and `separate` holds each channel
        // processed in place by its own mono phaser.
        juce::AudioBuffer<float> both(2, largestBlock), separate(2, largestBlock);
        juce::Random random(5);
        juce::int64 mismatches = 0, position = 0;
        for (size_t block = 0; position < (juce::int64)(c.seconds * c.sampleRate); ++block)
        {
            const int n = c.blockSizes[block % c.blockSizes.size()];
            fillInput(both, n, position, random);
            if ((int) block == c.resetBeforeBlock)
            {
                stereo.reset();
                for (auto& mono : monos)
                    mono.reset();
            }
            const auto& settings = c.settings[block % c.settings.size()];
            apply(stereo, settings);
            for (size_t channel = 0; channel < 2; ++channel)
            {
                apply(monos[channel], settings);
                separate.copyFrom((int) channel, 0, both, (int) channel, 0, n);
                auto single =
                    juce::dsp::AudioBlock<float>(separate).getSingleChannelBlock(channel).getSubBlock(
                        0, (size_t) n);
                monos[channel].process(juce::dsp::ProcessContextReplacing<float>(single));
            }
            // Processed after the monos have copied their input, since processing replaces the
            // samples.
            process(stereo, both, n);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    mismatches += std::memcmp(both.getReadPointer(channel, i),
                                              separate.getReadPointer(channel, i), sizeof(float)) != 0;
            position += n;
        }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
}
