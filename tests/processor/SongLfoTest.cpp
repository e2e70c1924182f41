// The tempo-synced LFOs while the lines follow the song: the line filter's, the tremolo's and the comb
// filter's. Each sample takes its phase from the song position, which each block carries for its first
// sample, so what an LFO plays at a place in the song does not depend on where playing started, on the
// host's block size or on a loop that jumped back. The song runs at 120 bpm and 48 kHz in 4/4, as a host
// hands it over block by block.

#include "EffectRig.h"
#include "LineFilterRig.h"
#include "SongLfoModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace
{
using testing_support::catalogueIndexOf;
using testing_support::EffectRig;
using testing_support::SongLfoModel;

constexpr double sampleRate = 48000.0;
constexpr float bpm = 120.0f;
constexpr juce::int64 samplesPerQuarter = 24000;
constexpr double barNine = 32.0;
constexpr int largestBlock = 2048;

juce::int64 songSample(double quarters)
{
    return (juce::int64) std::llround(quarters * (double) samplesPerQuarter);
}

enum class Subject
{
    filter,
    tremolo,
    combFilter
};

struct Case
{
    Subject subject;
    const char* choice;
    // The choice's note value in quarter notes: one period of the LFO.
    double periodQuarters;
    int wave;
};

void PrintTo(const Case& c, std::ostream* out)
{
    const char* names[] = {"filter", "tremolo", "comb filter"};
    *out << names[(int) c.subject] << ", " << c.choice << ", " << LFOWaveName[c.wave];
}

// A synced LFO played by the song, and what shows it: one stretch of the song after the other, each in
// blocks that carry the song position of their first sample, advanced by each block's length.
class SongLfoRig
{
public:
    virtual ~SongLfoRig() = default;

    std::vector<float> play(double fromQuarters, juce::int64 samples, int blockSize)
    {
        return play(fromQuarters, samples, std::vector<int>{blockSize});
    }

    // Blocks of the sizes given, over and over, each with the position of its first sample worked out
    // afresh from the samples played, as a host works it out from its own sample counter.
    std::vector<float> play(double fromQuarters, juce::int64 samples, const std::vector<int>& blockSizes)
    {
        std::vector<float> shown;
        for (juce::int64 done = 0, block = 0; done < samples; ++block)
        {
            const int size = blockSizes[(size_t) block % blockSizes.size()];
            const int length = (int) std::min<juce::int64>(size, samples - done);
            const float* played =
                playBlock(fromQuarters + (double) done / (double) samplesPerQuarter, length);
            shown.insert(shown.end(), played, played + length);
            done += length;
        }
        return shown;
    }

    // The LFO's value that a shown sample stands for, at that sample of the song.
    virtual double lfoValue(float shown, juce::int64 sample) const = 0;
    // How far off that reading may be, beyond the LFO's own rounding.
    virtual double readingTolerance() const = 0;
    // Samples into a stretch of the song after which what the rig shows depends on the song alone.
    virtual juce::int64 settling() const { return 0; }
    // Whether the LFO can be read from the sample that many samples after the rig was made.
    virtual bool readable(juce::int64) const { return true; }

protected:
    virtual const float* playBlock(double quarters, int length) = 0;
};

// The cutoff offsets of line 0's filter, with its envelope off and its CutOff automation line in the
// middle, which holds them at 0.01: at a depth of 0.5 the LFO moves them by 0.005 up and down.
class FilterLfo : public SongLfoRig
{
public:
    explicit FilterLfo(const Case& c) : rig(sampleRate, largestBlock)
    {
        rig.bpm = bpm;
        for (const auto& [stem, value] : {std::pair<int, float>{Stem::LFOSYNC, 1.0f},
                                          {Stem::LFOSYNCFREQ, (float) syncValuesString.indexOf(c.choice)},
                                          {Stem::LFOWAVETYPE, (float) c.wave},
                                          {Stem::LFODEPTH, 0.5f},
                                          {Stem::ENVNAME, 0.0f}})
            rig.set(stem, 0, value);
    }

    double lfoValue(float offset, juce::int64) const override
    {
        return ((double) offset - (double) 0.01f) * 200.0;
    }
    double readingTolerance() const override { return 1e-6; }

private:
    const float* playBlock(double quarters, int length) override
    {
        rig.song = SongPlace{quarters, (double) bpm / 60.0 / sampleRate};
        rig.runBlock(length, testing_support::LineFilterRig::Placement::pre);
        return rig.lines[0].cutoffOffsets.data();
    }

    testing_support::LineFilterRig rig;
};

// An effect on a line of its own, fed by the song.
class EffectLfo : public SongLfoRig
{
public:
    EffectLfo(int effectType, int syncChoice) : rig(effectType, sampleRate, largestBlock), choice(syncChoice)
    {
        rig.bpm = bpm;
        rig.playing = true;
    }

    // Draws the sync choice's automation line flat at m; the line filter's choice has none.
    void automateChoice(float m) { rig.automate(choice, m); }

protected:
    virtual float input(juce::int64 sample) const = 0;

    EffectRig rig;

private:
    const float* playBlock(double quarters, int length) override
    {
        const auto first = songSample(quarters);
        for (int channel = 0; channel < maxChannels; ++channel)
            for (int i = 0; i < length; ++i)
                rig.buffer.setSample(channel, i, input(first + i));
        rig.song = SongPlace{quarters, (double) bpm / 60.0 / sampleRate};
        rig.process(length);
        return rig.buffer.getReadPointer(0);
    }

    const int choice;
};

// At full depth a steady input swings between silence at the LFO's bottom and full level at its top.
class TremoloLfo : public EffectLfo
{
public:
    explicit TremoloLfo(const Case& c) : EffectLfo(catalogueIndexOf<TremoloEffect>(), Stem::TREMOLOFREQSYNC)
    {
        rig.set(Stem::TREMOLOSYNC, 1.0f);
        rig.set(Stem::TREMOLOFREQSYNC, (float) syncValuesString.indexOf(c.choice));
        rig.set(Stem::TREMOLOFWAVE, (float) c.wave);
        rig.set(Stem::TREMOLODEPTH, 1.0f);
    }

    double lfoValue(float shown, juce::int64) const override { return 2.0 * shown - 1.0; }
    double readingTolerance() const override { return 1e-6; }

private:
    float input(juce::int64) const override { return 1.0f; }
};

// A line rising from bar 9 on: the comb adds the input to itself delayed by 10 ms (480 samples) and the
// sweep, 100 x (LFO + 1) samples at full depth, so the sum tells how far back it read.
class CombLfo : public EffectLfo
{
public:
    explicit CombLfo(const Case& c)
        : EffectLfo(catalogueIndexOf<CombFilterEffect>(), Stem::COMBFILTEROFFREQSYNC)
    {
        rig.set(Stem::COMBFILTERSYNC, 1.0f);
        rig.set(Stem::COMBFILTEROFFREQSYNC, (float) syncValuesString.indexOf(c.choice));
        rig.set(Stem::COMBFILTEROFWAVE, (float) c.wave);
        rig.set(Stem::COMBFILTERDEPTH, 1.0f);
        rig.set(Stem::COBFILTERDELAY, 10.0f);
    }

    double lfoValue(float shown, juce::int64 sample) const override
    {
        const double delay = ((double) input(sample) * 2.0 - (double) shown) / slope;
        return (delay - 480.0) / 100.0 - 1.0;
    }
    // The read position is a float a few ten thousand samples into the ring.
    double readingTolerance() const override { return 2e-4; }
    // The delay glides in over 0.1 s; then the comb reads up to 680 samples back.
    juce::int64 settling() const override { return 4800 + 680; }
    // Its one-second ring reads a sample further back for as long as the delay reaches back across the
    // ring's start.
    bool readable(juce::int64 sample) const override
    {
        return sample >= settling() && sample % (juce::int64) sampleRate > 680;
    }

private:
    float input(juce::int64 sample) const override
    {
        return (float) ((double) (sample - songSample(barNine)) * slope);
    }

    static constexpr double slope = 1e-4;
};

std::unique_ptr<EffectLfo> makeEffectRig(const Case& c)
{
    if (c.subject == Subject::tremolo)
        return std::make_unique<TremoloLfo>(c);
    return std::make_unique<CombLfo>(c);
}

std::unique_ptr<SongLfoRig> makeRig(const Case& c)
{
    if (c.subject == Subject::filter)
        return std::make_unique<FilterLfo>(c);
    return makeEffectRig(c);
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::vector<float> tail(const std::vector<float>& samples, juce::int64 from)
{
    return {samples.begin() + from, samples.end()};
}

// Every wave, choices from the shortest to the longest, and periods that fit a bar a whole, a fractional
// or a non-whole number of times.
// clang-format off
const Case cases[] = {
    {Subject::filter, "1/32", 0.125, 0}, {Subject::filter, "2/3", 8.0 / 3.0, 2},
    {Subject::filter, "1/6", 2.0 / 3.0, 1}, {Subject::filter, "1", 4.0, 3},
    {Subject::tremolo, "1/32", 0.125, 0}, {Subject::tremolo, "3/4", 3.0, 2},
    {Subject::tremolo, "1/12", 1.0 / 3.0, 1}, {Subject::tremolo, "1/2", 2.0, 3},
    {Subject::combFilter, "1/24", 1.0 / 6.0, 0}, {Subject::combFilter, "1", 4.0, 2},
    {Subject::combFilter, "1/3", 4.0 / 3.0, 1}, {Subject::combFilter, "1/4", 1.0, 3},
};
// clang-format on

class SongLfo : public testing::TestWithParam<Case>
{
};

TEST_P(SongLfo, PlaysTheWaveOfTheSongPositionAtEveryBlockSize)
{
    const auto& c = GetParam();
    const SongLfoModel model{c.wave, c.periodQuarters};
    // Off the grid, so the first block starts inside a period.
    const double start = barNine + 0.37;
    for (int blockSize : {32, 509, 2048})
    {
        auto rig = makeRig(c);
        const auto shown = rig->play(start, rig->settling() + 2 * samplesPerQuarter, blockSize);
        // Each sample's phase is rounded once to single precision: half an ulp below 2 pi.
        const double phaseTolerance = 5e-7;
        const auto first = songSample(start);
        for (juce::int64 i = 0; i < (juce::int64) shown.size(); ++i)
        {
            const double quarters = (double) (first + i) / (double) samplesPerQuarter;
            if (!rig->readable(i) || model.nearJump(quarters, phaseTolerance))
                continue;
            ASSERT_NEAR(rig->lfoValue(shown[(size_t) i], first + i), model.value(quarters),
                        phaseTolerance + rig->readingTolerance())
                << "blocks of " << blockSize << ", sample " << i;
        }
    }
}

TEST_P(SongLfo, EverySampleSoundsTheSameWhateverBlockItFallsIn)
{
    const auto& c = GetParam();
    std::mt19937 random(31);
    std::vector<int> randomSizes(97);
    for (auto& size : randomSizes)
        size = std::uniform_int_distribution<int>(1, largestBlock)(random);
    const double start = barNine + 0.37;
    const auto length = makeRig(c)->settling() + 3 * samplesPerQuarter;
    const auto reference = makeRig(c)->play(start, length, 32);
    for (const auto& sizes : {std::vector<int>{509}, std::vector<int>{2048}, randomSizes})
    {
        const auto shown = makeRig(c)->play(start, length, sizes);
        const auto settled = makeRig(c)->settling();
        const auto blocks = testing::Message()
                            << "blocks of " << sizes.front() << (sizes.size() > 1 ? " and other sizes" : "");
        if (c.subject != Subject::combFilter)
        {
            EXPECT_TRUE(sameBits(tail(reference, settled), tail(shown, settled))) << blocks;
            continue;
        }
        // The comb reads its ring at a float position counted from the block's first index, past the
        // ring's end where the block runs over it: a read position a rounding apart (8e-3 samples at most
        // in a one-second ring, on an input that rises 1e-4 a sample), where it reads at all.
        const auto reader = makeRig(c);
        for (juce::int64 i = settled; i < length; ++i)
        {
            if (reference[(size_t) i] == shown[(size_t) i] || !reader->readable(i))
                continue;
            ASSERT_NEAR(reference[(size_t) i], shown[(size_t) i], 1e-6) << blocks << ", sample " << i;
        }
    }
}

TEST_P(SongLfo, FromBarNineOnPlaysBitForBitWhatAPlayFromTheStartPlays)
{
    const auto& c = GetParam();
    // Bar 9 starts at sample 768,000 = 1,500 blocks of 512: both runs' blocks start at the same samples.
    constexpr int blockSize = 512;
    auto fromStart = makeRig(c), fromBarNine = makeRig(c);
    const auto afterBarNine = fromBarNine->settling() + 2 * samplesPerQuarter;
    const auto whole = fromStart->play(0.0, songSample(barNine) + afterBarNine, blockSize);
    const auto late = fromBarNine->play(barNine, afterBarNine, blockSize);
    EXPECT_TRUE(sameBits(tail(whole, songSample(barNine) + fromBarNine->settling()),
                         tail(late, fromBarNine->settling())));
}

TEST_P(SongLfo, ALoopPlaysEveryPassAsTheFirst)
{
    const auto& c = GetParam();
    // Two quarter notes from bar 9, which some periods do not fill a whole number of times; the host starts
    // a block at the loop's start. The loop lasts one second, the comb filter's ring, which the two passes
    // then meet at the same places.
    constexpr int blockSize = 509;
    const juce::int64 loopLength = 2 * samplesPerQuarter;
    auto rig = makeRig(c);
    rig->play(barNine - 4.0, 4 * samplesPerQuarter, blockSize);
    const auto firstPass = rig->play(barNine, loopLength, blockSize);
    const auto secondPass = rig->play(barNine, loopLength, blockSize);
    EXPECT_TRUE(sameBits(tail(firstPass, rig->settling()), tail(secondPass, rig->settling())));
}

INSTANTIATE_TEST_SUITE_P(SyncedLfos, SongLfo, testing::ValuesIn(cases));

// An automation line moves an effect's sync choice block by block: each block's choice sets the period
// the song position is divided by.
TEST(SongLfo, AnAutomatedChoiceSetsThePeriodOfItsBlock)
{
    for (const auto subject : {Subject::tremolo, Subject::combFilter})
    {
        // "1/8" (index 4) plus 12 x 0.25 is index 7, "1/3".
        const Case c{subject, "1/8", 0.5, 0};
        const SongLfoModel before{c.wave, 0.5}, after{c.wave, 4.0 / 3.0};
        auto rig = makeEffectRig(c);
        constexpr int blockSize = 509;
        const juce::int64 length = rig->settling() + samplesPerQuarter;
        const auto plain = rig->play(barNine, length, blockSize);
        rig->automateChoice(0.25f);
        const double moved = barNine + (double) length / (double) samplesPerQuarter;
        const auto automated = rig->play(moved, length, blockSize);

        const double tolerance = 5e-7 + rig->readingTolerance();
        const auto check = [&](const std::vector<float>& shown, juce::int64 from, const SongLfoModel& model)
        {
            for (juce::int64 i = 0; i < length; ++i)
            {
                const auto sample = songSample(barNine) + from + i;
                if (!rig->readable(from + i))
                    continue;
                ASSERT_NEAR(rig->lfoValue(shown[(size_t) i], sample),
                            model.value((double) sample / (double) samplesPerQuarter), tolerance)
                    << "sample " << from + i;
            }
        };
        check(plain, 0, before);
        check(automated, length, after);
    }
}
} // namespace
