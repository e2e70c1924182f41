// The built bundle, loaded through JUCE's VST3 hosting exactly as a DAW loads it.

#include "MessagePump.h"
#include "PluginHost.h"
#include "Programs.h"
#include "SongTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// The bundle's path comes from the build.
const juce::File bundle{BRAMBLEWAY_BUNDLE_PATH};
// The plug-in's own, before the wrapper's bypass and program list.
constexpr int numPluginParameters = 624;

class HostedPlugin : public testing::Test
{
protected:
    // Each test gets a freshly loaded instance at 48 kHz with 512-sample blocks.
    void SetUp() override
    {
        const auto result = brambleway::loadVst3(bundle, 48000.0, 512, plugin);
        ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    }

    juce::AudioProcessorParameter& parameter(const juce::String& id)
    {
        auto* found = brambleway::findParameter(*plugin, id);
        // The id is printed when the parameter is not found.
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // Lets queued messages run for 100 ms, so values the plug-in applies later are in place before
    // they are read.
    static void pump() { brambleway::pumpMessages(100); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The main buses, and the side-chain, off unless given.
juce::AudioProcessor::BusesLayout layoutOf(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out,
                                           const juce::AudioChannelSet& sidechain = {})
{
    // Input bus 0 is the main input and bus 1 the side-chain. The default empty set leaves the
    // side-chain disabled.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(in);
    layout.inputBuses.add(sidechain);
    layout.outputBuses.add(out);
    return layout;
}

// The normalised position of a plain value on a range with a skew.
float normalised(float value, float minimum, float maximum, float skew = 1.0f)
{
    // For example, -3 dB on -48 to 6 with skew 1 gives 45 / 54, about 0.833. 0 dB gives 48 / 54,
    // about 0.889.
    return std::pow((value - minimum) / (maximum - minimum), skew);
}
} // namespace

TEST_F(HostedPlugin, DescribesItselfAsTheBramblewayEffect)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    // The bundle must describe exactly one plug-in type.
    format.findAllTypesForFile(descriptions, bundle.getFullPathName());
    ASSERT_EQ(descriptions.size(), 1);
    const auto& description = *descriptions[0];
    EXPECT_EQ(description.name, "Brambleway");
    EXPECT_EQ(description.version, "3.0");
    EXPECT_TRUE(description.category.startsWith("Fx")) << description.category;
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.manufacturerName, "Brambleway Audio");
    EXPECT_EQ(plugin->getName(), "Brambleway");
    EXPECT_EQ(plugin->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    EXPECT_TRUE(plugin->hasEditor());
    ASSERT_EQ(plugin->getBusCount(true), 2);
    EXPECT_EQ(plugin->getBus(true, 1)->getName(), "Sidechain");
    // A fresh instance has its side-chain bus present but not enabled.
    EXPECT_FALSE(plugin->getBus(true, 1)->isEnabled()) << "off until the host connects it";
}

TEST_F(HostedPlugin, AcceptsMonoAndStereoOnlyWithAnOptionalSidechain)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out, sidechain;
        bool accepted;
    };
    // Main input and output must match and be mono or stereo. A mono or stereo side-chain is
    // accepted with either, a quadraphonic one is not.
    const Case cases[] = {
        {Set::mono(), Set::mono(), {}, true},
        {Set::stereo(), Set::stereo(), {}, true},
        {Set::mono(), Set::stereo(), {}, false},
        {Set::stereo(), Set::mono(), {}, false},
        {Set::quadraphonic(), Set::quadraphonic(), {}, false},
        {Set::create5point1(), Set::create5point1(), {}, false},
        {Set::stereo(), Set::stereo(), Set::mono(), true},
        {Set::mono(), Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::stereo(), Set::quadraphonic(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin->checkBusesLayoutSupported(layoutOf(c.in, c.out, c.sidechain)), c.accepted)
            << c.in.getDescription() << " + " << c.sidechain.getDescription() << " -> "
            << c.out.getDescription();
}

TEST_F(HostedPlugin, ListsTheParametersInCreationOrderWithTheirDefaults)
{
    const auto& parameters = plugin->getParameters();
    // The wrapper adds its bypass and the program list after the plug-in's own.
    ASSERT_EQ(parameters.size(), numPluginParameters + 2);

    struct Case
    {
        int index;
        const char* id;
        float defaultNormalised;
    };
    const Case cases[] = {
        {0, "block00", 0.0f},
        {31, "block031", 0.0f},
        {32, "Speed0", 13.0f / 23.0f},
        {119, "block10", 0.0f},
        {507, "block431", 0.0f},
        {37, "EFFECT0", 1.0f / 13.0f},
        {37 + 119, "EFFECT1", 2.0f / 13.0f},
        {37 + 2 * 119, "EFFECT2", 3.0f / 13.0f},
        {37 + 3 * 119, "EFFECT3", 4.0f / 13.0f},
        {37 + 4 * 119, "EFFECT4", 5.0f / 13.0f},
        {38, "CutOff0", normalised(200.0f, 20.0f, 20000.0f, 0.19889385f)},
        {38 + 119, "CutOff1", normalised(400.0f, 20.0f, 20000.0f, 0.19889385f)},
        {38 + 2 * 119, "CutOff2", normalised(800.0f, 20.0f, 20000.0f, 0.19889385f)},
        {38 + 3 * 119, "CutOff3", normalised(1600.0f, 20.0f, 20000.0f, 0.19889385f)},
        {38 + 4 * 119, "CutOff4", normalised(3200.0f, 20.0f, 20000.0f, 0.19889385f)},
        {41 + 2 * 119, "DECAYNAME2", normalised(0.201f, 0.001f, 1.0f, 1.5f)}, // 0.2 on the step grid
        {45, "FILTERTYPE0", 1.0f},
        {101 + 3 * 119, "LINEVOLATTACK3", 0.01f},
        {118 + 4 * 119, "VIBRATOWIDTH4", 0.01f},
        {595, "GlobalRestncBar", 0.0f},
        {596, "GLOBALMIXVOLUME", normalised(-3.0f, -48.0f, 6.0f)},
        {597, "GLOBALDRYWET", 1.0f},
        // Appended after the first set, and never moved since.
        {598, "SWING0", 0.0f},
        {602, "SWING4", 0.0f},
        {603, "PATTERN", 0.0f},
        {604, "PATTERNQUANT", 0.75f},
        {623, "CLOCK", 0.0f},
    };
    // A fresh instance still holds its defaults, so both the default and the current value must
    // match, within 1e-5.
    for (const auto& c : cases)
    {
        auto* p = parameters[c.index];
        EXPECT_EQ(p->getName(1024), c.id) << "position " << c.index;
        EXPECT_NEAR(p->getDefaultValue(), c.defaultNormalised, 1e-5f) << c.id;
        EXPECT_NEAR(p->getValue(), c.defaultNormalised, 1e-5f) << c.id;
        EXPECT_TRUE(p->isAutomatable()) << c.id;
    }

    // Every one of the plug-in's own is named by a distinct plug-in ID; the wrapper's own come after.
    juce::StringArray names;
    // Adding only names not already present, the array keeps all 624 entries only if every name is
    // distinct.
    for (int i = 0; i < numPluginParameters; ++i)
        names.addIfNotAlreadyThere(parameters[i]->getName(1024));
    EXPECT_EQ(names.size(), numPluginParameters);
    EXPECT_TRUE(names.contains("DECAYNAME0"));
    // The default of the decay parameter must read as "0.20" in text.
    EXPECT_EQ(parameter("DECAYNAME0").getText(parameter("DECAYNAME0").getDefaultValue(), 64), "0.20");
}

TEST_F(HostedPlugin, AttackMovedByTheHostMakesDecayYield)
{
    auto& attack = parameter("LINEVOLATTACK3");
    auto& decay = parameter("LINEVOLDECAY3");
    // Attack and decay are taken as sharing one range. With decay at 0.5, raising attack to 0.8
    // leaves decay only 0.2, so 0.8 + 0.2 = 1.
    decay.setValueNotifyingHost(0.5f);
    pump();
    attack.setValueNotifyingHost(0.8f);
    pump();
    EXPECT_NEAR(decay.getValue(), 0.2f, 1e-5f);
    EXPECT_NEAR(attack.getValue(), 0.8f, 1e-5f);

    // Lowering attack to 0.3 again leaves decay at 0.2: the yield is not undone.
    attack.setValueNotifyingHost(0.3f);
    pump();
    EXPECT_NEAR(decay.getValue(), 0.2f, 1e-5f);
}

TEST_F(HostedPlugin, WithTheDryMixOnlyTheInputComesOutSaturatedBitForBit)
{
    // Dry/wet 0 and master 0 dB leave tanh of the input, whatever the lines do.
    parameter("GLOBALDRYWET").setValueNotifyingHost(0.0f);
    // 0 dB on the -48 to 6 range.
    parameter("GLOBALMIXVOLUME").setValueNotifyingHost(normalised(0.0f, -48.0f, 6.0f));
    parameter("block00").setValueNotifyingHost(1.0f);
    parameter("block10").setValueNotifyingHost(1.0f);

    using Set = juce::AudioChannelSet;
    for (const auto& set : {Set::mono(), Set::stereo()})
    {
        plugin->releaseResources();
        // Resources are released before each layout change, then the plug-in is prepared again for
        // the new layout.
        ASSERT_TRUE(plugin->setBusesLayout(layoutOf(set, set)));
        plugin->prepareToPlay(48000.0, 512);
        brambleway::SongTransport playHead(120.0, 48000.0);
        plugin->setPlayHead(&playHead);

        juce::Random random(7);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            // Block 3 is empty, and the others alternate between 512 and 100 samples, so uneven
            // and zero-length blocks are covered.
            const int length = block == 3 ? 0 : (block % 2 == 0 ? 512 : 100);
            juce::AudioBuffer<float> audio(set.size(), length);
            for (int ch = 0; ch < set.size(); ++ch)
                for (int i = 0; i < length; ++i)
                    audio.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
            juce::AudioBuffer<float> input(audio);
            plugin->processBlock(audio, midi);
            // The transport advances by exactly what was processed, so the song position stays
            // continuous, including over the empty block.
            playHead.advance(length);
            for (int ch = 0; ch < set.size(); ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ(audio.getSample(ch, i), std::tanh(input.getSample(ch, i)))
                        << set.getDescription() << " block " << block;
        }
        plugin->setPlayHead(nullptr);
    }
}

// A host resets a plug-in it stops or moves (and prepares it again): the pitch shifter's second of
// earlier audio, which preparing keeps, must not sound after that.
TEST_F(HostedPlugin, AResetSilencesWhatEarlierAudioLeftRinging)
{
    parameter("GLOBALDRYWET").setValueNotifyingHost(1.0f);
    parameter("EFFECT0").setValueNotifyingHost(7.0f / 13.0f); // "PITCH SHIFT"
    // Blocks of a dotted whole note restarted every step, without an attack: the line never closes.
    parameter("Dur0").setValueNotifyingHost(0.0f);
    parameter("LINEVOLATTACK0").setValueNotifyingHost(0.0f);
    for (int block = 0; block < 32; ++block)
        parameter("block0" + juce::String(block)).setValueNotifyingHost(1.0f);
    pump();
    // Prepared after the parameters are set, with a transport at 120 BPM.
    plugin->prepareToPlay(48000.0, 512);
    brambleway::SongTransport playHead(120.0, 48000.0);
    plugin->setPlayHead(&playHead);

    juce::Random random(3);
    juce::MidiBuffer midi;
    // The loudest output sample over that many blocks of noise or of silence.
    const auto play = [&](int blocks, bool noise)
    {
        float loudest = 0.0f;
        for (int block = 0; block < blocks; ++block)
        {
            juce::AudioBuffer<float> audio(2, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    audio.setSample(ch, i, noise ? random.nextFloat() * 2.0f - 1.0f : 0.0f);
            plugin->processBlock(audio, midi);
            playHead.advance(512);
            loudest = std::max(loudest, audio.getMagnitude(0, 512));
        }
        return loudest;
    };
    // 94 blocks of 512 samples are 48128 samples, just over one second at 48 kHz, which fills the
    // shifter's second of audio.
    play(94, true);
    // Four blocks of silence without a reset must still carry some of the noise.
    EXPECT_GT(play(4, false), 0.0f) << "without a reset the tail rings on";
    play(94, true);
    plugin->reset();
    // After the reset, 94 silent blocks must be exactly zero, not merely quiet.
    EXPECT_EQ(play(94, false), 0.0f);
    plugin->setPlayHead(nullptr);
}

TEST_F(HostedPlugin, AProjectSavedAndReopenedRestoresEverything)
{
    parameter("CutOff2").setValueNotifyingHost(0.7f);
    parameter("block317").setValueNotifyingHost(1.0f);
    parameter("EFFECT4").setValueNotifyingHost(9.0f / 13.0f);
    parameter("GLOBALDRYWET").setValueNotifyingHost(0.25f);
    pump();
    juce::MemoryBlock project;
    plugin->getStateInformation(project);

    std::unique_ptr<juce::AudioPluginInstance> reopened;
    // A second, separately loaded instance plays the reopened project.
    ASSERT_TRUE(brambleway::loadVst3(bundle, 48000.0, 512, reopened).wasOk());
    reopened->setStateInformation(project.getData(), (int) project.getSize());
    pump();

    const auto& before = plugin->getParameters();
    const auto& after = reopened->getParameters();
    // Within 1e-4, since the values the host sent land on the plug-in's step grid.
    for (int i = 0; i < numPluginParameters; ++i)
        // The host keeps what it sent; the plug-in keeps it on its step grid.
        ASSERT_NEAR(after[i]->getValue(), before[i]->getValue(), 1e-4f) << before[i]->getName(64);

    // The curves travel too: saving the reopened instance gives the same block.
    juce::MemoryBlock again;
    reopened->getStateInformation(again);
    // The saved blocks must be byte for byte the same, which also covers state that has no
    // parameter.
    EXPECT_EQ(again, project);
}

TEST_F(HostedPlugin, TheHostSeesEveryFactoryPresetAndTheValuesOfTheOneItChose)
{
    std::vector<brambleway::Program> programs;
    ASSERT_TRUE(brambleway::readPrograms(bundle, programs).wasOk());
    // At least 33 programs.
    ASSERT_GE(programs.size(), 33u) << "Init, the eight first presets and the bank after them";
    // The host sees exactly one program for each entry read from the bundle's presets file, in the
    // same order.
    ASSERT_EQ(plugin->getNumPrograms(), (int) programs.size()) << "Init and every factory preset";
    for (int p = 0; p < (int) programs.size(); ++p)
        EXPECT_EQ(plugin->getProgramName(p), programs[(size_t) p].name) << p;
    EXPECT_EQ(plugin->getProgramName(0), "Init");
    EXPECT_EQ(plugin->getProgramName(2), "Stutter Engine");
    EXPECT_EQ(plugin->getProgramName(8), "Broken Radio");

    auto& effect = parameter("EFFECT0");
    auto& type = parameter("REPEATERTYPE1");
    // Before any program is chosen, EFFECT0 holds its default.
    EXPECT_NEAR(effect.getValue(), 1.0f / 13.0f, 1e-6f);

    // Program 2 must set EFFECT0 to 9/13 and REPEATERTYPE1 to 1.0 once the queued messages have
    // run.
    plugin->setCurrentProgram(2);
    pump();
    EXPECT_EQ(plugin->getCurrentProgram(), 2);
    EXPECT_NEAR(effect.getValue(), 9.0f / 13.0f, 1e-6f) << "REPEATER";
    EXPECT_NEAR(type.getValue(), 1.0f, 1e-6f) << "Algorithm 2";
}
