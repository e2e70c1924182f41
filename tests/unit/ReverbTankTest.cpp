// Our reverb tank against the framework reverb it replaces: the same bits, sample for sample.

#include "effects/ReverbTank.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Parameters = juce::Reverb::Parameters;

// One run of both reverbs: the settings and block sizes each reverb is fed, the run's length, and
// what happens halfway.
struct Case
{
    const char* name;
    double sampleRate;
    std::vector<Parameters> settings; // one per stretch of the run, so the ramps glide between them
    std::vector<int> blockSizes;      // cycled through
    double seconds;
    // Halfway through, both are reset, or prepared again at the same rate (which keeps the positions).
    enum class Halfway
    {
        nothing,
        reset,
        prepare
    } halfway = Halfway::nothing;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Parameters defaults;
// Fields in juce::Reverb::Parameters order: room size, damping, wet level, dry level, width,
// freeze mode.
const Parameters large{0.95f, 0.1f, 0.8f, 0.2f, 1.0f, 0.0f};
const Parameters dampedNarrow{0.3f, 0.9f, 0.5f, 0.7f, 0.0f, 0.0f};
const Parameters frozen{0.5f, 0.5f, 0.6f, 0.3f, 0.5f, 1.0f};
const Parameters dryOnly{0.0f, 0.0f, 0.0f, 1.0f, 0.3f, 0.0f};

const Case cases[] = {
    {"defaults at 48 kHz", 48000.0, {defaults}, {512}, 2.0},
    {"settings moving every stretch",
     44100.0,
     {large, dampedNarrow, frozen, dryOnly, large},
     {64, 1, 333},
     3.0},
    {"96 kHz, odd blocks", 96000.0, {dampedNarrow, large}, {509, 7}, 2.0},
    {"low rate, reset halfway", 8000.0, {large, frozen}, {100}, 4.0, Case::Halfway::reset},
    {"prepared again halfway", 48000.0, {dampedNarrow}, {256}, 2.0, Case::Halfway::prepare},
    {"a long tail", 48000.0, {large}, {1024}, 20.0},
};

// Compares representations, so it is stricter than ==: 0 and -0 differ here.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ReverbTankMatches : public testing::TestWithParam<Case>
{
};

TEST_P(ReverbTankMatches, TheFrameworkReverbBitForBit)
{
    const auto& c = GetParam();
    juce::Reverb framework;
    ReverbTank tank;
    framework.setSampleRate(c.sampleRate);
    tank.setSampleRate(c.sampleRate);

    // Truncated toward zero: 2.0 s at 48000 is 96000 samples.
    const auto total = (juce::int64)(c.seconds * c.sampleRate);
    // The +1 keeps position / stretch below the number of settings. For example, 3 s at 44100 is
    // 132300 samples; over 5 settings a stretch is 26461, and the last sample, 132299, maps to
    // index 4.
    const auto stretch = total / (juce::int64) c.settings.size() + 1;
    std::vector<float> buffers[2][2];
    juce::int64 position = 0;
    size_t block = 0;
    bool wasReset = false;
    while (position < total)
    {
        // Sizes are taken in turn, and the last block is cut short so the run ends exactly at
        // total.
        const int length =
            (int) std::min<juce::int64>(c.blockSizes[block++ % c.blockSizes.size()], total - position);
        const auto& settings = c.settings[(size_t) (position / stretch)];
        // Both reverbs get the same calls on every block, even when the values repeat, so any
        // gliding between settings is driven identically.
        framework.setParameters(settings);
        tank.setParameters(settings);
        // Fires once, on the first block that starts at or after the midpoint, not exactly at it.
        if (c.halfway != Case::Halfway::nothing && !wasReset && position >= total / 2)
        {
            if (c.halfway == Case::Halfway::reset)
            {
                framework.reset();
                tank.reset();
            }
            else
            {
                framework.setSampleRate(c.sampleRate);
                tank.setSampleRate(c.sampleRate);
            }
            wasReset = true;
        }
        // The input stops for the last quarter, so the tails ring on their own.
        for (auto& pair : buffers)
            for (int channel = 0; channel < 2; ++channel)
            {
                // Each pair gets identical input because processStereo overwrites its buffers in
                // place.
                pair[channel].resize((size_t) length);
                for (int i = 0; i < length; ++i)
                    pair[channel][(size_t) i] =
                        position + i < total * 3 / 4 ? testing_support::music(channel, position + i) : 0.0f;
            }
        framework.processStereo(buffers[0][0].data(), buffers[0][1].data(), length);
        tank.processStereo(buffers[1][0].data(), buffers[1][1].data(), length);
        for (int channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < (size_t) length; ++i)
                ASSERT_TRUE(sameBits(buffers[0][channel][i], buffers[1][channel][i]))
                    << "channel " << channel << " sample " << position + (juce::int64) i << ": "
                    << buffers[0][channel][i] << " vs " << buffers[1][channel][i];
        position += length;
    }
    EXPECT_EQ(tank.getParameters().roomSize, c.settings.back().roomSize);
}

INSTANTIATE_TEST_SUITE_P(Settings, ReverbTankMatches, testing::ValuesIn(cases));
} // namespace
