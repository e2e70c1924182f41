// brambleway-render run as a user runs it: a separate process, judged by its exit code, its messages
// and the files it leaves behind.

#include "BlockSizes.h"
#include "DemoSignal.h"
#include "MessagePump.h"
#include "PatternEntries.h"
#include "PluginHost.h"
#include "RenderCliRuns.h"
#include "StateBlock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace
{
// The built VST3 bundle. Tests that change its presets file first copy the whole bundle into the
// test folder and change the copy instead.
const juce::File bundle{BRAMBLEWAY_BUNDLE_PATH};

using namespace testing_support::render_cli;
using testing_support::SongGrid;
} // namespace

// With GLOBALDRYWET=0 the mix is fully dry, and with GLOBALMIXVOLUME=0 it is at 0 dB, so the only
// change left is the saturation. Each output sample should therefore be tanh of its input sample,
// in every channel count, bit depth and sample rate tried.
TEST_F(RenderCli, AWavComesOutAsTheSaturatedDryMixThroughThePlugIn)
{
    struct Case
    {
        int channels;
        int bits;
        double sampleRate;
    };
    // The cases cover mono 24-bit at 44.1 kHz, stereo 16-bit at 48 kHz and stereo 32-bit float at
    // 96 kHz. Sample rate, channel count and format must all carry over from input to output.
    for (const auto& c : {Case{1, 24, 44100.0}, Case{2, 16, 48000.0}, Case{2, 32, 96000.0}})
    {
        const auto input = folder.getChildFile("in.wav");
        const auto output = folder.getChildFile("out.wav");
        // The length 30011 is not a multiple of the block size 300 given below. The render takes
        // 100 full blocks and then a last block of 11 samples, so a partial final block is covered
        // too.
        writeWav(input, noise(c.channels, 30011, c.bits), c.sampleRate, c.bits);

        // Even with -q, the run is expected to print a line that names the output file and a level
        // in dBFS.
        const auto run = runRenderer({"-i", "in.wav", "-o", "out.wav", "-b", "300", "-q", "--set",
                                      "GLOBALDRYWET=0", "--set", "GLOBALMIXVOLUME=0", "--set", "block00=1"},
                                     folder);
        // ASSERT rather than EXPECT, because without a successful run there is no output file to
        // read.
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.output.contains("out.wav")) << run.output;
        EXPECT_TRUE(run.output.contains("dBFS")) << run.output;

        double sampleRate = 0.0;
        const auto expected = readWav(input);
        const auto actual = readWav(output, &sampleRate);
        EXPECT_EQ(sampleRate, c.sampleRate);
        ASSERT_EQ(actual.getNumChannels(), c.channels);
        // The output must have exactly as many samples as the input: no padding, no tail and no
        // samples lost to latency.
        ASSERT_EQ(actual.getNumSamples(), expected.getNumSamples());
        // The output keeps the input's format: exact in floating point, within one step of it in integers.
        const float step = c.bits == 32 ? 0.0f : 1.0f / (float) (1 << (c.bits - 1));
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < actual.getNumSamples(); ++i)
                ASSERT_NEAR(actual.getSample(ch, i), std::tanh(expected.getSample(ch, i)), step)
                    << c.bits << "-bit, sample " << i;
    }
}

// The renderer is run with an empty argument list in the test folder.
TEST_F(RenderCli, RendersTheDemoWithNoArguments)
{
    const auto run = runRenderer({}, folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto demo = folder.getChildFile("brambleway-demo.wav");
    // The demo is written into the working folder, and the printed text names it by its full path.
    EXPECT_TRUE(run.output.contains(demo.getFullPathName())) << run.output;

    double sampleRate = 0.0;
    const auto audio = readWav(demo, &sampleRate);
    EXPECT_EQ(sampleRate, 48000.0);
    EXPECT_EQ(audio.getNumChannels(), 2);
    // At 120 bpm and 48 kHz a beat is 60 / 120 × 48000 = 24000 samples. Four bars of four beats
    // are therefore 384000 samples.
    EXPECT_EQ(audio.getNumSamples(), 4 * 4 * 24000); // four bars of 4/4 at 120 bpm
    // A new instance has every block off and the blend fully wet: nothing of the demo gets through, not
    // even while the instance starts.
    EXPECT_EQ(audio.getMagnitude(0, audio.getNumSamples()), 0.0f);
}

// Each bad argument list must fail with a non-zero exit code and print exactly one line containing
// the expected text. It must also leave no output file, no saved state and no .tmp file behind.
TEST_F(RenderCli, RefusesBadInputWithOneLineAndNoOutput)
{
    // good.wav is 4800 stereo samples at 48 kHz, a tenth of a second. It is the valid input that
    // most cases pair with one bad option.
    writeWav(folder.getChildFile("good.wav"), noise(2, 4800, 1), 48000.0, 24);
    // A file with a .wav name but text content, used wherever a WAV or MIDI file is expected.
    folder.getChildFile("text.wav").replaceWithText("this is not audio\n");
    // A plain file, used both as a plug-in that is not a bundle and as an output "folder" that is
    // really a file.
    folder.getChildFile("a-file").replaceWithText("x");
    // A valid mono WAV at 44.1 kHz. Used as a side-chain, it does not match the 48 kHz input's
    // rate.
    writeWav(folder.getChildFile("good-44100.wav"), noise(1, 4410, 2), 44100.0, 24);
    // Three channels, for the side-chain case that accepts only mono and stereo.
    writeWav(folder.getChildFile("three.wav"), noise(3, 4800, 3), 48000.0, 24);
    // The copy lives at broken/<bundle's file name>. The cases below refer to it as
    // broken/Brambleway.vst3.
    const auto broken = folder.getChildFile("broken").getChildFile(bundle.getFileName());
    ASSERT_TRUE(bundle.copyDirectoryTo(broken));
    // The JSON stops inside the first record, so the copied bundle's presets file does not parse.
    ASSERT_TRUE(
        broken.getChildFile("BramblewayPresetsV3.json").replaceWithText("{\"Presets\": [ {\"PresetName\": "));
    // Another plug-in's state, as a bare block and as an LV2 host keeps one.
    juce::MemoryBlock foreign;
    // The state is written in JUCE's binary XML wrapping, but its root element is not the
    // plug-in's. The renderer therefore has to refuse it by content, not by format.
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("OtherPlugin"), foreign);
    ASSERT_TRUE(folder.getChildFile("foreign.state").replaceWithData(foreign.getData(), foreign.getSize()));
    // The same foreign block, base64-encoded as the object of a single Turtle triple. This is how
    // the LV2 case is given a state file.
    ASSERT_TRUE(folder.getChildFile("foreign.ttl")
                    .replaceWithText("<urn:other> <https://example.org/plugins/other:StateString> \"" +
                                     foreign.toBase64Encoding() + "\" .\n"));

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Each case pairs arguments with text the one line of output must contain. Some messages echo
    // the argument back, such as the preset name or the --at change. Seed 18446744073709551616 is
    // 2^64, one past the largest seed accepted. The --at 1.2 case falls past good.wav's end: beat
    // 2 at 120 bpm begins at 24000 samples, and the file has only 4800.
    const Case cases[] = {
        {{"-i", "missing.wav", "-o", "out.wav"}, "input not found"},
        {{"-i", "text.wav", "-o", "out.wav"}, "not a WAV file"},
        {{"-i", "good.wav", "-o", "out.wav", "--set", "NOSUCHPARAM=1"}, "unknown parameter: NOSUCHPARAM"},
        {{"-i", "good.wav", "-o", "out.wav", "--midi", "missing.mid"}, "MIDI file not found"},
        {{"-i", "good.wav", "-o", "out.wav", "--midi", "."}, "MIDI file not found"},
        {{"-i", "good.wav", "-o", "out.wav", "--midi", "text.wav"}, "not a standard MIDI file"},
        {{"-i", "good.wav", "-o", "out.wav", "--midi", "good.wav", "--format", "lv2"},
         "not a standard MIDI file"},
        {{"-i", "good.wav", "-o", "out.wav", "--sidechain", "missing.wav"}, "side-chain not found"},
        {{"-i", "good.wav", "-o", "out.wav", "--sidechain", "text.wav"}, "not a WAV file"},
        {{"-i", "good.wav", "-o", "out.wav", "--sidechain", "three.wav"}, "only mono and stereo"},
        {{"-i", "good.wav", "-o", "out.wav", "--sidechain", "good-44100.wav"}, "sample rate"},
        {{"-o", "out.wav", "--sidechain", "good-44100.wav", "--format", "lv2"}, "sample rate"},
        {{"-i", "good.wav", "-o", "out.wav", "--set", "CutOff0=25000"}, "outside"},
        {{"-i", "good.wav", "-o", "out.wav", "--set", "GridNum1=0"}, "outside"},
        {{"-i", "good.wav", "-o", "out.wav", "--set", "Speed0=24"}, "outside"},
        {{"-i", "good.wav", "-o", "out.wav", "--set", "EFFECT0=SHIMMER"}, "no choice named"},
        {{"-i", "good.wav", "-o", "out.wav", "--set", "block00"}, "ID=VALUE"},
        {{"-i", "good.wav", "-o", "out.wav", "-p", "nowhere.vst3"}, "plug-in not found"},
        {{"-i", "good.wav", "-o", "out.wav", "-p", "a-file"}, "not a loadable VST3"},
        {{"-i", "good.wav", "-o", "no-such-folder/out.wav"}, "output folder does not exist"},
        {{"-i", "good.wav", "-o", "a-file/out.wav"}, "output folder does not exist"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo", "fast"}, "needs a number"},
        {{"-i", "good.wav", "-o", "out.wav", "--frobnicate", "1"}, "unknown option"},
        {{"-i", "good.wav", "-o", "out.wav", "--format", "au"}, "--format must be vst3 or lv2"},
        {{"-i", "good.wav", "-o", "out.wav", "--format", "lv2", "-p", "a-file"}, "not a loadable LV2"},
        {{"-i", "good.wav", "-o", "out.wav", "-p", "nowhere.lv2"}, "plug-in not found"},
        {{"-i", "good.wav", "-o", "out.wav", "--preset", "No Such Preset"}, "unknown preset: No Such Preset"},
        {{"-i", "good.wav", "-o", "out.wav", "--preset", "99", "--format", "lv2"}, "unknown preset: 99"},
        {{"-i", "good.wav", "-o", "out.wav", "-p", "broken/Brambleway.vst3", "--preset", "1"},
         "presets file does not parse"},
        {{"-p", "broken/Brambleway.vst3", "--list-presets"}, "presets file does not parse"},
        {{"-i", "good.wav", "-o", "out.wav", "--state", "missing.state"}, "cannot read state file"},
        {{"-i", "good.wav", "-o", "out.wav", "--state", "."}, "cannot read state file"},
        {{"-i", "good.wav", "-o", "out.wav", "--state", "a-file"}, "not a Brambleway state"},
        {{"-i", "good.wav", "-o", "out.wav", "--state", "foreign.state"}, "not a Brambleway state"},
        {{"-i", "good.wav", "-o", "out.wav", "--state", "foreign.ttl", "--format", "lv2"},
         "not a Brambleway state"},
        {{"-i", "good.wav", "-o", "out.wav", "--state", "good.wav"}, "not a Brambleway state"},
        {{"-i", "good.wav", "-o", "out.wav", "--set", "SWING0=80"}, "outside"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "5:0=100,100,1"}, "--step line must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "-1:0=100,100,1"}, "--step line must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0:32=100,100,1"}, "--step step must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0:0=101,100,1"}, "--step level must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0:0=50.5,100,1"}, "--step level must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0:0=100,-1,1"}, "--step chance must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0:0=100,100,0"}, "--step repeats must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0:0=100,100,5"}, "--step repeats must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0:0=100,100"}, "LINE:STEP=LEVEL,CHANCE,REPEATS"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0.0=100,100,1"}, "LINE:STEP=LEVEL,CHANCE,REPEATS"},
        {{"-i", "good.wav", "-o", "out.wav", "--step", "0:0"}, "LINE:STEP=LEVEL,CHANCE,REPEATS"},
        {{"-i", "good.wav", "-o", "out.wav", "--seed", "-1"}, "--seed must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--seed", "18446744073709551616"}, "--seed must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--seed", "0x10"}, "--seed must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--edit-pattern", "0"}, "--edit-pattern must be a whole number"},
        {{"-i", "good.wav", "-o", "out.wav", "--edit-pattern", "17"},
         "--edit-pattern must be a whole number"},
        {{"-i", "good.wav", "-o", "out.wav", "--edit-pattern", "2.5"},
         "--edit-pattern must be a whole number"},
        {{"-i", "good.wav", "-o", "out.wav", "--edit-pattern", "third"},
         "--edit-pattern must be a whole number"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "0:GLOBALDRYWET=0"}, "--at bar must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "-1:GLOBALDRYWET=0"}, "--at bar must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", ".2:GLOBALDRYWET=0"}, "--at bar must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1.0:GLOBALDRYWET=0"}, "--at beat must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1.5:GLOBALDRYWET=0"}, "--at beat must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1.:GLOBALDRYWET=0"}, "--at beat must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1.2.3:GLOBALDRYWET=0"}, "--at beat must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1.5s:GLOBALDRYWET=0"}, "--at beat must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "one:GLOBALDRYWET=0"}, "--at bar must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1GLOBALDRYWET=0"}, "BAR[.BEAT]:ID=VALUE"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1:GLOBALDRYWET"}, "BAR[.BEAT]:ID=VALUE"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1:=0"}, "BAR[.BEAT]:ID=VALUE"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1:NOSUCHPARAM=1"}, "unknown parameter: NOSUCHPARAM"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1:CutOff0=25000"}, "outside"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1:PATTERN=17"}, "outside"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1:EFFECT0=SHIMMER"}, "no choice named"},
        // good.wav is a tenth of a second: the second beat at 120 bpm starts after its end.
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1.2:GLOBALDRYWET=0"}, "past the end of the render"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "999999999:GLOBALDRYWET=0"},
         "past the end of the render"},
        {{"-i", "good.wav", "-o", "out.wav", "--start", "5", "--at", "5.2:GLOBALDRYWET=0"},
         "past the end of the render"},
        {{"-i", "good.wav", "-o", "out.wav", "--start", "1.2", "--at", "1:GLOBALDRYWET=0"},
         "--at 1:GLOBALDRYWET=0 lies before --start 1.2"},
        {{"-i", "good.wav", "-o", "out.wav", "--loop", "1-1.2", "--at", "1.2:GLOBALDRYWET=0"},
         "past the loop's end"},
        {{"-i", "good.wav", "-o", "out.wav", "--at", "1.4:GLOBALDRYWET=0", "--meter", "3/8"},
         "--at beat must be a whole number from 1 to 3"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "4"}, "--meter needs N/D"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "0/4"}, "--meter numerator must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "-3/4"}, "--meter numerator must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "3.5/4"}, "--meter numerator must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "4/0"}, "--meter denominator must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "4/-4"}, "--meter denominator must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "3/5"}, "--meter denominator must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "4/64"}, "--meter denominator must be"},
        {{"-i", "good.wav", "-o", "out.wav", "-b", "rand"}, "-b needs a number or random[:SEED]"},
        {{"-i", "good.wav", "-o", "out.wav", "-b", "random:"}, "-b random seed must be a whole number"},
        {{"-i", "good.wav", "-o", "out.wav", "-b", "random:-1"}, "-b random seed must be a whole number"},
        {{"-i", "good.wav", "-o", "out.wav", "--block-size", "random:1.5"},
         "--block-size random seed must be a whole number"},
        {{"-i", "good.wav", "-o", "out.wav", "-b", "0"}, "block size must be between 1 and 65536"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo", "0"}, "tempo must be above 0"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo", "-120"}, "tempo must be above 0"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo-at", "2:0"}, "--tempo-at 2.1: tempo must be above 0"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo-at", "2:-90"}, "--tempo-at 2.1: tempo must be above 0"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo-at", "2:1000"}, "at most 999 bpm"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo-at", "2:fast"}, "--tempo-at needs a number"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo-at", "2"}, "--tempo-at needs BAR[.BEAT]:BPM"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo-at", "0:100"}, "--tempo-at bar must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--tempo-at", "1.5:100"}, "--tempo-at beat must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--start", "0"}, "--start bar must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--start", "two"}, "--start bar must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--start", "1.0"}, "--start beat must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--meter", "3/4", "--start", "2.4"},
         "--start beat must be a whole number from 1 to 3"},
        {{"-i", "good.wav", "-o", "out.wav", "--loop", "3"}, "--loop needs BAR[.BEAT]-BAR[.BEAT]"},
        {{"-i", "good.wav", "-o", "out.wav", "--loop", "0-2"}, "--loop start bar must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--loop", "1-2.9"}, "--loop end beat must be"},
        {{"-i", "good.wav", "-o", "out.wav", "--loop", "3-2"}, "--loop must end after it starts"},
        {{"-i", "good.wav", "-o", "out.wav", "--loop", "2.3-2.3"}, "--loop must end after it starts"},
        {{"-i", "good.wav", "-o", "out.wav", "--loop", "1-2", "--start", "2"}, "does not end after --start"},
        {{"-i", "good.wav", "-o", "out.wav", "--loop", "1-2", "--start", "3.2"},
         "does not end after --start"},
    };
    // All cases run in the same folder. The file checks below therefore also catch anything an
    // earlier case left behind.
    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        // Only runs that would write audio also ask for a saved state, so a refusal must leave
        // both files unwritten. Cases such as --list-presets have no -o and are left alone.
        if (arguments.contains("-o"))
            arguments.addArray({"--save-state", "saved.state"});
        const auto run = runRenderer(arguments, folder);
        EXPECT_NE(run.exitCode, 0) << c.arguments.joinIntoString(" ");
        EXPECT_TRUE(run.output.contains(c.message)) << c.arguments.joinIntoString(" ") << ": " << run.output;
        // After trimming, the output must hold no newline at all: one line of message, with no
        // usage text after it.
        EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE(folder.getChildFile("out.wav").exists()) << c.arguments.joinIntoString(" ");
        EXPECT_FALSE(folder.getChildFile("saved.state").exists()) << c.arguments.joinIntoString(" ");
        // The search does not recurse, so only .tmp files directly in the working folder count.
        EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.tmp").size(), 0);
    }
}

// An existing output file must keep its contents when a render fails.
TEST_F(RenderCli, AFailedRenderLeavesAnExistingOutputAlone)
{
    const auto output = folder.getChildFile("out.wav");
    output.replaceWithText("previous render");
    // No input is named, and LineVolume0=99 is expected to make the run fail after -o has named a
    // file that already exists.
    const auto run = runRenderer({"-o", "out.wav", "--set", "LineVolume0=99"}, folder);
    EXPECT_NE(run.exitCode, 0);
    // The text written before the run must still be the whole file, so the failed run neither
    // truncated nor replaced it.
    EXPECT_EQ(output.loadFileAsString(), "previous render");
}

// Values are given in the parameters' own terms: a note length for Speed0, hertz for CutOff0, a
// choice name for FILTERTYPE0, a fractional value for LineVolume0. The run is judged only by its
// exit code and by out.wav appearing.
TEST_F(RenderCli, SettingsInTheParametersOwnUnitsAreAccepted)
{
    const auto run = runRenderer({"-o", "out.wav", "--bars", "1", "--set", "block00=1", "--set", "Speed0=8n",
                                  "--set", "CutOff0=800", "--set", "FILTERTYPE0=LowPass", "--set",
                                  "GridNum0=8", "--set", "LineVolume0=-6.5", "--set", "REVERBINST0=1", "-q"},
                                 folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(folder.getChildFile("out.wav").existsAsFile());
}

// The VST3 and LV2 listings must be byte for byte the same. Both are also compared against what
// the loaded VST3 instance reports.
TEST_F(RenderCli, ListsTheSameProgramsInBothFormatsNumberedAsHostsNumberThem)
{
    const auto vst3 = runRenderer({"--list-presets"}, folder);
    const auto lv2 = runRenderer({"--list-presets", "--format", "lv2"}, folder);
    ASSERT_EQ(vst3.exitCode, 0) << vst3.output;
    ASSERT_EQ(lv2.exitCode, 0) << lv2.output;
    EXPECT_EQ(vst3.output, lv2.output);

    // Each preset under its category, the user's own (none stored) under "User".
    const juce::String text(bundle.getChildFile("BramblewayPresetsV3.json").loadFileAsString().toRawUTF8());
    const auto json = juce::JSON::parse(text);
    const auto* records = json.getProperty("Presets", {}).getArray();
    ASSERT_NE(records, nullptr);
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    ASSERT_TRUE(brambleway::loadVst3(bundle, 48000.0, 512, plugin).wasOk());
    // There is one program more than there are records: program 0 is Init, and record i - 1 is
    // program i.
    ASSERT_EQ(plugin->getNumPrograms(), records->size() + 1);
    // Numbers are padded on the left to three characters and followed by two spaces. Program 12 in
    // category Dirt would read " 12  Dirt/<name>".
    juce::StringArray expected{"  0  Init"};
    for (int i = 1; i < plugin->getNumPrograms(); ++i)
    {
        // A record with no Category key is listed under User.
        const auto category = (*records)[i - 1].getProperty("Category", "User").toString();
        expected.add(juce::String(i).paddedLeft(' ', 3) + "  " + category + "/" + plugin->getProgramName(i));
    }
    EXPECT_EQ(vst3.output.trimEnd(), expected.joinIntoString("\n"));
    // The newline after the name makes this match a whole preset name, not just a prefix of a
    // longer one.
    EXPECT_TRUE(vst3.output.contains("/Gated Hall\n")) << vst3.output;
}

// Presets can be found by their listed category/name form, by bare name or by number. Case and
// surrounding spaces do not matter.
TEST_F(RenderCli, ListsPresetsAsCategoryAndNameAndFindsThemByEitherFormByNameOrByNumber)
{
    // A bundle whose file mixes factory records with the user's, one of which has a slash in its name.
    const auto copy = folder.getChildFile("categories").getChildFile(bundle.getFileName());
    ASSERT_TRUE(bundle.copyDirectoryTo(copy));
    // Five records: a Hall in Classics, a Mine and a Hall with no category, a preset named
    // Dirt/Hall with no category, and a Hall in category Dirt. The last two both show as
    // ".../Dirt/Hall" but are different presets.
    ASSERT_TRUE(copy.getChildFile("BramblewayPresetsV3.json").replaceWithText(R"({"Presets": [
                        {"PresetName": "Hall", "Category": "Classics"},
                        {"PresetName": "Mine"},
                        {"PresetName": "Hall"},
                        {"PresetName": "Dirt/Hall"},
                        {"PresetName": "Hall", "Category": "Dirt"}]})"));

    // -p points the renderer at the modified copy instead of the built bundle.
    const auto listing = runRenderer({"-p", copy.getFullPathName(), "--list-presets"}, folder);
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_EQ(listing.output.trimEnd(), "  0  Init\n"
                                        "  1  Classics/Hall\n"
                                        "  2  User/Mine\n"
                                        "  3  User/Hall\n"
                                        "  4  User/Dirt/Hall\n"
                                        "  5  Dirt/Hall");

    struct Case
    {
        const char* preset;
        int program;
    };
    // "Hall" alone picks program 1, the first preset with that name. "Dirt/Hall" picks 5, the
    // listed form of the Dirt category's Hall, not 4, whose name is literally Dirt/Hall; that one
    // is reached as "User/Dirt/Hall" or by its number "4". The last case shows that surrounding
    // spaces are trimmed.
    const Case cases[] = {
        {"Classics/Hall", 1}, {"classics/HALL", 1},  {"Hall", 1},
        {"User/Hall", 3},     {"Mine", 2},           {"User/Mine", 2},
        {"Dirt/Hall", 5},     {"User/Dirt/Hall", 4}, {"4", 4},
        {" Dirt/Hall ", 5},
    };
    // The chosen program is read back from the state the run saves, not from the audio, because
    // several of these presets may sound alike.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        const auto run = runRenderer({"-p", copy.getFullPathName(), "--bars", "1", "-q", "-o", "out.wav",
                                      "--preset", c.preset, "--save-state", "chosen.state"},
                                     folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        juce::MemoryBlock saved;
        ASSERT_TRUE(brambleway::readStateFile(folder.getChildFile("chosen.state"), saved).wasOk());
        const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
        ASSERT_NE(xml, nullptr);
        // The state's savedPresetNo attribute records the program number that was chosen.
        EXPECT_EQ(xml->getIntAttribute("savedPresetNo"), c.program);
    }
    // A category that does not hold the name, a category plus part of a name, and an empty name
    // must each be refused. The message must echo the text exactly as given.
    for (const auto* unknown : {"Classics/Mine", "User/Dirt", "Dirt/"})
    {
        const auto run =
            runRenderer({"-p", copy.getFullPathName(), "-o", "out.wav", "--preset", unknown}, folder);
        EXPECT_NE(run.exitCode, 0) << unknown;
        EXPECT_TRUE(run.output.contains(juce::String("unknown preset: ") + unknown)) << run.output;
    }
}

// The listing must have one line per parameter, in the plug-in's parameter order. Each line begins
// with the parameter's name followed by two spaces.
TEST_F(RenderCli, ListsEveryParameterInOrderWithItsRangeOrChoicesAndDefault)
{
    const auto run = runRenderer({"--list-parameters"}, folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The final newline is trimmed first, so that it does not add an empty line to the count.
    const auto lines = juce::StringArray::fromLines(run.output.trimEnd());

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    ASSERT_TRUE(brambleway::loadVst3(bundle, 48000.0, 512, plugin).wasOk());
    ASSERT_EQ(lines.size(), plugin->getParameters().size());
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_TRUE(lines[i].startsWith(plugin->getParameters()[i]->getName(1024) + "  ")) << lines[i];

    // These spot-check the formats: a continuous range with its default, two decimals where the
    // parameter shows them, and choice parameters as "one of" their options separated by " | ".
    // The EFFECT1 line is split across literals only for length.
    for (const auto* line :
         {"CutOff0  20 to 20000, default 200", "GLOBALMIXVOLUME  -48.00 to 6.00, default -3.00",
          "block00  one of Off | On, default Off",
          "FILTERTYPE4  one of LowPass | BandPass | HighPass | NoFilter, default NoFilter",
          "EFFECT1  one of NO EFFECT | REVERB | DELAY | CHORUS-FLANGER | DECIMATOR | Obs-DIST | PHASER | "
          "PITCH SHIFT | "
          "COMBFILTER | REPEATER | VIBRATO | TREMOLO | RING MOD. | DISTORTION, default DELAY"})
        EXPECT_TRUE(lines.contains(line)) << line;
}

// A program chosen by name or by number, in either format, must render exactly like restoring the
// state a host saved after choosing program 2.
TEST_F(RenderCli, APresetByNameOrNumberSoundsAsTheStateAHostSavedAfterChoosingIt)
{
    // What a host stores once the user has chosen program 2 and the project is saved.
    {
        // The instance lives only inside this block, so it is destroyed before the renderer runs.
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        ASSERT_TRUE(brambleway::loadVst3(bundle, 48000.0, 512, plugin).wasOk());
        plugin->setCurrentProgram(2);
        // Messages are pumped between choosing the program and reading the state, as a host's
        // message loop would run between the user's choice and the save.
        brambleway::pumpMessages(200);
        juce::MemoryBlock project;
        plugin->getStateInformation(project);
        ASSERT_TRUE(
            folder.getChildFile("project.state").replaceWithData(project.getData(), project.getSize()));
    }

    struct Case
    {
        juce::StringArray arguments;
        const char* output;
    };
    // Program 2 is expected to be the preset called Stutter Engine. The LV2 name case checks that
    // lookup ignores case there too.
    const Case cases[] = {
        {{"--preset", "Stutter Engine"}, "name.wav"},
        {{"--preset", "stutter engine", "--format", "lv2"}, "name-lv2.wav"},
        {{"--preset", "2"}, "number.wav"},
        {{"--preset", "2", "--format", "lv2"}, "number-lv2.wav"},
        {{"--state", "project.state"}, "project.wav"},
        {{"--state", "project.state", "--format", "lv2"}, "project-lv2.wav"},
    };
    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray({"--bars", "1", "-q", "-o", c.output});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << arguments.joinIntoString(" ") << ": " << run.output;
    }
    // A render with no preset must differ. Otherwise the equal files above would show nothing
    // about presets.
    const auto plain = runRenderer({"--bars", "1", "-q", "-o", "plain.wav"}, folder);
    ASSERT_EQ(plain.exitCode, 0) << plain.output;

    const auto expected = folder.getChildFile("project.wav");
    // project.wav is among the outputs, so one comparison is the file against itself. The other
    // five must match it byte for byte.
    for (const auto& c : cases)
        EXPECT_TRUE(folder.getChildFile(c.output).hasIdenticalContentTo(expected)) << c.output;
    EXPECT_FALSE(folder.getChildFile("plain.wav").hasIdenticalContentTo(expected))
        << "the preset changed nothing";
}

// A state is saved after a preset and two overrides. It must then render and re-save identically
// whether it is loaded bare or as either host wraps it.
TEST_F(RenderCli, ASavedStateHoldsTheSettingsAndLoadsFromEitherHostsWrapping)
{
    const auto first =
        runRenderer({"--bars", "1", "-q", "-o", "first.wav", "--preset", "Acid Filters", "--set",
                     "CutOff1=1234", "--set", "EFFECT2=PHASER", "--save-state", "saved.state"},
                    folder);
    ASSERT_EQ(first.exitCode, 0) << first.output;

    juce::MemoryBlock saved;
    ASSERT_TRUE(brambleway::readStateFile(folder.getChildFile("saved.state"), saved).wasOk());
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    ASSERT_NE(xml, nullptr);
    // Acid Filters is expected as program 3. The later --set options do not clear the number of
    // the chosen preset.
    EXPECT_EQ(xml->getIntAttribute("savedPresetNo"), 3);

    // The same block as each host wraps it, written by that host.
    for (const auto format : {brambleway::PluginFormat::vst3, brambleway::PluginFormat::lv2})
    {
        const auto path =
            format == brambleway::PluginFormat::vst3 ? bundle : juce::File(BRAMBLEWAY_LV2_BUNDLE_PATH);
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        ASSERT_TRUE(brambleway::loadPlugin(path, format, 48000.0, 512, plugin).wasOk());
        ASSERT_TRUE(brambleway::restoreStateBlock(*plugin, format, saved).wasOk());
        juce::MemoryBlock wrapped;
        plugin->getStateInformation(wrapped);
        ASSERT_TRUE(folder.getChildFile(brambleway::nameOf(format) + ".state")
                        .replaceWithData(wrapped.getData(), wrapped.getSize()));
    }

    // That gives six renders: three states, each in two formats. Each must sound like first.wav
    // and save back exactly saved.state, so any host wrapping must be undone on loading.
    for (const auto* state : {"saved.state", "vst3.state", "lv2.state"})
        for (const auto* format : {"vst3", "lv2"})
        {
            const auto output = juce::String(state) + "." + format + ".wav";
            const auto run = runRenderer({"--bars", "1", "-q", "-o", output, "--state", state, "--format",
                                          format, "--save-state", "again.state"},
                                         folder);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(folder.getChildFile(output).hasIdenticalContentTo(folder.getChildFile("first.wav")))
                << output;
            EXPECT_TRUE(
                folder.getChildFile("again.state").hasIdenticalContentTo(folder.getChildFile("saved.state")))
                << output;
        }
}

// With the transport stopped, the LV2 build must render just like the VST3 build. A playing
// transport must render differently.
TEST_F(RenderCli, AStoppedTransportRendersAsAHostThatIsNotPlaying)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* output;
    };
    const Case cases[] = {
        {{"--stopped"}, "stopped.wav"},
        {{"--stopped", "--format", "lv2"}, "stopped-lv2.wav"},
        {{}, "playing.wav"},
    };
    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray({"--bars", "1", "-q", "-o", c.output, "--set", "block00=1", "--set", "block04=1"});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const auto stopped = folder.getChildFile("stopped.wav");
    EXPECT_TRUE(folder.getChildFile("stopped-lv2.wav").hasIdenticalContentTo(stopped));
    EXPECT_FALSE(folder.getChildFile("playing.wav").hasIdenticalContentTo(stopped));
}

namespace
{
// Both plug-in formats, for tests that repeat the same checks in each.
const brambleway::PluginFormat bothFormats[] = {brambleway::PluginFormat::vst3,
                                                brambleway::PluginFormat::lv2};

// The STEPVALUES child of a state file the renderer saved; null when there is none.
std::unique_ptr<juce::XmlElement> stepValuesIn(const juce::File& stateFile)
{
    juce::MemoryBlock block;
    if (brambleway::readStateFile(stateFile, block).failed())
        return nullptr;
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    if (xml == nullptr || xml->getChildByName("STEPVALUES") == nullptr)
        return nullptr;
    // Copying STEPVALUES keeps its attributes, such as seed, as well as its STEP children.
    return std::make_unique<juce::XmlElement>(*xml->getChildByName("STEPVALUES"));
}

// "line:step=level,chance,repeats" for every entry, in order.
juce::StringArray stepEntries(const juce::XmlElement& stepValues)
{
    juce::StringArray entries;
    for (const auto* entry : stepValues.getChildWithTagNameIterator("STEP"))
        entries.add(entry->getStringAttribute("line") + ":" + entry->getStringAttribute("step") + "=" +
                    entry->getStringAttribute("level") + "," + entry->getStringAttribute("chance") + "," +
                    entry->getStringAttribute("repeats"));
    // Sorting makes the comparison ignore the order in which the state stores its entries.
    entries.sort(false);
    return entries;
}
} // namespace

// Options take effect in command-line order. A later --set for the same parameter wins, and a
// later --step for the same line and step replaces the earlier one.
TEST_F(RenderCli, StepsSeedAndSettingsReachThePlugInInTheOrderGiven)
{
    for (const auto format : bothFormats)
    {
        SCOPED_TRACE(brambleway::nameOf(format));
        const auto run = runRenderer({"--format",
                                      brambleway::nameOf(format),
                                      "--bars",
                                      "1",
                                      "-q",
                                      "-o",
                                      "out.wav",
                                      "--set",
                                      "SWING0=62",
                                      "--step",
                                      "0:4=70,50,2",
                                      "--set",
                                      "block04=1",
                                      "--step",
                                      "4:31=0,100,4",
                                      "--seed",
                                      "18446744073709551615",
                                      "--step",
                                      "0:4=20,30,3",
                                      "--set",
                                      "SWING0=55",
                                      "--save-state",
                                      "saved.state"},
                                     folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;

        juce::MemoryBlock block;
        ASSERT_TRUE(brambleway::readStateFile(folder.getChildFile("saved.state"), block).wasOk());
        const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
        ASSERT_NE(xml, nullptr);
        // The parameter is found by its id attribute in the saved XML. A missing value attribute
        // reads as -1.
        const auto value = [&xml](const char* id)
        { return xml->getChildByAttribute("id", id)->getDoubleAttribute("value", -1.0); };
        EXPECT_EQ(value("SWING0"), 55.0) << "the later --set";
        EXPECT_EQ(value("block04"), 1.0);
        const auto steps = stepValuesIn(folder.getChildFile("saved.state"));
        ASSERT_NE(steps, nullptr);
        // The seed is stored as a decimal string. 18446744073709551615 is 2^64 − 1, the largest
        // value, which passes through unchanged. One more, 2^64, is refused above.
        EXPECT_EQ(steps->getStringAttribute("seed"), "18446744073709551615");
        // Of the three --step entries, only two remain: 0:4 was given twice, and the later 20,30,3
        // replaced 70,50,2.
        EXPECT_EQ(stepEntries(*steps), juce::StringArray({"0:4=20,30,3", "4:31=0,100,4"}))
            << "the later --step";
    }
}

// With steps at 50% chance, a given seed must pick the same steps every time and in both formats.
// Another seed, or steps at full chance, must sound different.
TEST_F(RenderCli, TheSameSeedPlaysTheSameStepsAndAnotherSeedOthers)
{
    // Every block of line 1 on, heard alone and wet; then each of its steps at half chance.
    juce::StringArray blocks{"--bars", "2", "-q", "--set", "GLOBALDRYWET=1", "--set", "SOLOSELECT0=1"};
    juce::StringArray halfChance;
    for (int step = 0; step < 32; ++step)
    {
        blocks.addArray({"--set", "block0" + juce::String(step) + "=1"});
        // Each step gets level 100, chance 50 and one repeat. Only the chance differs from a
        // certain step.
        halfChance.addArray({"--step", "0:" + juce::String(step) + "=100,50,1"});
    }
    struct Case
    {
        const char* output;
        juce::StringArray arguments;
    };
    // certain.wav uses the same seed but gets no half-chance steps (see the check below). Any
    // difference from seed-1.wav therefore comes from the chance.
    const Case cases[] = {
        {"seed-1.wav", {"--seed", "1"}},
        {"seed-1-again.wav", {"--seed", "1"}},
        {"seed-1-lv2.wav", {"--seed", "1", "--format", "lv2"}},
        {"seed-2.wav", {"--seed", "2"}},
        {"certain.wav", {"--seed", "1"}},
    };
    for (const auto& c : cases)
    {
        auto arguments = blocks;
        if (juce::String(c.output) != "certain.wav")
            arguments.addArray(halfChance);
        arguments.addArray(c.arguments);
        arguments.addArray({"-o", c.output});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const auto rendered = [this](const char* name) { return folder.getChildFile(name); };
    // Running the same arguments twice must give an identical file, so nothing besides the seed
    // picks the steps.
    EXPECT_TRUE(rendered("seed-1-again.wav").hasIdenticalContentTo(rendered("seed-1.wav")));
    EXPECT_TRUE(rendered("seed-1-lv2.wav").hasIdenticalContentTo(rendered("seed-1.wav")));
    EXPECT_FALSE(rendered("certain.wav").hasIdenticalContentTo(rendered("seed-1.wav")))
        << "half-chance steps sound as certain ones";
    // Seeds 1 and 2 must pick different steps somewhere in the two bars.
    EXPECT_FALSE(rendered("seed-2.wav").hasIdenticalContentTo(rendered("seed-1.wav")));
}

// A preset record with StepValues and StepSeed sets them. A record without them empties the step
// entries but keeps the instance's current seed.
TEST_F(RenderCli, PresetsCarryStepsAndSeedAndOlderOnesLeaveEveryStepAtItsDefaults)
{
    for (const auto format : bothFormats)
    {
        SCOPED_TRACE(brambleway::nameOf(format));
        const juce::File built{format == brambleway::PluginFormat::vst3 ? BRAMBLEWAY_BUNDLE_PATH
                                                                        : BRAMBLEWAY_LV2_BUNDLE_PATH};
        // Each format gets its own copy of its bundle under a folder named after the format, so
        // changing one presets file does not affect the other.
        const auto copy = folder.getChildFile(brambleway::nameOf(format)).getChildFile(built.getFileName());
        ASSERT_TRUE(built.copyDirectoryTo(copy));

        // The factory presets as a file from before step values, and one record with them.
        const auto presetsFile = copy.getChildFile("BramblewayPresetsV3.json");
        auto json = juce::JSON::parse(juce::String(presetsFile.loadFileAsString().toRawUTF8()));
        auto* records = json.getProperty("Presets", {}).getArray();
        ASSERT_NE(records, nullptr);
        // Such a file has no patterns either: its blocks and step values are pattern 1.
        for (auto& record : *records)
            for (const auto* key : {"StepValues", "StepSeed", "Patterns"})
                record.getDynamicObject()->removeProperty(key);
        // A deep copy made by round-tripping through JSON text. juce::var shares its
        // DynamicObject, so changing a plain copy would also change the first record.
        auto stepped = juce::JSON::parse(juce::JSON::toString(records->getFirst()));
        stepped.getDynamicObject()->setProperty("PresetName", "Stepped");
        stepped.getDynamicObject()->setProperty(
            "StepValues",
            juce::JSON::parse(R"([{"line": 2, "step": 7, "level": 60, "chance": 40, "repeats": 3}])"));
        stepped.getDynamicObject()->setProperty("StepSeed", "18446744073709551557");
        records->add(stepped);
        ASSERT_TRUE(presetsFile.replaceWithText(juce::JSON::toString(json)));
        // The first record, now stripped, serves as the older preset.
        const auto older = records->getFirst().getProperty("PresetName", {}).toString();

        const auto render = [&](juce::StringArray arguments)
        {
            arguments.addArray({"-p", copy.getFullPathName(), "--bars", "1", "-q"});
            const auto run = runRenderer(arguments, folder);
            EXPECT_EQ(run.exitCode, 0) << arguments.joinIntoString(" ") << ": " << run.output;
        };
        // The older preset in a fresh instance: the reference sound for a state with no step
        // entries.
        render({"--preset", older, "-o", "fresh.wav"});
        // This sets up two step entries and seed 9, and saves them.
        render({"--step", "0:0=10,0,4", "--step", "3:12=0,30,2", "--seed", "9", "-o", "set-up.wav",
                "--save-state", "stepped.state"});
        // The older preset loaded over that state must sound like the fresh render, so it must
        // have cleared both entries.
        render({"--state", "stepped.state", "--preset", older, "-o", "older.wav", "--save-state",
                "older.state"});
        // The added record must bring its single entry and its own seed.
        render({"--preset", "Stepped", "-o", "stepped.wav", "--save-state", "new.state"});

        EXPECT_TRUE(folder.getChildFile("older.wav").hasIdenticalContentTo(folder.getChildFile("fresh.wav")));
        const auto afterOlder = stepValuesIn(folder.getChildFile("older.state"));
        ASSERT_NE(afterOlder, nullptr);
        EXPECT_TRUE(stepEntries(*afterOlder).isEmpty()) << stepEntries(*afterOlder).joinIntoString(" ");
        EXPECT_EQ(afterOlder->getStringAttribute("seed"), "9") << "the instance keeps its seed";

        const auto afterNew = stepValuesIn(folder.getChildFile("new.state"));
        ASSERT_NE(afterNew, nullptr);
        EXPECT_EQ(stepEntries(*afterNew), juce::StringArray({"2:7=60,40,3"}));
        EXPECT_EQ(afterNew->getStringAttribute("seed"), "18446744073709551557");
    }
}

namespace
{
// Samples in a sixteenth note at 120 bpm and 48 kHz, and the sixteenths in the two bars rendered; the
// first bar also carries the mix's ramp from the start, so only the second is judged.
constexpr int sixteenth = 6000;
// Two bars of 16 sixteenths each.
constexpr int sixteenths = 32;
// Judging starts at sixteenth 16, the first sixteenth of the second bar.
constexpr int firstJudged = 16;

// How far each sixteenth of the render is open, as the gain it put on a steady input: the output's
// saturation undone, averaged away from the block envelope's rise and fall.
std::vector<double> openings(const juce::AudioBuffer<float>& output, float input)
{
    std::vector<double> gains;
    for (int k = 0; k < sixteenths; ++k)
    {
        double sum = 0.0;
        for (int i = k * sixteenth + 200; i < (k + 1) * sixteenth - 200; ++i)
            sum += std::atanh((double) output.getSample(0, i)) / input;
        // The divisor 6000 − 400 = 5600 is the number of samples summed in the loop above.
        gains.push_back(sum / (sixteenth - 400));
    }
    return gains;
}

// The peak over the whole sixteenth, including its edges, so a closed step has to be silent
// throughout.
double loudestAway(const juce::AudioBuffer<float>& output, int k)
{
    return output.getMagnitude(0, k * sixteenth, sixteenth);
}
} // namespace

// Blocks and steps set after --edit-pattern N go into pattern N. Blocks set before it go into
// pattern 1. Only the pattern chosen with PATTERN is heard.
TEST_F(RenderCli, BlocksAndStepsAfterEditPatternGoIntoThatPatternWhichPlaysOnceChosen)
{
    // Only line 1 has blocks, and no effect to ring on: sixteenth k of the render is open at its level when
    // step k % 16 of the pattern playing is on, and closed (silent) otherwise. The grid is 16 steps of
    // sixteenths.
    constexpr float steady = 0.1f;
    // 32 sixteenths of 6000 samples make 192000 samples: exactly the two judged bars, at a steady
    // 0.1.
    juce::AudioBuffer<float> input(2, sixteenths * sixteenth);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(input.getWritePointer(ch), steady, input.getNumSamples());
    // 32-bit float keeps the 0.1 level exact.
    writeWav(folder.getChildFile("steady.wav"), input, 48000.0, 32);

    struct Case
    {
        const char* output;
        juce::StringArray arguments;
        std::map<int, double> open; // step of the pattern playing: its level
    };
    const auto patternThree = [](juce::StringArray more)
    {
        juce::StringArray arguments{"--edit-pattern", "3", "--set", "block00=1", "--step", "0:0=50,100,1"};
        arguments.addArray(more);
        return arguments;
    };
    // full.wav opens step 0 at full level in pattern 1. three plays pattern 3, so step 0 opens at
    // half. one.wav edits pattern 3 but plays pattern 1, which has no blocks, so everything stays
    // closed. three-after and one-before put block04 in pattern 1 and block00 in pattern 3, then
    // play one or the other.
    const Case cases[] = {
        {"full.wav", {"--set", "block00=1"}, {{0, 1.0}}},
        {"three.wav", patternThree({"--set", "PATTERN=3"}), {{0, 0.5}}},
        {"three-lv2.wav", patternThree({"--set", "PATTERN=3", "--format", "lv2"}), {{0, 0.5}}},
        {"one.wav", patternThree({}), {}},
        {"three-after.wav",
         {"--set", "block04=1", "--edit-pattern", "3", "--set", "block00=1", "--set", "PATTERN=3"},
         {{0, 1.0}}},
        {"one-before.wav", {"--set", "block04=1", "--edit-pattern", "3", "--set", "block00=1"}, {{4, 1.0}}},
    };

    // The first case, full.wav, sets the gain of a fully open step. Every later level is measured
    // against it, so that case has to stay first.
    double fullGain = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.output);
        auto arguments = c.arguments;
        arguments.addArray({"-i", "steady.wav", "-o", c.output, "-q", "--save-state", "saved.state", "--set",
                            "EFFECT0=NO EFFECT"});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto output = readWav(folder.getChildFile(c.output));
        ASSERT_EQ(output.getNumSamples(), input.getNumSamples());

        const auto gains = openings(output, steady);
        if (fullGain == 0.0)
            fullGain = gains[firstJudged];
        // This guards against a closed or silent reference, which would let every level check pass
        // near zero.
        ASSERT_GT(fullGain, 0.1);
        for (int k = firstJudged; k < sixteenths; ++k)
        {
            // The two judged bars repeat the 16-step grid. Sixteenth 20, for example, is step 4.
            const auto open = c.open.find(k % 16);
            if (open == c.open.end())
                EXPECT_LT(loudestAway(output, k), 1e-6) << "sixteenth " << k << " is closed";
            else
                EXPECT_NEAR(gains[(size_t) k], open->second * fullGain, 1e-4) << "sixteenth " << k;
        }
    }

    // The last render's state: pattern 1 holds the block set before the flag, pattern 3 the one after.
    juce::MemoryBlock block;
    // saved.state is overwritten by every case, so this reads the state of the last one,
    // one-before.wav.
    ASSERT_TRUE(brambleway::readStateFile(folder.getChildFile("saved.state"), block).wasOk());
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(xml, nullptr);
    // block04 was set before --edit-pattern and block00 after it. So 0/0/4 is pattern 1's entry
    // and 2/0/0 is pattern 3's.
    EXPECT_EQ(testing_support::patternEntriesIn(*xml),
              juce::StringArray({"0/0/4: on 1 level 100 chance 100 repeats 1",
                                 "2/0/0: on 1 level 100 chance 100 repeats 1"}));
}

namespace
{
// A song in 4/4 at one tempo.
SongGrid steadySong(int bpm, int sampleRate)
{
    // The tempo entry starts at bar 1, beat 1, and holds for the whole song.
    return {4, 4, {{1, 1, bpm}}, sampleRate};
}
} // namespace

// A change given as a bar, or as bar.beat, must first be heard on the sample where that position
// falls, at any tempo, sample rate, block size and format.
TEST_F(RenderCli, AChangeAtABarOrBeatLandsOnItsFirstSample)
{
    // The mix turns from wet to dry over a steady input: the render follows the one without the change
    // up to the change's sample and leaves it there.
    struct Case
    {
        const char* format;
        int bpm, sampleRate, blockSize;
        const char* position;
        int bar, beat;
    };
    // At 128 bpm and 44.1 kHz a beat is 20671.875 samples, so bar 2 starts at 82687.5. The
    // expected sample is whatever song.sampleAt gives for it. At 97 bpm a beat is about 27278.35
    // samples, so no position falls on a whole sample. The "1" case must differ from sample 0.
    const Case cases[] = {
        {"vst3", 120, 48000, 32, "2", 2, 1},    {"vst3", 120, 48000, 2048, "3.2", 3, 2},
        {"vst3", 97, 44100, 32, "3.2", 3, 2},   {"vst3", 97, 44100, 2048, "2", 2, 1},
        {"vst3", 97, 44100, 2048, "1.4", 1, 4}, {"vst3", 128, 44100, 512, "2.1", 2, 1}, // half a sample
        {"lv2", 97, 44100, 300, "2.3", 2, 3},   {"lv2", 120, 48000, 2048, "3.2", 3, 2},
        {"vst3", 120, 48000, 2048, "1", 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.format) + " at " + juce::String(c.bpm) + " bpm, " +
                     juce::String(c.sampleRate) + " Hz, blocks of " + juce::String(c.blockSize) + ", --at " +
                     c.position);
        const auto song = steadySong(c.bpm, c.sampleRate);
        // The length runs up to the start of bar 4, which is three bars. At 120 bpm and 48 kHz
        // that is 288000 samples.
        const auto length = (int) song.sampleAt(4);
        juce::AudioBuffer<float> steady(2, length);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(steady.getWritePointer(ch), 0.25f, length);
        writeWav(folder.getChildFile("steady.wav"), steady, c.sampleRate, 32);

        // GLOBALDRYWET=1 makes the mix fully wet until the change turns it dry.
        const juce::StringArray common{"-i",
                                       "steady.wav",
                                       "-q",
                                       "--format",
                                       c.format,
                                       "-t",
                                       juce::String(c.bpm),
                                       "-b",
                                       juce::String(c.blockSize),
                                       "--set",
                                       "GLOBALDRYWET=1"};
        // Two renders with the same settings, one with the change and one without. The first
        // sample at which they differ is where the change took effect.
        for (const auto& extra :
             {juce::StringArray{"-o", "still.wav"},
              juce::StringArray{"-o", "changed.wav", "--at", juce::String(c.position) + ":GLOBALDRYWET=0"}})
        {
            auto arguments = common;
            arguments.addArray(extra);
            const auto run = runRenderer(arguments, folder);
            ASSERT_EQ(run.exitCode, 0) << run.output;
        }
        const auto still = readWav(folder.getChildFile("still.wav"));
        const auto changed = readWav(folder.getChildFile("changed.wav"));
        ASSERT_EQ(changed.getNumSamples(), length);
        EXPECT_EQ(firstDifference(still, changed), song.sampleAt(c.bar, c.beat));
    }
}

// A render full of timed changes must be identical, byte for byte, in blocks of 32, 2048 and 300
// (the last in LV2).
TEST_F(RenderCli, ChangesDuringTheRenderSoundTheSameInAnyBlockSize)
{
    // At 97 bpm and 44100 Hz no beat starts on a block's edge, in blocks of 32 or 2048. The lines start
    // still: a line's volume ramps up from silence at the start in steps of the block.
    const juce::StringArray common{
        "--bars",          "4", "-t", "97", "-r", "44100", "-q", "--set", "PATTERNQUANT=At once", "--set",
        "GLOBALDRYWET=0.8"};
    // Among the changes are two at 4: "4:GLOBALDRYWET=0.5" and then "4:GLOBALDRYWET=0.2". Pattern
    // switches and a filter cutoff are also included, so more than the mix is timed.
    const juce::StringArray changes{
        "1.2:block00=1", "1.3:block08=1", "2:block04=1",        "2.2:CutOff0=800",    "3:PATTERN=2",
        "3:block012=1",  "3.4:PATTERN=1", "4:GLOBALDRYWET=0.5", "4:GLOBALDRYWET=0.2", "4.3:block00=0"};
    auto lastOnly = changes; // the last of two changes at one position is the one that stays
    // removeString drops every copy of the first change at 4. The result must still sound like the
    // full list.
    lastOnly.removeString("4:GLOBALDRYWET=0.5");

    struct Case
    {
        const char* output;
        juce::StringArray changes, arguments;
    };
    // unchanged.wav has no changes at all. It must differ, to show the changes are actually heard.
    const Case cases[] = {
        {"32.wav", changes, {"-b", "32"}},
        {"2048.wav", changes, {"-b", "2048"}},
        {"lv2-300.wav", changes, {"-b", "300", "--format", "lv2"}},
        {"last-only.wav", lastOnly, {"-b", "2048"}},
        {"unchanged.wav", {}, {"-b", "2048"}},
    };
    for (const auto& c : cases)
    {
        auto arguments = common;
        for (const auto& change : c.changes)
            arguments.addArray({"--at", change});
        arguments.addArray(c.arguments);
        arguments.addArray({"-o", c.output});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << arguments.joinIntoString(" ") << ": " << run.output;
    }

    const auto rendered = [this](const char* name) { return folder.getChildFile(name); };
    EXPECT_TRUE(rendered("2048.wav").hasIdenticalContentTo(rendered("32.wav")));
    EXPECT_TRUE(rendered("lv2-300.wav").hasIdenticalContentTo(rendered("32.wav")));
    EXPECT_TRUE(rendered("last-only.wav").hasIdenticalContentTo(rendered("32.wav")));
    EXPECT_FALSE(rendered("unchanged.wav").hasIdenticalContentTo(rendered("32.wav")));
}

namespace
{
// Times and lengths are in ticks. A note lasts 10 ticks unless one says otherwise.
struct Note
{
    int tick, note, length = 10;
};

// The notes in one track of a file in the given time format, after a tempo of 60 bpm the renderer ignores.
void writeMidiFile(const juce::File& file, const std::vector<Note>& notes, juce::MidiFile midi)
{
    // The tempo event is 1,000,000 µs per quarter note, which is 60 bpm.
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::tempoMetaEvent(1'000'000), 0);
    for (const auto& n : notes)
    {
        track.addEvent(juce::MidiMessage::noteOn(1, n.note, (juce::uint8) 100), n.tick);
        // Each note-off comes length ticks after its note-on, on channel 1 like the note-on.
        track.addEvent(juce::MidiMessage::noteOff(1, n.note), n.tick + n.length);
    }
    // Pairs each note-on with its note-off before the track is added.
    track.updateMatchedPairs();
    midi.addTrack(track);
    // The old file is deleted first because juce::FileOutputStream writes after an existing file's
    // contents instead of truncating it.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk());
    ASSERT_TRUE(midi.writeTo(stream));
}
} // namespace

// Notes in a MIDI file must take effect on their exact samples and give identical audio in any
// block size and either format. A file in SMPTE time must follow real time instead of the tempo.
TEST_F(RenderCli, MidiNotesRestartALineAndSwitchPatternsOnTheirSamplesAtAnyBlockSize)
{
    // 97 bpm at 44100 Hz: no tick of 960 to the quarter lands on a whole sample by chance. Line 1 restarts
    // on note 60; note 37 plays pattern 2, where line 1 has no blocks, so the note 60 after it is silent,
    // until note 36 brings pattern 1 back. The cycle lasts longer than the render after the first note.
    constexpr int tpq = 960, bpm = 97, rate = 44100;
    // At 97 bpm and 44.1 kHz one tick is 44100 × 60 / (97 × 960) ≈ 28.41 samples, so tick 1291
    // falls near sample 36683.7.
    const std::vector<Note> notes{{1291, 60}, {1901, 37}, {2203, 60}, {2597, 36}, {3217, 60}};
    juce::MidiFile quarters, smpte;
    quarters.setTicksPerQuarterNote(tpq);
    // 25 frames per second times 40 ticks per frame gives 1000 ticks per second.
    smpte.setSmpteTimeFormat(25, 40); // a thousand ticks a second, whatever the tempo
    writeMidiFile(folder.getChildFile("notes.mid"), notes, quarters);
    // Only the first note goes into the SMPTE file.
    writeMidiFile(folder.getChildFile("smpte.mid"), {notes[0]}, smpte);
    // Three seconds of steady input.
    writeWav(folder.getChildFile("steady.wav"), steadySignal(2, 3 * rate, 0.25f), rate, 32);

    struct Case
    {
        const char* format;
        int blockSize;
        const char* output;
    };
    const Case cases[] = {{"vst3", 32, "32.wav"},
                          {"vst3", 2048, "2048.wav"},
                          {"lv2", 300, "lv2.wav"},
                          {"vst3", 512, "smpte.wav"}};
    for (const auto& c : cases)
    {
        // Only the smpte.wav case reads the SMPTE file. Every other case reads the tick-based one.
        const auto file = juce::String(c.output) == "smpte.wav" ? "smpte.mid" : "notes.mid";
        auto arguments = lineOneAlone("Note restart");
        arguments.addArray({"--set", "PATTERNQUANT=At once", "-i", "steady.wav", "--midi", file, "-t",
                            juce::String(bpm), "-b", juce::String(c.blockSize), "--format", c.format, "-o",
                            c.output});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const auto rendered = [this](const char* name) { return folder.getChildFile(name); };
    EXPECT_TRUE(rendered("2048.wav").hasIdenticalContentTo(rendered("32.wav")));
    EXPECT_TRUE(rendered("lv2.wav").hasIdenticalContentTo(rendered("32.wav")));

    const auto song = steadySong(bpm, rate);
    const auto first = song.sampleAtTick(notes[0].tick, tpq);
    // Only the first and the fifth notes are expected to open the gate. Note 37 switches to
    // pattern 2, so note 60 at tick 2203 stays silent.
    EXPECT_EQ(openingsFrom(readWav(rendered("32.wav")), first),
              (std::vector<juce::int64>{first, song.sampleAtTick(notes[4].tick, tpq)}));
    // The SMPTE file's note in milliseconds, as samples rounded to the nearest.
    const auto smpteOpenings = openingsFrom(readWav(rendered("smpte.wav")), 1);
    ASSERT_FALSE(smpteOpenings.empty());
    EXPECT_EQ(smpteOpenings.back(), ((juce::int64) notes[0].tick * rate + 500) / 1000);
}

namespace
{
// Clicks of one sample at 0.9 over a steady level below the hit threshold (-20 dB).
juce::AudioBuffer<float> clickTrack(const std::vector<juce::int64>& clicks, int channels, int length,
                                    float steady)
{
    // Each click is written into every channel, replacing the steady sample at that position.
    auto audio = steadySignal(channels, length, steady);
    for (int ch = 0; ch < channels; ++ch)
        for (auto click : clicks)
            audio.setSample(ch, (int) click, 0.9f);
    return audio;
}

// The clicks that restart: each one at least the hold after the last that did.
std::vector<juce::int64> restartsOf(const std::vector<juce::int64>& clicks, juce::int64 hold)
{
    std::vector<juce::int64> restarts;
    for (auto click : clicks)
        if (restarts.empty() || click - restarts.back() >= hold)
            restarts.push_back(click);
    return restarts;
}
} // namespace

TEST_F(RenderCli, ClicksInTheSidechainOrTheInputRestartAHitLineOnTheirSamples)
{
    // A step lasts 125 ms at 120 bpm, the hold 500 ms: the click 300 ms after another falls on a closed
    // gate, so it would open one if it restarted the line.
    for (const int rate : {44100, 48000, 96000})
    {
        SCOPED_TRACE(rate);
        // The multiplication is done in 64 bits before dividing, so there is no rounding to a
        // whole millisecond. For example, 2000 ms at 96 kHz is 192000 samples.
        const auto ms = [rate](int milliseconds) { return (juce::int64) milliseconds * rate / 1000; };
        // The added offsets place the clicks off the round millisecond positions, and so off any
        // regular block edge.
        const std::vector<juce::int64> clicks{ms(300) + 3, ms(1000) + 200, ms(1300) + 7, ms(1600) + 511};
        const auto length = (int) ms(2000);
        const auto expected = restartsOf(clicks, ms(500));
        ASSERT_EQ(expected.size(), 3u);

        writeWav(folder.getChildFile("clicks.wav"), clickTrack(clicks, 1, length, 0.0f), rate, 32);
        // 0.05 is about −26 dB, below the −20 dB threshold, so only the clicks can trigger hits.
        writeWav(folder.getChildFile("clicks-over-steady.wav"), clickTrack(clicks, 2, length, 0.05f), rate,
                 32);
        // At 0.25, about −12 dB, the main input is above the threshold. In the side-chain cases
        // the line must therefore listen to the side-chain.
        writeWav(folder.getChildFile("steady.wav"), steadySignal(2, length, 0.25f), rate, 32);
        // Heard from the main input, the steady level there (above the threshold) would hit only once. The
        // LV2 build has no side-chain: it hears the clicks in its input.
        const juce::StringArray cases[] = {
            {"-i", "steady.wav", "--sidechain", "clicks.wav", "-b", "512"},
            {"-i", "steady.wav", "--sidechain", "clicks.wav", "-b", "37"},
            {"-i", "clicks-over-steady.wav", "-b", "512"},
            {"-i", "clicks-over-steady.wav", "-b", "512", "--format", "lv2"},
        };
        for (const auto& extra : cases)
        {
            SCOPED_TRACE(extra.joinIntoString(" "));
            auto arguments = lineOneAlone("Hit");
            // A hold of 500 ms, the one restartsOf uses above.
            arguments.addArray({"--set", "HITHOLD=500", "-o", "out.wav"});
            arguments.addArray(extra);
            const auto run = runRenderer(arguments, folder);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            // Openings are counted from the first click. Only the clicks that restart should open
            // the gate.
            EXPECT_EQ(openingsFrom(readWav(folder.getChildFile("out.wav")), clicks[0]), expected);
        }
    }
}

// A change at a song position must fall on that position's sample, counted from the render's
// start. This must hold through tempo changes, other meters and a start other than 1.1.
TEST_F(RenderCli, AChangeLandsOnItsSongsSampleThroughTheTempoMapTheMeterAndTheStart)
{
    struct Case
    {
        const char* format;
        int blockSize;
        Song song;
        int bar, beat;
    };
    // The optional last two numbers of a Song are its start bar and beat, for example a start at
    // 4.3 in 7/8. The 5/16 case changes tempo within bar 1 and starts at 1.2.
    const Case cases[] = {
        {"vst3", 512, {4, 4, {{1, 1, 120}, {2, 1, 97}}, 44100}, 3, 2},
        {"vst3", 2048, {7, 8, {{1, 1, 97}, {3, 4, 131}, {5, 1, 83}}, 44100, 4, 3}, 5, 6},
        {"lv2", 300, {3, 4, {{1, 1, 128}, {2, 3, 61}}, 48000, 2, 1}, 3, 1},
        // After the change bar 3 lies halfway between two samples: the later one.
        {"vst3", 32, {4, 4, {{1, 1, 120}, {2, 1, 128}}, 44100, 2, 1}, 3, 1},
        // Bar 13 is bar 13 wherever the render starts.
        {"vst3", 512, {4, 4, {{1, 1, 120}}, 48000, 9, 1}, 13, 1},
        {"lv2", 1000, {5, 16, {{1, 1, 150}, {1, 4, 75}}, 8000, 1, 2}, 2, 5},
    };
    for (const auto& c : cases)
    {
        const auto arguments = c.song.arguments();
        SCOPED_TRACE(juce::String(c.format) + ", blocks of " + juce::String(c.blockSize) + ", " +
                     arguments.joinIntoString(" ") + ", --at " + Song::place(c.bar, c.beat));
        // Render sample 0 is the song's start position, so the song sample is shifted by the
        // start's own sample.
        const auto expected = c.song.grid().sampleAt(c.bar, c.beat) - c.song.firstSample();
        // A quarter of a second of input runs past the change, so the change is heard before the
        // render ends.
        const auto length = (int) expected + c.song.sampleRate / 4;
        writeWav(folder.getChildFile("steady.wav"), steadySignal(2, length, 0.25f), c.song.sampleRate, 32);

        juce::StringArray common{
            "-i",    "steady.wav",    "-q", "--format", c.format, "-b", juce::String(c.blockSize),
            "--set", "GLOBALDRYWET=1"};
        common.addArray(arguments);
        for (const auto& extra :
             {juce::StringArray{"-o", "still.wav"},
              juce::StringArray{"-o", "changed.wav", "--at", Song::place(c.bar, c.beat) + ":GLOBALDRYWET=0"}})
        {
            auto all = common;
            all.addArray(extra);
            const auto run = runRenderer(all, folder);
            ASSERT_EQ(run.exitCode, 0) << run.output;
        }
        const auto changed = readWav(folder.getChildFile("changed.wav"));
        ASSERT_EQ(changed.getNumSamples(), length);
        EXPECT_EQ(firstDifference(readWav(folder.getChildFile("still.wav")), changed), expected);
    }
}

// With --loop 2-3, the mix's turns at 2.2 and 2.4 must recur on every pass. When the render starts
// inside the loop at 2.3, the turn at 2.2 comes only after the first jump.
TEST_F(RenderCli, ALoopPlaysItsChangesAgainOnEveryPassAndTakesThoseBeforeTheStartAfterTheJump)
{
    // The mix turns dry at 2.2 and wet at 2.4 of each pass of the loop over bar 2: the output follows a
    // render that stays wet, or one that stays dry, up to the sample before a turn and leaves it there.
    const Song song{4, 4, {{1, 1, 120}, {2, 3, 97}}, 44100};
    const auto grid = song.grid();
    // The loop runs from the start of bar 2 to the start of bar 3. The tempo changes to 97 bpm
    // partway through it.
    const auto loopStart = grid.sampleAt(2), loopEnd = grid.sampleAt(3);
    // Up to the loop's end, then two more passes, plus 1000 samples.
    const int length = (int) (loopEnd + 2 * (loopEnd - loopStart) + 1000);
    writeWav(folder.getChildFile("steady.wav"), steadySignal(2, length, 0.25f), song.sampleRate, 32);

    // One start before the loop, and one inside it, after the turn at 2.2.
    for (const auto& [startBar, startBeat] : {std::pair{1, 1}, std::pair{2, 3}})
    {
        auto started = song;
        started.startBar = startBar;
        started.startBeat = startBeat;
        SCOPED_TRACE("--start " + Song::place(startBar, startBeat));
        auto common = started.arguments();
        common.addArray({"-i", "steady.wav", "-q", "-b", "512", "--loop", "2-3"});
        struct Render
        {
            const char* output;
            juce::StringArray arguments;
        };
        const Render renders[] = {
            {"wet.wav", {}},
            {"dry.wav", {"--set", "GLOBALDRYWET=0"}},
            {"looped.wav", {"--at", "2.2:GLOBALDRYWET=0", "--at", "2.4:GLOBALDRYWET=1"}},
        };
        for (const auto& r : renders)
        {
            auto arguments = common;
            arguments.addArray(r.arguments);
            arguments.addArray({"-o", r.output});
            const auto run = runRenderer(arguments, folder);
            ASSERT_EQ(run.exitCode, 0) << arguments.joinIntoString(" ") << ": " << run.output;
        }

        const auto firstSample = started.firstSample();
        // Ordered by render sample, so the turns are checked in the order they sound.
        std::map<juce::int64, bool> turns; // render sample: dry from there
        // whereSounds gives every render sample at which a song position is heard, one for each
        // pass.
        for (const auto& [bar, beat, toDry] : {std::tuple{2, 2, true}, std::tuple{2, 4, false}})
            for (const auto at :
                 whereSounds(grid.sampleAt(bar, beat), firstSample, loopStart, loopEnd, length))
                turns[at] = toDry;
        // Both turns recur across the passes, giving at least five turns in all.
        ASSERT_GE(turns.size(), 5u);

        const auto wet = readWav(folder.getChildFile("wet.wav")),
                   dry = readWav(folder.getChildFile("dry.wav")),
                   looped = readWav(folder.getChildFile("looped.wav"));
        ASSERT_EQ(looped.getNumSamples(), length);
        // Wet and dry must differ somewhere, or the comparisons below would show nothing.
        ASSERT_NE(firstDifference(wet, dry), length);
        int effective = 0;
        bool isDry = false;
        for (const auto& [at, toDry] : turns)
        {
            // A turn to the mix that is already playing changes nothing audible, so it is skipped.
            if (toDry == isDry)
                continue; // the mix it has already
            SCOPED_TRACE("sample " + juce::String(at) + (toDry ? " to dry" : " to wet"));
            const auto& before = isDry ? dry : wet;
            // The sample just before the turn still matches the render of the previous mix. The
            // sample at the turn must differ from it.
            EXPECT_EQ(looped.getSample(0, (int) at - 1), before.getSample(0, (int) at - 1));
            EXPECT_NE(looped.getSample(0, (int) at), before.getSample(0, (int) at));
            isDry = toDry;
            ++effective;
        }
        EXPECT_GE(effective, 4);
    }
}

// Notes must land on their song samples through three tempos, counted from a start at 1.3. The
// note before the start must have no effect.
TEST_F(RenderCli, MidiNotesLandOnTheSongsSamplesThroughTheTempoMapFromTheStartOn)
{
    // Line 1 restarts on each note, all within a cycle of the one before; the note before --start is
    // dropped, so the render sounds as one of a file without it.
    constexpr int tpq = 960;
    const Song song{4, 4, {{1, 1, 97}, {2, 3, 131}, {3, 2, 83}}, 44100, 1, 3};
    const std::vector<Note> kept{{2500, 60}, {5900, 60}, {9000, 60}, {11000, 60}};
    auto all = kept;
    // The extra note at tick 1000 falls before the start. The start, 1.3, is two beats (1920
    // ticks) into bar 1.
    all.insert(all.begin(), Note{1000, 60});
    juce::MidiFile file;
    file.setTicksPerQuarterNote(tpq);
    writeMidiFile(folder.getChildFile("all.mid"), all, file);
    writeMidiFile(folder.getChildFile("kept.mid"), kept, file);

    const auto grid = song.grid();
    // The render runs from the start to tick 12500, past the last kept note at 11000.
    const auto length = (int) (grid.sampleAtTick(12500, tpq) - song.firstSample());
    writeWav(folder.getChildFile("steady.wav"), steadySignal(2, length, 0.25f), song.sampleRate, 32);
    std::vector<juce::int64> expected;
    for (const auto& note : kept)
        expected.push_back(grid.sampleAtTick(note.tick, tpq) - song.firstSample());

    struct Case
    {
        const char* midi;
        juce::StringArray arguments;
        const char* output;
    };
    // The random block sizes change within a single render, so notes and tempo changes fall at
    // varying points inside blocks.
    const Case cases[] = {
        {"all.mid", {"-b", "32"}, "32.wav"},
        {"all.mid", {"-b", "2048"}, "2048.wav"},
        {"all.mid", {"-b", "300", "--format", "lv2"}, "lv2.wav"},
        {"all.mid", {"-b", "random"}, "random.wav"},
        {"kept.mid", {"-b", "2048"}, "kept.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.output);
        auto arguments = lineOneAlone("Note restart");
        arguments.addArray(song.arguments());
        arguments.addArray(c.arguments);
        arguments.addArray({"-i", "steady.wav", "--midi", c.midi, "-o", c.output});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Openings are counted from the first kept note. Each must sit exactly on its own note's
        // sample.
        EXPECT_EQ(openingsFrom(readWav(folder.getChildFile(c.output)), expected.front()), expected);
    }
    // A file that also holds the dropped note must render exactly like one without it.
    EXPECT_TRUE(folder.getChildFile("32.wav").hasIdenticalContentTo(folder.getChildFile("kept.wav")));
}

// A note held across the loop's jump must end at the jump. It must sound again only when it comes
// around on the next pass.
TEST_F(RenderCli, ALoopPlaysItsNotesAgainOnEveryPassAndEndsTheOnesStillHeldAtTheJump)
{
    // Line 1 sounds while a note is held, from the note on. The note starts a bar into the loop and is
    // held past its end, three beats later: were it not ended at the jump, the line's cycle (a bar) would
    // open it again a beat after the jump, before the note comes round again.
    constexpr int tpq = 960;
    const Song song{4, 4, {{1, 1, 120}, {2, 3, 90}}, 48000};
    // Tick 7680 is the start of bar 3 (eight beats), so the note starts 20 ticks later. It lasts
    // 3000 ticks and ends at tick 10700, past the loop's end at 3.4 (tick 10560).
    const Note held{8 * tpq + 20, 60, 3000};
    juce::MidiFile file;
    file.setTicksPerQuarterNote(tpq);
    writeMidiFile(folder.getChildFile("held.mid"), {held}, file);

    const auto grid = song.grid();
    const auto loopStart = grid.sampleAt(2), loopEnd = grid.sampleAt(3, 4);
    // Up to the loop's end, then three more passes.
    const int length = (int) (loopEnd + 3 * (loopEnd - loopStart));
    writeWav(folder.getChildFile("steady.wav"), steadySignal(2, length, 0.25f), song.sampleRate, 32);
    const auto expected = whereSounds(grid.sampleAtTick(held.tick, tpq), 0, loopStart, loopEnd, length);
    // One opening on the first pass and one on each of the three repeats.
    ASSERT_EQ(expected.size(), 4u);

    for (const auto* format : {"vst3", "lv2"})
    {
        SCOPED_TRACE(format);
        auto arguments = lineOneAlone("Note gate");
        arguments.addArray(song.arguments());
        arguments.addArray({"-b", "512", "--format", format, "--loop", "2-3.4", "-i", "steady.wav", "--midi",
                            "held.mid", "-o", "out.wav"});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(openingsFrom(readWav(folder.getChildFile("out.wav")), 1), expected);
    }
}

// A tempo map, a loop from 2.2 to 3.4 and timed changes must give identical audio in fixed, random
// and LV2 block sizes.
TEST_F(RenderCli, ATempoMapAndALoopSoundTheSameInAnyBlockSize)
{
    // The lines start still and are set going after the start, as in the test of changes above; the
    // tempo changes and the loop's jump fall inside blocks of 32 and of 2048 samples.
    const Song song{4, 4, {{1, 1, 97}, {2, 3, 131}, {3, 2, 83}}, 44100, 1, 2};
    const juce::StringArray changes{"1.3:block00=1", "1.4:block08=1", "2:block04=1", "2.2:CutOff0=800",
                                    "3.3:GLOBALDRYWET=0.5"};
    auto common = song.arguments();
    common.addArray(
        {"--bars", "6", "-r", "44100", "-q", "--loop", "2.2-3.4", "--set", "PATTERNQUANT=At once"});
    for (const auto& change : changes)
        common.addArray({"--at", change});

    struct Case
    {
        const char* output;
        juce::StringArray arguments;
    };
    const Case cases[] = {
        {"32.wav", {"-b", "32"}},
        {"2048.wav", {"-b", "2048"}},
        {"lv2-300.wav", {"-b", "300", "--format", "lv2"}},
        {"512.wav", {"-b", "512"}},
        {"random.wav", {"-b", "random"}},
        {"lv2-random.wav", {"-b", "random:99", "--format", "lv2"}},
    };
    for (const auto& c : cases)
    {
        auto arguments = common;
        arguments.addArray(c.arguments);
        arguments.addArray({"-o", c.output});
        const auto run = runRenderer(arguments, folder);
        ASSERT_EQ(run.exitCode, 0) << arguments.joinIntoString(" ") << ": " << run.output;
    }
    auto steady = common;
    // Removes every --tempo-at flag and the two values this song's arguments give with it, leaving
    // the song at its first tempo.
    steady.removeString("--tempo-at");
    steady.removeString("2.3:131");
    steady.removeString("3.2:83");
    steady.addArray({"-b", "2048", "-o", "steady.wav"});
    // A render without the later tempos must differ, to show they are actually heard.
    const auto run = runRenderer(steady, folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto rendered = [this](const char* name) { return folder.getChildFile(name); };
    EXPECT_TRUE(rendered("2048.wav").hasIdenticalContentTo(rendered("32.wav")));
    EXPECT_TRUE(rendered("lv2-300.wav").hasIdenticalContentTo(rendered("32.wav")));
    // Blocks of every size from 1 to 2048 and empty ones between them, through the changes, the tempos
    // and the loop's jumps.
    EXPECT_TRUE(rendered("random.wav").hasIdenticalContentTo(rendered("512.wav")));
    EXPECT_TRUE(rendered("lv2-random.wav").hasIdenticalContentTo(rendered("512.wav")));
    EXPECT_FALSE(rendered("steady.wav").hasIdenticalContentTo(rendered("32.wav")))
        << "the tempo changed nothing";
}

// Random block sizes must include empty blocks and very small ones, and reach more than half the
// largest allowed. The same seed must always draw the same sequence.
TEST(RandomBlockSizes, RangeFromEmptyToTheLargestAndRepeatWithTheirSeed)
{
    const auto draw = [](std::uint64_t seed)
    {
        // With a seed, the sizes are drawn up to BlockSizes::mostDrawn, whatever maximum is passed
        // (512 here), as the check on largest() below shows.
        brambleway::BlockSizes sizes(512, seed);
        std::vector<int> drawn(4000);
        for (auto& size : drawn)
            size = sizes.next();
        return drawn;
    };
    const auto drawn = draw(brambleway::BlockSizes::defaultSeed);
    // A size of 0 must occur among 4000 draws, so empty blocks are tried.
    EXPECT_EQ(*std::min_element(drawn.begin(), drawn.end()), 0);
    const int largest = *std::max_element(drawn.begin(), drawn.end());
    EXPECT_LE(largest, brambleway::BlockSizes::mostDrawn);
    EXPECT_GT(largest, brambleway::BlockSizes::mostDrawn / 2);
    for (const int size : {1, 2, 3})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), size), drawn.end()) << size;
    EXPECT_EQ(draw(brambleway::BlockSizes::defaultSeed), drawn);
    // Seeds that differ only in the bits juce::Random drops still draw other sizes.
    EXPECT_NE(draw(brambleway::BlockSizes::defaultSeed + (1ull << 60)), drawn);
    EXPECT_EQ(brambleway::BlockSizes(512, brambleway::BlockSizes::defaultSeed).largest(),
              brambleway::BlockSizes::mostDrawn);

    // Without a seed, every block has the given size, and largest() reports that size.
    brambleway::BlockSizes fixed(300, std::nullopt);
    EXPECT_EQ(fixed.largest(), 300);
    EXPECT_EQ(fixed.next(), 300);
}
