#pragma once

// Whole-line edits for the editor's line menu: copy a line's set-up, paste it onto a line, swap two lines,
// clear one. A set-up is the line's blocks, every setting of its own but solo, its automation lines and
// its step values (the seed is the instance's, not a line's).
// Each edit is one step of the user's history and reaches the host as the user's own changes.

#include "../dsp/AutomationLine.h"
#include "../engine/StepValues.h"

#include <array>

#include <vector>

class BramblewayAudioProcessor;

struct LineSetup
{
    // Normalised, in the order of the line's parameters.
    std::vector<float> values;
    std::vector<AutomationLine> automation;
    std::array<engine::StepValue, numBlocks> steps{};
};

namespace lines
{
LineSetup copyLine(BramblewayAudioProcessor& processor, int line);
void pasteLine(BramblewayAudioProcessor& processor, int line, const LineSetup& setup);
void swapLines(BramblewayAudioProcessor& processor, int line, int otherLine);
// Blocks off, settings and step values at their defaults, automation lines flat.
void clearLine(BramblewayAudioProcessor& processor, int line);
} // namespace lines
