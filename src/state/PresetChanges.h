#pragma once

// Whether the sound has moved away from where the preset loaded or saved last left it, for the mark
// beside the preset's name. Only asking costs anything: each question reads the parameters' values and
// compares again only what moved since the question before, curves and patterns only after an edit that
// no parameter shows. The audio thread never runs any of it.

#include "EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

class PresetChanges
{
public:
    explicit PresetChanges(EditTarget& target);

    // Once the parameters exist.
    void watch(const juce::AudioProcessorValueTreeState& parameters);

    // Message thread: the set-up as it is now is what later ones are compared with.
    void takeReference();
    // Any thread (a host restoring a state): the message thread takes the reference at its next call of
    // takeDueReference or hasChanged.
    void takeReferenceSoon() noexcept { referenceDue.store(true); }
    void takeDueReference();
    // Every edit that no parameter shows (curves, step values, the seed, patterns) calls this.
    void noteEdit() noexcept { edits.fetch_add(1, std::memory_order_relaxed); }

    // Message thread.
    bool hasChanged();

private:
    struct Watched
    {
        const std::atomic<float>* value = nullptr;
        // Values closer than this are one setting: a value put back through the normalised range may
        // come back a rounding error away.
        float tolerance = 0.0f;
        // Blocks show the edited pattern, which a pin or a switch changes without an edit: the patterns
        // themselves are compared instead.
        bool block = false;
    };

    // Brings seenValues up to date; whether any value moved, and whether a block did.
    bool catchUp(bool& blockMoved);
    bool parametersDiffer() const;
    bool patternsDiffer() const;
    bool curvesDiffer() const;

    EditTarget& target;
    std::vector<Watched> watched;

    std::vector<float> referenceValues;
    Curves referenceCurves;
    engine::PatternStore::Contents referencePatterns{};
    std::uint64_t referenceSeed = 0;

    // What the last question saw, and what it found.
    std::vector<float> seenValues;
    std::uint32_t seenEdits = 0;
    bool parametersChanged = false, patternsChanged = false, curvesChanged = false;

    std::atomic<std::uint32_t> edits{0};
    std::atomic<bool> referenceDue{false};
};
