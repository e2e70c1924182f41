#pragma once

// One effect of the catalogue driven through its EffectContext alone, block by block, as a line hands it
// blocks: the context comes from a line of the rig's own, prepared as the engine prepares one, and the
// settings are a fresh plug-in's defaults until a test sets them. What comes out is the line buffer as
// the effect left it, before anything after the effect could mend it.

#include "RigLines.h"
#include "Signals.h"

#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

namespace testing_support
{
// The EFFECT choice whose class is Effect.
template <typename Effect, size_t index = 0> constexpr int catalogueIndexOf()
{
    if constexpr (std::is_same_v<std::tuple_element_t<index, LineEffects>, Effect>)
        return (int) index;
    else
        return catalogueIndexOf<Effect, index + 1>();
}

// Fills every channel of the buffer with the next stretch of the signal, has process(length) work on
// it, and collects what it left there, block by block. The signal's sample index counts from 0.
Channels runInBlocks(juce::AudioBuffer<float>& buffer, juce::int64 samples, const Signal& input,
                     int blockSize, const std::function<void(int length)>& process);

class EffectRig
{
public:
    using Channels = testing_support::Channels;

    explicit EffectRig(int effectType, double sampleRate = 48000.0, int blockSize = 512, int line = 0);

    // As a host sets the parameter: snapped to its range and steps.
    void set(int stem, float plain);
    // Draws the stem's automation line flat at m (-1 bottom .. +1 top).
    void automate(int stem, float m) { rigLines.automate(stem, line, m); }
    // The line's settings as the effect reads them.
    LineSettings settings() { return engineLine.settings(); }

    // Runs samples of the signal through the effect in blocks of the given size (the prepared size when
    // 0), telling it that the block has the given number of channels; every channel of the line buffer
    // holds the signal. The signal's sample index counts from the start of this run.
    std::vector<float> run(juce::int64 samples, const Signal& input, int blockSize = 0, int channels = 2);
    Channels runChannels(juce::int64 samples, const Signal& input, int blockSize = 0, int channels = 2);
    // One block of whatever the line buffer holds.
    void process(int numSamples, int numChannels = 2);
    // What a host's reset does to a line: its buffers, markers and effects fall silent.
    void reset();
    // The gate opens at this sample of the next block: the markers, and the pitch shifter's slide, as the
    // sequencer sets them on a line.
    void startBlock(int sample);

    template <typename Effect> Effect& effect() { return std::get<Effect>(engineLine.effects); }

    const int effectType;
    const double sampleRate;
    const int preparedBlockSize;
    const int line;

    // The transport and the line's step clock as the effect sees them; the block length of a line not
    // yet timed until a test sets one. The song position of the next block's first sample is a test's to
    // set while the line follows the song.
    float bpm = 120.0f;
    bool playing = false;
    int blockLength = -1;
    std::optional<SongPlace> song;

private:
    // Every block off: the rig never runs the sequencer, which is what reads them.
    RigLines rigLines;
    engine::Line engineLine;

public:
    juce::AudioBuffer<float>& buffer = engineLine.buffer;
    LineLfos& lfos = engineLine.lfos;
};
} // namespace testing_support
