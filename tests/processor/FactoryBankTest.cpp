// The factory bank as a producer meets it: the file the build writes, each preset played over the
// renderer's demo and over a drum loop, with the notes or hits its name asks for.

#include "ScratchFolder.h"
#include "DemoSignal.h"
#include "FakeHost.h"
#include "state/ParameterLayout.h"
#include "state/PresetFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>

using testing_support::FakePlayHead;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int blockSize = 512;
constexpr int bars = 4;
constexpr int barSamples = 96000; // 4/4 at 120 bpm and 48 kHz

// Hosts keep projects by program number: these keep theirs, after "Init".
const juce::StringArray classics{"Gated Hall", "Stutter Engine", "Acid Filters", "Pitch Cascade",
                                 "Dirt Bus",   "Wobble Motion",  "Chorus Space", "Broken Radio"};

// A folder of the suite's own, removed when it ends.
struct ScratchFolder
{
    juce::File folder = testing_support::scratchFolderPath("brambleway-factory-bank");
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
};

const juce::File& scratch()
{
    static const ScratchFolder scratchFolder;
    return scratchFolder.folder;
}

// The bank written by the build's own tool, once for the whole suite.
const juce::File& factoryBank()
{
    static const juce::File bank = []
    {
        const auto file = scratch().getChildFile(presets::fileName);
        juce::ChildProcess tool;
        const bool ran = tool.start(juce::StringArray{BRAMBLEWAY_FACTORY_PRESETS, file.getFullPathName()}) &&
                         tool.waitForProcessToFinish(60000) && tool.getExitCode() == 0;
        EXPECT_TRUE(ran);
        return file;
    }();
    return bank;
}

// An instance with the preset chosen as its first program, as the bank holds it. Each instance reads
// a file with that preset alone: reading the whole bank for every instance would take longer than
// playing it.
std::unique_ptr<BramblewayAudioProcessor> instancePlaying(const BramblewayProgram& preset)
{
    const auto file = scratch().getChildFile("one").getChildFile(presets::fileName);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE(presets::writeFile(file, {preset}));
    auto processor = std::make_unique<BramblewayAudioProcessor>(file);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.inputBuses.add(juce::AudioChannelSet::disabled()); // no side-chain: hits come from the track
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor->setBusesLayout(layout));
    processor->setCurrentProgram(1);
    return processor;
}

// What a preset's name asks the player for: "(hits)", "(note D3)", "(notes C3 D3 E3)" or a range
// "(notes C1-D#1)". Keys are named as the editor names them, 60 being "C3".
struct Playing
{
    bool hits = false;
    std::vector<int> notes;
};

int keyNamed(const juce::String& name)
{
    static const std::map<juce::juce_wchar, int> naturals{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                          {'G', 7}, {'A', 9}, {'B', 11}};
    const bool sharp = name[1] == '#';
    const int octave = name.substring(sharp ? 2 : 1).getIntValue();
    return naturals.at(name[0]) + (sharp ? 1 : 0) + 12 * (octave + 2);
}

std::optional<Playing> playingFor(const juce::String& presetName)
{
    if (!presetName.endsWithChar(')'))
        return std::nullopt;
    const auto asked = presetName.fromLastOccurrenceOf("(", false, false).dropLastCharacters(1);
    Playing playing;
    if (asked == "hits")
    {
        playing.hits = true;
        return playing;
    }
    const auto keys = asked.fromFirstOccurrenceOf(" ", false, false);
    if (keys.contains("-"))
        for (int note = keyNamed(keys.upToFirstOccurrenceOf("-", false, false));
             note <= keyNamed(keys.fromFirstOccurrenceOf("-", false, false)); ++note)
            playing.notes.push_back(note);
    else
        for (const auto& name : juce::StringArray::fromTokens(keys, " ", ""))
            playing.notes.push_back(keyNamed(name));
    return playing;
}

// Kick, snare and hats as a producer would loop them: a kick on 1, the "and" of 2 and 3, the snare on
// 2 and 4, closed hats on the eighths with a sixteenth pickup. The snare stays below the kick so that a
// threshold between them hears the kicks alone.
juce::AudioBuffer<float> drumLoop()
{
    constexpr int sixteenth = barSamples / 16;
    juce::AudioBuffer<float> loop(2, bars * barSamples);
    loop.clear();
    juce::Random random(4242);
    const auto add = [&loop](int start, int length, auto&& voice)
    {
        for (int i = 0; i < length && start + i < loop.getNumSamples(); ++i)
        {
            const float sample = voice(i / sampleRate);
            loop.addSample(0, start + i, sample);
            loop.addSample(1, start + i, sample);
        }
    };
    const auto kick = [](double t)
    {
        const double phase =
            juce::MathConstants<double>::twoPi * (50.0 * t + 2.5 * (1.0 - std::exp(-t * 40.0)));
        return (float) (0.6 * std::sin(phase) * std::exp(-t * 9.0));
    };
    const auto snare = [&random](double t)
    {
        const double body =
            0.3 * std::sin(juce::MathConstants<double>::twoPi * 190.0 * t) * std::exp(-t * 30.0);
        const double rattle = 0.2 * (random.nextFloat() * 2.0 - 1.0) * std::exp(-t * 18.0);
        return (float) (0.9 * (body + rattle));
    };
    const auto hat = [&random](double t)
    { return (float) (0.08 * (random.nextFloat() * 2.0 - 1.0) * std::exp(-t * 90.0)); };

    for (int bar = 0; bar < bars; ++bar)
    {
        const int start = bar * barSamples;
        for (int step : {0, 6, 8})
            add(start + step * sixteenth, sixteenth * 4, kick);
        for (int step : {4, 12})
            add(start + step * sixteenth, sixteenth * 3, snare);
        for (int step : {0, 2, 4, 6, 8, 10, 12, 14, 15})
            add(start + step * sixteenth, sixteenth, hat);
    }
    return loop;
}

// Each key asked for in turn, one on every bar line and held for half the bar; hits come from the
// input itself, as when the host feeds no side-chain.
juce::MidiBuffer notesFor(const Playing& playing)
{
    juce::MidiBuffer notes;
    for (int bar = 0; bar < bars && !playing.notes.empty(); ++bar)
    {
        const int note = playing.notes[(size_t) bar % playing.notes.size()];
        notes.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), bar * barSamples);
        notes.addEvent(juce::MidiMessage::noteOff(1, note), bar * barSamples + barSamples / 2);
    }
    return notes;
}

// Both channels of the output of a fresh instance playing the program from bar 1.
juce::AudioBuffer<float> render(const BramblewayProgram& preset, const juce::AudioBuffer<float>& input,
                                const juce::MidiBuffer& notes)
{
    auto processor = instancePlaying(preset);
    FakePlayHead playHead;
    playHead.bpm = bpm;
    processor->setPlayHead(&playHead);
    processor->prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> output(input);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin(blockSize, output.getNumSamples() - start);
        block.setSize(2, length, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom(channel, 0, output, channel, start, length);
        midi.clear();
        midi.addEvents(notes, start, length, -start);
        processor->processBlock(block, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom(channel, start, block, channel, 0, length);
        playHead.samplePosition += length;
    }
    processor->setPlayHead(nullptr);
    return output;
}

// Level in 20 ms windows, in dB, per channel; anything under the floor counts as the floor, so two
// silences never differ.
using Envelope = std::vector<float>;
constexpr float floorDecibels = -60.0f;

Envelope envelopeOf(const juce::AudioBuffer<float>& audio)
{
    constexpr int window = (int) (0.02 * sampleRate);
    Envelope envelope;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int start = 0; start + window <= audio.getNumSamples(); start += window)
            envelope.push_back(juce::jmax(
                floorDecibels,
                juce::Decibels::gainToDecibels(audio.getRMSLevel(channel, start, window), floorDecibels)));
    return envelope;
}

float largestDifference(const Envelope& a, const Envelope& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

bool allFinite(const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite(audio.getSample(channel, i)))
                return false;
    return true;
}

float overallDecibels(const juce::AudioBuffer<float>& audio)
{
    const float left = audio.getRMSLevel(0, 0, audio.getNumSamples());
    const float right = audio.getRMSLevel(1, 0, audio.getNumSamples());
    return juce::Decibels::gainToDecibels(std::sqrt(0.5f * (left * left + right * right)), -200.0f);
}

float parameter(BramblewayAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue(id)->load();
}
} // namespace

TEST(FactoryBank, TheClassicsKeepTheirProgramNumbersAndTheNewGroupsFollowThem)
{
    const auto records = presets::readFile(factoryBank());
    ASSERT_GE(records.size(), (size_t) classics.size() + 24);

    BramblewayAudioProcessor processor{factoryBank()};
    ASSERT_EQ(processor.getNumPrograms(), (int) records.size() + 1);
    EXPECT_EQ(processor.getProgramName(0), "Init");
    juce::StringArray names;
    for (int program = 1; program < processor.getNumPrograms(); ++program)
    {
        const auto& record = records[(size_t) program - 1];
        const bool classic = program <= classics.size();
        SCOPED_TRACE(record.name);
        EXPECT_EQ(processor.getProgramName(program), classic ? classics[program - 1] : record.name);
        if (classic)
            EXPECT_EQ(record.category, "Classics");
        else
            EXPECT_TRUE(record.category.isNotEmpty() && record.category != "Classics");
        EXPECT_FALSE(names.contains(record.name)) << "two presets share a name";
        names.add(record.name);
    }
}

// Whatever a name asks the player for must run something: a line on hits, a line on each asked key, or
// a key among the sixteen that select patterns, with those patterns holding steps.
TEST(FactoryBank, PresetsPlayedLiveAnswerWhatTheirNamesAskFor)
{
    const auto records = presets::readFile(factoryBank());
    int played = 0;
    for (size_t k = 0; k < records.size(); ++k)
    {
        const auto playing = playingFor(records[k].name);
        if (!playing)
            continue;
        SCOPED_TRACE(records[k].name);
        ++played;
        auto processor = instancePlaying(records[k]);
        const auto modeOf = [&processor](int line) {
            return (engine::TriggerMode)(int) parameter(*processor,
                                                        appendedParameterID(Appended::TRIGMODE, line));
        };

        if (playing->hits)
        {
            bool anyHitLine = false;
            for (int line = 0; line < numLines; ++line)
                anyHitLine = anyHitLine || modeOf(line) == engine::TriggerMode::hit;
            EXPECT_TRUE(anyHitLine);
        }
        ASSERT_TRUE(playing->hits || !playing->notes.empty());
        const int lowestPatternNote = (int) parameter(*processor, "PATTERNNOTE");
        for (int note : playing->notes)
        {
            bool answered = false;
            for (int line = 0; line < numLines; ++line)
                answered =
                    answered ||
                    (modeOf(line) != engine::TriggerMode::host && modeOf(line) != engine::TriggerMode::hit &&
                     (int) parameter(*processor, appendedParameterID(Appended::TRIGNOTE, line)) == note);
            const int pattern = note - lowestPatternNote;
            if (juce::isPositiveAndBelow(pattern, engine::PatternStore::numPatterns))
            {
                bool holdsSteps = false;
                for (const auto& line : records[k].patterns[(size_t) pattern])
                    for (const auto& step : line)
                        holdsSteps = holdsSteps || step.on;
                answered = answered || holdsSteps;
            }
            EXPECT_TRUE(answered) << "nothing plays on MIDI note " << note;
        }
    }
    EXPECT_GE(played, 6);
}

TEST(FactoryBank, EveryPresetSoundsOverTheDemoAndADrumLoopAndNoTwoSoundAlike)
{
    const auto records = presets::readFile(factoryBank());
    const std::pair<const char*, juce::AudioBuffer<float>> inputs[] = {
        {"demo", brambleway::makeDemoSignal(sampleRate, bpm, bars)}, {"drum loop", drumLoop()}};

    for (const auto& [inputName, input] : inputs)
    {
        std::vector<Envelope> envelopes;
        for (size_t k = 0; k < records.size(); ++k)
        {
            SCOPED_TRACE(records[k].name + " over the " + inputName);
            const auto output =
                render(records[k], input, notesFor(playingFor(records[k].name).value_or(Playing{})));
            EXPECT_TRUE(allFinite(output));
            EXPECT_GT(overallDecibels(output), -40.0f);
            envelopes.push_back(envelopeOf(output));
        }

        float closest = std::numeric_limits<float>::max();
        for (size_t a = 0; a < envelopes.size(); ++a)
            for (size_t b = a + 1; b < envelopes.size(); ++b)
            {
                const float difference = largestDifference(envelopes[a], envelopes[b]);
                closest = std::min(closest, difference);
                EXPECT_GT(difference, 3.0f)
                    << records[a].name << " and " << records[b].name << " sound alike over the " << inputName;
            }
        std::cout << "closest pair over the " << inputName << ": " << closest << " dB\n";
    }
}
