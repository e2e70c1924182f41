// The line-filter stage on its own rig: its settings per block, its envelope and LFO, where it stands
// beside the effect, and what its filters do to a tone against their transfer function.

#include "LineFilterRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using testing_support::LineFilterRig;
using Placement = LineFilterRig::Placement;

namespace
{
float noise(int channel, juce::int64 i)
{
    return 0.7f * std::sin(0.21f * (float) i + (float) channel);
}

constexpr int lowPass = 0;
constexpr int bandPass = 1;
constexpr int highPass = 2;
constexpr int noFilter = 3;

// The four one-pole stages with the resonance fed back into the first, as a linear system at the angular
// frequency w (radians per sample): cutoff a (0.01 .. 0.99), resonance r.
std::complex<double> transfer(int mode, double a, double r, double w)
{
    const double feedback = r + r / (1.0 - a);
    const std::complex<double> delay = std::polar(1.0, -w);
    const auto onePole = a / (1.0 - (1.0 - a) * delay);
    const auto first = a / (1.0 - (1.0 - a + a * feedback) * delay + a * feedback * delay * onePole);
    const auto last = first * onePole * onePole * onePole;
    switch (mode)
    {
    case lowPass:
        return last;
    case bandPass:
        return first - last;
    case highPass:
        return 1.0 - last;
    default:
        return 1.0;
    }
}

// A filter of the mode whose cutoff only its knob and automation line move: no envelope, no LFO.
void holdSteady(LineFilterRig& rig, int line, int mode)
{
    rig.set(Stem::FILTERTYPE, line, (float) mode);
    rig.set(Stem::ENVNAME, line, 0.0f);
    rig.set(Stem::LFODEPTH, line, 0.0f);
}

// The amplitude of the tone at hz in the samples from `from` on, by correlation over whole periods.
double amplitudeAt(const std::vector<float>& samples, size_t from, double hz, double sampleRate)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
    const auto periods = (size_t) std::floor((double) (samples.size() - from) * hz / sampleRate);
    const auto count = (size_t) std::llround((double) periods * sampleRate / hz);
    std::complex<double> sum;
    for (size_t i = from; i < from + count; ++i)
        sum += (double) samples[i] * std::polar(1.0, -w * (double) i);
    return 2.0 * std::abs(sum) / (double) count;
}
} // namespace

TEST(LineFilterStage, NoFilterLeavesTheSignalBitExactWhateverDrivesTheCutoff)
{
    const auto configure = [](LineFilterRig& rig, bool wild)
    {
        rig.set(Stem::FILTERTYPE, 0, (float) noFilter);
        rig.startBlock(0);
        if (wild)
        {
            rig.set(Stem::Q, 0, 0.99f);
            rig.set(Stem::LFODEPTH, 0, 10.0f);
            rig.set(Stem::LFOWAVETYPE, 0, 1.0f);
            rig.set(Stem::ENVNAME, 0, 0.9f);
        }
    };
    LineFilterRig calm, wild;
    configure(calm, false);
    configure(wild, true);
    const auto a = calm.run(5000, noise, Placement::pre);
    const auto b = wild.run(5000, noise, Placement::pre);
    for (size_t i = 0; i < 5000; ++i)
        for (size_t channel = 0; channel < 2; ++channel)
        {
            ASSERT_EQ(a[0][channel][i], b[0][channel][i]) << i;
            ASSERT_EQ(b[0][channel][i], noise((int) channel, (juce::int64) i)) << i;
        }
}

TEST(LineFilterStage, SilenceInGivesSilenceOutWhateverTheFilterAndItsModulation)
{
    LineFilterRig rig;
    for (int line = 0; line < numLines; ++line)
    {
        rig.set(Stem::FILTERTYPE, line, (float) (line % 3));
        rig.set(Stem::Q, line, 0.99f);
        rig.set(Stem::CutOff, line, 200.0f + 4000.0f * (float) line);
        rig.set(Stem::LFODEPTH, line, 10.0f);
        rig.set(Stem::LFOWAVETYPE, line, (float) (line % MyLfo::numWaves));
        rig.set(Stem::ENVNAME, line, 0.9f);
        rig.set(Stem::FILTERAPPLYEFFECT, line, (float) (line % 2));
        rig.automate(Stem::CutOff, line, 0.7f);
        rig.startBlock(line);
    }
    for (const auto placement : {Placement::pre, Placement::post})
    {
        const auto out = rig.run(48000, testing_support::silence, placement, 509);
        for (size_t line = 0; line < (size_t) numLines; ++line)
            for (size_t channel = 0; channel < 2; ++channel)
                for (const float sample : out[line][channel])
                    ASSERT_EQ(sample, 0.0f) << "line " << line << ", channel " << channel;
    }
}

// A steady tone through each kind of filter, at and around its cutoff, with a mild and a ringing
// resonance: its amplitude once the filter has settled is the transfer function's gain.
TEST(LineFilterStage, TonesComeThroughAsTheFiltersTransferFunctionSays)
{
    struct Case
    {
        int mode;
        float cutoffHz, resonance;
        double toneHz;
    };
    const Case cases[] = {
        {lowPass, 2000.0f, 0.3f, 500.0},   {lowPass, 2000.0f, 0.3f, 2000.0},
        {lowPass, 2000.0f, 0.3f, 6000.0},  {lowPass, 2000.0f, 0.8f, 1700.0},
        {lowPass, 500.0f, 0.2f, 3000.0},   {highPass, 3000.0f, 0.3f, 800.0},
        {highPass, 3000.0f, 0.3f, 3000.0}, {bandPass, 1000.0f, 0.6f, 1000.0},
        {bandPass, 1000.0f, 0.6f, 4000.0},
    };
    constexpr double sampleRate = 48000.0;
    for (const auto& c : cases)
    {
        LineFilterRig rig(sampleRate);
        holdSteady(rig, 0, c.mode);
        rig.set(Stem::CutOff, 0, c.cutoffHz);
        rig.set(Stem::Q, 0, c.resonance);
        const auto tone = [&c](int, juce::int64 i)
        {
            return 0.5f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * c.toneHz * (double) i /
                                           sampleRate);
        };
        const auto out = rig.run(48000, tone, Placement::pre);

        // The CutOff automation line in the middle holds the cutoff 0.01 above the knob's fraction.
        const double cutoff =
            (double) Filter::cutoffFraction(rig.rigLines.live(Stem::CutOff, 0)) + (double) 0.01f;
        const double w = 2.0 * juce::MathConstants<double>::pi * c.toneHz / sampleRate;
        const double expected =
            0.5 * std::abs(transfer(c.mode, cutoff, (double) rig.rigLines.live(Stem::Q, 0), w));
        EXPECT_NEAR(amplitudeAt(out[0][0], 24000, c.toneHz, sampleRate), expected, 1e-3 * expected + 1e-6)
            << "mode " << c.mode << ", cutoff " << c.cutoffHz << ", resonance " << c.resonance << ", tone "
            << c.toneHz;
    }
}

// A line filters before its effect or after it, never both: the other pass leaves it untouched, and the
// filter sounds the same in either place.
TEST(LineFilterStage, FiltersALineBeforeOrAfterItsEffectAsItsPlacementSays)
{
    const auto configure = [](LineFilterRig& rig)
    {
        for (int line = 0; line < 2; ++line)
        {
            rig.set(Stem::FILTERTYPE, line, (float) lowPass);
            rig.set(Stem::CutOff, line, 500.0f);
            rig.set(Stem::FILTERAPPLYEFFECT, line, (float) line);
        }
    };
    LineFilterRig pre, post;
    configure(pre);
    configure(post);
    const auto before = pre.run(4096, noise, Placement::pre);
    const auto after = post.run(4096, noise, Placement::post);
    for (size_t channel = 0; channel < 2; ++channel)
    {
        for (size_t i = 0; i < 4096; ++i)
        {
            const float input = noise((int) channel, (juce::int64) i);
            ASSERT_EQ(before[1][channel][i], input) << "the line that filters after its effect, " << i;
            ASSERT_EQ(after[0][channel][i], input) << "the line that filters before its effect, " << i;
        }
        EXPECT_EQ(before[0][channel], after[1][channel]) << "channel " << channel;
        EXPECT_LT(testing_support::rms(before[0][channel]), 0.5 * testing_support::rms(after[0][channel]));
    }
}

TEST(LineFilterStage, FlatAutomationAtFullCutoffGivesTheFeedbackOfTheExample)
{
    LineFilterRig rig;
    holdSteady(rig, 0, lowPass);
    rig.set(Stem::CutOff, 0, 20000.0f);
    rig.set(Stem::Q, 0, 0.01f);
    rig.run(512, noise, Placement::pre);
    for (const auto& filter : rig.lines[0].lineFilters)
    {
        EXPECT_NEAR(filter.getCutoffMod(), 0.01, 1e-7);
        EXPECT_NEAR(filter.getEffectiveCutoff(), 0.99, 1e-12);
        EXPECT_NEAR(filter.getFeedbackAmount(), 1.01, 1e-5);
    }
}

TEST(LineFilterStage, CutoffAutomationBelowTheMiddleCountsAsFlat)
{
    struct Case
    {
        const char* name;
        float m;
        double offset;
    };
    // The bottom (-1) and the middle (0) are held at 0.01, the top adds 1.0.
    for (const auto& c : {Case{"bottom", -1.0f, 0.01}, Case{"middle", 0.0f, 0.01},
                          Case{"quarter up", 0.5f, 0.5}, Case{"top", 1.0f, 1.0}})
    {
        LineFilterRig rig;
        holdSteady(rig, 1, lowPass);
        rig.automate(Stem::CutOff, 1, c.m);
        rig.run(1024, noise, Placement::pre);
        EXPECT_NEAR(rig.lines[1].lineFilters[0].getCutoffMod(), c.offset, 1e-6) << c.name;
    }
}

TEST(LineFilterStage, LfoRateFollowsTheTempoWhenSyncedAndItsAutomationLineOtherwise)
{
    struct Case
    {
        const char* name;
        bool sync;
        float expectedHz;
    };
    // LFOFREQ 1 Hz, its automation line at the top: +10 Hz unless synced to "1/4" at 120 bpm (2 Hz).
    for (const auto& c : {Case{"synced", true, 2.0f}, Case{"free", false, 11.0f}})
    {
        LineFilterRig rig;
        rig.set(Stem::FILTERTYPE, 2, 0.0f);
        rig.set(Stem::LFOSYNC, 2, c.sync ? 1.0f : 0.0f);
        rig.set(Stem::LFOSYNCFREQ, 2, (float) syncValuesString.indexOf("1/4"));
        rig.set(Stem::LFOFREQ, 2, 1.0f);
        rig.automate(Stem::LFOFREQ, 2, 1.0f);
        rig.run(2048, noise, Placement::pre);
        const auto& lfo = rig.lines[2].lfos.filter;
        EXPECT_FLOAT_EQ(lfo.oscillators[(size_t) lfo.waveType].getFrequency(), c.expectedHz) << c.name;
    }
}

TEST(LineFilterStage, EnvelopeOpensTheLowPassWhileABlockSounds)
{
    // A dark low-pass with a strong envelope: the high-frequency content passes only while the envelope
    // is up, that is while a block sounds (a quarter note, 24000 samples) and during the release after it.
    LineFilterRig rig;
    rig.set(Stem::FILTERTYPE, 0, 0.0f);
    rig.set(Stem::CutOff, 0, 100.0f);
    rig.set(Stem::ENVNAME, 0, 0.9f);
    rig.set(Stem::LFODEPTH, 0, 0.0f);
    rig.set(Stem::ATTACKNAME, 0, 0.001f);
    rig.set(Stem::SUSTAINNAME, 0, 1.0f);
    rig.set(Stem::RELEASENAME, 0, 0.1f);
    const auto alternating = [](int, juce::int64 i) { return i % 2 == 0 ? 0.5f : -0.5f; };
    rig.startBlock(0);
    auto line = rig.run(24000, alternating, Placement::pre, 500)[0][0];
    rig.endBlock(0);
    const auto after = rig.run(72000, alternating, Placement::pre, 500)[0][0];
    line.insert(line.end(), after.begin(), after.end());

    const auto energy = [&](size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += line[i] * line[i];
        return sum / (double) (to - from);
    };
    EXPECT_GT(energy(12000, 20000), 100.0 * energy(60000, 90000) + 1e-9);
}
