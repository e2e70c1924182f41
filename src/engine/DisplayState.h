#pragma once

// What the engine publishes for the editor to draw: the audio thread stores these once per audio block
// (relaxed is enough for display) and the editor reads them on its timers. Nothing else of the engine is
// visible to the editor.

#include "../SharedTables.h"

#include <array>
#include <atomic>

struct DisplayState
{
    // Per line: the step playing, the sample within it and the step's length.
    std::array<std::atomic<int>, numLines> currentStep{};
    std::array<std::atomic<int>, numLines> stepSampleCounter{};
    std::array<std::atomic<int>, numLines> stepLengthSamples{};
    // Per line: the sample within one cycle of GridNum steps and the cycle's length.
    std::array<std::atomic<juce::int64>, numLines> lineSampleCounter{};
    std::array<std::atomic<int>, numLines> lineLengthSamples{};
    // Per line: the sounding block's progress and length (-1: none sounding), and the step it began on.
    std::array<std::atomic<int>, numLines> blockSampleCounter{};
    std::array<std::atomic<int>, numLines> blockLengthSamples{};
    std::array<std::atomic<int>, numLines> blockStartStep{};
    // Counts of the note-ons and hits the engine has taken in, and the last note: the editor shows them
    // arriving.
    std::atomic<int> notesReceived{0};
    std::atomic<int> lastNote{-1};
    std::atomic<int> hitsHeard{0};
    std::atomic<int> barCounter{0};
    std::atomic<bool> wasPlaying{false};
    // The host gave a song position with the last block: the "Song" clock can follow it.
    std::atomic<bool> hostGivesSongPosition{false};
    // Meter levels in dB, per line and channel.
    std::array<std::array<std::atomic<float>, maxChannels>, numLines> meterLevels{};
};
