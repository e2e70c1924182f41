/*
 * Mixes the lines into the output block and drives the line meters. copyDryInput parks the input
 * in workBuffer; mix first moves it into the output, then reuses workBuffer to sum the lines. Each
 * line is panned, multiplied by its solo gain and its smoothed volume, and written back scaled, so
 * the meters read what was summed. The output then blends dry and wet through dryWetSmoother,
 * takes the master gain and a tanh soft clip, and non-finite samples become zero. prepare must
 * precede the first mix, which snaps every ramp to its parameter.
 */
#include "Mixer.h"

#include "../dsp/BlockLoop.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine
{
namespace
{
// Four partial sums, so the adds do not wait on each other.
BRAMBLEWAY_BLOCK_LOOP float rootMeanSquare(const float* samples, int count)
{
    // count must be above zero, as updateMeters checks before calling. Example: four samples of
    // 0.5 give sums of 0.25 each, a mean of 0.25 and an RMS of 0.5; with a count of 6, the last
    // two samples are added to sums[0].
    double sums[4] = {};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += (double) samples[i + k] * samples[i + k];
    for (; i < count; ++i)
        sums[0] += (double) samples[i] * samples[i];
    return (float) std::sqrt((sums[0] + sums[1] + sums[2] + sums[3]) / count);
}

// samples × solo × gain, written back and added to the sum.
BRAMBLEWAY_BLOCK_LOOP void scaleAndSum(float* samples, float* sum, float solo, float gain, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float value = samples[i] * solo * gain;
        // The scaled value goes back into the line's buffer, so updateMeters measures the line
        // after pan, solo and volume.
        samples[i] = value;
        sum[i] += value;
    }
}

BRAMBLEWAY_BLOCK_LOOP void scaleAndSum(float* samples, float* sum, float solo, const float* gains, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float value = samples[i] * solo * gains[i];
        samples[i] = value;
        sum[i] += value;
    }
}

// Steps a ramp as often as getNextValue would; a ramp at rest does not move.
void skipExactly(juce::LinearSmoothedValue<float>& ramp, int steps)
{
    // Stepping with the same calls as the per-sample loop in sumLines leaves an idle line's ramp
    // on the value a sounding line's ramp would reach.
    for (; steps > 0 && ramp.isSmoothing(); --steps)
        ramp.getNextValue();
}
} // namespace

Mixer::Mixer(DisplayState& displayToPublish) : display(displayToPublish) {}

void Mixer::prepare(double sampleRate, int maximumBlockSize)
{
    workBuffer.setSize(maxChannels, maximumBlockSize);
    workBuffer.clear();
    for (auto& gain : soloGains)
        gain.store(1);
    // The blend glides over 0.05 seconds after any change of its parameter.
    dryWetSmoother.reset(sampleRate, 0.05);
    volumeGains.assign((size_t) maximumBlockSize, 0.0f);
    rampsAtParameters = true;
}

void Mixer::reset()
{
    workBuffer.clear();
}

void Mixer::silenceMeters(Line& line)
{
    for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
    {
        line.levels[channel].setCurrentAndTargetValue(-100.0f);
        display.meterLevels[(size_t) line.number()][channel].store(-100.0f);
    }
}

void Mixer::copyDryInput(const juce::AudioBuffer<float>& buffer, const AudioBlock& audio)
{
    for (int channel = 0; channel < audio.numChannels; ++channel)
        workBuffer.copyFrom(channel, 0, buffer, channel, 0, audio.numSamples);
}

void Mixer::mix(juce::AudioBuffer<float>& buffer, Lines& lines, const AudioBlock& audio, Levels levels)
{
    for (int channel = 0; channel < audio.numChannels; ++channel)
        buffer.copyFrom(channel, 0, workBuffer, channel, 0, audio.numSamples);
    workBuffer.clear();

    // std::exchange makes this true only for the first mix after prepare.
    if (std::exchange(rampsAtParameters, false))
        settleRamps(lines, levels.dryWet);
    panLines(lines);
    updateSoloGains(lines);
    sumLines(lines, audio);
    blendDryAndWet(buffer, audio, levels.dryWet);
    applyMasterAndSaturation(buffer, audio, levels.masterDecibels);
    updateMeters(lines, audio);
}

float Mixer::lineGain(const Line& line)
{
    return lineGains[(size_t) line.number()](line.live(Stem::LineVolume));
}

void Mixer::panLines(Lines& lines)
{
    for (auto& line : lines)
    {
        const float pan = juce::jlimit(
            -1.0f, 1.0f, line.settings().automation(Stem::LINEPAN).first + line.live(Stem::LINEPAN));
        // The pan is linear, not constant-power: pan -1 gives left 2 and right 0, pan 0 leaves
        // both at 1, and pan 0.5 gives 0.5 and 1.5.
        line.buffer.applyGain(0, 0, line.buffer.getNumSamples(), 1.0f - pan);
        line.buffer.applyGain(1, 0, line.buffer.getNumSamples(), 1.0f + pan);
    }
}

void Mixer::updateSoloGains(const Lines& lines)
{
    std::array<bool, numLines> soloed{};
    for (const auto& line : lines)
        soloed[(size_t) line.number()] = line.live(Stem::SOLOSELECT) == 1.0f;
    setSoloGains(soloed);
}

void Mixer::setSoloGains(const std::array<bool, numLines>& soloed)
{
    const bool anySolo = std::find(soloed.begin(), soloed.end(), true) != soloed.end();
    for (size_t line = 0; line < soloed.size(); ++line)
        soloGains[line].store(!anySolo || soloed[line] ? 1 : 0, std::memory_order_relaxed);
}

void Mixer::settleRamps(Lines& lines, float dryWet)
{
    dryWetSmoother.setCurrentAndTargetValue(dryWet);
    for (auto& line : lines)
        line.volumeSmoother.setCurrentAndTargetValue(lineGain(line));
}

// A line's volume ramp steps once per sample of the block, whatever the number of channels.
void Mixer::sumLines(Lines& lines, const AudioBlock& audio)
{
    for (auto& line : lines)
    {
        auto& volume = line.volumeSmoother;
        volume.setTargetValue(lineGain(line));
        if (line.idle)
        {
            // An idle line adds nothing, but its ramp still moves through the block's time toward
            // the new target.
            skipExactly(volume, audio.numSamples);
            continue;
        }
        const bool gliding = volume.isSmoothing();
        if (gliding)
            for (int sample = 0; sample < audio.numSamples; ++sample)
                volumeGains[(size_t) sample] = volume.getNextValue();

        // A muted line is still scaled and summed as zeros, so its buffer and its meter fall
        // silent.
        const auto solo = (float) soloGains[(size_t) line.number()].load(std::memory_order_relaxed);
        for (int channel = 0; channel < audio.numChannels; ++channel)
        {
            float* samples = line.buffer.getWritePointer(channel);
            float* sum = workBuffer.getWritePointer(channel);
            // At rest the gain is a constant, so the loop can run in vector lanes.
            if (gliding)
                scaleAndSum(samples, sum, solo, volumeGains.data(), audio.numSamples);
            else
                scaleAndSum(samples, sum, solo, volume.getTargetValue(), audio.numSamples);
        }
    }
}

void Mixer::blendDryAndWet(juce::AudioBuffer<float>& buffer, const AudioBlock& audio, float dryWet)
{
    dryWetSmoother.setTargetValue(dryWet);
    float* out[maxChannels] = {};
    const float* wet[maxChannels] = {};
    for (int channel = 0; channel < audio.numChannels; ++channel)
    {
        out[channel] = buffer.getWritePointer(channel);
        wet[channel] = workBuffer.getReadPointer(channel);
    }
    if (!dryWetSmoother.isSmoothing())
    {
        // At rest the mix is its target for every sample: a loop per channel that runs in vector lanes.
        const float mix = dryWetSmoother.getTargetValue();
        for (int channel = 0; channel < audio.numChannels; ++channel)
            for (int sample = 0; sample < audio.numSamples; ++sample)
                out[channel][sample] = wet[channel][sample] * mix + out[channel][sample] * (1.0f - mix);
        return;
    }
    for (int sample = 0; sample < audio.numSamples; ++sample)
    {
        // One ramp value per sample serves every channel, so the glide follows time, not the
        // number of channels.
        const float mix = dryWetSmoother.getNextValue();
        for (int channel = 0; channel < audio.numChannels; ++channel)
            out[channel][sample] = wet[channel][sample] * mix + out[channel][sample] * (1.0f - mix);
    }
}

void Mixer::applyMasterAndSaturation(juce::AudioBuffer<float>& buffer, const AudioBlock& audio,
                                     float decibels)
{
    buffer.applyGain(masterGain(decibels));
    for (int channel = 0; channel < audio.numChannels; ++channel)
    {
        float* samples = buffer.getWritePointer(channel);
        for (int sample = 0; sample < audio.numSamples; ++sample)
            samples[sample] = std::tanh(samples[sample]);
        // Sums of huge but finite lines can still overflow on the way.
        zeroNonFinite(samples, audio.numSamples);
    }
}

// A level that rises shows at once; one that falls glides down over the meter's ramp.
void Mixer::updateMeters(Lines& lines, const AudioBlock& audio)
{
    for (auto& line : lines)
    {
        const auto& lineBuffer = line.buffer;
        for (int channel = 0; channel < audio.numChannels; ++channel)
        {
            auto& meter = line.levels[(size_t) channel];
            // The falling glide moves on by the block's length before the new level is compared.
            meter.skip(audio.numSamples);

            float level = -100.0f;
            // A cleared buffer, a missing channel or an empty block shows -100 dB.
            if (audio.numSamples > 0 && lineBuffer.getNumChannels() > channel && !lineBuffer.hasBeenCleared())
                level = juce::Decibels::gainToDecibels(
                    rootMeanSquare(lineBuffer.getReadPointer(channel), audio.numSamples));

            // Example: a meter at -10 dB meeting a level of -30 glides down toward it; meeting -5,
            // it jumps there at once.
            if (level < meter.getCurrentValue())
                meter.setTargetValue(level);
            else
                meter.setCurrentAndTargetValue(level);
            display.meterLevels[(size_t) line.number()][(size_t) channel].store(meter.getCurrentValue(),
                                                                                std::memory_order_relaxed);
        }
    }
}
} // namespace engine
