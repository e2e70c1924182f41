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

// Changes what no parameter holds (patterns, step values, the seed): the plug-in's state block is taken,
// its XML edited, and the block given back.
juce::Result editStateBlock(juce::AudioPluginInstance& plugin, PluginFormat format,
                            const std::function<void(juce::XmlElement& root)>& edit);

// Switches to a program as a host's program change does; the plug-in reads its presets file then.
juce::Result applyProgram(juce::AudioPluginInstance& plugin, PluginFormat format, int number);
} // namespace brambleway
