#pragma once

// The state block a host stores: the framework's XML block of the parameter tree, with every automation
// line among its attributes, every pattern in a child of its own, and the seed with the editing pattern's
// step values in another (see StepRecords).

#include "../dsp/AutomationLine.h"
#include "../SharedTables.h"
#include "StepRecords.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace stateBlock
{
// Automation lines read from a block: the ones it names replace the current ones.
using RestoredLines = std::array<std::array<std::optional<AutomationLine>, numStems>, numLines>;

// steps: the values of the pattern the block parameters show.
void write(const juce::ValueTree& tree, const Curves& curves, const stepRecords::Patterns& patterns,
           const stepRecords::Grid& steps, std::uint64_t seed, juce::MemoryBlock& destination);

struct Contents
{
    // The tree without the curves; none when the block's tag names another type of tree than the one
    // asked for (the curves are read all the same).
    std::optional<juce::ValueTree> tree;
    std::unique_ptr<RestoredLines> lines;
    // Every step at its defaults when the block has none; no seed when it names none.
    stepRecords::Record steps;
    // None for a block from before patterns.
    std::unique_ptr<stepRecords::Patterns> patterns;
};
// None for a block that holds no XML.
std::optional<Contents> read(const void* data, int sizeInBytes, const juce::Identifier& treeType);
} // namespace stateBlock
