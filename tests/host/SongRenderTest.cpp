// Songs on the "Song" clock rendered by brambleway-render through both bundles, in blocks of 32, 509 and
// 2048 samples and of random sizes: a song sounds the same however a host cuts it into blocks, wherever it
// starts playing and on every pass of a loop, and its steps land where the song's grid puts them.

#include "RenderCliRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace
{
using namespace testing_support::render_cli;
using testing_support::SongGrid;

const char* const formats[] = {"vst3", "lv2"};
const char* const blockSizes[] = {"32", "509", "2048", "random"};

// One render: the file it writes and its arguments.
struct Render
{
    juce::String output;
    juce::StringArray arguments;
};

// The same song through both formats at every block size. The first is the one the others are held to.
std::vector<Render> everyWay(const juce::String& name, const juce::StringArray& arguments)
{
    std::vector<Render> renders;
    for (const auto* format : formats)
        for (const auto* blockSize : blockSizes)
        {
            Render render{name + "-" + format + "-" + blockSize + ".wav", arguments};
            render.arguments.addArray({"-q", "--format", format, "-b", blockSize, "-o", render.output});
            renders.push_back(render);
        }
    return renders;
}

// Runs the renders two at a time, one for each core, and reads what they wrote; an empty buffer where a
// render failed, whose messages the test has shown.
std::vector<juce::AudioBuffer<float>> renderAll(const std::vector<Render>& renders, const juce::File& folder)
{
    constexpr size_t atOnce = 2;
    std::vector<juce::AudioBuffer<float>> outputs;
    for (size_t first = 0; first < renders.size(); first += atOnce)
    {
        std::vector<std::unique_ptr<juce::ChildProcess>> running;
        for (size_t i = first; i < std::min(first + atOnce, renders.size()); ++i)
        {
            running.push_back(std::make_unique<juce::ChildProcess>());
            EXPECT_TRUE(running.back()->start(
                juce::StringArray{"/bin/sh", "-c", rendererCommand(renders[i].arguments, folder)}));
        }
        for (size_t i = 0; i < running.size(); ++i)
        {
            const auto& render = renders[first + i];
            const auto messages = running[i]->readAllProcessOutput();
            running[i]->waitForProcessToFinish(60000);
            EXPECT_EQ(running[i]->getExitCode(), 0u)
                << render.arguments.joinIntoString(" ") << ": " << messages;
            outputs.push_back(readWav(folder.getChildFile(render.output)));
        }
    }
    return outputs;
}

// Where two renders part, over a stretch of each.
struct Difference
{
    juce::int64 first = -1; // samples into the stretch; -1 when they agree throughout
    juce::int64 last = -1;
    float largest = 0.0f;

    friend std::ostream& operator<<(std::ostream& out, const Difference& d)
    {
        if (d.first < 0)
            return out << "identical";
        return out << "first differing sample " << d.first << ", last " << d.last << ", largest difference "
                   << d.largest;
    }
};

Difference differenceOf(const juce::AudioBuffer<float>& a, juce::int64 fromA,
                        const juce::AudioBuffer<float>& b, juce::int64 fromB, juce::int64 count)
{
    Difference difference;
    for (juce::int64 i = 0; i < count; ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
        {
            const float d = std::abs(a.getSample(ch, (int) (fromA + i)) - b.getSample(ch, (int) (fromB + i)));
            if (d == 0.0f)
                continue;
            if (difference.first < 0)
                difference.first = i;
            difference.last = i;
            difference.largest = juce::jmax(difference.largest, d);
        }
    return difference;
}

// Every render sounds as the first, sample for sample.
void expectAllAsTheFirst(const std::vector<Render>& renders,
                         const std::vector<juce::AudioBuffer<float>>& outputs)
{
    const auto& reference = outputs.front();
    for (size_t i = 1; i < outputs.size(); ++i)
    {
        ASSERT_EQ(outputs[i].getNumSamples(), reference.getNumSamples()) << renders[i].output;
        EXPECT_EQ(differenceOf(outputs[i], 0, reference, 0, reference.getNumSamples()).first, -1)
            << renders[i].output << " against " << renders.front().output << ": "
            << differenceOf(outputs[i], 0, reference, 0, reference.getNumSamples());
    }
}

// Noise whose level wanders slowly, over a sine that glides upwards: no stretch of it sounds like another.
juce::AudioBuffer<float> wanderingNoise(int length, double sampleRate)
{
    juce::Random random(8128);
    juce::AudioBuffer<float> audio(2, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const auto level = (float) (0.25 + 0.15 * std::sin(juce::MathConstants<double>::twoPi * t / 7.3));
        const auto sweep =
            (float) (0.2 * std::sin(juce::MathConstants<double>::twoPi * (80.0 + 15.0 * t) * t));
        audio.setSample(0, i, level * (random.nextFloat() * 2.0f - 1.0f) + sweep);
        audio.setSample(1, i, level * (random.nextFloat() * 2.0f - 1.0f) - sweep);
    }
    return audio;
}

juce::AudioBuffer<float> tail(const juce::AudioBuffer<float>& audio, int from)
{
    juce::AudioBuffer<float> rest(audio.getNumChannels(), audio.getNumSamples() - from);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        rest.copyFrom(ch, 0, audio, ch, from, rest.getNumSamples());
    return rest;
}

// The first sample at or after a position of the song: where a step that begins there starts to sound.
juce::int64 firstSampleFrom(const SongGrid& grid, SongGrid::Fraction quarters)
{
    const auto exact = grid.exactSampleAt(quarters);
    return (juce::int64) -SongGrid::Fraction(-exact.numerator, exact.denominator).floor();
}

// Lines 1 and 2 apart: line 1 panned hard left, line 2 hard right, every line wet and without an effect,
// gates of a 32nd note that close before the next sixteenth.
juce::StringArray twoGatesApart()
{
    juce::StringArray arguments{"--set", "CLOCK=Song", "--set", "GLOBALDRYWET=1", "--set", "LINEPAN0=-1",
                                "--set", "LINEPAN1=1", "--set", "Dur0=32n",       "--set", "Dur1=32n"};
    for (int line = 0; line < 5; ++line)
        arguments.addArray({"--set", "EFFECT" + juce::String(line) + "=NO EFFECT"});
    return arguments;
}

// The song of the start and loop checks: 240 bpm in 4/4 at 44.1 kHz, a bar a second.
constexpr int rate = 44100, bar = 44100;
// A block sounding where playback starts or jumps comes in over 3 ms.
constexpr int fade = 3 * rate / 1000 + 1;

// Three lines with steps of every kind: levels, chances dealt by the seed, repeats, swing on two lines, a
// line filter on its synced LFO and a synced tremolo after it, restarts every third bar, and two patterns
// whose changes land on bar lines. The filtered line is silent for the last beat before bar 9, so that its
// filter has forgotten the bars before when a render starts there. Line 1's swung step 1 sounds across
// bar 9.
juce::StringArray richSong(int startBar)
{
    juce::StringArray arguments{
        "-t",    "240",        "--start", juce::String(startBar), "--seed", "777",
        "--set", "CLOCK=Song", "--set",   "GlobalRestncBar=3",    "--set",  "PATTERNQUANT=Bar"};
    for (int line = 0; line < 5; ++line)
        arguments.addArray({"--set", "EFFECT" + juce::String(line) + "=NO EFFECT"});
    // The filter envelope starts where the audio block does, not on its gate's sample: it stays out.
    for (const auto* setting : {"FILTERTYPE2=LowPass", "CutOff2=1500",     "ENVNAME2=0",
                                "LFOSYNC2=On",         "LFOSYNCFREQ2=1/4", "LFODEPTH2=5",
                                "EFFECT2=TREMOLO",     "TREMOLOSYNC2=On",  "TREMOLOFREQSYNC2=1/8",
                                "TREMOLODEPTH2=0.8",   "GridNum0=5",       "SWING0=58",
                                "GridNum1=7",          "Speed1=16nt",      "SWING1=62",
                                "GridNum2=12",         "Speed2=8n",        "Dur2=16n",
                                "block00=1",           "block02=1",        "block03=1",
                                "block10=1",           "block11=1",        "block13=1",
                                "block15=1",           "block20=1",        "block23=1",
                                "block27=1",           "block29=1"})
        arguments.addArray({"--set", setting});
    arguments.addArray({"--step", "0:2=60,70,2", "--step", "0:3=100,40,1", "--step", "1:1=80,100,3", "--step",
                        "1:5=50,50,2", "--step", "2:7=100,60,1", "--edit-pattern", "2"});
    for (const auto* block :
         {"block01", "block04", "block10", "block12", "block14", "block25", "block26", "block211"})
        arguments.addArray({"--set", juce::String(block) + "=1"});
    arguments.addArray({"--step", "1:4=70,60,2"});
    return arguments;
}

// Pattern 2 asked for in bar 5, playing from bar 6 (a render that starts later asks for it at once), pattern
// 1 from bar 11 and pattern 2 again from bar 12.
juce::StringArray patternChanges(int startBar)
{
    juce::StringArray arguments{"--at", "10.2:PATTERN=1", "--at", "11.4:PATTERN=2"};
    arguments.addArray(startBar < 6 ? juce::StringArray{"--at", "5.3:PATTERN=2"}
                                    : juce::StringArray{"--set", "PATTERN=2"});
    return arguments;
}

class SongRender : public RenderCli
{
protected:
    // A render of the whole song and one from bar 9 over the same input cut there, every way.
    void renderFromBarOneAndNine(const juce::StringArray& extra, int bars)
    {
        const auto input = wanderingNoise(bars * bar, rate);
        writeWav(folder.getChildFile("song.wav"), input, rate, 32);
        writeWav(folder.getChildFile("from9.wav"), tail(input, 8 * bar), rate, 32);
        for (const auto& [startBar, file] : {std::pair{1, "song.wav"}, std::pair{9, "from9.wav"}})
        {
            auto arguments = richSong(startBar);
            arguments.addArray(patternChanges(startBar));
            arguments.addArray(extra);
            arguments.addArray({"-i", file});
            const auto renders = everyWay("bar" + juce::String(startBar), arguments);
            const auto outputs = renderAll(renders, folder);
            SCOPED_TRACE("from bar " + juce::String(startBar));
            expectAllAsTheFirst(renders, outputs);
            (startBar == 1 ? whole : fromBar9) = {renders, outputs};
        }
    }

    struct Renders
    {
        std::vector<Render> renders;
        std::vector<juce::AudioBuffer<float>> outputs;
    };
    Renders whole, fromBar9;
};
} // namespace

TEST_F(SongRender, AStartAtBarNineSoundsAsTheWholeSongFromThereEveryWay)
{
    renderFromBarOneAndNine({}, 12);
    const auto& song = whole.outputs.front();
    ASSERT_EQ(song.getNumSamples(), 12 * bar);
    ASSERT_GT(song.getMagnitude(8 * bar, 4 * bar), 0.05f);
    for (size_t i = 0; i < fromBar9.outputs.size(); ++i)
    {
        const auto& started = fromBar9.outputs[i];
        ASSERT_EQ(started.getNumSamples(), 4 * bar);
        const auto difference = differenceOf(started, fade, song, 8 * bar + fade, 4 * bar - fade);
        EXPECT_EQ(difference.first, -1) << fromBar9.renders[i].output << " against bar 9 on of "
                                        << whole.renders.front().output << ", from 3 ms in: " << difference;
    }
}

TEST_F(SongRender, EffectsWithMemoryForgetTheBarsBeforeAStartAndThenSoundAsTheWholeSong)
{
    // A reverb on line 4 and a synced delay with feedback on line 5, both playing into bar 9. Each forgets
    // in about three seconds: by bar 13 at 240 bpm.
    juce::StringArray arguments{"--set",         "EFFECT3=REVERB", "--set",
                                "EFFECT4=DELAY", "--set",          "DELAYSYNC4=On"};
    for (const auto* pattern : {"1", "2"})
        arguments.addArray({"--edit-pattern", pattern, "--set", "block30=1", "--set", "block35=1", "--set",
                            "block40=1", "--set", "block46=1"});
    renderFromBarOneAndNine(arguments, 16);
    const auto& song = whole.outputs.front();
    ASSERT_EQ(song.getNumSamples(), 16 * bar);
    for (size_t i = 0; i < fromBar9.outputs.size(); ++i)
    {
        const auto& started = fromBar9.outputs[i];
        ASSERT_EQ(started.getNumSamples(), 8 * bar);
        const auto difference = differenceOf(started, 0, song, 8 * bar, 8 * bar);
        SCOPED_TRACE(fromBar9.renders[i].output + " against bar 9 on of " + whole.renders.front().output);
        // The memory of bars 1 to 8 sounds on after bar 9 in the whole song...
        EXPECT_GE(difference.first, 0);
        EXPECT_LT(difference.first, fade) << difference;
        // ...and is gone by bar 13.
        EXPECT_LT(difference.last, 4 * bar) << difference;
        RecordProperty(fromBar9.renders[i].output.toStdString(), (int) difference.last + 1);
    }
}

TEST_F(SongRender, EveryPassOfALoopSoundsTheSameEveryWay)
{
    // Bars 2 to 4 looped four times over a 100 Hz sine, whose 441-sample period divides the loop: the input
    // repeats with every pass.
    constexpr int loop = 3 * bar, passes = 4;
    juce::AudioBuffer<float> input(2, passes * loop);
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample(ch, i,
                            0.4f * (float) std::sin(juce::MathConstants<double>::twoPi * (i % 441) / 441.0));
    writeWav(folder.getChildFile("sine.wav"), input, rate, 32);

    // Pattern 1 on every pass's bar 2 and 3, pattern 2 asked for in bar 3 and playing in bar 4.
    auto arguments = richSong(2);
    arguments.addArray({"--loop", "2-5", "-i", "sine.wav", "--at", "2:PATTERN=1", "--at", "3.3:PATTERN=2"});
    const auto renders = everyWay("loop", arguments);
    const auto outputs = renderAll(renders, folder);
    expectAllAsTheFirst(renders, outputs);
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& output = outputs[i];
        ASSERT_EQ(output.getNumSamples(), passes * loop) << renders[i].output;
        ASSERT_GT(output.getMagnitude(0, loop), 0.05f);
        // The first pass starts afresh, the others after a jump that may cut a block sounding at the loop's
        // end: from 3 ms in, every pass as the first.
        for (int pass = 1; pass < passes; ++pass)
        {
            const auto difference = differenceOf(output, pass * loop + fade, output, fade, loop - fade);
            EXPECT_EQ(difference.first, -1)
                << renders[i].output << ", pass " << pass + 1 << ": " << difference;
        }
    }
}

TEST_F(SongRender, RestartsAndBarPatternChangesLandOnTheSongsBarLinesInThreeFourAndSevenEight)
{
    // 120 bpm at 48 kHz: 6000 samples a sixteenth. Line 1 (left) plays step 1 of a cycle of five sixteenths,
    // which no bar of either meter holds a whole number of: each bar line starts it again. Line 2 (right)
    // plays every sixteenth of pattern 2, asked for on beat 2 of bar 2 and back to pattern 1 (silent) on beat
    // 2 of bar 4: "Bar" plays pattern 2 over bars 3 and 4.
    constexpr int hz = 48000;
    for (const auto& [numerator, denominator] : {std::pair{3, 4}, std::pair{7, 8}})
    {
        const juce::String meter = juce::String(numerator) + "/" + juce::String(denominator);
        SCOPED_TRACE(meter);
        const SongGrid grid{numerator, denominator, {{1, 1, 120}}, hz};
        const auto length = (int) grid.sampleAt(7);
        writeWav(folder.getChildFile("steady.wav"), steadySignal(2, length, 0.25f), hz, 32);

        auto arguments = twoGatesApart();
        arguments.addArray({"-t", "120", "--meter", meter, "-i", "steady.wav", "--set", "GlobalRestncBar=1",
                            "--set", "PATTERNQUANT=Bar", "--set", "GridNum0=5", "--set", "block00=1",
                            "--edit-pattern", "2", "--set", "block00=1"});
        for (int step = 0; step < 16; ++step)
            arguments.addArray({"--set", "block1" + juce::String(step) + "=1"});
        arguments.addArray({"--at", "2.2:PATTERN=2", "--at", "4.2:PATTERN=1"});
        const auto renders = everyWay("meter", arguments);
        const auto outputs = renderAll(renders, folder);
        expectAllAsTheFirst(renders, outputs);

        std::vector<juce::int64> restarts, pattern2;
        for (int b = 1; b < 7; ++b)
        {
            const auto barLine = grid.quartersAt(b, 1);
            for (int k = 0; barLine + SongGrid::Fraction(k, 4) < grid.quartersAt(b + 1, 1); ++k)
            {
                const auto at = firstSampleFrom(grid, barLine + SongGrid::Fraction(k, 4));
                if (k % 5 == 0)
                    restarts.push_back(at);
                if (b == 3 || b == 4)
                    pattern2.push_back(at);
            }
        }
        restarts.erase(restarts.begin()); // the render's first sample has none before it
        const auto& reference = outputs.front();
        EXPECT_EQ(openingsFrom(reference, 1, 0), restarts);
        EXPECT_EQ(openingsFrom(reference, 1, 1), pattern2);
    }
}

TEST_F(SongRender, StepsLandOnTheSongsSamplesThroughATempoMap)
{
    // 150 bpm (4410 samples a sixteenth at 44.1 kHz), 93 from bar 2 (7112.9...), 131 from beat 3 of bar 3
    // (5049.6...), 150 again from bar 5. Line 1 (left) plays every sixteenth, line 2 (right) every
    // sixteenth triplet.
    const SongGrid grid{4, 4, {{1, 1, 150}, {2, 1, 93}, {3, 3, 131}, {5, 1, 150}}, rate};
    const auto length = (int) grid.sampleAt(6);
    writeWav(folder.getChildFile("steady.wav"), steadySignal(2, length, 0.25f), rate, 32);

    auto arguments = twoGatesApart();
    arguments.addArray({"-t", "150", "--tempo-at", "2:93", "--tempo-at", "3.3:131", "--tempo-at", "5:150",
                        "-i", "steady.wav", "--set", "Speed1=16nt", "--set", "GridNum1=24", "--set",
                        "GlobalRestncBar=1"});
    for (int step = 0; step < 16; ++step)
        arguments.addArray({"--set", "block0" + juce::String(step) + "=1"});
    for (int step = 0; step < 24; ++step)
        arguments.addArray({"--set", "block1" + juce::String(step) + "=1"});
    const auto renders = everyWay("tempo", arguments);
    const auto outputs = renderAll(renders, folder);
    expectAllAsTheFirst(renders, outputs);

    for (const auto& [channel, perQuarter] : {std::pair{0, 4}, std::pair{1, 6}})
    {
        std::vector<juce::int64> expected;
        for (int k = 1; firstSampleFrom(grid, SongGrid::Fraction(k, perQuarter)) < length; ++k)
            expected.push_back(firstSampleFrom(grid, SongGrid::Fraction(k, perQuarter)));
        EXPECT_EQ(openingsFrom(outputs.front(), 1, channel), expected) << "line " << channel + 1;
    }
}
