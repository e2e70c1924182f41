#pragma once

// The mixer: each line panned, soloed and set to its volume, summed, blended with the dry input, set to the
// master volume and softly saturated; and the lines' meters.

#include "DisplayState.h"
#include "Line.h"

#include <array>
#include <atomic>
#include <limits>
#include <vector>

namespace engine
{
class Mixer
{
public:
    // The global settings the mixer follows, as they stand for this block.
    struct Levels
    {
        float dryWet = 1.0f;
        float masterDecibels = 0.0f;
    };

    explicit Mixer(DisplayState& displayToPublish);

    // The blend and the line volumes then start where their parameters stand at the first block, instead
    // of gliding in from silence or from dry.
    void prepare(double sampleRate, int maximumBlockSize);
    void reset();

    // Keeps the block's input for the blend, before the lines take their copies of it.
    void copyDryInput(const juce::AudioBuffer<float>& buffer, const AudioBlock& audio);
    // Writes the block's output over the input.
    void mix(juce::AudioBuffer<float>& buffer, Lines& lines, const AudioBlock& audio, Levels levels);

    // The editor's solo buttons: the lines flagged are heard, or all of them when none is.
    void setSoloGains(const std::array<bool, numLines>& soloed);

    // -100 dB on both channels of a line's meter.
    void silenceMeters(Line& line);

    // 1: heard, 0: muted by solo. The editor's solo buttons write it through setSoloGains; every block
    // overwrites it.
    std::array<std::atomic<int>, numLines> soloGains{};
    juce::LinearSmoothedValue<float> dryWetSmoother;

private:
    // decibelsToGain, worked out again only when the decibels change: a power per line and block is a
    // good part of a short block's cost.
    class DecibelGain
    {
    public:
        float operator()(float decibels) noexcept
        {
            if (decibels != lastDecibels)
            {
                lastDecibels = decibels;
                gain = juce::Decibels::decibelsToGain(decibels);
            }
            return gain;
        }

    private:
        float lastDecibels = std::numeric_limits<float>::quiet_NaN();
        float gain = 0.0f;
    };

    float lineGain(const Line& line);
    void panLines(Lines& lines);
    void updateSoloGains(const Lines& lines);
    void settleRamps(Lines& lines, float dryWet);
    void sumLines(Lines& lines, const AudioBlock& audio);
    void blendDryAndWet(juce::AudioBuffer<float>& buffer, const AudioBlock& audio, float dryWet);
    void applyMasterAndSaturation(juce::AudioBuffer<float>& buffer, const AudioBlock& audio, float decibels);
    void updateMeters(Lines& lines, const AudioBlock& audio);

    DisplayState& display;
    // The dry input, then the sum of the lines.
    juce::AudioBuffer<float> workBuffer;
    // One line's volume per sample of the block, shared by its channels so the ramp follows time alone.
    std::vector<float> volumeGains;
    std::array<DecibelGain, numLines> lineGains;
    DecibelGain masterGain;
    bool rampsAtParameters = false;
};
} // namespace engine
