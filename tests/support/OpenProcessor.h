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
    using BramblewayAudioProcessor::lfos;
    using BramblewayAudioProcessor::lineEffects;
    using BramblewayAudioProcessor::lineRingBuffers;
    using BramblewayAudioProcessor::repeaterOneMarkers;
    using BramblewayAudioProcessor::stepMarkers;

    using BramblewayAudioProcessor::filterEnvelopes;
    using BramblewayAudioProcessor::filterLanesEnabled;
    using BramblewayAudioProcessor::lineFilters;

    using BramblewayAudioProcessor::attackSamples;
    using BramblewayAudioProcessor::currentBpm;
    using BramblewayAudioProcessor::decayStartSample;
    using BramblewayAudioProcessor::numChannels;
    using BramblewayAudioProcessor::numSamples;

    using BramblewayAudioProcessor::dryWetSmoother;
    using BramblewayAudioProcessor::lineBuffers;
    using BramblewayAudioProcessor::lineLevels;
    using BramblewayAudioProcessor::lineVolumeSmoothers;
    using BramblewayAudioProcessor::soloGains;

    using BramblewayAudioProcessor::idleLines;
    using BramblewayAudioProcessor::setIdleSkipping;
};
} // namespace testing_support
