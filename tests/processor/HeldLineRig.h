#pragma once

// Set-ups shared by the tests of the delay, repeater, chorus, phaser, vibrato, tremolo and ring
// modulator: one line held open through an effect.

#include "EngineRig.h"
#include "Signals.h"

namespace held_line
{
using testing_support::EngineRig;

using testing_support::busy;
using testing_support::centroid;
using testing_support::frequencyOf;
using testing_support::impulseAt;
using testing_support::peak;
using testing_support::silence;
using testing_support::sum;

inline float effectIndex(const char* name)
{
    return (float) effectChoicesStr.indexOf(name);
}

// The effects these tests cover, by their names in the EFFECT choices.
inline const char* const heldLineEffects[] = {"DELAY",   "REPEATER", "CHORUS-FLANGER", "PHASER",
                                              "VIBRATO", "TREMOLO",  "RING MOD."};
inline constexpr int numHeldLineEffects = 7;

inline float noteUnit(const char* name)
{
    return (float) myNotetUnitSA.indexOf(name);
}

// Only the given line sounds, through the named effect, at unit gain. Every step (a 16th note) starts a
// block of a dotted whole note: the first block's 10-sample attack rises to 9/10, the restart on the
// next step lifts the gate to exactly 1, and the restarts after it keep it there.
inline void holdLineOpen(EngineRig& rig, int line, const char* effect)
{
    rig.settleGains();
    rig.setForLines(Stem::EFFECT, 0.0f);
    rig.set(lineParameterID(Stem::EFFECT, line), effectIndex(effect));
    rig.set(lineParameterID(Stem::Dur, line), noteUnit("1nd"));
    rig.set(lineParameterID(Stem::LINEVOLATTACK, line), 0.0f);
    for (int block = 0; block < numBlocks; ++block)
        rig.set(blockParameterID(line, block), 1.0f);
}

// The sample from which a line held open passes its input at exactly unit gain: the second step.
inline constexpr juce::int64 gateOpen = 6000;

// An automation line flat at height y: 0 is the top (+1), 0.5 the middle, 1 the bottom (-1).
inline void drawFlat(BramblewayAudioProcessor& processor, int line, int stem, float y)
{
    processor.editLineAutomation(
        [=](auto& automation) {
            automation[(size_t) line][(size_t) stem] = {{0.0f, y}, {1.0f, y}};
        });
}

} // namespace held_line
