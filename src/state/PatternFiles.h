#pragma once

// The files a pattern (the steps of all five lines) or one line's steps are exported to and imported from:
// small XML documents with a tag for their kind and a format version. Reading checks everything before it
// gives anything back, so a damaged file changes nothing; it says in one line what is wrong.

#include "../engine/StepValues.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace patternFiles
{
using LineSteps = std::array<engine::PatternStep, numBlocks>;
using PatternSteps = std::array<LineSteps, numLines>;

inline const juce::String patternExtension{".bwpattern"};
inline const juce::String lineExtension{".bwline"};

juce::String writePattern(const PatternSteps& steps);
juce::String writeLine(const LineSteps& steps);

// The steps, or no steps and why.
template <typename Steps> struct Read
{
    std::optional<Steps> steps;
    juce::String error;
};

Read<PatternSteps> readPattern(const juce::String& text);
Read<LineSteps> readLine(const juce::String& text);
// The same from a file; one that cannot be a pattern or line file for its size is not loaded.
Read<PatternSteps> readPatternFile(const juce::File& file);
Read<LineSteps> readLineFile(const juce::File& file);
// Empty when written, else why not.
juce::String writeFile(const juce::File& file, const juce::String& text);

PatternSteps patternSteps(const engine::PatternStore& store, int pattern);
LineSteps lineSteps(const engine::PatternStore& store, int pattern, int line);
void putPattern(engine::PatternStore& store, int pattern, const PatternSteps& steps);
void putLine(engine::PatternStore& store, int pattern, int line, const LineSteps& steps);
} // namespace patternFiles
