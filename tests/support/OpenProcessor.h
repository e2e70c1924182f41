#pragma once

#include "PluginProcessor.h"

namespace testing_support
{
// The processor with the engine state that tests drive or inspect brought into reach; the editor sees
// none of it. A single effect is driven on its own by EffectRig, and the sequencer, the line-filter stage
// and the mixer by their stage rigs, without a processor.
class OpenProcessor : public BramblewayAudioProcessor
{
public:
    using BramblewayAudioProcessor::BramblewayAudioProcessor;

    using BramblewayAudioProcessor::audio;
    using BramblewayAudioProcessor::lineFilterStage;
    using BramblewayAudioProcessor::lines;
    using BramblewayAudioProcessor::mixer;

    using BramblewayAudioProcessor::setIdleSkipping;

    using BramblewayAudioProcessor::patternStore;

    // The pattern selection's guard on this processor: block changes on this thread are no edits.
    class MirroringGuard : public PatternSelection::MirroringGuard
    {
    public:
        explicit MirroringGuard(OpenProcessor& processor)
            : PatternSelection::MirroringGuard(processor.patternSelection())
        {
        }
    };
};
} // namespace testing_support
