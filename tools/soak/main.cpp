// brambleway-soak: a long session in a few minutes. The built bundle processes minutes of audio on an audio
// thread of its own, in blocks of 1 to 2048 samples, while every parameter is automated at random, the
// editor stays open (closed and opened again now and then) and presets are applied. Reports the resident
// memory at the start and at the end, and every output sample that is not finite or lies outside ±1.

#include "MessagePump.h"
#include "PluginHost.h"
#include "QuietXErrors.h"
#include "SongTransport.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 2048;
// The plug-in's own parameters, listed before the wrapper's bypass and program parameters.
constexpr int pluginParameters = 623;

struct Options
{
    juce::File plugin{BRAMBLEWAY_BUNDLE_PATH};
    double audioSeconds = 600.0;
    // Upper bound on how much faster than real time the audio runs, so the editor keeps pace.
    double speed = 10.0;
};

struct Tally
{
    std::atomic<juce::int64> samples{0};
    std::atomic<juce::int64> blocks{0};
    std::atomic<juce::int64> automationMoves{0};
    std::atomic<juce::int64> nonFinite{0};
    std::atomic<juce::int64> outOfRange{0};
    std::atomic<juce::int64> audioThreadPrograms{0};
    std::atomic<bool> done{false};
};

double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return (double) resident * (double) sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Block sizes spread over every scale from 1 to 2048, small ones as likely as large ones.
int randomBlockSize(juce::Random& random)
{
    return juce::jlimit(1, maxBlock, (int) std::exp2(random.nextDouble() * 11.0));
}

// Noise, a loud sine, silence or hostile values near the float limits: what a track may hand over.
void fillInput(juce::AudioBuffer<float>& audio, int numSamples, juce::Random& random, juce::int64 position)
{
    const int kind = random.nextInt(20);
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        float* samples = audio.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = (double) (position + i) / sampleRate;
            samples[i] = kind < 10  ? random.nextFloat() * 2.0f - 1.0f
                         : kind < 17 ? (float) (2.0 * std::sin(2.0 * juce::MathConstants<double>::pi * 110.0 * t))
                         : kind < 19 ? 0.0f
                                     : (random.nextBool() ? 3.0e38f : -3.0e38f);
        }
    }
}

void checkOutput(const juce::AudioBuffer<float>& audio, int numSamples, Tally& tally)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const float* samples = audio.getReadPointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            if (!std::isfinite(samples[i]))
                ++tally.nonFinite;
            else if (std::abs(samples[i]) > 1.0f)
                ++tally.outOfRange;
        }
    }
}

// The host's audio thread: random blocks, random automation of every parameter, a transport that stops and
// starts, and now and then a program change arriving on this thread.
void runAudio(juce::AudioPluginInstance& plugin, const Options& options, Tally& tally)
{
    brambleway::SongTransport playHead{120.0, sampleRate};
    plugin.setPlayHead(&playHead);
    juce::AudioBuffer<float> audio(2, maxBlock);
    juce::MidiBuffer midi;
    juce::Random random(20261212);
    const auto& parameters = plugin.getParameters();
    const int automated = juce::jmin(parameters.size(), pluginParameters);
    const auto total = (juce::int64) (options.audioSeconds * sampleRate);
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (tally.samples < total)
    {
        const int numSamples = randomBlockSize(random);
        for (int moves = random.nextInt(6); moves > 0; --moves)
        {
            parameters[random.nextInt(automated)]->setValue(random.nextFloat());
            ++tally.automationMoves;
        }
        if (random.nextInt(4000) == 0)
            playHead.playing = !playHead.playing;
        if (random.nextInt(20000) == 0 && plugin.getNumPrograms() > 1)
        {
            plugin.setCurrentProgram(1 + random.nextInt(plugin.getNumPrograms() - 1));
            ++tally.audioThreadPrograms;
        }

        fillInput(audio, numSamples, random, tally.samples);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, numSamples);
        plugin.processBlock(block, midi);
        checkOutput(block, numSamples, tally);
        playHead.advance(numSamples);
        tally.samples += numSamples;
        ++tally.blocks;

        const double due = (double) tally.samples / sampleRate * 1000.0 / options.speed;
        const double ahead = due - (juce::Time::getMillisecondCounterHiRes() - start);
        if (ahead > 1.0)
            std::this_thread::sleep_for(std::chrono::microseconds((juce::int64) (ahead * 1000.0)));
    }
    plugin.setPlayHead(nullptr);
    tally.done = true;
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor(juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->addToDesktop(0);
        editor->setVisible(true);
    }
    return editor;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String flag(argv[i]), value(argv[i + 1]);
        if (flag == "--seconds")
            options.audioSeconds = value.getDoubleValue();
        else if (flag == "--speed")
            options.speed = value.getDoubleValue();
        else if (flag == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else
            return false;
    }
    return argc % 2 == 1 && options.audioSeconds > 0.0 && options.speed > 0.0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
    {
        std::cerr << "usage: brambleway-soak [--seconds AUDIO_SECONDS] [--speed X_REAL_TIME] [--plugin PATH]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    testing_support::installQuietXErrorHandler();
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    if (const auto loaded = brambleway::loadVst3(options.plugin, sampleRate, maxBlock, plugin); loaded.failed())
    {
        std::cerr << loaded.getErrorMessage() << "\n";
        return 2;
    }
    plugin->prepareToPlay(sampleRate, maxBlock);
    auto editor = openEditor(*plugin);
    brambleway::pumpMessages(300);
    const double residentAtStart = residentMiB();

    Tally tally;
    std::thread audio([&] { runAudio(*plugin, options, tally); });

    juce::Random random(7);
    int programsApplied = 0, editorReopenings = 0;
    auto nextProgram = sampleRate * 5.0, nextReopening = sampleRate * 30.0;
    while (!tally.done)
    {
        brambleway::pumpMessages(20);
        if (editor != nullptr)
            editor->repaint();
        if ((double) tally.samples >= nextProgram && plugin->getNumPrograms() > 1)
        {
            plugin->setCurrentProgram(1 + random.nextInt(plugin->getNumPrograms() - 1));
            ++programsApplied;
            nextProgram += sampleRate * 5.0;
        }
        if ((double) tally.samples >= nextReopening)
        {
            editor.reset();
            testing_support::installQuietXErrorHandler();
            brambleway::pumpMessages(50);
            editor = openEditor(*plugin);
            ++editorReopenings;
            nextReopening += sampleRate * 30.0;
        }
    }
    audio.join();
    brambleway::pumpMessages(100);
    const double residentAtEnd = residentMiB();
    editor.reset();
    brambleway::pumpMessages(100);
    plugin->releaseResources();
    plugin.reset();

    std::printf("audio: %.1f s in %lld blocks of 1 to %d samples, %lld automation moves\n",
                (double) tally.samples / sampleRate, (long long) tally.blocks.load(), maxBlock,
                (long long) tally.automationMoves.load());
    std::printf("presets applied: %d from the message thread, %lld from the audio thread; editor reopened %d times\n",
                programsApplied, (long long) tally.audioThreadPrograms.load(), editorReopenings);
    std::printf("resident memory: %.1f MiB at the start, %.1f MiB at the end\n", residentAtStart, residentAtEnd);
    std::printf("output samples not finite: %lld, outside [-1, 1]: %lld\n", (long long) tally.nonFinite.load(),
                (long long) tally.outOfRange.load());
    return tally.nonFinite == 0 && tally.outOfRange == 0 ? 0 : 1;
}
