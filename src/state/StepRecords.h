#pragma once

// Step values, patterns and the seed as states and preset records store them: one entry per step that
// differs from the defaults (line, step, level, chance, repeats; a pattern's entries also name the
// pattern and whether the block is on), and the seed as decimal text, since a 64-bit seed does not
// survive a trip through a double.

#include "../engine/StepValues.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>

namespace stepRecords
{
// Every step's values, [line][step].
using Grid = std::array<std::array<engine::StepValue, numBlocks>, numLines>;

struct Record
{
    Grid values{};
    std::optional<std::uint64_t> seed; // none: the instance keeps its own
};

// Every step of every pattern, [pattern][line][step].
using Patterns = engine::PatternStore::Contents;

Grid gridOf(const engine::PatternStore& store);

// What a record from before patterns holds: its blocks (isOn(line, step)) and step values as pattern 1,
// the other patterns empty.
template <typename IsOn> Patterns firstPatternOf(IsOn&& isOn, const Grid& values)
{
    Patterns patterns{};
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
            patterns[0][(size_t) line][(size_t) step] = {isOn(line, step),
                                                         values[(size_t) line][(size_t) step]};
    return patterns;
}

juce::String seedText(std::uint64_t seed);
// None for anything but a decimal number of 64 bits at most.
std::optional<std::uint64_t> parseSeed(const juce::String& text);

// The state block's child of the root; its tag never names a parameter.
inline const juce::String xmlTag{"STEPVALUES"};
std::unique_ptr<juce::XmlElement> toXml(const Grid& values, std::uint64_t seed);
// Entries naming no step are ignored, values out of range are clamped, malformed ones keep the default.
Record fromXml(const juce::XmlElement& element);

// The state block's child of the root that holds every pattern; a block without it is older.
inline const juce::String patternsTag{"PATTERNS"};
std::unique_ptr<juce::XmlElement> patternsToXml(const Patterns& patterns);
// As fromXml: entries naming no step of a pattern are ignored, the rest clamped; "on" is 0 or 1.
Patterns patternsFromXml(const juce::XmlElement& element);

// The preset records' form: an array of objects with the XML entries' attributes. Anything else reads
// as every step at its defaults.
juce::var toJson(const Grid& values);
Grid fromJson(const juce::var& entries);
juce::var patternsToJson(const Patterns& patterns);
Patterns patternsFromJson(const juce::var& entries);
} // namespace stepRecords
