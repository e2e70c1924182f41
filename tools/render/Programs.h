#pragma once

// The program list a bundle offers hosts: "Init", then the presets of the presets file in the bundle
// (factory and the user's), numbered from 1 in the file's order.

#include <juce_core/juce_core.h>

#include <optional>

namespace brambleway
{
juce::Result readPrograms(const juce::File& bundle, juce::StringArray& names);

// A program by its number or its name (case aside).
std::optional<int> findProgram(const juce::StringArray& names, const juce::String& nameOrNumber);
} // namespace brambleway
