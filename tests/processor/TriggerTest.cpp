// MIDI notes and hits in the audio running the lines, driven block by block with a fake play head and
// checked sample by sample through the gates in the line buffers (input 1, no effect, unity gains).

#include "AllocationCounter.h"
#include "EngineRig.h"
#include "UserState.h"

#include <gtest/gtest.h>

using testing_support::EngineRig;
using testing_support::gateOpenings;
using Mode = engine::TriggerMode;
using Openings = std::vector<juce::int64>;

namespace
{
constexpr int sixteenth = 6000; // at 48 kHz and 120 bpm
constexpr int bar = 16 * sixteenth;

juce::MidiMessage noteOn(int note, int velocity = 127, int channel = 1)
{
    return juce::MidiMessage::noteOn(channel, note, (juce::uint8) velocity);
}
juce::MidiMessage noteOff(int note, int channel = 1)
{
    return juce::MidiMessage::noteOff(channel, note);
}

class Triggers : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.setForLines(Stem::EFFECT, 0.0f);
        rig.settleGains();
    }

    void setMode(int line, Mode mode)
    {
        rig.set(appendedParameterID(Appended::TRIGMODE, line), (float) mode);
    }
    void switchBlocks(int line, std::initializer_list<int> blocks)
    {
        for (int block : blocks)
            rig.set(blockParameterID(line, block), 1.0f);
    }
    void switchAllBlocks(int line)
    {
        for (int block = 0; block < numBlocks; ++block)
            rig.set(blockParameterID(line, block), 1.0f);
    }

    EngineRig rig;
};
} // namespace

TEST_F(Triggers, ANoteRestartsItsLinesCycleOnItsSampleAtAnyOffsetInABlock)
{
    // One block, on step 1 of sixteen: the gate opens where a cycle begins. The host's bar would restart
    // the line at 96000; the notes do instead.
    setMode(0, Mode::noteRestart);
    switchBlocks(0, {0});
    const juce::int64 notes[] = {1000, 20 * 512, 40 * 512 + 1, 60 * 512 + 511, 2 * bar + 77};
    for (auto at : notes)
        rig.queueMidi(at, noteOn(60));

    const auto gate = rig.run(3 * bar).lines[0][0];
    Openings expected;
    for (size_t k = 0; k < std::size(notes); ++k)
        for (juce::int64 cycle = notes[k]; cycle < (k + 1 < std::size(notes) ? notes[k + 1] : 3 * bar);
             cycle += bar)
            expected.push_back(cycle);
    // Before the first note the line runs with the host's bars, from the play start on the first sample;
    // its block still sounds when the first note restarts it, so the gate opens only once.
    expected.front() = 0;
    EXPECT_EQ(gateOpenings(gate), expected);
}

TEST_F(Triggers, NoteGateOpensAtTheNoteOnAndReleasesAtTheNoteOffWithTheLinesDecay)
{
    setMode(1, Mode::noteGate);
    switchAllBlocks(1);
    rig.set("Dur1", (float) myNotetUnitSA.indexOf("8n")); // blocks longer than a step: one gate while held
    rig.queueMidi(10'000, noteOn(61));
    rig.queueMidi(10'000 + 3 * sixteenth + 1234, noteOff(61));
    rig.queueMidi(50'000, noteOn(61));
    rig.queueMidi(50'000 + 100, noteOff(61));

    const auto gate = rig.run(70'000).lines[1][0];
    EXPECT_EQ(gateOpenings(gate), (Openings{10'000, 50'000}));
    for (juce::int64 sample = 0; sample < 10'000; ++sample)
        ASSERT_EQ(gate[(size_t) sample], 0.0f) << "before the first note, at " << sample;
    // The decay of an eighth-note block at LINEVOLDECAY 0.01 lasts 12000 * 0.01 + 10 = 130 samples.
    const juce::int64 release = 10'000 + 3 * sixteenth + 1234;
    EXPECT_GT(gate[(size_t) release - 1], 0.9f);
    EXPECT_GT(gate[(size_t) release + 10], 0.0f) << "falls, does not cut";
    for (juce::int64 sample = release + 131; sample < 50'000; ++sample)
        ASSERT_EQ(gate[(size_t) sample], 0.0f) << "after the release, at " << sample;
    for (juce::int64 sample = 50'100 + 131; sample < 70'000; ++sample)
        ASSERT_EQ(gate[(size_t) sample], 0.0f) << "after the second release, at " << sample;
}

TEST_F(Triggers, OneShotPlaysOneCycleAndNotesForOtherLinesDoNothing)
{
    setMode(2, Mode::oneShot);
    rig.set("GridNum2", 4.0f);
    switchAllBlocks(2);
    rig.queueMidi(5'000, noteOn(60)); // line 1's note
    rig.queueMidi(7'001, noteOn(62));
    rig.queueMidi(80'000, noteOn(62, 127, 16)); // any channel

    const auto gate = rig.run(120'000).lines[2][0];
    EXPECT_EQ(gateOpenings(gate),
              (Openings{7'001, 7'001 + sixteenth, 7'001 + 2 * sixteenth, 7'001 + 3 * sixteenth, 80'000,
                        80'000 + sixteenth, 80'000 + 2 * sixteenth, 80'000 + 3 * sixteenth}));
}

TEST_F(Triggers, VelocityScalesTheLevelOfWhatTheNoteStartsUnlessSwitchedOff)
{
    struct Case
    {
        int velocity;
        bool scaled;
        float level;
    };
    const Case cases[] = {
        {127, true, 1.0f}, {64, true, 64.0f / 127.0f}, {1, true, 1.0f / 127.0f}, {64, false, 1.0f}};
    for (const auto& c : cases)
    {
        EngineRig engine;
        engine.setForLines(Stem::EFFECT, 0.0f);
        engine.settleGains();
        engine.set("TRIGMODE3", (float) Mode::noteRestart);
        engine.set("TRIGVELOCITY3", c.scaled ? 1.0f : 0.0f);
        engine.set("block30", 1.0f);
        engine.processor.setStepValueAndTellHost(3, 0, {50, 100, 1});
        engine.queueMidi(bar / 2, noteOn(63, c.velocity));
        const auto gate = engine.run(bar / 2 + 3000).lines[3][0];
        // Between its rise and fall a block's gate holds 69/70 (see the sequencer's tests).
        EXPECT_NEAR(gate[(size_t) (bar / 2 + 2000)], 69.0f / 70.0f * 0.5f * c.level, 1e-5f)
            << "velocity " << c.velocity << (c.scaled ? ", scaled" : ", not scaled");
    }
}

TEST_F(Triggers, PatternNotesSelectPatternsWithTheQuantisationAndTheHostSeesWhichPlays)
{
    // Pattern 3 (note 38 from PATTERNNOTE 36) has every block of line 1 on; pattern 1 none.
    for (int block = 0; block < numBlocks; ++block)
        rig.processor.patternStore().setOn(2, 0, block, true);
    rig.set("PATTERNQUANT", (float) engine::PatternQuantisation::step);
    rig.run(512);
    rig.queueMidi(10'000 + 7, noteOn(38));
    rig.queueMidi(10'000 + 9, noteOn(35)); // below the sixteen pattern notes: nothing

    const auto openings = gateOpenings(rig.run(20'000).lines[0][0]);
    ASSERT_FALSE(openings.empty());
    EXPECT_EQ(openings.front() + 512, 12'000) << "the first step after the note";
    EXPECT_EQ(rig.processor.playingPattern(), 2);
    EXPECT_TRUE(testing_support::pumpMessagesUntil(
        [this] { return testing_support::plainValue(rig.processor, "PATTERN") == 3.0f; }))
        << "the timer shows the pattern the note chose";
    EXPECT_EQ(rig.processor.editingPattern(), 2);

    // With PATTERNNOTE moved and the bar to wait for.
    rig.set("PATTERNNOTE", 100.0f);
    rig.set("PATTERNQUANT", (float) engine::PatternQuantisation::bar);
    rig.queueMidi(rig.position + 100, noteOn(100));
    rig.run(bar);
    EXPECT_EQ(rig.processor.playingPattern(), 0);
}

// A pattern note lands where its quantisation says, counted from the note's own sample: line 1 (16n, a
// cycle of five steps) has every block on in pattern 3 and none in pattern 1. The note comes 100 samples
// after a step began inside its block, so counting from the block's start would open the gate a step early.
TEST(PatternNotes, LandWhereTheirQuantisationSaysCountedFromTheNotesSample)
{
    using Q = engine::PatternQuantisation;
    constexpr juce::int64 note = 2 * sixteenth + 100; // in the block [11776, 12288)
    const auto nextMultiple = [](juce::int64 unit) { return (note + unit - 1) / unit * unit; };
    const struct
    {
        Q quantisation;
        juce::int64 firstOpening;
        bool playsAtOnce;
    } cases[] = {
        {Q::atOnce, nextMultiple(sixteenth), true},     {Q::step, nextMultiple(sixteenth), false},
        {Q::beat, nextMultiple(4 * sixteenth), false},  {Q::bar, nextMultiple(bar), false},
        {Q::cycle, nextMultiple(5 * sixteenth), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(patternQuantisationChoices[(int) c.quantisation].toStdString());
        EngineRig rig;
        rig.setForLines(Stem::EFFECT, 0.0f);
        rig.settleGains();
        rig.set(lineParameterID(Stem::GridNum, 0), 5.0f);
        rig.set("PATTERNQUANT", (float) c.quantisation);
        for (int block = 0; block < numBlocks; ++block)
            rig.processor.patternStore().setOn(2, 0, block, true);
        rig.queueMidi(note, noteOn(38));

        auto first = rig.run(note + 1);
        EXPECT_EQ(rig.processor.playingPattern() == 2, c.playsAtOnce) << "at the note's sample";
        const auto rest = rig.run(bar + 2 * sixteenth - (note + 1));
        auto& gate = first.lines[0][0];
        gate.insert(gate.end(), rest.lines[0][0].begin(), rest.lines[0][0].end());
        const auto openings = gateOpenings(gate);
        ASSERT_FALSE(openings.empty());
        EXPECT_EQ(openings.front(), c.firstOpening);
        EXPECT_EQ(rig.processor.playingPattern(), 2);
    }
}

namespace
{
// A steady input below the hit threshold (-20 dB), with clicks of one sample at these positions; the gate
// shows through the steady part.
float clickTrack(const std::vector<juce::int64>& at, juce::int64 sample)
{
    return std::find(at.begin(), at.end(), sample) != at.end() ? 0.9f : 0.05f;
}

Openings from(const Openings& openings, juce::int64 first)
{
    Openings later;
    for (auto opening : openings)
        if (opening >= first)
            later.push_back(opening);
    return later;
}
} // namespace

TEST(Hits, AHitRestartsHitLinesOnItsSampleAndTheHoldOffSuppressesDoubleHits)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        EngineRig rig(rate, 512);
        rig.setForLines(Stem::EFFECT, 0.0f);
        rig.settleGains();
        rig.set("TRIGMODE4", (float) Mode::hit);
        rig.set("block40", 1.0f);
        rig.set("HITHOLD", 100.0f);
        const auto ms = [rate](double milliseconds) { return (juce::int64)(milliseconds * rate / 1000.0); };
        // The third click comes 20 ms after the second, inside its hold-off; a cycle lasts two seconds.
        const std::vector<juce::int64> at{ms(300) + 3, ms(700) + 200, ms(720) + 200, ms(1500) + 511};
        const auto recording =
            rig.run(ms(1700), [&at](int, juce::int64 sample) { return clickTrack(at, sample); });
        EXPECT_EQ(from(gateOpenings(recording.lines[4][0]), at[0]), (Openings{at[0], at[1], at[3]}));
        EXPECT_TRUE(gateOpenings(recording.lines[3][0]).size() <= 1) << "a line in another mode ignores hits";
    }
}

TEST(Hits, AreHeardInTheSidechainWhenTheHostFeedsOne)
{
    EngineRig rig(48000.0, 512);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(rig.processor.setBusesLayout(layout));
    rig.processor.prepareToPlay(48000.0, 512);
    rig.setForLines(Stem::EFFECT, 0.0f);
    rig.settleGains();
    rig.set("TRIGMODE0", (float) Mode::hit);
    rig.set("block00", 1.0f);

    // The main input stays far above the threshold: heard, it would hit once at the start and never again.
    const std::vector<juce::int64> at{10'000, 40'000 + 17};
    juce::AudioBuffer<float> buffer(4, 512);
    juce::MidiBuffer midi;
    std::vector<float> gate;
    for (juce::int64 done = 0; done < 60'000; done += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample(0, i, 1.0f);
            buffer.setSample(1, i, 1.0f);
            buffer.setSample(2, i, clickTrack(at, done + i) > 0.5f ? 0.9f : 0.0f);
            buffer.setSample(3, i, 0.0f);
        }
        rig.processor.processBlock(buffer, midi);
        rig.playHead.samplePosition += 512;
        const float* line = rig.processor.lines[0].buffer.getReadPointer(0);
        gate.insert(gate.end(), line, line + 512);
    }
    EXPECT_EQ(from(gateOpenings(gate), 1), (Openings{at[0], at[1]}));
}

TEST(MidiFuzz, RandomStreamsWithRandomSettingsStayFiniteBoundedAndAllocateNothing)
{
    juce::Random random(31337);
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        EngineRig rig(48000.0, 512);
        // Random modes, notes, patterns and detector settings; the rest as a new instance has it.
        for (auto* parameter : rig.processor.getParameters())
            if (parameter->getParameterIndex() >= numFirstParameters || random.nextInt(4) == 0)
                parameter->setValueNotifyingHost(random.nextFloat());
        for (int pattern = 0; pattern < 4; ++pattern)
            for (int line = 0; line < numLines; ++line)
                for (int step = 0; step < numBlocks; ++step)
                    rig.processor.patternStore().setOn(pattern, line, step, random.nextBool());

        juce::AudioBuffer<float> buffer(2, 2048);
        juce::MidiBuffer midi;
        long allocations = 0;
        float peak = 0.0f;
        bool finite = true;
        for (int block = 0; block < 300; ++block)
        {
            const int size = 1 + random.nextInt(2048);
            buffer.setSize(2, size, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < size; ++i)
                    buffer.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
            // Dense, stamped anywhere (before the block, past its end), every note and channel, note-offs
            // missing or doubled, now and then a controller or a long message.
            midi.clear();
            for (int event = random.nextInt(block % 10 == 0 ? 400 : 40); event > 0; --event)
            {
                const int at = random.nextInt({-100, size + 100});
                const int channel = 1 + random.nextInt(16), note = random.nextInt(128);
                switch (random.nextInt(4))
                {
                case 0:
                    midi.addEvent(juce::MidiMessage::noteOff(channel, note), at);
                    break;
                case 1:
                    midi.addEvent(juce::MidiMessage::controllerEvent(channel, random.nextInt(128), 64), at);
                    break;
                default:
                    midi.addEvent(juce::MidiMessage::noteOn(channel, note, (juce::uint8) random.nextInt(128)),
                                  at);
                }
            }
            if (block % 50 == 0)
                midi.addEvent(juce::MidiMessage::createSysExMessage("BRAMBLEWAY", 10), random.nextInt(size));
            {
                allocation_counter::Scope scope;
                rig.processor.processBlock(buffer, midi);
                allocations += scope.count();
            }
            rig.playHead.samplePosition += size;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < size; ++i)
                {
                    const float sample = buffer.getSample(channel, i);
                    finite = finite && std::isfinite(sample);
                    peak = std::max(peak, std::abs(sample));
                }
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_TRUE(finite);
        EXPECT_LE(peak, 1.0f);
    }
}
