#pragma once

// The plug-in's own state block, the same in every format, and the wrappers hosts keep it in: a VST3 host
// stores it base 64 inside its XML, an LV2 host as a base 64 string in a Turtle document.

#include "PluginHost.h"

#include <functional>

namespace brambleway
{
juce::MemoryBlock stateBlockOf(juce::AudioPluginInstance& plugin, PluginFormat format);
juce::Result restoreStateBlock(juce::AudioPluginInstance& plugin, PluginFormat format,
                               const juce::MemoryBlock& block);

// A file holding a Brambleway state block, bare or as either host stores it. Anything else is refused.
juce::Result readStateFile(const juce::File& file, juce::MemoryBlock& block);

// Changes the plug-in's step values and seed: its state block is taken, the child that holds them is
// edited, and the block is given back.
juce::Result editStepValues(juce::AudioPluginInstance& plugin, PluginFormat format,
                            const std::function<void(juce::XmlElement& stepValues)>& edit);

// Switches to a program as a host's program change does; the plug-in reads its presets file then.
juce::Result applyProgram(juce::AudioPluginInstance& plugin, PluginFormat format, int number);
} // namespace brambleway
