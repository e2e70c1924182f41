// The grid sequencer inside the processor, driven block by block with a fake play head: what it takes from
// the host and the parameters, checked through the gate it writes into the line buffers (input 1, no
// filter, no effect, unity gains). The sequencer on its own is driven by SequencerRig.

#include "EngineRig.h"

#include <gtest/gtest.h>

using testing_support::EngineRig;
using testing_support::gateOpenings;

namespace
{
constexpr int sixteenth = 6000; // "16n" at 48 kHz and 120 bpm: a quarter beat of 24000 samples

// Indices of Speed and Dur choices, by label.
float noteUnit(const char* label)
{
    // juce::StringArray::indexOf gives -1 for a label that is not in the list, and that -1 would
    // then be set as the plain value.
    return (float) myNotetUnitSA.indexOf(label);
}

// Each test starts from a rig with no effect on any line and settled gains, so a line buffer holds
// only the gate the sequencer writes.
class Sequencer : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.setForLines(Stem::EFFECT, 0.0f);
        rig.settleGains();
    }

    // Switches on the given steps of a line through its block parameters, which write pattern 1
    // only.
    void switchBlocks(int line, std::initializer_list<int> blocks)
    {
        for (int block : blocks)
            rig.set(blockParameterID(line, block), 1.0f);
    }

    EngineRig rig;
};
} // namespace

TEST_F(Sequencer, LinesPlayTheStepsAndValuesOfThePatternTheyPlay)
{
    // The parameters write pattern 1; the engine plays pattern 4 from the first sample.
    switchBlocks(0, {1});
    switchBlocks(1, {1});
    auto& patterns = rig.processor.patternStore();
    patterns.setOn(3, 0, 1, true);
    patterns.setOn(3, 1, 0, true);
    patterns.setOn(3, 1, 2, true);
    // The value 50 makes the third step play at half the level of the first, as the last
    // expectation checks.
    patterns.setValue(3, 1, 2, {50, 100, 1});
    rig.set("PATTERN", 4.0f);

    // The extra 100 samples reach past sample 12068, the point the last expectation reads.
    const auto recording = rig.run(3 * sixteenth + 100);
    for (int line = 0; line < numLines; ++line)
        EXPECT_EQ(patterns.playingPattern(line), 3) << line;
    EXPECT_EQ(gateOpenings(recording.lines[0][0]), (std::vector<juce::int64>{sixteenth}));
    const auto& gate = recording.lines[1][0];
    EXPECT_EQ(gateOpenings(gate), (std::vector<juce::int64>{0, 2 * sixteenth}));
    EXPECT_NEAR(gate[68], 69.0f / 70.0f, 1e-5f);
    EXPECT_NEAR(gate[2 * sixteenth + 68], 0.5f * 69.0f / 70.0f, 1e-5f) << "the pattern's level";
}

// Step 0 is on in every line, yet without a usable tempo the output must equal the input bit for
// bit.
TEST_F(Sequencer, TransportThatGivesNoTempoToWorkWithPassesTheAudioThrough)
{
    struct Case
    {
        const char* name;
        bool withPlayHead;
        double bpm;
    };
    for (const auto& c : {Case{"no play head", false, 120.0}, Case{"tempo 0", true, 0.0}})
    {
        EngineRig engine;
        for (int line = 0; line < numLines; ++line)
            engine.set(blockParameterID(line, 0), 1.0f);
        engine.playHead.bpm = c.bpm;
        if (!c.withPlayHead)
            engine.processor.setPlayHead(nullptr);

        const auto input = [](int channel, juce::int64 i)
        { return std::sin(0.01f * (float) i + (float) channel); };
        const auto recording = engine.run(4000, input, 512);
        for (int channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < recording.output[channel].size(); ++i)
                ASSERT_EQ(recording.output[channel][i], input(channel, (juce::int64) i))
                    << c.name << " at " << i;
    }
}

TEST_F(Sequencer, PositionWithoutTempoRunsAtOneHundredAndTwenty)
{
    struct Case
    {
        const char* name;
        bool hasPosition;
        bool playing;
    };
    // hasTempo is false in both cases, so the 90 bpm given is ignored and 120 bpm gives steps of
    // 6000. With no position the transport counts as stopped.
    for (const auto& c : {Case{"position without tempo", true, true}, Case{"no position", false, false}})
    {
        EngineRig engine;
        engine.playHead.hasTempo = false;
        engine.playHead.bpm = 90.0;
        engine.playHead.hasPosition = c.hasPosition;
        engine.run(512);
        EXPECT_EQ(engine.processor.audio.bpm, 120.0f) << c.name;
        EXPECT_EQ(engine.processor.display().stepLengthSamples[0].load(), sixteenth) << c.name;
        EXPECT_EQ(engine.processor.display().wasPlaying.load(), c.playing) << c.name;
    }
}

// A single-channel rig: the second channel of each line buffer must stay at zero throughout.
TEST_F(Sequencer, MonoWritesOnlyTheFirstChannelOfEachLine)
{
    EngineRig mono(48000.0, 512, 1);
    mono.settleGains();
    // Line 1 starts on the delay; the gate alone is under test here.
    mono.set("EFFECT1", 0.0f);
    mono.set("block10", 1.0f);
    const auto recording = mono.run(2000);
    EXPECT_EQ(mono.processor.audio.numChannels, 1);
    EXPECT_NEAR(recording.lines[1][0][100], 69.0f / 70.0f, 1e-5f);
    for (float sample : recording.lines[1][1])
        ASSERT_EQ(sample, 0.0f);
}

// One beat is 100 × 60 / 999 ≈ 6.0 samples. A 128th is about 0.19 samples, and as a triplet about
// 0.125, so both Speed and Dur round up to 1 sample.
TEST_F(Sequencer, TinyLengthsCountAsOneSampleAndOddBlocksStayInBounds)
{
    // At a sample rate of 100 Hz and 999 bpm a 128th triplet is far below one sample.
    EngineRig engine(100.0, 16);
    engine.playHead.bpm = 999.0;
    engine.setForLines(Stem::Speed, noteUnit("128nt"));
    engine.setForLines(Stem::Dur, noteUnit("128nt"));
    engine.setForLines(Stem::FILTERTYPE, 0.0f);
    for (int line = 0; line < numLines; ++line)
        engine.set(blockParameterID(line, 0), 1.0f);

    // The same engine runs on through each size, including 1, an odd 7, and 100, which is longer
    // than the prepared 16.
    for (int blockSize : {16, 1, 7, 100})
    {
        const auto recording = engine.run(200, blockSize);
        for (float sample : recording.output[0])
            ASSERT_TRUE(std::isfinite(sample)) << "block size " << blockSize;
    }
    EXPECT_EQ(engine.processor.display().stepLengthSamples[0].load(), 1);
    EXPECT_EQ(engine.processor.display().blockLengthSamples[0].load(), 1);
}

TEST_F(Sequencer, ABlockOfZeroSamplesChangesNothing)
{
    switchBlocks(0, {0, 1});
    rig.run(1000);
    const int step = rig.processor.display().stepSampleCounter[0].load();
    const float level = rig.processor.display().meterLevels[0][0].load();

    // Sent straight to processBlock rather than through the rig, so the block really holds zero
    // samples. The step counter and meter read before it must not move.
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock(empty, midi);
    EXPECT_EQ(rig.processor.display().stepSampleCounter[0].load(), step);
    EXPECT_EQ(rig.processor.display().meterLevels[0][0].load(), level);
}

// Host blocks of 1500 are three times the prepared 500. The sliced engine must match one that was
// fed blocks of 500 sample for sample.
TEST_F(Sequencer, BlocksLongerThanPreparedRunInSlicesAsIfTheHostHadSentThemSo)
{
    const auto input = [](int channel, juce::int64 i)
    { return 0.5f * std::sin(0.003f * (float) i + (float) channel); };
    const auto configure = [](EngineRig& r)
    {
        r.settleGains();
        r.setForLines(Stem::FILTERTYPE, 0.0f);
        for (int line = 0; line < numLines; ++line)
            for (int block : {0, 3, 5, 6})
                r.set(blockParameterID(line, block), 1.0f);
    };
    EngineRig sliced(48000.0, 500);
    EngineRig reference(48000.0, 500);
    configure(sliced);
    configure(reference);

    const auto long_ = sliced.run(30000, input, 1500);
    const auto short_ = reference.run(30000, input, 500);
    for (int channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < long_.output[channel].size(); ++i)
            ASSERT_EQ(long_.output[channel][i], short_.output[channel][i]) << "sample " << i;
}
