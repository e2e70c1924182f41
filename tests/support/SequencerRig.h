#pragma once

// The sequencer on its own: five lines bound to a fresh plug-in's settings, fed an input of ones so that
// each line buffer holds the gate the sequencer wrote, and driven block by block with the host time, the
// pattern request and the note triggers a test sets, as the engine drives it.

#include "RigLines.h"
#include "Signals.h"
#include "engine/Sequencer.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace testing_support
{
// Every line's gate, per channel, sample by sample over a run.
struct Gates
{
    std::vector<float> lines[numLines][maxChannels];
};

class SequencerRig : public StageRig
{
public:
    explicit SequencerRig(double sampleRate = 48000.0, int blockSize = 512, int channels = 2);

    // Switches the steps on in the pattern given (0 is the first).
    void switchOn(int line, std::initializer_list<int> steps, int pattern = 0);

    // Runs samples in blocks of the given size (the prepared size when 0), or of the sizes nextSize gives;
    // beforeBlock(start, length) may set the block's request and triggers, start counted from the rig's
    // first block.
    using BlockHook = std::function<void(juce::int64 start, int length)>;
    Gates run(juce::int64 samples, int blockSize = 0);
    Gates run(juce::int64 samples, const std::function<int()>& nextSize, const BlockHook& beforeBlock = {});
    // One block, as the engine runs the sequencer in it. The request and the triggers hold for this block
    // only: a request then counts from the block's first sample, and the triggers are spent.
    void runBlock(int numSamples);

    // A playing transport at 120 bpm, with no song position until a test gives one; a position given
    // moves on with every block as a host's does.
    engine::HostTime time;
    engine::ClockSource clockSource = engine::ClockSource::playStart;
    int barsPerRestart = 1;
    bool idleSkipping = true;
    engine::PatternRequest request;
    engine::LineTriggers triggers;
    juce::int64 position = 0;

    engine::PatternStore& patterns = rigLines.patterns;
    DisplayState display;

private:
    engine::Sequencer sequencer{display};
    juce::AudioBuffer<float> ones;
};
} // namespace testing_support
