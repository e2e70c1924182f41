// Stress for ThreadSanitizer: the message thread edits and resets automation lines, changes
// parameters and reads display state while another thread runs the audio callback, MIDI included. Run
// alone with --gtest_filter='Concurrency.*'.

#include "AudioThread.h"
#include "DrawnPatterns.h"
#include "editor/EffectModulationPanel.h"
#include "HeldLineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using testing_support::AudioThread;
using testing_support::EngineRig;

// Processes audio on a second thread for at least 1.5 s and 100 blocks while this thread edits
// curves, resets lines, sets parameters and reads what the editor displays.
TEST(Concurrency, MessageThreadEditsWhileTheAudioThreadProcesses)
{
    EngineRig rig(48000.0, 256);
    rig.setForLines(Stem::FILTERTYPE, 0.0f);
    // Every line plays its even blocks, so all lines are sounding while they are edited.
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < 16; block += 2)
            rig.set(blockParameterID(line, block), 1.0f);

    AudioThread audio(rig);
    // A fixed seed repeats the same edits each run, though their timing against the audio thread
    // still varies.
    juce::Random random(11);
    float displayed = 0.0f;
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    // The loop goes on past the deadline until the audio thread has run 100 blocks, so a slow
    // audio thread is still exercised.
    for (int round = 0; juce::Time::getMillisecondCounter() < until || audio.blocks() < 100; ++round)
    {
        const int line = round % numLines;
        rig.processor.editLineAutomation(
            [&](auto& automation)
            {
                // A random point goes in after the first and the curve is sorted by x, so one
                // line's curve grows round by round until it is reset.
                auto& curve = automation[(size_t) line][(size_t) Stem::CutOff];
                curve.insert(curve.begin() + 1, {random.nextFloat(), random.nextFloat()});
                std::sort(curve.begin(), curve.end(), [](auto a, auto b) { return a.x < b.x; });
                automation[(size_t) line][(size_t) Stem::LINEPAN] = {{0.0f, random.nextFloat()},
                                                                     {1.0f, 0.5f}};
            });
        // Every seventh round the line just edited is reset, so resets also meet the audio
        // thread's evaluation of that line.
        if (round % 7 == 0)
            rig.processor.initLineAutomation(line);
        // Q stays between 0.01 and 0.99.
        rig.set(lineParameterID(Stem::Q, line), random.nextFloat() * 0.98f + 0.01f);
        rig.set(lineParameterID(Stem::ATTACKNAME, line), random.nextFloat());
        rig.set(lineParameterID(Stem::LINEVOLATTACK, line), random.nextFloat());
        rig.set(lineParameterID(Stem::CHORUSDELAY, line), random.nextFloat() * 50.0f);
        // On odd rounds the round's block is switched on, on even rounds switched off.
        rig.set(blockParameterID(line, round % 16), (float) (round % 2));
        rig.processor.setAdsrUpdate(line);
        // The solo gain is stored from this thread while the audio thread reads the mixer.
        rig.processor.mixer.soloGains[(size_t) line].store(1);

        // What the editor's timers read.
        const auto& display = rig.processor.display();
        // Relaxed loads match the editor's timers; summing them keeps the reads from being
        // dropped, and the sum must stay finite.
        displayed += (float) display.currentStep[(size_t) line].load(std::memory_order_relaxed) +
                     (float) display.blockSampleCounter[(size_t) line].load(std::memory_order_relaxed) +
                     display.meterLevels[(size_t) line][0].load(std::memory_order_relaxed) +
                     (float) display.barCounter.load(std::memory_order_relaxed);
        // Lets queued message-thread work run between rounds, as the editor's event loop would.
        testing_support::pumpMessages(1);
    }
    // stop ends the audio thread and returns the number of blocks it processed.
    EXPECT_GE(audio.stop(), 100);
    EXPECT_TRUE(std::isfinite(displayed));
}

// Puts each line on one of the held-line effects, then switches effects, options and curves on
// random lines while the audio thread runs them.
TEST(Concurrency, MessageThreadTurnsTheEffectsOfOneWhileTheAudioThreadRunsThem)
{
    using namespace held_line;
    EngineRig rig(48000.0, 256);
    for (int line = 0; line < numLines; ++line)
    {
        rig.set(lineParameterID(Stem::EFFECT, line), effectIndex(heldLineEffects[line]));
        for (int block = 0; block < 16; block += 2)
            rig.set(blockParameterID(line, block), 1.0f);
    }
    AudioThread audio(rig);

    juce::Random random(12);
    const int automated[] = {Stem::CHORUSDELAY, Stem::PHASERMIX, Stem::REPEATERDIVIDE, Stem::VIBRATOWIDTH,
                             Stem::RINGMUSICALFINE};
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    for (int round = 0; juce::Time::getMillisecondCounter() < until || audio.blocks() < 100; ++round)
    {
        const int line = round % numLines;
        // The line advances every round and the automated stem cycles through five, so each line
        // sees each stem edited in turn.
        const int stem = automated[round % 5];
        rig.processor.editLineAutomation(
            [&](auto& automation) {
                automation[(size_t) line][(size_t) stem] = {{0.0f, random.nextFloat()},
                                                            {1.0f, random.nextFloat()}};
            });
        // The effect changes to a random held-line effect every round, often between the audio
        // thread's blocks.
        rig.set(lineParameterID(Stem::EFFECT, line),
                effectIndex(heldLineEffects[random.nextInt(numHeldLineEffects)]));
        rig.set(lineParameterID(Stem::CHORUSDELAY, line), random.nextFloat() * 50.0f);
        rig.set(lineParameterID(Stem::REPEATERWINDOW, line), random.nextFloat() * 0.5f);
        rig.set(lineParameterID(Stem::REPEATEFADOUT, line), random.nextFloat() * 10.0f);
        rig.set(lineParameterID(Stem::REPEATERTYPE, line), (float) (round % 2));
        rig.set(lineParameterID(Stem::DELAYSYNC, line), (float) (round / 2 % 2));
        rig.set(lineParameterID(Stem::RINGMUSICALSET, line), (float) (round / 3 % 2));
        testing_support::pumpMessages(1);
    }
    EXPECT_GE(audio.stop(), 100);
}

// A modulation-editor row edits the reverb's wet line by hand, as fast as it can, while the audio thread
// evaluates that same line every block.
TEST(Concurrency, ModulationRowEditsWhileTheAudioThreadProcesses)
{
    // Blocks of 128 samples make the audio thread evaluate the edited curve more often.
    EngineRig rig(48000.0, 128);
    rig.set(lineParameterID(Stem::EFFECT, 1), 1.0f);
    for (int block = 0; block < 16; ++block)
        rig.set(blockParameterID(1, block), 1.0f);
    EffectModulationLinePanel row(rig.processor, rig.processor.editorSession(), 1, Stem::REVERBWETLEVEL,
                                  "Wet");
    // With the row 400 by 80, clicks at x from 10 to under 390 and y 40 land inside it.
    row.setSize(400, 80);

    AudioThread audio(rig);

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Builds a left-button mouse event at a point on the row, with the given click count, timed
    // now.
    const auto event = [&](juce::Point<int> at, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, at.toFloat(), juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f,
                                0.0f, 0.0f, 0.0f, &row, &row, now, at.toFloat(), now, clicks, false);
    };
    juce::Random random(5);
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < until || audio.blocks() < 100)
    {
        const juce::Point<int> onCurve(random.nextInt({10, 390}), 40);
        // A double-click, a press and a drag of up to 30 by 40 pixels from it; one round in three
        // ends with another double-click.
        row.mouseDoubleClick(event(onCurve, 2));
        row.mouseDown(event(onCurve, 1));
        row.mouseDrag(
            event(onCurve + juce::Point<int>(random.nextInt({-30, 30}), random.nextInt({-40, 40})), 1));
        if (random.nextInt(3) == 0)
            row.mouseDoubleClick(event(onCurve, 2));
    }
    EXPECT_GE(audio.stop(), 100);

    const auto& line = rig.processor.automationLines(1)[Stem::REVERBWETLEVEL];
    // After the run the curve has gained points beyond its two ends, and its first and last points
    // still sit at x 0 and x 1.
    EXPECT_GT(line.size(), 2u);
    EXPECT_EQ(line.front().x, 0.0f);
    EXPECT_EQ(line.back().x, 1.0f);
}

// Starts each line on an effect of this group, then edits one line per round, switching its
// effect, modes and curves while the audio thread processes them.
TEST(Concurrency, MessageThreadChangesTheSecondGroupOfEffectsWhileTheyProcess)
{
    EngineRig rig(48000.0, 256);
    const char* effects[] = {"REVERB", "DECIMATOR", "Obs-DIST", "PITCH SHIFT", "COMBFILTER", "DISTORTION"};
    for (int line = 0; line < numLines; ++line)
    {
        rig.set(lineParameterID(Stem::EFFECT, line), (float) effectChoicesStr.indexOf(effects[line]));
        for (int block = 0; block < 16; block += 2)
            rig.set(blockParameterID(line, block), 1.0f);
    }

    juce::Random random(23);
    const int automated[] = {Stem::DISTDRIVE2,     Stem::CUTOFFDECIMATOR, Stem::PITCHVALUE,
                             Stem::COBFILTERDELAY, Stem::REVERBROOMSIZE,  Stem::DISTMODE};
    // Each round draws a three-point curve with a random middle on one of six stems of one line,
    // and moves that line to the next effect every seven rounds.
    const auto work = [&](int round)
    {
        const int line = round % numLines;
        rig.processor.editLineAutomation(
            [&](auto& automation)
            {
                const auto stem = (size_t) automated[round % 6];
                automation[(size_t) line][stem] = {
                    {0.0f, random.nextFloat()}, {random.nextFloat(), random.nextFloat()}, {1.0f, 0.5f}};
            });
        const auto set = [&](int stem, float value) { rig.set(lineParameterID(stem, line), value); };
        set(Stem::EFFECT, (float) effectChoicesStr.indexOf(effects[(round / 7 + line) % 6]));
        set(Stem::DISTMODE2, (float) (round % dist2ChoicesStr.size()));
        set(Stem::DISTDRIVE2, random.nextFloat() * 25.0f);
        set(Stem::REVERBINST, (float) (round / 3 % 2));
        set(Stem::PITCHMUSICALSET, (float) (round / 5 % 2));
        set(Stem::PITCHSLIDEVALUE, random.nextFloat() * 2.0f - 1.0f);
        set(Stem::COMBFILTERSYNC, (float) (round / 11 % 2));
        set(Stem::COMBFILTEROFWAVE, (float) (round % 4));
    };

    // The audio thread starts only after set-up, so every edit in the loop below runs against it.
    AudioThread audio(rig);
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    for (int round = 0; juce::Time::getMillisecondCounter() < until || audio.blocks() < 100; ++round)
    {
        work(round);
        testing_support::pumpMessages(1);
    }
    EXPECT_GE(audio.stop(), 100);
}

// Restores whole saved states, each with its own patterns and requested pattern, while the audio
// thread plays those patterns.
TEST(Concurrency, MessageThreadRestoresStatesWithOtherPatternsWhileTheAudioThreadPlaysThem)
{
    EngineRig rig(48000.0, 256);
    // Two projects whose sixteen patterns differ, each asking for another of them.
    std::vector<juce::MemoryBlock> states;
    // Seeds 1 and 2 draw different patterns and ask for patterns 4 and 8; emplace_back gives each
    // state a new block to be written into.
    for (int seed : {1, 2})
    {
        testing_support::drawPatterns(rig.processor, seed);
        rig.set("PATTERN", (float) (4 * seed));
        rig.set("PATTERNQUANT", 0.0f);
        rig.processor.getStateInformation(states.emplace_back());
    }

    AudioThread audio(rig);
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    for (int round = 0; juce::Time::getMillisecondCounter() < until || audio.blocks() < 100; ++round)
    {
        // The two states alternate every round.
        const auto& state = states[(size_t) round % states.size()];
        rig.processor.setStateInformation(state.getData(), (int) state.getSize());
        // Every third round pins the editing pattern to one of the sixteen, otherwise clears the
        // pin.
        rig.processor.pinEditingPattern(round % 3 == 0 ? std::optional<int>(round % 16) : std::nullopt);
        testing_support::pumpMessages(1);
    }
    EXPECT_GE(audio.stop(), 100);
}

TEST(Concurrency, NotesAndHitsPlayWhileTheMessageThreadChangesTheTriggersAndFollowsPatterns)
{
    EngineRig rig(48000.0, 256);
    testing_support::drawPatterns(rig.processor, 3);

    // Dense notes anywhere in the block, on every channel, for the lines and the patterns alike, note-offs
    // missing or doubled; the input's sine crosses the hit threshold as it moves.
    juce::Random audioRandom(5);
    // The callback runs on the audio thread before each block; audioRandom is used only there,
    // separate from random on this thread.
    AudioThread audio(
        rig,
        [&](long, juce::MidiBuffer& midi)
        {
            // Between 0 and 11 events a block, each a note-on or note-off with channel 1 to 16,
            // note 0 to 127 and an offset anywhere in the block.
            for (int event = audioRandom.nextInt(12); event > 0; --event)
            {
                const int channel = 1 + audioRandom.nextInt(16), note = audioRandom.nextInt(128);
                const int at = audioRandom.nextInt(AudioThread::blockSize);
                midi.addEvent(audioRandom.nextBool()
                                  ? juce::MidiMessage::noteOn(channel, note, audioRandom.nextFloat())
                                  : juce::MidiMessage::noteOff(channel, note),
                              at);
            }
            // The host's play head moves on by one block per callback, so patterns progress as the
            // audio thread plays.
            rig.playHead.samplePosition += AudioThread::blockSize;
        });

    juce::Random random(6);
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    for (int round = 0; juce::Time::getMillisecondCounter() < until || audio.blocks() < 100; ++round)
    {
        const int line = round % numLines;
        // Trigger mode 0 to 4, note 0 to 127 and velocity 0 or 1 are chosen for one line per
        // round.
        rig.set(appendedParameterID(Appended::TRIGMODE, line), (float) random.nextInt(5));
        rig.set(appendedParameterID(Appended::TRIGNOTE, line), (float) random.nextInt(128));
        rig.set(appendedParameterID(Appended::TRIGVELOCITY, line), (float) random.nextInt(2));
        // The pattern note runs from 0 to 112, the hit threshold from -60 to 0 and the hold from
        // 10 to 1000.
        rig.set("PATTERNNOTE", (float) random.nextInt(113));
        rig.set("PATTERNQUANT", (float) random.nextInt(5));
        rig.set("HITTHRESHOLD", -60.0f * random.nextFloat());
        rig.set("HITHOLD", 10.0f + 990.0f * random.nextFloat());

        // What the editor's light and pattern bar read; the timer shows the pattern a note chose.
        const auto& display = rig.processor.display();
        // The values are discarded: the loads exist so the message thread reads these fields while
        // the audio thread writes them.
        juce::ignoreUnused(display.notesReceived.load(), display.lastNote.load(), display.hitsHeard.load(),
                           rig.processor.playingPattern());
        testing_support::pumpMessages(1);
    }
    EXPECT_GE(audio.stop(), 100);
    // At least one note must have been counted by the processor.
    EXPECT_GT(rig.processor.display().notesReceived.load(), 0);
}
