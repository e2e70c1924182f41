#pragma once

// One effect line: everything it owns, from its step clock to its meter. The sequencer, the line-filter
// stage, the effect routines and the mixer each work on the lines in turn; a line never sees another.
// What were once the processor's per-line arrays are its members: lineBuffers[n] is lines[n].buffer,
// lineRingBuffers[n] lines[n].ringBuffer, filterEnvelopes[n] lines[n].filterEnvelope; stepMarkers,
// lineFilters and lfos keep their names.

#include "../dsp/Filter.h"
#include "../dsp/MyLfo.h"
#include "../SharedTables.h"
#include "../effects/EffectContext.h"
#include "../effects/LineEffects.h"
#include "../effects/LineRingBuffer.h"
#include "FilterEnvelope.h"
#include "Gate.h"
#include "NonFinite.h"
#include "StepClock.h"
#include "StepValues.h"
#include "Triggers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace engine
{
// What every stage of the engine knows of the audio block being worked on.
struct AudioBlock
{
    int numSamples = 0;
    int numChannels = 2;
    double sampleRate = 0.0;
    float bpm = 0.0f;
    bool playing = false;
    // Where the block lies in the song, while the lines follow it; what follows the tempo takes its phase
    // from it.
    std::optional<SongPlace> song;
};

// How a line's notes and hits run it. A line in note gate or one shot mode starts blocks only while
// active (its note held, its one cycle not yet over); the others always do.
struct TriggerState
{
    TriggerMode mode = TriggerMode::host;
    bool active = true;
    // One shot: cycles still to begin after the one the note started.
    int cyclesToPlay = 0;
    // Scales the level of every block until the next note: its velocity's share, or 1.
    float level = 1.0f;
    // A line in note restart or hit mode runs with the host's bars until its first note or hit, and again
    // after every start of the transport or jump of the song.
    bool followsClock = true;
};

class Line
{
public:
    // Done once, before anything else: the line's parameters and the patterns it plays.
    void bind(int lineIndex, const LineParameters& lineParameters, PatternStore& patternStore);

    int number() const noexcept { return index; }
    float live(int stem) const noexcept { return view->live(stem); }
    // The pattern the line plays; the audio thread switches it and the store shows it to everyone else.
    int pattern() const noexcept { return patterns->playingPattern(index); }
    void playPattern(int pattern) noexcept
    {
        patterns->setPlayingPattern(index, pattern);
        patterns->setCurrentPattern(pattern);
    }
    // A step of the pattern the line plays, read whole.
    PatternStep playingStep(int step) const noexcept { return patterns->step(pattern(), index, step); }
    bool isBlockOn(int block) const noexcept { return playingStep(block).on; }
    std::uint64_t seed() const noexcept { return patterns->seed(); }
    // The share of each pair of steps its first step lasts, 0.5 to 0.75.
    float swing() const noexcept { return LineParameters::read(view->swing) / 100.0f; }
    TriggerMode triggerMode() const noexcept
    {
        return (TriggerMode) juce::jlimit(0, (int) TriggerMode::hit,
                                          (int) LineParameters::read(view->triggerMode));
    }
    LineSettings settings() { return {*view, automation}; }

    // Sizes everything for blocks of up to spec.maximumBlockSize samples.
    void prepare(const juce::dsp::ProcessSpec& spec);
    // Silences what still sounds of earlier audio; settings, clock and LFO phases stay.
    void reset();
    // Takes this block's effect choice, filter type and envelope times.
    void setUp();

    // The gate opens or closes at this sample of the block.
    void startBlock(int sample, double sampleRate);
    void endBlock(int sample);

    // Before the block's filters, effects and mixer read the automation lines: whether they may, as the
    // automation lock was tried for the block.
    void readAutomation(bool readable) noexcept;

    // Asks the audio thread to hand the four envelope times to the filter envelope at the next block.
    void requestEnvelopeUpdate() noexcept { envelopeUpdateRequested.store(true, std::memory_order_relaxed); }

    EffectContext effectContext(const AudioBlock& audio);
    // Runs the effect the line plays now over its buffer.
    void runEffect(const AudioBlock& audio);
    // Of an effect at rest on a silent line, only its time-keeping runs.
    void keepEffectTime(const AudioBlock& audio);
    // Nothing the line heard can still sound.
    bool holdsNoSound(int numChannels);
    // A stage that misbehaves must not poison the stages after it.
    void sanitise(int numSamples);
    // A buffer a stage has worked on holds data, whether or not a sample changed.
    void markHoldingData() { buffer.getWritePointer(0); }

    StepClock clock;
    Gate gate;
    TriggerState trigger;
    juce::AudioBuffer<float> buffer;
    SampleMarkers stepMarkers;
    // The repeater's own pair ("Algorithm 1"), written at the same moments.
    SampleMarkers repeaterOneMarkers;
    LineRingBuffer ringBuffer;
    LineLfos lfos;
    LineAutomation automation;
    // One of each kind, whichever the line plays now: effectIndex, an EFFECT choice.
    LineEffects effects;
    size_t effectIndex = 0;

    std::vector<Filter> lineFilters = std::vector<Filter>(maxChannels);
    FilterEnvelope filterEnvelope;
    FilterEnvelope::Parameters envelopeParameters;
    // Per-sample cutoff offsets, one block long.
    std::vector<float> cutoffOffsets;

    juce::LinearSmoothedValue<float> volumeSmoother;
    // Meter levels in dB, per channel.
    std::array<juce::LinearSmoothedValue<float>, maxChannels> levels;

    // Plays nothing in this block and holds no sound: its filter and effect only keep time, and the
    // mixer passes over it.
    bool idle = false;

private:
    void followEnvelopeParameters();
    void clearMarkers();

    int index = 0;
    const LineParameters* view = nullptr;
    PatternStore* patterns = nullptr;
    std::atomic<bool> envelopeUpdateRequested{false};
};

using Lines = std::array<Line, numLines>;

// Calls visit(effect) for the effect the line plays now.
template <typename Visit> void visitActiveEffect(Line& line, Visit&& visit)
{
    visitEffect(line.effects, line.effectIndex, std::forward<Visit>(visit));
}
} // namespace engine
