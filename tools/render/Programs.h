#pragma once

// The program list a bundle offers hosts: "Init", then the presets of the presets file in the bundle
// (factory and the user's), numbered from 1 in the file's order.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace brambleway
{
struct Program
{
    juce::String name;
    // "Category/Name" ("User/Name" for the user's own); "Init" for program 0, which is no preset.
    juce::String qualifiedName;
};

juce::Result readPrograms(const juce::File& bundle, std::vector<Program>& programs);

// A program by its number, its "Category/Name" or its name, case aside; of several that fit, the first.
// A "Category/Name" is looked for before a name, which may hold a slash itself.
std::optional<int> findProgram(const std::vector<Program>& programs, const juce::String& nameOrNumber);
} // namespace brambleway
