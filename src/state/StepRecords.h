#pragma once

// Step values and the seed as states and preset records store them: one entry per step that differs
// from the defaults (line, step, level, chance, repeats), and the seed as decimal text, since a 64-bit
// seed does not survive a trip through a double.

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

Grid gridOf(const engine::PatternStore& store);
void store(engine::PatternStore& store, const Grid& values);

juce::String seedText(std::uint64_t seed);
// None for anything but a decimal number of 64 bits at most.
std::optional<std::uint64_t> parseSeed(const juce::String& text);

// The state block's child of the root; its tag never names a parameter.
inline const juce::String xmlTag{"STEPVALUES"};
std::unique_ptr<juce::XmlElement> toXml(const Grid& values, std::uint64_t seed);
// Entries naming no step are ignored, values out of range are clamped, malformed ones keep the default.
Record fromXml(const juce::XmlElement& element);

// The preset records' form: an array of objects with the XML entries' attributes. Anything else reads
// as every step at its defaults.
juce::var toJson(const Grid& values);
Grid fromJson(const juce::var& entries);
} // namespace stepRecords
