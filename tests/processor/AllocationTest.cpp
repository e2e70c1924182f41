// The audio callback never allocates: several seconds of every line gating, filtering and modulating,
// in blocks of every awkward size.

#include "AllocationCounter.h"
#include "HeldLineRig.h"
#include "LineFilterRig.h"
#include "MixerRig.h"
#include "SequencerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using testing_support::EngineRig;

namespace
{
// Allocations the audio callback makes over five seconds of a sine in blocks of every awkward size,
// with between(round) changing the set-up before each block.
long allocationsWhileProcessing(EngineRig& rig, const std::function<void(int round)>& between)
{
    // Buffer and MIDI buffer are made once, outside any counting scope, with room for the largest
    // block size, 2048.
    juce::AudioBuffer<float> buffer(2, 2048);
    juce::MidiBuffer midi;
    // A pass over these sizes plays 3209 samples, so reaching 240000 takes 74 full passes and six
    // more blocks, 524 rounds in all; the sizes 0 and 1 test the edge cases.
    const int sizes[] = {512, 0, 1, 100, 511, 2048, 37};
    long allocations = 0;
    juce::int64 processed = 0;
    // Runs until at least five seconds at 48 kHz have been processed, whatever the rig's own rate.
    for (int round = 0; processed < 5 * 48000; ++round)
    {
        const int size = sizes[round % 7];
        // With avoidReallocating true, resizing within the 2048 samples allocated above keeps the
        // existing storage.
        buffer.setSize(2, size, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < size; ++i)
                buffer.setSample(channel, i, std::sin(0.02f * (float) (processed + i)));
        // between runs before the scope opens, so parameter changes it makes are not counted; only
        // processBlock is.
        between(round);
        {
            // The scope counts the allocations this thread makes while it exists.
            allocation_counter::Scope scope;
            rig.processor.processBlock(buffer, midi);
            allocations += scope.count();
        }
        processed += size;
    }
    return allocations;
}
} // namespace

// Checks that the counter works at all: a vector of 100 ints made with new allocates at least the
// object and its storage, two allocations.
TEST(Allocation, CounterSeesAnAllocationOnThisThread)
{
    allocation_counter::Scope scope;
    auto* vector = new std::vector<int>(100);
    delete vector;
    EXPECT_GE(scope.count(), 2);
}

// Sets up filtering, LFO, envelope, pitch slide, an applied effect, solo, steps, swing and curves
// on every line, then processes while the effect and tempo change every round.
TEST(Allocation, ProcessingSeveralSecondsAllocatesNothing)
{
    EngineRig rig(48000.0, 512);
    rig.setForLines(Stem::FILTERTYPE, 0.0f);
    rig.setForLines(Stem::LFOWAVETYPE, 1.0f);
    rig.setForLines(Stem::LFODEPTH, 5.0f);
    rig.setForLines(Stem::ENVNAME, 0.5f);
    rig.setForLines(Stem::PITCHSLIDEVALUE, 1.0f);
    rig.set("FILTERAPPLYEFFECT2", 1.0f);
    rig.set("SOLOSELECT3", 1.0f);
    // Even lines switch on all sixteen blocks, odd lines every other block.
    for (int line = 0; line < numLines; ++line)
    {
        for (int block = 0; block < 16; block += 1 + line % 2)
        {
            rig.set(blockParameterID(line, block), 1.0f);
            // Every step value in use: levels, chance and rolls.
            rig.processor.setStepValueAndTellHost(line, block,
                                                  {20 + block * 5, 30 + block * 4, 1 + block % 4});
        }
        rig.set(appendedParameterID(Appended::SWING, line), 50.0f + 5.0f * (float) line);
    }
    rig.processor.editLineAutomation(
        [](auto& automation)
        {
            // The curves are written before processing starts, outside any counted scope; the
            // audio thread then evaluates four points on four stems of each line.
            for (auto& line : automation)
                for (int stem : {(int) Stem::CutOff, (int) Stem::Q, (int) Stem::LFOFREQ, (int) Stem::LINEPAN})
                    line[(size_t) stem] = {{0.0f, 0.0f}, {0.3f, 0.8f}, {0.6f, 0.2f}, {1.0f, 1.0f}};
        });

    // Switching effects and tempo on the way exercises every path of the set-up.
    const auto switchEffectAndTempo = [&](int round)
    {
        // The tempo cycles through 90, 120 and 150 bpm, except that every fiftieth round sets a
        // bpm of 0.
        rig.playHead.bpm = round % 50 == 0 ? 0.0 : 90.0 + round % 3 * 30.0;
        // The first effect slot steps through every effect index in turn, one per round.
        rig.set("EFFECT1", (float) (round % numEffectTypes));
    };
    EXPECT_EQ(allocationsWhileProcessing(rig, switchEffectAndTempo), 0);
}

TEST(Allocation, DelayRepeaterChorusPhaserVibratoTremoloAndRingModulatorAllocateNothing)
{
    using namespace held_line;
    EngineRig rig(48000.0, 512);
    rig.setForLines(Stem::Dur, 10.0f);
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < 16; block += 1 + line % 2)
            rig.set(blockParameterID(line, block), 1.0f);
    const int automated[] = {Stem::CHORUSRATE,         Stem::CHORUSDELAY,     Stem::DELAYTIMEDELAY,
                             Stem::DELAYTIMEDELAYSYNC, Stem::PHASERMIX,       Stem::PHASERDECAY,
                             Stem::REPEATERDIVIDE,     Stem::VIBRATOWIDTH,    Stem::TREMOLOFREQSYNC,
                             Stem::RINGLOFREQ,         Stem::RINGMUSICALNOTE, Stem::RINGMUSICALOCTAVE,
                             Stem::RINGMUSICALFINE};
    rig.processor.editLineAutomation(
        [&](auto& automation)
        {
            for (auto& line : automation)
                for (int stem : automated)
                    line[(size_t) stem] = {{0.0f, 0.0f}, {0.3f, 0.9f}, {0.6f, 0.1f}, {1.0f, 1.0f}};
        });

    // Every line on one of these effects, turned through every option, transport state and tempo.
    const auto turnThroughOptions = [&](int round)
    {
        // Every fifth round the host's play head reports stopped.
        rig.playHead.playing = round % 5 != 0;
        // The tempo cycles through 40, 100, 160 and 220 bpm.
        rig.playHead.bpm = 40.0 + round % 4 * 60.0;
        // Each line keeps an effect for three rounds, and neighbouring lines sit one effect apart
        // in heldLineEffects.
        for (int line = 0; line < numLines; ++line)
            rig.set(lineParameterID(Stem::EFFECT, line),
                    effectIndex(heldLineEffects[(round / 3 + line) % numHeldLineEffects]));
        // option flips a stem between 0 and 1 every period rounds; with periods 2, 4, 3 and 5 the
        // switches come in changing combinations, DELAYSYNC for example off in rounds 0 and 1 and
        // on in 2 and 3.
        const auto option = [&](int stem, int period)
        { rig.setForLines(stem, (float) (round / period % 2)); };
        option(Stem::DELAYSYNC, 2);
        option(Stem::REPEATERTYPE, 4);
        option(Stem::TREMOLOSYNC, 3);
        option(Stem::RINGMUSICALSET, 5);
        rig.setForLines(Stem::VIBRATOLFOWAVE, (float) (round % 4));
        // The chorus delay steps through 0 to 50 in tens, and the repeater division below through
        // 1 to 64.
        rig.setForLines(Stem::CHORUSDELAY, (float) (round % 6 * 10));
        rig.setForLines(Stem::REPEATERDIVIDE, (float) (1 + round % 64));
    };
    EXPECT_EQ(allocationsWhileProcessing(rig, turnThroughOptions), 0);
}

TEST(Allocation, DistortionsDecimatorPitchShifterCombFilterAndReverbAllocateNothing)
{
    EngineRig rig(48000.0, 512);
    rig.setForLines(Stem::FILTERTYPE, 0.0f);
    rig.setForLines(Stem::PITCHSLIDEVALUE, 1.0f);
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < 16; block += 1 + line % 2)
            rig.set(blockParameterID(line, block), 1.0f);
    const int automated[] = {Stem::DISTMODE,           Stem::DISTDRIVE,        Stem::DISTMIX,
                             Stem::DISTTRESHOLD,       Stem::DISTDRIVE2,       Stem::DISTMIX2,
                             Stem::DISTTRESHOLD2,      Stem::DISTCUTOFF2,      Stem::RATEDECIMATOR,
                             Stem::BITDECIMATOR,       Stem::CUTOFFDECIMATOR,  Stem::PITCHVALUE,
                             Stem::PITCHMUSICALOCTAVE, Stem::PITCHMUSICALFINE, Stem::COBFILTERDELAY,
                             Stem::COMBFILTERDEPTH,    Stem::COMBFILTEROFFREQ, Stem::COMBFILTEROFFREQSYNC,
                             Stem::REVERBROOMSIZE,     Stem::REVERBDAMPING,    Stem::REVERBWETLEVEL,
                             Stem::REVERBDRYLEVEL,     Stem::REVERBWIDTH};
    rig.processor.editLineAutomation(
        [&](auto& automation)
        {
            for (auto& line : automation)
                for (int stem : automated)
                    line[(size_t) stem] = {{0.0f, 0.0f}, {0.3f, 0.8f}, {0.6f, 0.2f}, {1.0f, 1.0f}};
        });

    // Every line visits every effect of the group with its modes and switches changing on the way.
    const char* effects[] = {"REVERB", "DECIMATOR", "Obs-DIST", "PITCH SHIFT", "COMBFILTER", "DISTORTION"};
    // Each line moves to the next effect of the list every three rounds, starting one effect
    // further on than the line before.
    const auto switchEffectsAndModes = [&](int round)
    {
        for (int line = 0; line < numLines; ++line)
        {
            // The distortion modes cycle through all their choices every round, the reverb switch
            // every round, the pitch set every second round and the comb sync every fourth.
            const auto set = [&](int stem, float value) { rig.set(lineParameterID(stem, line), value); };
            set(Stem::EFFECT, (float) effectChoicesStr.indexOf(effects[(round / 3 + line) % 6]));
            set(Stem::DISTMODE, (float) (round % distChoicesStr.size()));
            set(Stem::DISTMODE2, (float) (round % dist2ChoicesStr.size()));
            set(Stem::REVERBINST, (float) (round % 2));
            set(Stem::PITCHMUSICALSET, (float) (round / 2 % 2));
            set(Stem::COMBFILTERSYNC, (float) (round / 4 % 2));
        }
    };
    EXPECT_EQ(allocationsWhileProcessing(rig, switchEffectsAndModes), 0);
}

// The stage rigs stand in for the engine only if, like it, they size everything before a stage runs.
TEST(Allocation, StagesRunOnTheirRigsAllocateNothing)
{
    // Each rig is built for 48 kHz and 512-sample blocks, and no block below is larger.
    testing_support::SequencerRig sequencer(48000.0, 512);
    for (int line = 0; line < numLines; ++line)
        sequencer.switchOn(line, {0, 2, 3, 7}, line % 2);
    testing_support::LineFilterRig filter(48000.0, 512);
    testing_support::MixerRig mixer(48000.0, 512);
    for (int line = 0; line < numLines; ++line)
    {
        filter.set(Stem::FILTERTYPE, line, (float) (line % 3));
        filter.set(Stem::LFODEPTH, line, 5.0f);
        filter.set(Stem::FILTERAPPLYEFFECT, line, (float) (line % 2));
        // startBlock is called for each line during set-up, outside the counted loop.
        filter.startBlock(line);
        mixer.set(Stem::LINEPAN, line, 0.3f);
    }

    long allocations = 0;
    // Unlike the engine's sizes these stop at 512, the block size the rigs were built for.
    const int sizes[] = {512, 0, 1, 100, 511, 37};
    for (int round = 0; round < 600; ++round)
    {
        const int size = sizes[round % 6];
        // Halfway through, a pattern request, a start trigger, a lower volume and a new dry/wet
        // mix arrive; the round's size is sizes[2], 1, so the request's last field is 0.
        if (round == 200)
        {
            sequencer.request = {1, engine::PatternQuantisation::beat, false, size / 2};
            sequencer.triggers[0].add({0, engine::TriggerEvent::Kind::start, 0.5f});
            mixer.setForLines(Stem::LineVolume, -20.0f);
            mixer.levels.dryWet = 0.3f;
        }
        // One scope spans all four stages of a round, and the changes made at round 200 happen
        // before it opens.
        allocation_counter::Scope scope;
        sequencer.runBlock(size);
        filter.runBlock(size, testing_support::LineFilterRig::Placement::pre);
        filter.runBlock(size, testing_support::LineFilterRig::Placement::post);
        mixer.runBlock(size);
        allocations += scope.count();
    }
    EXPECT_EQ(allocations, 0);
}
