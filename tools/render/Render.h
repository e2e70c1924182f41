#pragma once

#include "PluginHost.h"
#include "SongTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace brambleway
{
// The plug-in's grid as its state block counts it.
inline constexpr int numLines = 5, numSteps = 32, numPatterns = 16;

// A parameter ID and a value in its own units.
struct ParameterSetting
{
    juce::String id, value;
};
// A step's values, which no parameter holds: they reach the plug-in through its state block.
struct StepSetting
{
    int line = 0, step = 0;
    int level = 100, chance = 100, repeats = 1; // percent, percent, starts within the step
};
// The seed chance steps play by.
struct SeedSetting
{
    std::uint64_t seed = 0;
};
// The pattern that the block and step settings after it write into, as an editor's pinned pattern.
struct PatternChoice
{
    int pattern = 0; // from 0
};
using Setting = std::variant<ParameterSetting, StepSetting, SeedSetting, PatternChoice>;

// A parameter change sent as host automation where a beat of the song starts.
struct TimedSetting
{
    SongPosition at;
    ParameterSetting setting;
    juce::String argument; // as given, for messages
};

struct RenderOptions
{
    juce::File plugin;
    PluginFormat format = PluginFormat::vst3;
    juce::File input;     // none: the built-in demo signal
    juce::File sidechain; // none: the side-chain bus stays off
    juce::File midi;      // a standard MIDI file whose notes play during the render
    juce::File output;
    double tempo = 120.0;                  // from bar 1
    std::vector<TempoChange> tempoChanges; // after it, in command-line order
    Meter meter;
    SongPosition start;           // where in the song the input's first sample sits
    std::optional<SongLoop> loop; // played again and again until the input ends
    double sampleRate = 48000.0;  // for the demo signal; a WAV brings its own
    int blockSize = 512;
    std::optional<std::uint64_t> randomBlocks; // a seed: block sizes drawn from it instead of blockSize
    int demoBars = 4;
    // Applied in this order: the state, the preset, then the settings.
    juce::File state;                     // a state block to load, bare or as a host saved it
    juce::String preset;                  // a program by name or number
    std::vector<Setting> settings;        // in command-line order
    std::vector<TimedSetting> automation; // during the render, in command-line order
    juce::File saveState;                 // where the state goes once the settings are applied
    bool stopped = false;                 // the transport stays stopped at the start
    std::function<void(double fraction)> progress;
};

struct RenderSummary
{
    double seconds = 0.0;
    int channels = 0;
    double sampleRate = 0.0;
    float peakDb = -100.0f;
    float rmsDb = -100.0f;
};

// Streams the input through the plug-in and writes the output WAV. Nothing is written unless the
// whole render succeeds; an existing output is replaced only at the end, in one rename.
juce::Result render(const RenderOptions& options, RenderSummary& summary);

// What --list-presets and --list-parameters print, a line each.
juce::Result listPresets(const RenderOptions& options, juce::StringArray& lines);
juce::Result listParameters(const RenderOptions& options, juce::StringArray& lines);
} // namespace brambleway
