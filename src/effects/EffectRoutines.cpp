// The effect routines, one per catalogue entry and named by its routine column (processBlockEmpty,
// processBlockReverb, processBlockDleay, ...): each hands one block of its line to that line's effect.

#include "../PluginProcessor.h"

#define BRAMBLEWAY_EFFECT_ROUTINE(Effect, routine, ...)                                                      \
    void BramblewayAudioProcessor::routine(juce::AudioBuffer<float>&, juce::MidiBuffer&, int line)           \
    {                                                                                                        \
        runEffect<Effect>(line);                                                                             \
    }
BRAMBLEWAY_EFFECTS(BRAMBLEWAY_EFFECT_ROUTINE)
#undef BRAMBLEWAY_EFFECT_ROUTINE

EffectContext BramblewayAudioProcessor::effectContext(int line)
{
    const auto l = (size_t) line;
    return {lineBuffers[l],
            numSamples,
            numChannels,
            currentSampleRate,
            currentBpm,
            wasPlaying.load(std::memory_order_relaxed),
            blockLengthSamples[l].load(std::memory_order_relaxed),
            stepMarkers[l],
            repeaterOneMarkers[l],
            lineRingBuffers[l],
            lfos[l],
            LineSettings{liveValues, *this, line}};
}
