#pragma once

// Every effect a line can carry, in the order of the EFFECT parameter's choices (effectChoicesStr):
// the one list from which each line's set of effects, the routine it runs for the choice and their
// preparation, the effect panel host, the modulation editor and its rows are derived. An entry names
// the effect's DSP class (src/effects/), the name of its routine and its parameter panel.
//
// Its routine column is the effect routine table, effectRoutines, of old: a line runs the routine its
// EFFECT choice names (Line::runEffect).
//
// Expand it with a macro of three arguments: BRAMBLEWAY_EFFECTS(MY_MACRO).
// clang-format off
#define BRAMBLEWAY_EFFECTS(EFFECT)                                               \
    EFFECT(NoEffect,            processBlockEmpty,         NoEffectPanel)        \
    EFFECT(ReverbEffect,        processBlockReverb,        ReverbePanel)         \
    EFFECT(DelayEffect,         processBlockDleay,         DelayPanel)           \
    EFFECT(ChorusEffect,        processBlockChorus,        ChorusPanel)          \
    EFFECT(DecimatorEffect,     processBlockDecimator,     DecimatorPanel)       \
    EFFECT(ObsDistEffect,       processBlockDistortion,    DistortionPanel)      \
    EFFECT(PhaserEffect,        processBlockPhaser,        PhaserPanel)          \
    EFFECT(PitchShifterEffect,  processBlockPitchShifter,  PitchShifterPanel)    \
    EFFECT(CombFilterEffect,    processBlockCombFilter,    CombFilterPanel)      \
    EFFECT(RepeaterEffect,      processBlockReapeater,     RepeaterPanel)        \
    EFFECT(VibratoEffect,       processBlockVibrato,       VibratoPanel)         \
    EFFECT(TremoloEffect,       processBlockTremolo,       TremoloPanel)         \
    EFFECT(RingModulatorEffect, processBlockRingmodulator, RingModulatorPanel)   \
    EFFECT(DistortionEffect,    processBlockDistortion2,   DistortionPanel2)
// clang-format on
