#pragma once

#include "PluginProcessor.h"

namespace testing_support
{
// The processor with the engine state that tests drive or inspect brought into reach; the editor sees
// none of it.
class OpenProcessor : public BramblewayAudioProcessor
{
public:
    using BramblewayAudioProcessor::BramblewayAudioProcessor;

    using BramblewayAudioProcessor::calculateEffectModulation;
    using BramblewayAudioProcessor::EffectRoutine;
#define BRAMBLEWAY_OPEN_ROUTINE(Effect, routine, ...) using BramblewayAudioProcessor::routine;
    BRAMBLEWAY_EFFECTS(BRAMBLEWAY_OPEN_ROUTINE)
#undef BRAMBLEWAY_OPEN_ROUTINE
    using BramblewayAudioProcessor::effectRoutines;

    using BramblewayAudioProcessor::audio;
    using BramblewayAudioProcessor::lineBuffers;
    using BramblewayAudioProcessor::lineFilterStage;
    using BramblewayAudioProcessor::lineRingBuffers;
    using BramblewayAudioProcessor::lines;
    using BramblewayAudioProcessor::mixer;

    using BramblewayAudioProcessor::setIdleSkipping;
};
} // namespace testing_support
