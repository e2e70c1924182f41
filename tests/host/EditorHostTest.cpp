// The plug-in's editor opened and closed through the bundle, as a DAW does it, on a (virtual) display.

#include "MessagePump.h"
#include "PluginHost.h"
#include "QuietXErrors.h"
#include "SongTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace
{
const juce::File bundle{BRAMBLEWAY_BUNDLE_PATH};
constexpr int blockSize = 512;

// Calls processBlock on a thread of its own, as a host's audio thread does, until destroyed.
class AudioThread
{
public:
    explicit AudioThread(juce::AudioPluginInstance& pluginToRun) : plugin(pluginToRun)
    {
        plugin.setPlayHead(&playHead);
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
        plugin.setPlayHead(nullptr);
    }

    int blocksProcessed() const { return processed.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random(3);
        while (running)
        {
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                    audio.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
            plugin.processBlock(audio, midi);
            playHead.advance(blockSize);
            ++processed;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    juce::AudioPluginInstance& plugin;
    brambleway::SongTransport playHead{120.0, 48000.0};
    std::atomic<bool> running{true};
    std::atomic<int> processed{0};
    std::thread thread;
};
} // namespace

TEST(HostedEditor, OpensAtItsFixedSizeAndClosesAgainRepeatedlyAlsoWhileAudioRuns)
{
    testing_support::installQuietXErrorHandler();
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const auto loaded = brambleway::loadVst3(bundle, 48000.0, blockSize, plugin);
    ASSERT_TRUE(loaded.wasOk()) << loaded.getErrorMessage();
    plugin->prepareToPlay(48000.0, blockSize);

    for (const bool withAudio : {false, true})
    {
        std::optional<AudioThread> audio;
        if (withAudio)
            audio.emplace(*plugin);

        for (int round = 0; round < 3; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
            ASSERT_NE(editor, nullptr);
            editor->addToDesktop(0);
            editor->setVisible(true);
            // Long enough for the plug-in's window to be embedded and its 20 ms timers to run.
            brambleway::pumpMessages(300);

            EXPECT_EQ(editor->getWidth(), 1040) << "round " << round << (withAudio ? " with audio" : "");
            EXPECT_EQ(editor->getHeight(), 550) << "round " << round << (withAudio ? " with audio" : "");
            EXPECT_EQ(plugin->getActiveEditor(), editor.get());

            editor.reset();
            // The plug-in's copy of JUCE may have set or restored a handler of its own meanwhile.
            testing_support::installQuietXErrorHandler();
            brambleway::pumpMessages(100);
            EXPECT_EQ(plugin->getActiveEditor(), nullptr);
        }

        if (withAudio)
            EXPECT_GT(audio->blocksProcessed(), 100) << "the audio thread kept running";
    }
    plugin->releaseResources();
}

// A host resizing the window it embeds the editor in, as a DAW does when the user drags its frame: the
// plug-in lets it, holds the size to 1040:550 between 70 and 200 %, and a project saved then opens the
// editor at that size in a new instance; a project saved before the editor could be resized opens it at
// 100 %.
TEST(HostedEditor, ResizesInItsProportionsWithinItsLimitsAndReopensAtTheSizeSaved)
{
    testing_support::installQuietXErrorHandler();
    const auto load = []
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        const auto loaded = brambleway::loadVst3(bundle, 48000.0, blockSize, plugin);
        EXPECT_TRUE(loaded.wasOk()) << loaded.getErrorMessage();
        return plugin;
    };
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    juce::MemoryBlock olderProject;
    plugin->getStateInformation(olderProject);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const auto open = [&editor](juce::AudioPluginInstance& instance)
    {
        editor.reset(instance.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);
        brambleway::pumpMessages(300);
    };
    const auto close = [&editor]
    {
        // The host's embedding reacts to each resize of the plug-in's window with a call it posts for later
        // and does not cancel when it is deleted: let every one run first, however slowly the machine goes
        // (the memory checker slows it tenfold).
        brambleway::pumpMessages(1000);
        editor.reset();
        testing_support::installQuietXErrorHandler();
        brambleway::pumpMessages(100);
    };
    const auto sizeOf = [](const juce::Component& c)
    { return juce::Point<int>(c.getWidth(), c.getHeight()); };

    open(*plugin);
    ASSERT_EQ(sizeOf(*editor), juce::Point<int>(1040, 550));

    struct Request
    {
        const char* what;
        int width, height;
        juce::Point<int> window;
    };
    const Request requests[] = {
        {"150 %", 1560, 825, {1560, 825}},
        {"too wide for its height", 1560, 700, {1324, 700}},
        {"too tall for its width", 900, 700, {900, 476}},
        {"beyond 200 %", 3000, 3000, {2080, 1100}},
        {"below 70 %", 500, 200, {728, 385}},
        {"125 %", 1300, 688, {1300, 688}},
    };
    for (const auto& r : requests)
    {
        editor->setSize(r.width, r.height);
        // The window's answer takes a round trip through the plug-in: wait for it, up to a generous limit.
        for (int waited = 0; waited < 5000 && sizeOf(*editor) != r.window; waited += 20)
            brambleway::pumpMessages(20);
        brambleway::pumpMessages(100);
        EXPECT_EQ(sizeOf(*editor), r.window) << r.what;
    }
    close();
    juce::MemoryBlock project;
    plugin->getStateInformation(project);

    struct Reopening
    {
        const char* what;
        const juce::MemoryBlock& project;
        juce::Point<int> window;
    };
    const Reopening reopenings[] = {
        {"the project saved at 125 %", project, {1300, 688}},
        {"a project from before", olderProject, {1040, 550}},
    };
    for (const auto& r : reopenings)
    {
        auto instance = load();
        ASSERT_NE(instance, nullptr);
        instance->setStateInformation(r.project.getData(), (int) r.project.getSize());
        open(*instance);
        EXPECT_EQ(sizeOf(*editor), r.window) << r.what;
        close();
    }
}
