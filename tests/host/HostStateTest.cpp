// Projects and programs reloaded through the bundle, as a DAW does it: what the host reads back and what
// it hears while the plug-in changes its parameters by itself.

#include "HostSpy.h"
#include "MessagePump.h"
#include "PatternEntries.h"
#include "PluginHost.h"
#include "StateBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
const juce::File bundle{BRAMBLEWAY_BUNDLE_PATH};
// Indices below this count are the plug-in's own parameters. Every loop in this file stops there,
// before anything the host's wrapper appends.
constexpr int numPluginParameters = 624;

std::unique_ptr<juce::AudioPluginInstance> load()
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const auto result = brambleway::loadVst3(bundle, 48000.0, 512, plugin);
    // EXPECT instead of ASSERT, because a lambda-free helper returning a value cannot use ASSERT.
    // Each caller checks the pointer for null instead.
    EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
    return plugin;
}

void pump()
{
    // Lets queued messages run for 100 ms, so that values the plug-in applies later have arrived
    // before they are read.
    brambleway::pumpMessages(100);
}

std::vector<float> valuesOf(juce::AudioProcessor& plugin)
{
    std::vector<float> values;
    for (int i = 0; i < numPluginParameters; ++i)
        values.push_back(plugin.getParameters()[i]->getValue());
    return values;
}

testing::AssertionResult reads(juce::AudioProcessor& plugin, const std::vector<float>& expected)
{
    const auto& parameters = plugin.getParameters();
    // Compares with exact equality, not a tolerance. The first mismatch is reported with the
    // parameter's name.
    for (int i = 0; i < numPluginParameters; ++i)
        if (parameters[i]->getValue() != expected[(size_t) i])
            return testing::AssertionFailure()
                   << parameters[i]->getName(64) << " reads " << parameters[i]->getValue() << " instead of "
                   << expected[(size_t) i];
    return testing::AssertionSuccess();
}

// Stepped parameters (on/off ones have two steps) can only read a value on their grid.
testing::AssertionResult onTheirGrids(juce::AudioProcessor& plugin)
{
    const auto& parameters = plugin.getParameters();
    for (int i = 0; i < numPluginParameters; ++i)
    {
        const int steps = parameters[i]->getNumSteps();
        if (!parameters[i]->isDiscrete() || steps < 2)
            continue;
        // Scales the value onto the step index. For example, with 3 steps, 0.5 gives 1.0, which is
        // on the grid, while 0.3 gives 0.6, which fails because it is more than 1e-4 from 1.
        const double position = parameters[i]->getValue() * (steps - 1);
        if (std::abs(position - std::round(position)) > 1e-4)
            return testing::AssertionFailure()
                   << parameters[i]->getName(64) << " reads " << parameters[i]->getValue()
                   << ", between two of its " << steps << " steps";
    }
    return testing::AssertionSuccess();
}

void moveAll(juce::AudioProcessor& plugin, juce::Random& random)
{
    // Each value is drawn from [0, 1) and sent as the host would send it.
    for (int i = 0; i < numPluginParameters; ++i)
        plugin.getParameters()[i]->setValueNotifyingHost(random.nextFloat());
}

juce::MemoryBlock stateOf(juce::AudioProcessor& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    return state;
}

void restore(juce::AudioProcessor& plugin, const juce::MemoryBlock& state)
{
    plugin.setStateInformation(state.getData(), (int) state.getSize());
}

// The plug-in's own state inside what the host stores: its component's block, in base 64.
std::unique_ptr<juce::XmlElement> pluginStateIn(const juce::MemoryBlock& hostState)
{
    // The host's block is XML whose IComponent child holds the plug-in's own binary XML in base
    // 64. A missing child or a failed decode returns nullptr.
    const auto host = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize());
    if (host == nullptr || host->getChildByName("IComponent") == nullptr)
        return nullptr;
    juce::MemoryBlock component;
    if (!component.fromBase64Encoding(host->getChildByName("IComponent")->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(component.getData(), (int) component.getSize());
}
} // namespace

TEST(HostedState, EveryParameterReadsWhatTheRestoredProjectHoldsWhateverTheHostSentBefore)
{
    juce::Random random(17);
    auto saved = load();
    ASSERT_NE(saved, nullptr);
    moveAll(*saved, random);
    pump();
    const auto project = stateOf(*saved);

    // A fresh instance has never held an in-between value: what it reads after loading the project is
    // what the project holds.
    auto fresh = load();
    ASSERT_NE(fresh, nullptr);
    restore(*fresh, project);
    const auto held = valuesOf(*fresh);
    // The reference values must themselves be on their grids, or comparing against them would
    // prove nothing.
    ASSERT_TRUE(onTheirGrids(*fresh));

    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    // One parameter at a time: the host moves it, then the project is restored. The previous
    // restore already reset the earlier ones, so each round tests exactly one leftover host value.
    for (int i = 0; i < numPluginParameters; ++i)
    {
        auto* moved = plugin->getParameters()[i];
        moved->setValueNotifyingHost(random.nextFloat());
        restore(*plugin, project);
        ASSERT_TRUE(reads(*plugin, held)) << "after the host moved " << moved->getName(64);
    }

    // Finally every parameter is moved at once before a single restore.
    moveAll(*plugin, random);
    restore(*plugin, project);
    EXPECT_TRUE(reads(*plugin, held)) << "after the host moved every parameter";
}

TEST(HostedState, EveryParameterReadsWhatTheChosenProgramHolds)
{
    auto fresh = load();
    ASSERT_NE(fresh, nullptr);
    // The reference comes from a fresh instance, so it holds what program 2 sets and nothing else.
    fresh->setCurrentProgram(2);
    pump();
    const auto held = valuesOf(*fresh);
    ASSERT_TRUE(onTheirGrids(*fresh));

    juce::Random random(23);
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    // Every parameter is moved off its value first, so program 2 must overwrite each of them.
    moveAll(*plugin, random);
    pump();
    plugin->setCurrentProgram(2);
    pump();
    EXPECT_TRUE(reads(*plugin, held));
}

TEST(HostedState, ProgramsAndProjectsRecordNoAutomation)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    const auto project = stateOf(*plugin);
    testing_support::HostSpy host(*plugin);

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"program", [&] { plugin->setCurrentProgram(2); }},
        {"another program", [&] { plugin->setCurrentProgram(5); }},
        {"project", [&] { restore(*plugin, project); }},
    };
    for (const auto& c : cases)
    {
        // The counters are reset per case, so each expectation counts only what that change
        // caused.
        host.changes = host.gestures = 0;
        c.change();
        pump();
        EXPECT_GT(host.changes, 0) << c.what << ": the host still hears the values";
        // Values changed by a program or a project must still reach the host, but with no
        // gestures, for each of the three cases.
        EXPECT_EQ(host.gestures, 0) << c.what;
    }
}

TEST(HostedState, AProgramMarksTheProjectModified)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    testing_support::HostSpy host(*plugin);
    plugin->setCurrentProgram(3);
    pump();
    // Choosing a program must report at least one change beyond parameter values.
    EXPECT_GE(host.nonParameterChanges, 1);
}

TEST(HostedState, TheProgramChosenAfterAProjectWasOpenedIsSavedWithIt)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    // Restores the instance's own state first, so the program is chosen after a project was
    // opened.
    restore(*plugin, stateOf(*plugin));
    plugin->setCurrentProgram(4);
    pump();
    const auto project = stateOf(*plugin);

    auto reopened = load();
    ASSERT_NE(reopened, nullptr);
    restore(*reopened, project);
    // The reopened instance saves again, so "savedPresetNo" must survive a restore and a save.
    const auto saved = pluginStateIn(stateOf(*reopened));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getStringAttribute("savedPresetNo"), "4");
}

TEST(HostedState, EverySixteenPatternsComeBackWithTheProjectWhichShowsTheOneItPlays)
{
    using namespace testing_support;
    const auto entries = drawnPatternEntries(21);
    auto saved = load();
    ASSERT_NE(saved, nullptr);
    // The text "7" selects the seventh pattern, whose index is 6, as the check below expects.
    ASSERT_TRUE(
        brambleway::setParameterFromText(*saved, *brambleway::findParameter(*saved, "PATTERN"), "7").wasOk());
    // Replaces the pattern entries inside the saved instance's state block with the drawn ones.
    ASSERT_TRUE(brambleway::editStateBlock(*saved, brambleway::PluginFormat::vst3,
                                           [&entries](juce::XmlElement& root)
                                           { replacePatterns(root, entries); })
                    .wasOk());
    const auto project = stateOf(*saved);

    auto reopened = load();
    ASSERT_NE(reopened, nullptr);
    restore(*reopened, project);
    const auto xml = pluginStateIn(stateOf(*reopened));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(patternEntriesIn(*xml), textOf(entries));

    for (int line = 0; line < 5; ++line)
        for (int step = 0; step < 32; ++step)
        {
            const auto on = std::any_of(entries.begin(), entries.end(),
                                        [&](const PatternEntry& entry) {
                                            return entry.pattern == 6 && entry.line == line &&
                                                   entry.step == step && entry.on == 1;
                                        });
            auto* block =
                brambleway::findParameter(*reopened, "block" + juce::String(line) + juce::String(step));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->getValue(), on ? 1.0f : 0.0f) << "block " << line << "/" << step;
        }
}
