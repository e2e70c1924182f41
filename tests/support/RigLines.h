#pragma once

// What every stage rig shares: a fresh plug-in's line settings, written as a host writes them, and the
// one place that binds a line to them and prepares it as the engine does.

#include "engine/Line.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace testing_support
{
// A stage's output, sample by sample, per channel.
using Channels = std::array<std::vector<float>, maxChannels>;

class RigLines
{
public:
    RigLines();

    // As a host sets the parameter: snapped to its range and steps. Whether the value changed.
    bool set(int stem, int line, float plain);
    float live(int stem, int line) const { return values[(size_t) stem][(size_t) line].load(); }
    // Draws the prepared line's automation line for the stem flat at m (-1 bottom .. +1 top); every one is
    // flat at 0, the knob's own value, until a test draws it.
    void automate(int stem, int line, float m);
    // The line's TRIGMODE, which the processor keeps among its appended parameters.
    void setTriggerMode(int line, engine::TriggerMode mode) { triggerMode[(size_t) line] = (float) mode; }

    // Binds the line to these settings as line number index, and sizes it for that rate and block size.
    // The rigs never run a cycle: the line reads its curves in the middle of one.
    void prepareLine(engine::Line& line, int index, const juce::dsp::ProcessSpec& spec);
    void prepareLines(engine::Lines& lines, const juce::dsp::ProcessSpec& spec);

    // Every step off in every pattern until a test switches one on; pattern 0 plays.
    engine::PatternStore patterns;

private:
    std::array<std::array<std::unique_ptr<juce::RangedAudioParameter>, numLines>, numStems> parameters;
    std::array<std::array<std::atomic<float>, numLines>, numStems> values{};
    std::array<LineParameters, numLines> views{};
    std::array<engine::Line*, numLines> prepared{};
    std::array<std::atomic<float>, numLines> swing;
    std::array<std::atomic<float>, numLines> triggerMode;
};

// What came out of a run, sample by sample: the host buffer and every line buffer after mixing.
struct Recording
{
    std::vector<float> output[maxChannels];
    std::vector<float> lines[numLines][maxChannels];
};

// Five lines on their settings, prepared as the engine prepares them, and the block a stage works on:
// what every stage rig stands on.
class StageRig
{
public:
    StageRig(double sampleRate, int blockSize, int channels);

    void set(int stem, int line, float plain) { rigLines.set(stem, line, plain); }
    void setForLines(int stem, float plain);
    void automate(int stem, int line, float m) { rigLines.automate(stem, line, m); }

    const double sampleRate;
    const int preparedBlockSize;
    const int channels;

    RigLines rigLines;
    engine::Lines lines;

protected:
    engine::AudioBlock audio;
};
} // namespace testing_support
