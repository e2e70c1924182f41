// The LV2 bundle beside the VST3 one: read by lilv's own tools as lilv-based hosts read it, and loaded
// through JUCE's LV2 hosting, where it must sound and remember exactly as the VST3 does.

#include "DemoSignal.h"
#include "MessagePump.h"
#include "PatternEntries.h"
#include "PluginHost.h"
#include "ShellCommand.h"
#include "SongTransport.h"
#include "StateBlock.h"

#include <gtest/gtest.h>

namespace
{
using brambleway::PluginFormat;

const juce::File vst3Bundle{BRAMBLEWAY_BUNDLE_PATH};
const juce::File lv2Bundle{BRAMBLEWAY_LV2_BUNDLE_PATH};
// The plug-in URI that lv2ls must print on its own, and the one lv2info is asked to describe.
const juce::String uri{"https://brambleway.audio/plugins/brambleway"};
// The state test indexes getParameters() directly from 0 up to this count, so the plug-in must
// expose at least this many parameters, in that order.
constexpr int numPluginParameters = 624;
// Index in getParameters() of the parameter that picks the pattern; the state test sets it to
// normalised 0 before it saves.
constexpr int patternParameterIndex = 603;
// One rate is used for loading, preparing and the demo signal. The sample positions in the note
// test are worked out at this rate.
constexpr double sampleRate = 48000.0;

// What a lilv tool wrote: standard output as runShell returns it, and standard error read back
// from a file.
struct Run
{
    juce::String out, err;
};

// A lilv tool that sees only the built bundle's folder.
Run runLilv(const juce::String& tool, const juce::String& argument = {})
{
    // Standard error goes to this file rather than into the output, so tests can require it to be
    // empty. The file is removed when it goes out of scope, after it has been read below.
    const juce::TemporaryFile err;
    // The assignment in front of the tool sets LV2_PATH for that one command only, and leaves this
    // process's own environment as it was.
    auto command = "LV2_PATH=" + lv2Bundle.getParentDirectory().getFullPathName().quoted() + " " + tool;
    // An empty argument adds nothing, since lv2ls takes none. A given argument is quoted so the
    // tool receives it as a single word.
    if (argument.isNotEmpty())
        command << " " << argument.quoted();
    command << " 2>" << err.getFile().getFullPathName().quoted();
    const auto shell = testing_support::runShell(command, 30000);
    return {shell.output, err.getFile().loadFileAsString()};
}

// A field of lv2info's report: its first line and the indented lines that continue it.
juce::String fieldOf(const juce::String& info, const juce::String& field)
{
    const auto lines = juce::StringArray::fromLines(info);
    juce::String value;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("\t" + field + ":"))
        {
            // The value keeps whatever follows the colon on the field's own line, leading spaces
            // included. Each continuation line is trimmed and joined with a newline: "\tPresets:
            // Gated Hall" followed by "\t  Broken Radio" gives " Gated Hall\nBroken Radio". A
            // field missing from the report gives an empty string, and only its first occurrence
            // is read.
            value = lines[i].fromFirstOccurrenceOf(":", false, false);
            // Continuation lines differ from the next field by the space after the tab; the loop
            // stops at the first line without that space.
            while (++i < lines.size() && lines[i].startsWith("\t "))
                value << "\n" << lines[i].trim();
            break;
        }
    return value;
}

// Picks the bundle by format and loads it at the shared rate with blocks of 512. A failure is
// recorded with EXPECT, not ASSERT, so a null pointer is still returned; every caller checks it
// with ASSERT_NE before using it.
std::unique_ptr<juce::AudioPluginInstance> load(PluginFormat format)
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const auto result = brambleway::loadPlugin(format == PluginFormat::vst3 ? vst3Bundle : lv2Bundle, format,
                                               sampleRate, 512, plugin);
    EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
    return plugin;
}

// A parameter id paired with its value as text, which setParameterFromText parses. Choices are
// therefore named as the plug-in shows them, e.g. "LowPass" or "8n".
struct Setting
{
    const char* id;
    const char* value;
};

// Settings are applied in list order, each one found by its id. An ASSERT inside this void helper
// returns from apply only: a missing id or rejected text stops the remaining settings and marks
// the test failed, but the calling test carries on.
void apply(juce::AudioPluginInstance& plugin, std::initializer_list<Setting> settings)
{
    for (const auto& s : settings)
    {
        auto* parameter = brambleway::findParameter(plugin, s.id);
        ASSERT_NE(parameter, nullptr) << s.id;
        const auto result = brambleway::setParameterFromText(plugin, *parameter, s.value);
        ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    }
}

// MIDI messages at samples of the whole render.
using TimedMidi = std::vector<std::pair<int, juce::MidiMessage>>;

// Feeds input through the plug-in block by block and returns what it produced, in the same shape
// as input. The play head is set before prepareToPlay and removed after releaseResources, because
// it is a local that would dangle once this returns. It advances by each block's length, so every
// block sees the song position of its own first sample.
juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin,
                                       const juce::AudioBuffer<float>& input, double tempo, bool playing,
                                       int blockSize, const TimedMidi& notes = {})
{
    brambleway::SongTransport head(tempo, sampleRate);
    head.playing = playing;
    plugin.setPlayHead(&head);
    plugin.prepareToPlay(sampleRate, blockSize);
    // Messages are pumped between preparing and the first block, so work posted to the message
    // thread during preparation can run before audio starts.
    brambleway::pumpMessages(50);

    juce::AudioBuffer<float> output(input.getNumChannels(), input.getNumSamples());
    // One scratch buffer is reused for every block. The last block may be shorter: 1000 samples in
    // blocks of 300 give 300, 300, 300 and 100.
    juce::AudioBuffer<float> block(input.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int count = juce::jmin(blockSize, input.getNumSamples() - start);
        // The old content is not kept and reallocation is avoided, since the copy below overwrites
        // every sample anyway.
        block.setSize(input.getNumChannels(), count, false, false, true);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            block.copyFrom(ch, 0, input, ch, start, count);
        // Each note goes into the block that holds its sample, at an offset from that block's
        // start. A note at 20481 with blocks of 512 lands in the block starting at 20480, at
        // offset 1. Notes at or beyond the input's length are never sent.
        midi.clear();
        for (const auto& [at, message] : notes)
            if (at >= start && at < start + count)
                midi.addEvent(message, at - start);
        // Processing is done in place, so afterwards the block holds the output for these samples.
        plugin.processBlock(block, midi);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            output.copyFrom(ch, start, block, ch, 0, count);
        head.advance(count);
    }
    plugin.releaseResources();
    plugin.setPlayHead(nullptr);
    return output;
}

// Compares raw bytes rather than values, so any difference in a float's bits fails, including a
// zero of the other sign. Each channel is compared whole first. Only a channel that differs is
// then walked sample by sample, to report its first differing sample and both values.
testing::AssertionResult sameBits(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return testing::AssertionFailure() << "different shapes";
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch),
                        sizeof(float) * (size_t) a.getNumSamples()) != 0)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (std::memcmp(a.getReadPointer(ch) + i, b.getReadPointer(ch) + i, sizeof(float)) != 0)
                    return testing::AssertionFailure()
                           << "channel " << ch << ", sample " << i << ": " << a.getSample(ch, i)
                           << " against " << b.getSample(ch, i);
    return testing::AssertionSuccess();
}
} // namespace

TEST(Lv2Bundle, LilvListsItUnderItsUriWithItsPortsFeaturesStateAndPresets)
{
    const auto listed = runLilv("lv2ls");
    // The trimmed listing must be the URI and nothing else. Any lilv warnings about the bundle's
    // data would show up on standard error, which must stay empty.
    EXPECT_EQ(listed.out.trim(), uri);
    EXPECT_EQ(listed.err, "");

    const auto info = runLilv("lv2info", uri);
    EXPECT_EQ(info.err, "");
    EXPECT_EQ(fieldOf(info.out, "Name").trim(), "Brambleway");
    EXPECT_EQ(fieldOf(info.out, "Author").trim(), "Brambleway Audio");
    EXPECT_TRUE(fieldOf(info.out, "Bundle").contains(lv2Bundle.getFullPathName())) << info.out;
    EXPECT_TRUE(fieldOf(info.out, "Extension Data").contains("http://lv2plug.in/ns/ext/state#interface"));

    // Hosts refuse a plug-in whose required features they lack: only what every LV2 host offers.
    juce::StringArray required;
    // The features are split on spaces, tabs and newlines and sorted case-sensitively, so the
    // check holds whatever order or layout lilv prints them in.
    required.addTokens(fieldOf(info.out, "Required Features"), " \t\n", "");
    required.removeEmptyStrings();
    required.sort(false);
    EXPECT_EQ(required.joinIntoString(" "), "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength "
                                            "http://lv2plug.in/ns/ext/options#options "
                                            "http://lv2plug.in/ns/ext/urid#map");

    struct Port
    {
        const char* symbol;
        const char* direction;
    };
    for (const auto& port : {Port{"audio_in_1", "InputPort"}, Port{"audio_in_2", "InputPort"},
                             Port{"audio_out_1", "OutputPort"}, Port{"audio_out_2", "OutputPort"}})
    {
        // The text before a port's "Symbol:" line, back to the nearest "\tPort " heading, is that
        // port's own section. Its class and direction are therefore checked there, not in a
        // neighbouring port. The padding after "Symbol:" matches the spacing lv2info prints.
        const auto block =
            info.out.fromFirstOccurrenceOf("Symbol:      " + juce::String(port.symbol), false, false);
        const auto description = info.out.substring(0, info.out.length() - block.length())
                                     .fromLastOccurrenceOf("\tPort ", false, false);
        EXPECT_TRUE(description.contains("lv2core#AudioPort")) << port.symbol << ": " << description;
        EXPECT_TRUE(description.contains(juce::String("lv2core#") + port.direction)) << port.symbol;
    }

    // Hosts keep connections by index and symbol: JUCE's ports keep theirs, and the input that takes the
    // host's time alone comes after them, which a host may leave unconnected.
    juce::StringArray symbols;
    // Symbols are gathered in report order, which is port index order, so the expected string
    // fixes each port's index; "time" is tenth, at index 9.
    for (const auto& line : juce::StringArray::fromLines(info.out))
        if (line.trim().startsWith("Symbol:"))
            symbols.add(line.fromFirstOccurrenceOf(":", false, false).trim());
    EXPECT_EQ(symbols.joinIntoString(" "),
              "audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency freeWheeling enabled time");
    // As time is the last port, everything after its heading belongs to it.
    const auto timePort = info.out.fromFirstOccurrenceOf("\tPort 9:", false, false);
    for (const auto* kind : {"atom#AtomPort", "lv2core#InputPort", "lv2core#connectionOptional"})
        EXPECT_TRUE(timePort.contains(kind)) << kind << " in " << timePort;

    // The factory presets reach LV2 hosts as its presets.
    const auto presets = fieldOf(info.out, "Presets");
    for (const auto* name : {"Gated Hall", "Stutter Engine", "Broken Radio"})
        EXPECT_TRUE(presets.contains(name)) << presets;
}

TEST(Lv2Bundle, RendersBitForBitWhatTheVst3Renders)
{
    struct Case
    {
        const char* what;
        double tempo;
        bool playing;
        int blockSize;
        std::initializer_list<Setting> settings;
    };
    const Case cases[] = {
        {"gates and a low-pass",
         120.0,
         true,
         512,
         {{"block00", "1"},
          {"block02", "1"},
          {"block06", "1"},
          {"FILTERTYPE0", "LowPass"},
          {"CutOff0", "800"},
          {"block12", "1"},
          {"block110", "1"}}},
        {"effects on three lines at an odd tempo and block size",
         123.456,
         true,
         300,
         {{"EFFECT0", "DELAY"},
          {"EFFECT1", "REVERB"},
          {"EFFECT2", "PHASER"},
          {"block05", "1"},
          {"block13", "1"},
          {"block27", "1"},
          {"Speed1", "8n"},
          {"GLOBALDRYWET", "0.6"}}},
        {"a stopped transport",
         140.0,
         false,
         256,
         {{"block00", "1"}, {"block01", "1"}, {"EFFECT0", "DELAY"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gives both formats the same input, settings, tempo, transport state and block
        // size. Each case also loads fresh instances, so nothing carries over from the case
        // before.
        const auto input = brambleway::makeDemoSignal(sampleRate, c.tempo, 2);
        auto vst3 = load(PluginFormat::vst3);
        auto lv2 = load(PluginFormat::lv2);
        ASSERT_NE(vst3, nullptr);
        ASSERT_NE(lv2, nullptr);
        apply(*vst3, c.settings);
        apply(*lv2, c.settings);
        const auto fromVst3 = renderThrough(*vst3, input, c.tempo, c.playing, c.blockSize);
        const auto fromLv2 = renderThrough(*lv2, input, c.tempo, c.playing, c.blockSize);
        // The VST3 output must not be silent, so two silent buffers cannot pass the bit
        // comparison.
        EXPECT_GT(fromVst3.getMagnitude(0, fromVst3.getNumSamples()), 0.01f);
        EXPECT_TRUE(sameBits(fromVst3, fromLv2));
    }
}

TEST(Lv2Bundle, AStateSavedInOneFormatLoadsIntoTheOtherWholeWithItsAutomationLinesAndStepValues)
{
    auto vst3 = load(PluginFormat::vst3);
    auto lv2 = load(PluginFormat::lv2);
    ASSERT_NE(vst3, nullptr);
    ASSERT_NE(lv2, nullptr);

    // A fixed seed makes every run set the same values.
    juce::Random random(5);
    // Every parameter gets a random normalised value through the setter that notifies the host, so
    // the saved block carries all of them.
    for (int i = 0; i < numPluginParameters; ++i)
        vst3->getParameters()[i]->setValueNotifyingHost(random.nextFloat());
    // The blocks set here are pattern 1's; with another pattern asked for, rendering would switch to it
    // and the blocks shown would follow.
    vst3->getParameters()[patternParameterIndex]->setValueNotifyingHost(0.0f);
    brambleway::pumpMessages(100);
    // An automation line of three points on line 2's cut-off, written into the saved block.
    const auto moved = brambleway::stateBlockOf(*vst3, PluginFormat::vst3);
    // The block is decoded to XML, edited, encoded back and restored into the same instance. The
    // block compared later is therefore written by the plug-in itself.
    auto xml = juce::AudioProcessor::getXmlFromBinary(moved.getData(), (int) moved.getSize());
    ASSERT_NE(xml, nullptr);
    // ModCutOff2 holds the point count. Each point is stored under ModCutOff2 followed by its
    // index and x or y; for example, ModCutOff21y is 0.75 for the middle point, and that value is
    // read back after saving.
    xml->setAttribute("ModCutOff2", 3);
    for (const auto& [point, x, y] :
         {std::tuple{0, 0.0, 0.25}, std::tuple{1, 0.5, 0.75}, std::tuple{2, 1.0, 0.125}})
    {
        xml->setAttribute("ModCutOff2" + juce::String(point) + "x", x);
        xml->setAttribute("ModCutOff2" + juce::String(point) + "y", y);
    }
    // Two steps away from their defaults, and a seed beyond what a double holds exactly. The steps live in
    // the patterns: they go into the one the moved PATTERN asks for, which the block's step values show.
    auto* steps = xml->getChildByName("STEPVALUES");
    ASSERT_NE(steps, nullptr);
    // The seed is set and later compared as a string, so any pass through a floating value would
    // change its last digits and fail the check.
    steps->setAttribute("seed", "18446744073709551557");
    auto* patterns = xml->getChildByName("PATTERNS");
    ASSERT_NE(patterns, nullptr);
    // The PATTERN parameter's stored value, minus one, is the pattern index that STEP entries use.
    const int requested = xml->getChildByAttribute("id", "PATTERN")->getIntAttribute("value") - 1;
    for (const auto& [line, step, level] : {std::tuple{1, 3, 40}, std::tuple{4, 31, 0}})
    {
        auto* entry = patterns->createNewChildElement("STEP");
        entry->setAttribute("pattern", requested);
        entry->setAttribute("line", line);
        entry->setAttribute("step", step);
        entry->setAttribute("level", level);
        entry->setAttribute("chance", 25);
        entry->setAttribute("repeats", 2);
    }
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*xml, edited);
    ASSERT_TRUE(brambleway::restoreStateBlock(*vst3, PluginFormat::vst3, edited).wasOk());
    const auto saved = brambleway::stateBlockOf(*vst3, PluginFormat::vst3);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    ASSERT_NE(savedXml, nullptr);
    // Reading the re-saved block checks that the plug-in kept the edits: the middle point, the
    // seed as written, and the two steps, now the two children of STEPVALUES.
    ASSERT_EQ(savedXml->getDoubleAttribute("ModCutOff21y"), 0.75);
    ASSERT_EQ(savedXml->getChildByName("STEPVALUES")->getStringAttribute("seed"), "18446744073709551557");
    ASSERT_EQ(savedXml->getChildByName("STEPVALUES")->getNumChildElements(), 2);

    ASSERT_TRUE(brambleway::restoreStateBlock(*lv2, PluginFormat::lv2, saved).wasOk());
    // The LV2 instance must give back the very bytes it was given, and both instances must then
    // render alike from the same state.
    EXPECT_EQ(brambleway::stateBlockOf(*lv2, PluginFormat::lv2), saved) << "VST3 to LV2";
    const auto input = brambleway::makeDemoSignal(sampleRate, 120.0, 1);
    EXPECT_TRUE(sameBits(renderThrough(*vst3, input, 120.0, true, 512),
                         renderThrough(*lv2, input, 120.0, true, 512)));

    // And back, into a fresh VST3 instance.
    auto reopened = load(PluginFormat::vst3);
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(brambleway::restoreStateBlock(*reopened, PluginFormat::vst3,
                                              brambleway::stateBlockOf(*lv2, PluginFormat::lv2))
                    .wasOk());
    EXPECT_EQ(brambleway::stateBlockOf(*reopened, PluginFormat::vst3), saved) << "LV2 to VST3";
}

TEST(BothBundles, AStateFromBeforeStepValuesSoundsAsInAFreshInstanceWhateverStepsItReplaces)
{
    for (const auto format : {PluginFormat::vst3, PluginFormat::lv2})
    {
        SCOPED_TRACE(brambleway::nameOf(format));
        // The older project: a fresh instance's state with blocks on, without the step values child.
        auto source = load(format);
        ASSERT_NE(source, nullptr);
        apply(*source, {{"block00", "1"}, {"block03", "1"}, {"block15", "1"}, {"EFFECT1", "DELAY"}});
        renderThrough(*source, brambleway::makeDemoSignal(sampleRate, 120.0, 1), 120.0, true, 512);
        const auto block = brambleway::stateBlockOf(*source, format);
        const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
        ASSERT_NE(xml, nullptr);
        // Removing STEPVALUES and PATTERNS makes the block look like one saved before the plug-in
        // had them. Everything else stays as a fresh instance with these blocks on saves it.
        xml->deleteAllChildElementsWithTagName("STEPVALUES");
        xml->deleteAllChildElementsWithTagName("PATTERNS");
        juce::MemoryBlock older;
        juce::AudioProcessor::copyXmlToBinary(*xml, older);

        auto fresh = load(format);
        // stepped is given steps in every pattern, so restoring the older block must clear them;
        // fresh has none to clear.
        auto stepped = load(format);
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(stepped, nullptr);
        // Steps of every pattern away from their defaults.
        ASSERT_TRUE(
            brambleway::editStateBlock(*stepped, format,
                                       [](juce::XmlElement& root)
                                       {
                                           root.getChildByName("STEPVALUES")->setAttribute("seed", "3");
                                           auto* patterns = root.getChildByName("PATTERNS");
                                           for (int pattern = 0; pattern < 16; ++pattern)
                                               for (int step = 0; step < 32; ++step)
                                               {
                                                   auto* entry = patterns->createNewChildElement("STEP");
                                                   entry->setAttribute("pattern", pattern);
                                                   entry->setAttribute("line", step % 5);
                                                   entry->setAttribute("step", step);
                                                   entry->setAttribute("on", 1);
                                                   entry->setAttribute("level", 20);
                                                   entry->setAttribute("chance", 0);
                                                   entry->setAttribute("repeats", 4);
                                               }
                                       })
                .wasOk());
        // Both instances take the same older block, and afterwards stepped must match fresh.
        for (auto* plugin : {fresh.get(), stepped.get()})
            ASSERT_TRUE(brambleway::restoreStateBlock(*plugin, format, older).wasOk());

        const auto afterwards = brambleway::stateBlockOf(*stepped, format);
        const auto restored =
            juce::AudioProcessor::getXmlFromBinary(afterwards.getData(), (int) afterwards.getSize());
        ASSERT_NE(restored, nullptr);
        ASSERT_NE(restored->getChildByName("STEPVALUES"), nullptr);
        // STEPVALUES lists no children once every step is back at its defaults. The seed is absent
        // from the older block, so it keeps the value edited before.
        EXPECT_EQ(restored->getChildByName("STEPVALUES")->getNumChildElements(), 0)
            << "every step at its defaults";
        EXPECT_EQ(restored->getChildByName("STEPVALUES")->getStringAttribute("seed"), "3")
            << "the seed stays";
        ASSERT_NE(restored->getChildByName("PATTERNS"), nullptr);
        // Only entries with pattern index 0 may remain.
        for (const auto* entry : restored->getChildByName("PATTERNS")->getChildIterator())
            EXPECT_EQ(entry->getIntAttribute("pattern"), 0) << "patterns 2 to 16 are empty";

        const auto input = brambleway::makeDemoSignal(sampleRate, 120.0, 2);
        // fresh's output sets the expectation; it must make sound, and stepped must match it bit
        // for bit.
        const auto expected = renderThrough(*fresh, input, 120.0, true, 512);
        EXPECT_GT(expected.getMagnitude(0, expected.getNumSamples()), 0.01f);
        EXPECT_TRUE(sameBits(renderThrough(*stepped, input, 120.0, true, 512), expected));
    }
}

TEST(Lv2Bundle, TheBundleAskedForIsLoadedEvenWhenTheUserHasAnotherInstalled)
{
    // An installed copy in a home folder of its own, one of its parameters renamed.
    juce::TemporaryFile homeName;
    const auto home = homeName.getFile();
    const juce::ScopeGuard cleanUp{[&] { home.deleteRecursively(); }};
    // The copy goes into .lv2 under that home, where LV2 hosts look for a user's plug-ins. It
    // keeps the bundle's own name and URI.
    const auto installed = home.getChildFile(".lv2").getChildFile(lv2Bundle.getFileName());
    ASSERT_TRUE(installed.createDirectory().wasOk());
    ASSERT_TRUE(lv2Bundle.copyDirectoryTo(installed));
    const auto data = installed.getChildFile("dsp.ttl");
    // Renaming one label in the copy's dsp.ttl makes any parameter loaded from the copy
    // recognisable as STALECOPY.
    ASSERT_TRUE(data.replaceWithText(
        data.loadFileAsString().replace("rdfs:label \"GLOBALDRYWET\"", "rdfs:label \"STALECOPY\"")));

    const juce::String ownHome(std::getenv("HOME"));
    // HOME is pointed at the new folder for the whole process, and a guard restores it. Guards run
    // in reverse order, so HOME is restored before the folder is deleted.
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    const juce::ScopeGuard restoreHome{[&] { setenv("HOME", ownHome.toRawUTF8(), 1); }};

    std::unique_ptr<juce::AudioPluginInstance> fromInstalled, fromBuild;
    // Loading the copy by its path shows that the renamed label takes effect. Loading the build
    // bundle by its path must still give the original label, even though a bundle with the same
    // URI sits in the searched home.
    ASSERT_TRUE(brambleway::loadPlugin(installed, PluginFormat::lv2, sampleRate, 512, fromInstalled).wasOk());
    ASSERT_TRUE(brambleway::loadPlugin(lv2Bundle, PluginFormat::lv2, sampleRate, 512, fromBuild).wasOk());
    EXPECT_NE(brambleway::findParameter(*fromInstalled, "STALECOPY"), nullptr);
    EXPECT_EQ(brambleway::findParameter(*fromBuild, "STALECOPY"), nullptr);
    EXPECT_NE(brambleway::findParameter(*fromBuild, "GLOBALDRYWET"), nullptr);
}

namespace
{
// Samples where the output starts to sound after silence.
std::vector<int> soundStarts(const juce::AudioBuffer<float>& output)
{
    // Only channel 0 is scanned. A start is a nonzero sample that is either the first sample or
    // follows an exact zero: 0, 0, 0.2, 0.2, 0, 0.1 gives starts 2 and 5.
    std::vector<int> starts;
    const float* samples = output.getReadPointer(0);
    for (int i = 0; i < output.getNumSamples(); ++i)
        if (samples[i] != 0.0f && (i == 0 || samples[i - 1] == 0.0f))
            starts.push_back(i);
    return starts;
}

// One note scenario: settings applied on top of all effects off, notes at samples of the whole
// render, and the samples at or after the warm-up where the output must start to sound.
struct NoteCase
{
    const char* name;
    std::vector<Setting> settings;
    TimedMidi notes;
    std::vector<int> starts;
};
} // namespace

// At 48 kHz and 120 bpm a sixteenth lasts 6000 samples; line 1 plays its step 1 only, line 2 all four
// of a four-step grid. Every other line stays silent, and the input is steady, so the output sounds
// exactly where a gate opens.
TEST(BothBundles, NotesRunTheLinesOnTheirSamplesInBothFormats)
{
    using M = juce::MidiMessage;
    // The first VST3 instance of a process glides its dry/wet blend in from dry over its first 50 ms;
    // the notes come after that, and only what sounds after it counts.
    constexpr int warmUp = 12 * 512;
    // warmUp is 12 blocks of 512, 6144 samples or 128 ms, past the 50 ms glide and on a block
    // edge. The first case's notes fall at offsets 0, 1 and 511 within their blocks (6144, 20481,
    // 41471). In the second case, the note-off at +10000 silences the gate before the step at
    // +13000. The later note brings +30000, +36000 and +42000, while +48000 would fall beyond the
    // input.
    const NoteCase cases[] = {
        {"note restart at offsets 0, 1 and 511",
         {{"TRIGMODE0", "Note restart"}, {"block00", "1"}},
         {{warmUp, M::noteOn(1, 60, 1.0f)},
          {512 * 40 + 1, M::noteOn(1, 60, 1.0f)},
          {512 * 80 + 511, M::noteOn(1, 60, 1.0f)}},
         {warmUp, 512 * 40 + 1, 512 * 80 + 511}},
        {"note gate: open at the note-on, silent after the note-off",
         {{"TRIGMODE1", "Note gate"},
          {"GridNum1", "4"},
          {"block10", "1"},
          {"block11", "1"},
          {"block12", "1"},
          {"block13", "1"}},
         {{warmUp + 1000, M::noteOn(5, 61, 1.0f)},
          {warmUp + 10'000, M::noteOff(5, 61)},
          {warmUp + 30'000, M::noteOn(5, 61, 1.0f)}},
         {warmUp + 1000, warmUp + 7000, warmUp + 30'000, warmUp + 36'000, warmUp + 42'000}},
        {"one shot plays one cycle; another line's note does nothing",
         {{"TRIGMODE1", "One shot"},
          {"GridNum1", "4"},
          {"block10", "1"},
          {"block11", "1"},
          {"block12", "1"},
          {"block13", "1"}},
         {{warmUp + 700, M::noteOn(1, 60, 1.0f)}, {warmUp + 2000, M::noteOn(1, 61, 1.0f)}},
         {warmUp + 2000, warmUp + 8000, warmUp + 14'000, warmUp + 20'000}},
    };
    // 100 blocks of 512 give 51200 samples of a steady 0.25, so silence in the output comes from
    // the gates.
    juce::AudioBuffer<float> input(2, 512 * 100);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(input.getWritePointer(channel), 0.25f, input.getNumSamples());
    for (const auto& c : cases)
        for (const auto format : {PluginFormat::vst3, PluginFormat::lv2})
        {
            SCOPED_TRACE(std::string(c.name) + (format == PluginFormat::vst3 ? ", VST3" : ", LV2"));
            auto plugin = load(format);
            ASSERT_NE(plugin, nullptr);
            // All five effect lines are switched off, so the output is the gated input alone.
            apply(*plugin, {{"EFFECT0", "NO EFFECT"},
                            {"EFFECT1", "NO EFFECT"},
                            {"EFFECT2", "NO EFFECT"},
                            {"EFFECT3", "NO EFFECT"},
                            {"EFFECT4", "NO EFFECT"}});
            // Settings are applied one at a time because apply takes an initializer_list and a
            // case keeps a vector.
            for (const auto& setting : c.settings)
                apply(*plugin, {setting});
            std::vector<int> starts;
            // Starts before the warm-up are dropped. The rest must match the case exactly and in
            // order, so a gate that is extra or missing fails the test.
            for (int start : soundStarts(renderThrough(*plugin, input, 120.0, true, 512, c.notes)))
                if (start >= warmUp)
                    starts.push_back(start);
            EXPECT_EQ(starts, c.starts);
        }
}

TEST(BothBundles, EverySixteenPatternsTravelThroughTheStateOfEitherFormatAndIntoTheOther)
{
    using namespace testing_support;
    // The same drawn entries go through all four pairs of formats.
    const auto entries = drawnPatternEntries(8);
    const auto input = brambleway::makeDemoSignal(sampleRate, 120.0, 1);
    for (const auto& [from, to] : {std::pair{PluginFormat::vst3, PluginFormat::vst3},
                                   {PluginFormat::lv2, PluginFormat::lv2},
                                   {PluginFormat::vst3, PluginFormat::lv2},
                                   {PluginFormat::lv2, PluginFormat::vst3}})
    {
        SCOPED_TRACE(brambleway::nameOf(from) + " to " + brambleway::nameOf(to));
        auto source = load(from);
        auto target = load(to);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        // Through the state alone: a value an LV2 host sets reaches the plug-in rounded by its port.
        ASSERT_TRUE(brambleway::editStateBlock(
                        *source, from,
                        [&entries](juce::XmlElement& root)
                        {
                            replacePatterns(root, entries);
                            // PATTERN is set to 12 in the state, so the render below plays pattern
                            // 12 from the drawn entries.
                            root.getChildByAttribute("id", "PATTERN")->setAttribute("value", 12);
                        })
                        .wasOk());

        // The target restores the source's block, and its own block must then list the same
        // entries as were written.
        ASSERT_TRUE(
            brambleway::restoreStateBlock(*target, to, brambleway::stateBlockOf(*source, from)).wasOk());
        const auto block = brambleway::stateBlockOf(*target, to);
        const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(patternEntriesIn(*xml), textOf(entries));
        EXPECT_TRUE(sameBits(renderThrough(*target, input, 120.0, true, 512),
                             renderThrough(*source, input, 120.0, true, 512)))
            << "pattern 12 plays alike";
    }
}

// A project saved before the plug-in took notes and hits: its state has none of the trigger parameters.
TEST(BothBundles, AProjectFromBeforeTriggersLoadsAndSoundsAsItWasSaved)
{
    using namespace testing_support;
    const auto entries = drawnPatternEntries(5);
    const auto input = brambleway::makeDemoSignal(sampleRate, 120.0, 2);
    for (const auto format : {PluginFormat::vst3, PluginFormat::lv2})
    {
        SCOPED_TRACE(brambleway::nameOf(format));
        auto source = load(format);
        ASSERT_NE(source, nullptr);
        // Settings away from their defaults and a chosen pattern give the saved project something
        // to play that a default instance would not.
        apply(*source, {{"EFFECT1", "DELAY"}, {"GridNum2", "7"}, {"PATTERNQUANT", "Step"}});
        ASSERT_TRUE(brambleway::editStateBlock(
                        *source, format,
                        [&entries](juce::XmlElement& root)
                        {
                            replacePatterns(root, entries);
                            root.getChildByAttribute("id", "PATTERN")->setAttribute("value", 3);
                        })
                        .wasOk());
        const auto saved = brambleway::stateBlockOf(*source, format);
        auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
        ASSERT_NE(xml, nullptr);
        // Three global trigger ids plus three per line for five lines make 18 in all. Each is
        // asserted present before it is removed, so the older block really lacks every one.
        juce::StringArray triggers{"PATTERNNOTE", "HITTHRESHOLD", "HITHOLD"};
        for (int line = 0; line < 5; ++line)
            for (const juce::String stem : {"TRIGMODE", "TRIGNOTE", "TRIGVELOCITY"})
                triggers.add(stem + juce::String(line));
        for (const auto& id : triggers)
        {
            auto* parameter = xml->getChildByAttribute("id", id);
            ASSERT_NE(parameter, nullptr) << id;
            xml->removeChildElement(parameter, true);
        }
        juce::MemoryBlock older;
        juce::AudioProcessor::copyXmlToBinary(*xml, older);

        // Two instances, one with a trigger parameter away from its default before the older project
        // replaces it; both must play the project as it was saved.
        auto asSaved = load(format);
        auto reopened = load(format);
        ASSERT_NE(asSaved, nullptr);
        ASSERT_NE(reopened, nullptr);
        // reopened gets trigger values away from their defaults before the older block is
        // restored, so the render comparison shows whether that restore puts them back.
        apply(*reopened, {{"TRIGMODE2", "Hit"}, {"HITTHRESHOLD", "-50"}, {"PATTERNNOTE", "0"}});
        ASSERT_TRUE(brambleway::restoreStateBlock(*asSaved, format, saved).wasOk());
        ASSERT_TRUE(brambleway::restoreStateBlock(*reopened, format, older).wasOk());
        // asSaved holds the full block and sets the expectation.
        const auto expected = renderThrough(*asSaved, input, 120.0, true, 512);
        EXPECT_GT(expected.getMagnitude(0, expected.getNumSamples()), 0.01f);
        EXPECT_TRUE(sameBits(renderThrough(*reopened, input, 120.0, true, 512), expected));
        // The host's view. JUCE's LV2 hosting only hears values the plug-in's processing reports, not
        // the ones a restored state sets, so only the VST3 host is asked.
        brambleway::pumpMessages(100);
        // For LV2 the list is empty, so this loop does nothing.
        for (const auto& id : format == PluginFormat::vst3 ? triggers : juce::StringArray())
        {
            auto* parameter = brambleway::findParameter(*reopened, id);
            ASSERT_NE(parameter, nullptr) << id;
            EXPECT_EQ(parameter->getValue(), parameter->getDefaultValue()) << id << " at its default";
        }
    }
}
