#pragma once

// brambleway-render run from a test as a user runs it, in a folder of its own, and what the render tests
// read from the files it writes.

#include "ShellCommand.h"
#include "SongGrid.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace testing_support::render_cli
{
using Run = ShellRun;

// The renderer with its arguments, its messages on standard output. ChildProcess has no working-directory
// option: the command goes through the shell.
inline juce::String rendererCommand(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    juce::String command = "cd " + workingDirectory.getFullPathName().quoted() + " && " +
                           juce::String(BRAMBLEWAY_RENDER_PATH).quoted();
    for (const auto& argument : arguments)
        command << " " << argument.quoted();
    command << " 2>&1";
    return command;
}

inline Run runRenderer(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    return runShell(rendererCommand(arguments, workingDirectory), 60000);
}

inline void writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     int bits)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        file.createOutputStream().release(), sampleRate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

inline juce::AudioBuffer<float> readWav(const juce::File& file, double* sampleRate = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return audio;
}

inline juce::AudioBuffer<float> noise(int channels, int length, juce::int64 seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> audio(channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample(ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
    return audio;
}

class RenderCli : public testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory().wasOk());
    }
    void TearDown() override { folder.deleteRecursively(); }
};

// The index of the first sample at which two renders differ in any channel; the length when they do not.
inline int firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return i;
    return a.getNumSamples();
}

// The samples where the output turns from silence to sound in a channel, from a given sample on.
inline std::vector<juce::int64> openingsFrom(const juce::AudioBuffer<float>& audio, juce::int64 first,
                                             int channel = 0)
{
    std::vector<juce::int64> openings;
    for (auto i = juce::jmax<juce::int64>(first, 1); i < audio.getNumSamples(); ++i)
        if (audio.getSample(channel, (int) i) != 0.0f && audio.getSample(channel, (int) i - 1) == 0.0f)
            openings.push_back(i);
    return openings;
}

inline juce::AudioBuffer<float> steadySignal(int channels, int length, float level)
{
    juce::AudioBuffer<float> audio(channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill(audio.getWritePointer(ch), level, length);
    return audio;
}

// Only line 1 sounds, wet and without an effect, so its gate shows through a steady input.
inline juce::StringArray lineOneAlone(const char* mode)
{
    juce::StringArray arguments{
        "-q", "--set", "GLOBALDRYWET=1", "--set", "block00=1", "--set", juce::String("TRIGMODE0=") + mode};
    for (int line = 0; line < 5; ++line)
        arguments.addArray({"--set", "EFFECT" + juce::String(line) + "=NO EFFECT"});
    return arguments;
}

// A song as the renderer's options give it, and the model of its grid.
struct Song
{
    int numerator = 4, denominator = 4;
    std::vector<SongGrid::Tempo> tempos; // the first at bar 1
    int sampleRate = 44100;
    int startBar = 1, startBeat = 1;

    SongGrid grid() const { return {numerator, denominator, tempos, sampleRate}; }
    juce::int64 firstSample() const { return grid().sampleAt(startBar, startBeat); }

    juce::StringArray arguments() const
    {
        juce::StringArray arguments{"--meter", juce::String(numerator) + "/" + juce::String(denominator),
                                    "-t",      juce::String(tempos.front().bpm),
                                    "--start", place(startBar, startBeat)};
        for (size_t i = 1; i < tempos.size(); ++i)
            arguments.addArray(
                {"--tempo-at", place(tempos[i].bar, tempos[i].beat) + ":" + juce::String(tempos[i].bpm)});
        return arguments;
    }

    static juce::String place(int bar, int beat) { return juce::String(bar) + "." + juce::String(beat); }
};

// Every sample of a render on which a song's sample sounds: from the start up to the loop's end, then
// each pass of the loop again, until the render's length.
inline std::vector<juce::int64> whereSounds(juce::int64 songSample, juce::int64 start, juce::int64 loopStart,
                                            juce::int64 loopEnd, juce::int64 length)
{
    std::vector<juce::int64> samples;
    if (songSample >= start && songSample < loopEnd)
        samples.push_back(songSample - start);
    if (songSample >= loopStart && songSample < loopEnd)
        for (auto at = loopEnd - start + songSample - loopStart; at < length; at += loopEnd - loopStart)
            samples.push_back(at);
    samples.erase(std::remove_if(samples.begin(), samples.end(), [length](auto at) { return at >= length; }),
                  samples.end());
    return samples;
}
} // namespace testing_support::render_cli
