// Switching the playing pattern, driven block by block with a fake play head: where each quantisation
// lands, checked sample by sample against the musical grid worked out from tempo and rate alone, what a
// block sounding across the switch does, and how the block parameters follow.

#include "AllocationCounter.h"
#include "EngineRig.h"
#include "UserState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using testing_support::EngineRig;
using testing_support::gateOpenings;
using Quantisation = engine::PatternQuantisation;

namespace
{
float noteUnit(const char* label)
{
    return (float) myNotetUnitSA.indexOf(label);
}

float quantisationChoice(Quantisation quantisation)
{
    return (float) quantisation;
}

struct LineSetup
{
    const char* speed;
    double beatsPerStep;
    int gridNum;
};
// A cycle of a whole bar, one that ends before the bar does, and a short one of triplets.
const LineSetup lineSetups[] = {{"16n", 0.25, 16}, {"8nd", 0.75, 5}, {"16nt", 1.0 / 6.0, 7}};

// The grid the engine's clocks follow, from tempo and rate alone: a bar of four beats, beat k of a bar
// k/4 of the way into it (whole samples), each line pulled back to its first step at every bar (restart
// every bar), its steps and cycles counted from there. Playing from the first sample, bars begin at 0;
// free running from instantiation, a sample earlier.
struct MusicalGrid
{
    MusicalGrid(double sampleRate, double bpm, bool playing)
        : origin(playing ? 0 : -1), bar((juce::int64)(sampleRate * 240.0 / bpm)),
          beat(sampleRate * 60.0 / bpm)
    {
    }

    // The first sample at or after `from` that lies at one of these offsets into a bar.
    juce::int64 firstAtOrAfter(juce::int64 from, const std::vector<juce::int64>& offsets) const
    {
        for (juce::int64 start = origin;; start += bar)
            for (auto offset : offsets)
                if (start + offset >= from)
                    return start + offset;
    }

    std::vector<juce::int64> beats() const
    {
        std::vector<juce::int64> offsets;
        for (int k = 0; k < 4; ++k)
            offsets.push_back(k * bar / 4);
        return offsets;
    }
    std::vector<juce::int64> everyWithinBar(juce::int64 period) const
    {
        std::vector<juce::int64> offsets;
        for (juce::int64 offset = 0; offset < bar; offset += period)
            offsets.push_back(offset);
        return offsets;
    }
    juce::int64 stepLength(const LineSetup& line) const { return (juce::int64)(beat * line.beatsPerStep); }

    juce::int64 landing(Quantisation quantisation, juce::int64 request, const LineSetup& line) const
    {
        switch (quantisation)
        {
        case Quantisation::atOnce:
            return request;
        case Quantisation::step:
            return firstAtOrAfter(request, everyWithinBar(stepLength(line)));
        case Quantisation::beat:
            return firstAtOrAfter(request, beats());
        case Quantisation::bar:
            return firstAtOrAfter(request, {0});
        case Quantisation::cycle:
            return firstAtOrAfter(request, everyWithinBar(stepLength(line) * line.gridNum));
        }
        return -1;
    }

    juce::int64 origin;
    juce::int64 bar;
    double beat;
};

struct SwitchCase
{
    const char* name;
    Quantisation quantisation;
    double sampleRate, bpm;
    bool playing;
};
void PrintTo(const SwitchCase& value, std::ostream* out)
{
    *out << value.name;
}

const SwitchCase switchCases[] = {
    {"at once, 48 kHz 120 bpm", Quantisation::atOnce, 48000.0, 120.0, true},
    {"step, 48 kHz 120 bpm", Quantisation::step, 48000.0, 120.0, true},
    {"beat, 48 kHz 120 bpm", Quantisation::beat, 48000.0, 120.0, true},
    {"bar, 48 kHz 120 bpm", Quantisation::bar, 48000.0, 120.0, true},
    {"cycle, 48 kHz 120 bpm", Quantisation::cycle, 48000.0, 120.0, true},
    {"at once, 44.1 kHz 93 bpm", Quantisation::atOnce, 44100.0, 93.0, true},
    {"step, 44.1 kHz 93 bpm", Quantisation::step, 44100.0, 93.0, true},
    {"beat, 44.1 kHz 93 bpm", Quantisation::beat, 44100.0, 93.0, true},
    {"bar, 44.1 kHz 93 bpm", Quantisation::bar, 44100.0, 93.0, true},
    {"cycle, 44.1 kHz 93 bpm", Quantisation::cycle, 44100.0, 93.0, true},
    {"step, stopped", Quantisation::step, 48000.0, 120.0, false},
    {"beat, stopped", Quantisation::beat, 44100.0, 93.0, false},
    {"bar, stopped", Quantisation::bar, 48000.0, 120.0, false},
    {"cycle, stopped", Quantisation::cycle, 44100.0, 93.0, false},
};

class PatternSwitch : public testing::TestWithParam<SwitchCase>
{
};

// Runs the rig to `end`, sample by sample within two samples of each expected landing and in blocks of
// up to 512 elsewhere, and returns the sample at which each line began to play `pattern` (the last
// sample of the block where it did; -1 if it never did).
std::array<juce::int64, numLines> landings(EngineRig& rig, int pattern,
                                           const std::vector<juce::int64>& expected, juce::int64 end)
{
    std::array<juce::int64, numLines> landed;
    landed.fill(-1);
    while (rig.position < end)
    {
        juce::int64 length = std::min<juce::int64>(512, end - rig.position);
        for (auto at : expected)
        {
            if (rig.position >= at - 2 && rig.position <= at + 2)
                length = 1;
            else if (at - 2 > rig.position)
                length = std::min(length, at - 2 - rig.position);
        }
        const auto first = rig.position;
        rig.run(length);
        for (int line = 0; line < numLines; ++line)
            if (landed[(size_t) line] < 0 && rig.processor.stepStore().playingPattern(line) == pattern)
                landed[(size_t) line] = first + length - 1;
    }
    return landed;
}

void setUpLines(EngineRig& rig, const SwitchCase& c)
{
    rig.playHead.bpm = c.bpm;
    rig.playHead.playing = c.playing;
    for (int line = 0; line < 3; ++line)
    {
        rig.set(lineParameterID(Stem::Speed, line), noteUnit(lineSetups[line].speed));
        rig.set(lineParameterID(Stem::GridNum, line), (float) lineSetups[line].gridNum);
    }
    rig.set("PATTERNQUANT", quantisationChoice(c.quantisation));
}

const LineSetup& setupOf(int line)
{
    return lineSetups[line < 3 ? line : 0];
}
} // namespace

TEST_P(PatternSwitch, LandsOnTheSampleItsQuantisationNames)
{
    const auto& c = GetParam();
    EngineRig rig(c.sampleRate, 512);
    setUpLines(rig, c);

    // The request arrives between blocks, well inside the second bar and off every grid.
    const MusicalGrid grid(c.sampleRate, c.bpm, c.playing);
    const juce::int64 request = grid.bar + grid.bar * 37 / 100 + 3;
    rig.run(request - rig.position);
    ASSERT_EQ(rig.position, request);
    rig.set("PATTERN", 2.0f);

    std::vector<juce::int64> expected;
    for (int line = 0; line < numLines; ++line)
        expected.push_back(grid.landing(c.quantisation, request, setupOf(line)));
    const auto last = *std::max_element(expected.begin(), expected.end());
    const auto landed = landings(rig, 1, expected, last + 3);

    for (int line = 0; line < numLines; ++line)
        EXPECT_EQ(landed[(size_t) line], expected[(size_t) line]) << "line " << line + 1;
    EXPECT_EQ(rig.processor.playingPattern(), 1);
    EXPECT_FALSE(rig.processor.isPatternSwitchQueued());

    // Heard through blocks that line up with nothing, with every block of the new pattern on: each line's
    // gate first opens on its first step at or after the landing.
    EngineRig heard(c.sampleRate, 509);
    setUpLines(heard, c);
    heard.setForLines(Stem::EFFECT, 0.0f);
    heard.settleGains();
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < numBlocks; ++block)
            heard.processor.patternStore().setOn(1, line, block, true);
    heard.run(request);
    heard.set("PATTERN", 2.0f);
    const auto recording = heard.run(last + grid.bar - request);
    for (int line = 0; line < numLines; ++line)
    {
        const auto openings = gateOpenings(recording.lines[line][0]);
        ASSERT_FALSE(openings.empty()) << "line " << line + 1;
        EXPECT_EQ(
            request + openings.front(),
            grid.firstAtOrAfter(expected[(size_t) line], grid.everyWithinBar(grid.stepLength(setupOf(line)))))
            << "line " << line + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Quantisations, PatternSwitch, testing::ValuesIn(switchCases),
                         testing_support::CaseName());

namespace
{
class PatternPlay : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.setForLines(Stem::EFFECT, 0.0f);
        rig.settleGains();
    }

    void setOn(int pattern, int line, std::initializer_list<int> blocks)
    {
        for (int block : blocks)
            rig.processor.patternStore().setOn(pattern, line, block, true);
    }

    EngineRig rig;
};

constexpr int sixteenth = 6000; // at 48 kHz and 120 bpm
} // namespace

TEST_F(PatternPlay, ABlockSoundingAcrossTheSwitchPlaysOutAndLaterStepsComeFromTheNewPattern)
{
    // Blocks an eighth long; pattern 1 plays steps 3 and 5, pattern 2 steps 6 and 9. The switch waits
    // for beat 2 (sample 24000), in the middle of step 3's block.
    rig.set("Dur0", noteUnit("8n"));
    rig.set("PATTERNQUANT", quantisationChoice(Quantisation::beat));
    setOn(0, 0, {3, 5});
    setOn(1, 0, {6, 9});

    EngineRig unswitched;
    unswitched.set("Dur0", noteUnit("8n"));
    unswitched.setForLines(Stem::EFFECT, 0.0f);
    unswitched.settleGains();
    unswitched.processor.patternStore().setOn(0, 0, 3, true);
    const auto reference = unswitched.run(5 * sixteenth);

    auto recording = rig.run(20000);
    rig.set("PATTERN", 2.0f);
    const auto after = rig.run(10 * sixteenth - 20000);
    auto gate = recording.lines[0][0];
    gate.insert(gate.end(), after.lines[0][0].begin(), after.lines[0][0].end());

    EXPECT_EQ(gateOpenings(gate), (std::vector<juce::int64>{3 * sixteenth, 6 * sixteenth, 9 * sixteenth}));
    for (int sample = 3 * sixteenth; sample < 5 * sixteenth; ++sample)
        ASSERT_EQ(gate[(size_t) sample], reference.lines[0][0][(size_t) sample]) << "sample " << sample;
    EXPECT_GT(gate[(size_t) (4 * sixteenth + 100)], 0.9f) << "still open after the switch";
    EXPECT_EQ(gate[(size_t) (5 * sixteenth + 10)], 0.0f) << "step 5 of the old pattern no longer plays";
}

TEST_F(PatternPlay, APatternSetBeforeTheFirstBlockPlaysFromItsFirstSample)
{
    // A project just loaded: the request is there before any audio, whatever the quantisation says.
    EngineRig loaded;
    loaded.setForLines(Stem::EFFECT, 0.0f);
    loaded.settleGains();
    loaded.processor.patternStore().setOn(2, 0, 0, true);
    loaded.set("PATTERN", 3.0f);
    const auto recording = loaded.run(sixteenth);
    EXPECT_EQ(gateOpenings(recording.lines[0][0]), (std::vector<juce::int64>{0}));

    // A request after the first block waits for the bar.
    rig.run(512);
    setOn(2, 0, {0});
    rig.set("PATTERN", 3.0f);
    EXPECT_TRUE(gateOpenings(rig.run(sixteenth).lines[0][0]).empty());
    EXPECT_TRUE(rig.processor.isPatternSwitchQueued());
}

TEST_F(PatternPlay, TheAudioThreadWritesNoParameterAndTheMessageThreadThenShowsTheNewPattern)
{
    struct ThreadRecorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int index, float) override
        {
            threads.push_back(std::this_thread::get_id());
            indices.push_back(index);
        }
        void parameterGestureChanged(int, bool) override { ++gestures; }
        std::vector<std::thread::id> threads;
        std::vector<int> indices;
        int gestures = 0;
    };

    rig.set("PATTERNQUANT", quantisationChoice(Quantisation::atOnce));
    rig.run(512);
    juce::Random random(7);
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < numBlocks; ++block)
            rig.processor.patternStore().setOn(4, line, block, random.nextBool());
    const auto patternFive = rig.processor.stepStore().contents()[4];
    rig.set("PATTERN", 5.0f);

    ThreadRecorder recorder;
    for (auto* parameter : rig.processor.getParameters())
        parameter->addListener(&recorder);

    // The audio thread: the switch lands and nothing changes a parameter.
    std::thread audio([&rig = rig] { rig.run(4096); });
    audio.join();
    EXPECT_EQ(rig.processor.playingPattern(), 4);
    EXPECT_TRUE(recorder.threads.empty()) << recorder.threads.size() << " parameter writes during the switch";

    // At the timer's next tick the block parameters show pattern 5, set on this thread without gestures.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return rig.processor.editingPattern() == 4; }));
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < numBlocks; ++block)
            ASSERT_EQ(rig.processor.blockValue(line, block) == 1.0f,
                      patternFive[(size_t) line][(size_t) block].on)
                << line << ":" << block;
    EXPECT_FALSE(recorder.threads.empty());
    for (auto thread : recorder.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_EQ(recorder.gestures, 0);
    EXPECT_EQ(rig.processor.stepStore().contents()[4], patternFive) << "showing a pattern changed it";
    EXPECT_TRUE(rig.processor.stepStore().isEmpty(0)) << "showing a pattern wrote into the old one";

    // A host's write to a block now lands in the pattern shown, from any thread.
    std::thread host([&rig = rig, &patternFive] { rig.set("block27", patternFive[2][7].on ? 0.0f : 1.0f); });
    host.join();
    EXPECT_NE(rig.processor.stepStore().step(4, 2, 7).on, patternFive[2][7].on);
    EXPECT_TRUE(rig.processor.stepStore().isEmpty(0));

    for (auto* parameter : rig.processor.getParameters())
        parameter->removeListener(&recorder);
}

TEST_F(PatternPlay, APinnedPatternIsShownAndEditedWhileAnotherPlays)
{
    rig.set("PATTERNQUANT", quantisationChoice(Quantisation::atOnce));
    setOn(6, 1, {4});
    rig.processor.pinEditingPattern(6);
    EXPECT_EQ(rig.processor.blockValue(1, 4), 1.0f);

    rig.set("PATTERN", 3.0f);
    rig.run(1024);
    testing_support::pumpMessages(40);
    EXPECT_EQ(rig.processor.playingPattern(), 2);
    EXPECT_EQ(rig.processor.editingPattern(), 6) << "the pin holds";

    rig.set("block10", 1.0f);
    EXPECT_TRUE(rig.processor.stepStore().step(6, 1, 0).on);
    EXPECT_TRUE(rig.processor.stepStore().isEmpty(2));

    rig.processor.pinEditingPattern(std::nullopt);
    EXPECT_EQ(rig.processor.editingPattern(), 2);
    EXPECT_EQ(rig.processor.blockValue(1, 4), 0.0f);
    EXPECT_EQ(rig.processor.blockValue(1, 0), 0.0f);
}

namespace
{
struct SongRender
{
    std::vector<float> output[maxChannels];
    long allocations = 0;
};

// A minute of a song at 120 bpm: four patterns of random blocks and step values on lines of five speeds
// and grids, the host asking for the next pattern in the middle of every bar, as automation arrives: at
// the first block boundary from there. Each change lands on the next bar, whatever the blocks.
SongRender renderSong(int blockSize)
{
    EngineRig rig(48000.0, blockSize);
    // Effects and gain ramps follow the block size; the gates, levels and repeats may not.
    rig.setForLines(Stem::EFFECT, 0.0f);
    rig.settleGains();
    const char* speeds[] = {"16n", "8n", "16nt", "32n", "8nd"};
    const int grids[] = {16, 12, 7, 32, 5};
    juce::Random random(2024);
    for (int line = 0; line < numLines; ++line)
    {
        rig.set(lineParameterID(Stem::Speed, line), noteUnit(speeds[line]));
        rig.set(lineParameterID(Stem::GridNum, line), (float) grids[line]);
        for (int pattern = 0; pattern < 4; ++pattern)
            for (int step = 0; step < numBlocks; ++step)
                rig.processor.patternStore().setStep(pattern, line, step,
                                                     {random.nextFloat() < 0.4f,
                                                      {random.nextInt(101), 50 + random.nextInt(51),
                                                       1 + random.nextInt(engine::StepValue::maxRepeats)}});
    }
    rig.processor.setSeedAndTellHost(99);

    constexpr juce::int64 bar = 96000, length = 60 * 48000;
    SongRender song;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 nextRequest = bar / 2;
    int requested = 1;
    for (juce::int64 done = 0; done < length; done += blockSize)
    {
        if (done >= nextRequest)
        {
            rig.set("PATTERN", (float) (requested++ % 4 + 1));
            nextRequest += bar;
        }
        const int size = (int) std::min<juce::int64>(blockSize, length - done);
        buffer.setSize(2, size, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < size; ++i)
                buffer.setSample(channel, i, 0.5f * std::sin(0.031f * (float) (done + i) + (float) channel));
        {
            allocation_counter::Scope scope;
            rig.processor.processBlock(buffer, midi);
            song.allocations += scope.count();
        }
        rig.playHead.samplePosition += size;
        for (int channel = 0; channel < 2; ++channel)
            song.output[channel].insert(song.output[channel].end(), buffer.getReadPointer(channel),
                                        buffer.getReadPointer(channel) + size);
    }
    // The last request waits for the bar after the minute; the one before it plays.
    EXPECT_EQ(rig.processor.playingPattern(), (requested - 2) % 4);
    EXPECT_TRUE(rig.processor.isPatternSwitchQueued());
    return song;
}
} // namespace

TEST(PatternSong, AChangeEveryBarForAMinuteSoundsTheSameInBlocksOf32And2048AndAllocatesNothing)
{
    const auto small = renderSong(32);
    const auto large = renderSong(2048);
    EXPECT_EQ(small.allocations, 0);
    EXPECT_EQ(large.allocations, 0);
    for (int channel = 0; channel < 2; ++channel)
    {
        ASSERT_EQ(small.output[channel].size(), large.output[channel].size());
        EXPECT_TRUE(small.output[channel] == large.output[channel]) << "channel " << channel;
    }
    float peak = 0.0f;
    for (auto sample : small.output[0])
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.05f) << "the song sounds";
}
