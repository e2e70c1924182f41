#pragma once

// Host-side helpers: load a VST3 or LV2 bundle as a DAW does and reach its parameters by ID.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace brambleway
{
enum class PluginFormat
{
    vst3,
    lv2
};

juce::String nameOf(PluginFormat format);
std::optional<PluginFormat> formatNamed(const juce::String& name);
// The format a bundle's extension (.vst3, .lv2) names.
std::optional<PluginFormat> formatOf(const juce::File& bundle);

// Loads the plug-in of a bundle: for VST3 its first class, for LV2 the plug-in its manifest declares, from
// that bundle even when another copy is installed. On failure the result says why.
juce::Result loadPlugin(const juce::File& bundle, PluginFormat format, double sampleRate, int blockSize,
                        std::unique_ptr<juce::AudioPluginInstance>& instance);

inline juce::Result loadVst3(const juce::File& bundle, double sampleRate, int blockSize,
                             std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    return loadPlugin(bundle, PluginFormat::vst3, sampleRate, blockSize, instance);
}

// The URI under which an LV2 bundle's manifest declares its plug-in; empty when there is none.
juce::String lv2PluginUri(const juce::File& bundle);

// A parameter by the ID its plug-in gave it (the hosted name of every Brambleway parameter is its ID).
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id);

// Whether a text is a number alone, as parameters with a range show their values.
bool isPlainNumber(const juce::String& text);

// The names of a parameter's choices (or its two states) as a host shows them; empty for a parameter whose
// values are numbers. An LV2 plug-in's come from the scale points its bundle's data gives.
juce::StringArray choiceNames(const juce::AudioPluginInstance& plugin,
                              juce::AudioProcessorParameter& parameter);

// The normalised value of a value in a parameter's own units: a number within its range, a choice index,
// or a choice's name. Out-of-range numbers and unknown names are refused.
juce::Result valueFromText(const juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& parameter,
                           const juce::String& text, float& value);

// Sets a parameter, as the user would, from a value in its own units (as valueFromText reads it).
juce::Result setParameterFromText(const juce::AudioPluginInstance& plugin,
                                  juce::AudioProcessorParameter& parameter, const juce::String& text);
} // namespace brambleway
