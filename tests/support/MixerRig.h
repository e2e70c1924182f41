#pragma once

// The mixer on its own: five lines bound to a fresh plug-in's settings, whose buffers a test fills as the
// stages before the mixer would leave them, and the dry input, mixed block by block as the engine mixes.

#include "RigLines.h"
#include "Signals.h"
#include "engine/Mixer.h"

#include <functional>
#include <vector>

namespace testing_support
{
class MixerRig : public StageRig
{
public:
    // What a line buffer holds when the mixer takes it: sample i of the run, on the line and channel.
    using LineSignal = std::function<float(int line, int channel, juce::int64 i)>;

    explicit MixerRig(double sampleRate = 48000.0, int blockSize = 512, int channels = 2);

    // Runs samples through in blocks of the given size (the prepared size when 0). The sample index of
    // both signals counts on from run to run.
    Recording run(juce::int64 samples, const LineSignal& lineInput, const Signal& dry, int blockSize = 0);
    // One block of what the host buffer (the dry input) and the line buffers hold.
    void runBlock(int numSamples);

    // GLOBALDRYWET and GLOBALMIXVOLUME as a fresh plug-in has them.
    engine::Mixer::Levels levels{1.0f, -3.0f};
    juce::int64 position = 0;

    DisplayState display;
    engine::Mixer mixer{display};

private:
    juce::AudioBuffer<float> buffer;
};
} // namespace testing_support
