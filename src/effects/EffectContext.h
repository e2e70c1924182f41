#pragma once

// What an effect sees of its line during one audio block: the buffer it rewrites in place, the
// transport, the state the sequencer shares with it and the line's settings. Effects never see the
// processor, so each one can be read, prepared and tested on its own.

#include "../dsp/MyLfo.h"
#include "../SharedTables.h"
#include "LineAutomation.h"
#include "LineParameters.h"
#include "LineRingBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Sample indices within the current audio block where a sounding block started and ended; -1: none.
struct SampleMarkers
{
    int start = -1;
    int end = -1;
};

// The three oscillators of a line, by role.
struct LineLfos
{
    MyLfo filter;
    // Shared by vibrato, tremolo and ring modulator, so a switch between them keeps its phase.
    MyLfo modulation;
    MyLfo comb;
};

// One line's settings as its effects read them.
class LineSettings
{
public:
    LineSettings(const LineParameters& parametersToRead, LineAutomation& automationToRead)
        : parameters(parametersToRead), automationLines(automationToRead)
    {
    }

    float live(int stem) const noexcept { return parameters.live(stem); }
    std::pair<float, float> automation(int stem) const
    {
        return automationLines.calculateEffectModulation(stem);
    }
    // clamp(plain value + scale × automation value, lo, hi), for one block.
    float modulated(int stem, float scale, float lo, float hi) const
    {
        const float m = automation(stem).first;
        return juce::jlimit(lo, hi, live(stem) + scale * m);
    }
    // An index of syncValues from a sync choice its automation line may push across the whole table.
    int modulatedSyncIndex(int stem) const
    {
        const auto last = (float) (syncValuesString.size() - 1);
        return (int) modulated(stem, (float) syncValuesString.size(), 0.0f, last);
    }

private:
    const LineParameters& parameters;
    LineAutomation& automationLines;
};

namespace tempo
{
// syncValues are fractions of a whole note, four quarter notes.
inline double syncedQuarters(int syncIndex)
{
    return syncValues[syncIndex] * 4.0;
}

inline float syncedLfoHz(float bpm, int syncIndex)
{
    return (float) ((double) bpm / (syncedQuarters(syncIndex) * 60.0));
}

// An LFO synced to the choice for this block: at the tempo's rate and, while the lines follow the song, at
// the phase the song has reached.
inline void syncLfo(MyLfo& lfo, int syncIndex, int wave, float bpm, std::optional<SongPlace> song)
{
    const float hz = syncedLfoHz(bpm, syncIndex);
    if (song)
        lfo.followSong(hz, wave, *song, syncedQuarters(syncIndex));
    else
        lfo.update(hz, wave);
}

inline float syncedDelaySeconds(float bpm, int syncIndex)
{
    return (float) (syncedQuarters(syncIndex) / (double) (bpm / 60.0f));
}

// 2^(1/12), for cents of fine tuning.
inline constexpr double semitoneRatio = 1.0594630943592953;
} // namespace tempo

struct EffectContext
{
    juce::AudioBuffer<float>& buffer;
    int numSamples;
    int numChannels;
    double sampleRate;
    float bpm;
    bool playing;
    // Samples of one sounding block of the line.
    int blockLength;
    SampleMarkers& stepMarkers;
    // The repeater's own pair ("Algorithm 1"), written at the same moments.
    SampleMarkers& repeaterMarkers;
    LineRingBuffer& ring;
    LineLfos& lfos;
    LineSettings settings;
    // Where the block lies in the song, while the lines follow it.
    std::optional<SongPlace> song;

    // A buffer an effect has worked on holds data, whether or not a sample changed.
    void markHoldingData() { buffer.getWritePointer(0); }

    // Sets an LFO up for the block: synced to the choice while the sync toggle is on, otherwise at the free
    // rate in hertz, which its automation line sweeps across the whole range 0..top.
    void updateLfo(MyLfo& lfo, int wave, int syncToggle, int syncChoice, int freeRate, float top) const
    {
        if (settings.live(syncToggle) != 0.0f)
            tempo::syncLfo(lfo, settings.modulatedSyncIndex(syncChoice), wave, bpm, song);
        else
            lfo.update(settings.modulated(freeRate, top, 0.0f, top), wave);
    }
};
