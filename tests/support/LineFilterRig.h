#pragma once

// The line-filter stage on its own: five lines bound to a fresh plug-in's settings, whose buffers a test
// fills, filtered as the engine filters them before the effects (pre) or after them (post). Nothing gates
// the lines: a block of the line starts or ends only where a test says so.

#include "RigLines.h"
#include "Signals.h"
#include "engine/LineFilterStage.h"

#include <array>
#include <optional>
#include <vector>

namespace testing_support
{
class LineFilterRig : public StageRig
{
public:
    enum class Placement
    {
        pre,
        post
    };

    explicit LineFilterRig(double sampleRate = 48000.0, int blockSize = 512, int channels = 2);

    // A block of the line starts (its envelope opens) or ends with the next block run, after the line is
    // set up for it, as the sequencer starts and ends them.
    void startBlock(int line) { marks[(size_t) line] = Mark::start; }
    void endBlock(int line) { marks[(size_t) line] = Mark::end; }

    // Runs samples of the signal through the stage in blocks of the given size (the prepared size when
    // 0): every channel of every line buffer holds the signal. What each line buffer holds after it.
    std::vector<Channels> run(juce::int64 samples, const Signal& input, Placement placement,
                              int blockSize = 0);
    // One block of whatever the line buffers hold, set up as the engine sets the lines up for it.
    void runBlock(int numSamples, Placement placement);

    // The tempo the synced LFOs follow, and the song position of the next block's first sample while the
    // lines follow the song.
    float bpm = 120.0f;
    std::optional<SongPlace> song;

    engine::LineFilterStage stage;

private:
    enum class Mark
    {
        none,
        start,
        end
    };

    std::array<Mark, numLines> marks{};
};
} // namespace testing_support
