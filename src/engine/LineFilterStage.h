#pragma once

// The line filters: two four-pole filters per line whose cutoff follows an envelope, an LFO and the CutOff
// automation line, before or after the line's effect. The lines' filters run side by side in SIMD lanes.

#include "../effects/FilterLanes.h"
#include "../effects/LineFilter.h"
#include "Line.h"

#include <array>
#include <vector>

namespace engine
{
class LineFilterStage
{
public:
    // The filters of the lines that filter before (or after) their effects.
    void prepare(int maximumBlockSize);

    void run(Lines& lines, const AudioBlock& audio, bool afterEffect);

    // One line on its own, one filter call after the other: the reference the lanes must match.
    void processBlockFilter(Line& line, const AudioBlock& audio);

    // Off only in tests that prove the side-by-side filters bit-identical to the reference.
    bool filterLanesEnabled = true;

private:
    // The cutoff offset of every sample, and the line's settings for the block.
    FilterLaneJob prepareLineFilter(Line& line, const AudioBlock& audio);
    static void setUpFilterLfo(Line& line, const AudioBlock& audio);
    // Of a filter at rest on a silent line, only the LFO moves; its envelope is idle.
    static void keepFilterTime(Line& line, const AudioBlock& audio);

    // The filter LFO's values for the line being prepared.
    std::vector<float> lfoScratch;
};
} // namespace engine
