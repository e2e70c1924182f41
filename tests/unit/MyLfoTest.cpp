#include "dsp/MyLfo.h"
#include "SharedTables.h"
#include "SongLfoModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
// At a sample rate of 8 Hz, 1 Hz takes 8 samples per period, and the 0.05 s glide is shorter than a
// step, so the frequency applies at once.
MyLfo eightStepLfo(int wave)
{
    MyLfo lfo;
    lfo.setParamaters({8.0, 16, 2});
    lfo.update(1.0f, wave);
    lfo.update(1.0f, wave);
    return lfo;
}
} // namespace

TEST(MyLfo, EachWaveFollowsItsGeneratorOverOnePeriod)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    for (int wave = 0; wave < MyLfo::numWaves; ++wave)
    {
        auto lfo = eightStepLfo(wave);
        for (int step = 0; step < 8; ++step)
        {
            const double x = step * pi / 4.0 - pi; // the phase before the step, less pi
            const double expected[] = {std::sin(x), x < 0.0 ? -1.0 : 1.0, x / pi, -x / pi};
            EXPECT_NEAR(lfo.processSample(), expected[wave], 1e-6) << LFOWaveName[wave] << " step " << step;
        }
    }
}

TEST(MyLfo, FirstOutputAfterPreparationStartsEachWaveAtMinusPi)
{
    const float expected[] = {0.0f, -1.0f, -1.0f, 1.0f};
    for (int wave = 0; wave < MyLfo::numWaves; ++wave)
    {
        MyLfo lfo;
        lfo.setParamaters({48000.0, 512, 2});
        lfo.waveType = wave;
        EXPECT_NEAR(lfo.processSample(), expected[wave], 1e-6f) << LFOWaveName[wave];
    }
}

TEST(MyLfo, SquareAtTwoHertzFlipsEveryQuarterSecond)
{
    MyLfo lfo;
    lfo.setParamaters({48000.0, 512, 2});
    // The first update selects the square; only the second gives it the rate.
    lfo.update(2.0f, 1);
    lfo.update(2.0f, 1);
    // The frequency glides from 440 Hz for 0.05 s; count flips only after that.
    for (int i = 0; i < 2400; ++i)
        lfo.processSample();
    float previous = lfo.processSample();
    std::vector<int> flips;
    for (int i = 1; i < 48000; ++i)
    {
        const float value = lfo.processSample();
        if (value != previous)
            flips.push_back(i);
        previous = value;
    }
    ASSERT_GE(flips.size(), 3u);
    for (size_t i = 1; i < flips.size(); ++i)
        EXPECT_NEAR(flips[i] - flips[i - 1], 12000, 1);
}

TEST(MyLfo, ASwitchedWaveKeepsItsOwnPhaseAndGetsTheNewFrequencyOneUpdateLater)
{
    MyLfo lfo;
    lfo.setParamaters({48000.0, 512, 2});
    for (int i = 0; i < 1000; ++i)
        lfo.processSample();

    // The rate goes to the sine, then the saw is selected: it starts where it was, at -1.
    lfo.update(3.0f, 2);
    EXPECT_EQ(lfo.oscillators[0].getFrequency(), 3.0f);
    EXPECT_EQ(lfo.oscillators[2].getFrequency(), 440.0f);
    EXPECT_NEAR(lfo.processSample(), -1.0f, 1e-6f);

    lfo.update(3.0f, 2);
    EXPECT_EQ(lfo.oscillators[2].getFrequency(), 3.0f);
}

namespace
{
struct Glide
{
    juce::int64 at;
    float hertz;
};

// The framework oscillator the LFO's own replaces, with the same generators, against which it must agree
// bit for bit.
juce::dsp::Oscillator<float> frameworkOscillator(int wave)
{
    const std::function<float(float)> generators[] = {
        [](float x) { return std::sin(x); }, [](float x) { return x < 0.0f ? -1.0f : 1.0f; },
        [](float x) { return (float) ((double) x / juce::MathConstants<double>::pi); },
        [](float x) { return (float) ((double) x / -juce::MathConstants<double>::pi); }};
    return juce::dsp::Oscillator<float>(generators[wave]);
}

std::uint32_t bits(float value)
{
    std::uint32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}
} // namespace

TEST(MyLfo, EveryWaveMatchesTheFrameworkOscillatorBitForBitThroughGlidesAndLongRuns)
{
    // Changes that land mid-glide, a rate far above an LFO's, a stop, and a long stretch at the end.
    const Glide glides[] = {{0, 3.0f},      {1000, 0.37f},     {1500, 11.0f},    {90000, 0.0f},
                            {100000, 7.5f}, {150000, 4000.0f}, {151000, 0.013f}, {200000, 1.9f}};
    constexpr juce::int64 length = 3000000;
    for (int wave = 0; wave < MyLfo::numWaves; ++wave)
    {
        MyLfo lfo;
        lfo.setParamaters({44100.0, 512, 2});
        lfo.waveType = wave;
        auto reference = frameworkOscillator(wave);
        reference.prepare({44100.0, 512, 1});
        size_t next = 0;
        juce::int64 mismatches = 0;
        for (juce::int64 i = 0; i < length; ++i)
        {
            if (next < std::size(glides) && glides[next].at == i)
            {
                lfo.oscillators[(size_t) wave].setFrequency(glides[next].hertz);
                reference.setFrequency(glides[next].hertz);
                ++next;
            }
            mismatches += bits(lfo.processSample()) != bits(reference.processSample(0.0f));
        }
        EXPECT_EQ(mismatches, 0) << LFOWaveName[wave];
    }
}

TEST(MyLfo, SkippingLeavesThePhaseAndGlideWhereAsManySamplesWould)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float hertz;
        int skipLength;
    };
    // Rates from a crawl to audio, skips from one sample to ten seconds; each skip starts right after a
    // change of rate, so it begins inside the glide.
    const Case cases[] = {{"slow, short skips", 48000.0, 0.05f, 7},     {"filter LFO", 48000.0, 2.0f, 512},
                          {"fast, odd skips", 44100.0, 37.3f, 509},     {"audio rate", 48000.0, 3001.0f, 333},
                          {"long skips", 96000.0, 0.73f, 960000},       {"stopped", 48000.0, 0.0f, 4096},
                          {"power-of-two step", 65536.0, 1024.0f, 1000}};
    for (const auto& c : cases)
        for (int wave = 0; wave < MyLfo::numWaves; ++wave)
        {
            MyLfo skipped, stepped;
            for (auto* lfo : {&skipped, &stepped})
            {
                lfo->setParamaters({c.sampleRate, 512, 2});
                lfo->update(c.hertz, wave);
                lfo->update(c.hertz, wave);
            }
            juce::int64 mismatches = 0;
            for (int round = 0; round < 40; ++round)
            {
                skipped.skip(c.skipLength);
                for (int i = 0; i < c.skipLength; ++i)
                    stepped.processSample();
                // Both run on, so what the skip left behind, phase and glide, shows in the outputs.
                for (int i = 0; i < 64; ++i)
                    mismatches += bits(skipped.processSample()) != bits(stepped.processSample());
                const float hertz = c.hertz * (round % 2 == 0 ? 1.5f : 1.0f / 1.5f);
                skipped.update(hertz, wave);
                stepped.update(hertz, wave);
            }
            EXPECT_EQ(mismatches, 0) << c.name << ", " << LFOWaveName[wave];
        }
}

TEST(MyLfo, FillingStretchesGivesTheFrameworkOscillatorsSamplesBitForBit)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int stretch;
        std::vector<Glide> glides; // each applied at the first stretch that starts at or after it
    };
    // Changes land inside the 0.05 s glide of the one before; rates near and above the sample rate wrap
    // the phase on every sample, some more than once.
    const Case cases[] = {
        {"single samples", 44100.0, 1, {{0, 2.0f}, {700, 5.3f}, {1400, 0.2f}}},
        {"odd stretches",
         44100.0,
         7,
         {{0, 3.0f}, {1000, 0.37f}, {1500, 11.0f}, {30000, 0.0f}, {40000, 7.5f}}},
        {"filter stretches", 96000.0, 64, {{0, 2.0f}, {2000, 9.0f}, {4000, 0.5f}, {50000, 1.25f}}},
        {"whole blocks", 96000.0, 512, {{0, 0.013f}, {1024, 4000.0f}, {3072, 1.9f}}},
        {"wrapping every sample", 44100.0, 64, {{0, 30000.0f}, {640, 21000.0f}, {20000, 44000.0f}}},
        {"wrapping twice", 96000.0, 7, {{0, 150000.0f}, {5000, 100000.0f}}},
        {"from rest", 44100.0, 512, {{0, 0.0f}, {4096, 1.0f}}},
        // Quarter turns land on pi itself, where the falling saw gives -0 and processSample +0.
        {"a phase of exactly pi", 8.0, 7, {{0, 2.0f}}},
    };
    constexpr juce::int64 length = 120000;
    for (const auto& c : cases)
        for (int wave = 0; wave < MyLfo::numWaves; ++wave)
        {
            MyLfo lfo;
            lfo.setParamaters({c.sampleRate, (juce::uint32) c.stretch, 2});
            lfo.waveType = wave;
            auto reference = frameworkOscillator(wave);
            reference.prepare({c.sampleRate, (juce::uint32) c.stretch, 1});
            std::vector<float> filled((size_t) c.stretch);
            size_t next = 0;
            juce::int64 mismatches = 0;
            for (juce::int64 start = 0; start < length; start += c.stretch)
            {
                for (; next < c.glides.size() && c.glides[next].at <= start; ++next)
                {
                    lfo.oscillators[(size_t) wave].setFrequency(c.glides[next].hertz);
                    reference.setFrequency(c.glides[next].hertz);
                }
                lfo.fill(filled.data(), c.stretch);
                for (float value : filled)
                    mismatches += bits(value) != bits(reference.processSample(0.0f));
            }
            EXPECT_EQ(mismatches, 0) << c.name << ", " << LFOWaveName[wave];
        }
}

TEST(MyLfo, EachValueOfAStretchComesInOrderAsProcessSampleGivesIt)
{
    // Lengths around the stack buffer's, so stretches end early, exactly, and carry on.
    const int lengths[] = {1, 63, 64, 65, 200, 512};
    for (int samples : lengths)
        for (int wave = 0; wave < MyLfo::numWaves; ++wave)
        {
            MyLfo stretched, stepped;
            for (auto* lfo : {&stretched, &stepped})
            {
                lfo->setParamaters({48000.0, 512, 2});
                lfo->update(5.0f, wave);
                lfo->update(5.0f, wave);
            }
            int expectedIndex = 0, mismatches = 0;
            for (int round = 0; round < 20; ++round)
                stretched.forEachValue(samples,
                                       [&](int i, float value)
                                       {
                                           mismatches += i != expectedIndex++ % samples;
                                           mismatches += bits(value) != bits(stepped.processSample());
                                       });
            EXPECT_EQ(expectedIndex, 20 * samples);
            EXPECT_EQ(mismatches, 0) << samples << " samples, " << LFOWaveName[wave];
        }
}

TEST(MyLfo, FollowingTheSongEveryOscillatorTakesTheSongsPhaseAndItsRateAtOnce)
{
    struct Case
    {
        const char* name;
        double songQuarters;
        double periodQuarters;
    };
    // Off the grid, before the song's start (a count-in) and deep into a long session, where a float could
    // no longer tell the quarter notes apart.
    const Case cases[] = {{"the song's start", 0.0, 1.0},
                          {"an eighth into a whole-note period", 8.5, 4.0},
                          {"off the grid, 1/6-note period", 33.37, 2.0 / 3.0},
                          {"count-in before the song's start", -0.75, 2.0},
                          {"deep into a session, 1/32-note period", 98765.4321, 0.125}};
    constexpr double sampleRate = 48000.0, bpm = 120.0;
    constexpr int samples = 300;
    // Each sample's phase is rounded once to single precision: half an ulp below 2 pi.
    constexpr double phaseTolerance = 5e-7;
    for (const auto& c : cases)
        for (int selected = 0; selected < MyLfo::numWaves; ++selected)
        {
            MyLfo lfo;
            lfo.setParamaters({sampleRate, 512, 2});
            const auto hz = (float) (bpm / 60.0 / c.periodQuarters);
            lfo.followSong(hz, selected, {c.songQuarters, bpm / 60.0 / sampleRate}, c.periodQuarters);
            // Every wave, not only the selected one, stands where the song is: a switch of wave sounds at
            // the song's phase too.
            for (int wave = 0; wave < MyLfo::numWaves; ++wave)
            {
                auto heard = lfo;
                heard.waveType = wave;
                EXPECT_EQ(heard.oscillators[(size_t) wave].getFrequency(), hz) << c.name;
                const testing_support::SongLfoModel model{wave, c.periodQuarters};
                for (int i = 0; i < samples; ++i)
                {
                    // No glide: from the first sample on, the song advances as fast as the oscillator.
                    const double quarters = c.songQuarters + i * bpm / 60.0 / sampleRate;
                    const float value = heard.processSample();
                    if (model.nearJump(quarters, phaseTolerance))
                        continue;
                    ASSERT_NEAR(value, model.value(quarters), phaseTolerance + 1e-6)
                        << c.name << ", " << LFOWaveName[wave] << " selected " << LFOWaveName[selected]
                        << ", sample " << i;
                }
            }
            EXPECT_EQ(lfo.waveType, selected);
        }
}

TEST(MyLfo, LeavingTheSongGoesOnFromThePhaseTheSongReached)
{
    constexpr double sampleRate = 48000.0, quartersPerSample = 2.0 / 48000.0, periodQuarters = 1.0;
    constexpr double start = 5.3;
    constexpr int followed = 1000;
    for (int wave = 0; wave < MyLfo::numWaves; ++wave)
    {
        MyLfo lfo;
        lfo.setParamaters({sampleRate, 512, 2});
        lfo.followSong(2.0f, wave, {start, quartersPerSample}, periodQuarters);
        float stretch[followed / 2];
        lfo.fill(stretch, followed / 2);
        lfo.skip(followed / 2);
        // A free rate glides in from the song's, from where the song left the phase.
        lfo.update(2.0f, wave);
        const testing_support::SongLfoModel model{wave, periodQuarters};
        const double quarters = start + followed * quartersPerSample;
        EXPECT_NEAR(lfo.processSample(), model.value(quarters), 1e-6) << LFOWaveName[wave];
        EXPECT_NEAR(stretch[followed / 2 - 1], model.value(start + (followed / 2 - 1) * quartersPerSample),
                    1e-6)
            << LFOWaveName[wave];
    }
}
