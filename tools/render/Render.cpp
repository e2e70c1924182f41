#include "Render.h"

#include "BlockSizes.h"
#include "DemoSignal.h"
#include "MessagePump.h"
#include "MidiNotes.h"
#include "PluginHost.h"
#include "Programs.h"
#include "StateBlock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace brambleway
{
namespace
{
// Where the audio comes from: a WAV read block by block, or the demo signal held in memory.
struct Source
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
    int bitsPerSample = 24;
    bool floatingPoint = false;

    void read(juce::AudioBuffer<float>& buffer, juce::int64 start, int count)
    {
        if (reader != nullptr)
        {
            reader->read(&buffer, 0, count, start, true, channels > 1);
            return;
        }
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom(ch, 0, demo, ch, (int) start, count);
    }
};

// A mono or stereo WAV; what names the file in messages.
juce::Result openWav(const juce::File& file, const juce::String& what, Source& source)
{
    if (!file.existsAsFile())
        return juce::Result::fail(what + " not found: " + file.getFullPathName());

    auto stream = file.createInputStream();
    if (stream == nullptr)
        return juce::Result::fail("cannot read " + what + ": " + file.getFullPathName());

    juce::WavAudioFormat wav;
    source.reader.reset(wav.createReaderFor(stream.release(), true));
    if (source.reader == nullptr)
        return juce::Result::fail("not a WAV file: " + file.getFullPathName());

    source.sampleRate = source.reader->sampleRate;
    source.channels = (int) source.reader->numChannels;
    source.length = source.reader->lengthInSamples;
    source.bitsPerSample = (int) source.reader->bitsPerSample;
    source.floatingPoint = source.reader->usesFloatingPointData;
    if (source.channels < 1 || source.channels > 2)
        return juce::Result::fail("only mono and stereo files are supported: " + file.getFullPathName() +
                                  " has " + juce::String(source.channels) + " channels");
    if (source.sampleRate <= 0.0)
        return juce::Result::fail(what + " has no sample rate: " + file.getFullPathName());
    return juce::Result::ok();
}

juce::Result openSource(const RenderOptions& options, Source& source)
{
    if (options.input != juce::File())
        return openWav(options.input, "input", source);

    source.demo = makeDemoSignal(options.sampleRate, options.tempo, options.demoBars);
    source.sampleRate = options.sampleRate;
    source.channels = source.demo.getNumChannels();
    source.length = source.demo.getNumSamples();
    return juce::Result::ok();
}

// The side-chain plays along the input sample for sample, so it must share its rate.
juce::Result openSidechain(const RenderOptions& options, const Source& input, Source& sidechain)
{
    if (options.sidechain == juce::File())
        return juce::Result::ok();
    if (auto result = openWav(options.sidechain, "side-chain", sidechain); result.failed())
        return result;
    if (sidechain.sampleRate != input.sampleRate)
        return juce::Result::fail("the side-chain's sample rate (" + juce::String(sidechain.sampleRate, 0) +
                                  " Hz) differs from the input's (" + juce::String(input.sampleRate, 0) +
                                  " Hz): " + options.sidechain.getFullPathName());
    return juce::Result::ok();
}

bool isTempo(double bpm)
{
    return bpm > 0.0 && bpm <= 999.0;
}

// Every tempo in range, and a loop that ends after it starts and after --start.
juce::Result validateSong(const RenderOptions& options)
{
    const juce::String tempoRange = "tempo must be above 0 and at most 999 bpm";
    if (!isTempo(options.tempo))
        return juce::Result::fail(tempoRange);
    for (const auto& change : options.tempoChanges)
        if (!isTempo(change.bpm))
            return juce::Result::fail("--tempo-at " + change.at.toString() + ": " + tempoRange + ", not " +
                                      juce::String(change.bpm));
    if (!options.loop.has_value())
        return juce::Result::ok();

    const auto& meter = options.meter;
    const auto& loop = *options.loop;
    const auto loopText = loop.start.toString() + "-" + loop.end.toString();
    if (meter.quartersAt(loop.end) <= meter.quartersAt(loop.start))
        return juce::Result::fail("--loop must end after it starts, not " + loopText);
    if (meter.quartersAt(loop.end) <= meter.quartersAt(options.start))
        return juce::Result::fail("--loop " + loopText + " does not end after --start " +
                                  options.start.toString() + ": none of it would play");
    return juce::Result::ok();
}

juce::Result validateOptions(const RenderOptions& options)
{
    if (!options.randomBlocks.has_value() && (options.blockSize < 1 || options.blockSize > 65536))
        return juce::Result::fail("block size must be between 1 and 65536");
    if (auto result = validateSong(options); result.failed())
        return result;
    if (!(options.sampleRate >= 8000.0 && options.sampleRate <= 384000.0))
        return juce::Result::fail("sample rate must be between 8000 and 384000 Hz");
    if (options.output == juce::File())
        return juce::Result::fail("no output file given");
    if (!options.output.getParentDirectory().isDirectory())
        return juce::Result::fail("output folder does not exist: " +
                                  options.output.getParentDirectory().getFullPathName());
    if (options.output.isDirectory())
        return juce::Result::fail("output is a folder: " + options.output.getFullPathName());
    return juce::Result::ok();
}

constexpr int presetTimeoutMs = 5000;

juce::Result applyPreset(juce::AudioPluginInstance& plugin, const RenderOptions& options)
{
    std::vector<Program> programs;
    if (auto result = readPrograms(options.plugin, programs); result.failed())
        return result;
    const auto number = findProgram(programs, options.preset);
    if (!number.has_value())
        return juce::Result::fail("unknown preset: " + options.preset + " (see --list-presets)");
    if (*number == 0)
        return juce::Result::ok(); // "Init" changes nothing, as in a host
    if (auto result = applyProgram(plugin, options.format, *number); result.failed())
        return result;

    // A program change that reaches the plug-in off its message thread waits there for its timer; the
    // plug-in records the preset it applied in its state.
    const auto applied = [&]
    {
        const auto block = stateBlockOf(plugin, options.format);
        const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
        return xml != nullptr && xml->getIntAttribute("savedPresetNo") == *number;
    };
    for (int waited = 0; waited < presetTimeoutMs && !applied(); waited += 10)
        pumpMessages(10);
    if (!applied())
        return juce::Result::fail("the plug-in did not apply preset " + juce::String(*number) + " (" +
                                  programs[(size_t) *number].qualifiedName + ")");
    return juce::Result::ok();
}

juce::Result loadState(juce::AudioPluginInstance& plugin, const RenderOptions& options)
{
    juce::MemoryBlock block;
    if (auto result = readStateFile(options.state, block); result.failed())
        return result;
    return restoreStateBlock(plugin, options.format, block);
}

// The pattern the plug-in edits once it is given this state: the one its PATTERN asks for.
int editingPatternOf(const juce::XmlElement& root)
{
    const auto* parameter = root.getChildByAttribute("id", "PATTERN");
    const int pattern =
        parameter != nullptr ? juce::roundToInt(parameter->getDoubleAttribute("value", 1.0)) : 1;
    return juce::jlimit(1, numPatterns, pattern) - 1;
}

// A step's entry in the state's patterns, made with the defaults (off) when it has none.
juce::XmlElement& patternStep(juce::XmlElement& root, int pattern, int line, int step)
{
    auto* patterns = root.getChildByName("PATTERNS");
    if (patterns == nullptr)
        patterns = root.createNewChildElement("PATTERNS");
    for (auto* entry : patterns->getChildWithTagNameIterator("STEP"))
        if (entry->getIntAttribute("pattern", -1) == pattern && entry->getIntAttribute("line", -1) == line &&
            entry->getIntAttribute("step", -1) == step)
            return *entry;
    auto* entry = patterns->createNewChildElement("STEP");
    for (const auto& [key, value] : {std::pair{"pattern", pattern},
                                     {"line", line},
                                     {"step", step},
                                     {"on", 0},
                                     {"level", 100},
                                     {"chance", 100},
                                     {"repeats", 1}})
        entry->setAttribute(key, value);
    return *entry;
}

// The line and step a block parameter's ID names ("block<line><step>"); none for any other ID.
std::optional<std::pair<int, int>> blockPlace(const juce::String& id)
{
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numSteps; ++step)
            if (id == "block" + juce::String(line) + juce::String(step))
                return std::pair{line, step};
    return std::nullopt;
}

// A change of the state block, made with the others of its run at once.
using StateEdit = std::function<void(juce::XmlElement& root)>;

StateEdit stepEdit(const StepSetting& setting, std::optional<int> pattern)
{
    return [setting, pattern](juce::XmlElement& root)
    {
        auto& entry = patternStep(root, pattern.value_or(editingPatternOf(root)), setting.line, setting.step);
        entry.setAttribute("level", setting.level);
        entry.setAttribute("chance", setting.chance);
        entry.setAttribute("repeats", setting.repeats);
    };
}

StateEdit seedEdit(const SeedSetting& setting)
{
    return [setting](juce::XmlElement& root)
    {
        auto* stepValues = root.getChildByName("STEPVALUES");
        if (stepValues == nullptr)
            stepValues = root.createNewChildElement("STEPVALUES");
        stepValues->setAttribute("seed", juce::String(std::to_string(setting.seed)));
    };
}

// The parameter a setting names and its value, normalised.
juce::Result readSetting(juce::AudioPluginInstance& plugin, const ParameterSetting& setting,
                         juce::AudioProcessorParameter*& parameter, float& normalised)
{
    parameter = findParameter(plugin, setting.id);
    if (parameter == nullptr)
        return juce::Result::fail("unknown parameter: " + setting.id);
    return valueFromText(plugin, *parameter, setting.value, normalised);
}

// A block of the chosen pattern, in its parameter's own units; the plug-in plays a block on only at 1.
juce::Result blockEdit(juce::AudioPluginInstance& plugin, const ParameterSetting& setting, int pattern,
                       std::pair<int, int> place, StateEdit& edit)
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalised = 0.0f;
    if (auto result = readSetting(plugin, setting, parameter, normalised); result.failed())
        return result;
    edit = [pattern, place, on = normalised == 1.0f](juce::XmlElement& root)
    { patternStep(root, pattern, place.first, place.second).setAttribute("on", on ? 1 : 0); };
    return juce::Result::ok();
}

juce::Result setParameter(juce::AudioPluginInstance& plugin, const ParameterSetting& setting)
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalised = 0.0f;
    if (auto result = readSetting(plugin, setting, parameter, normalised); result.failed())
        return result;
    parameter->setValueNotifyingHost(normalised);
    return juce::Result::ok();
}

// Applies the settings in order. Parameters are set as a host sets them; patterns, step values and seeds
// go through the state block, a run of them at once.
juce::Result applySettings(juce::AudioPluginInstance& plugin, const RenderOptions& options)
{
    std::vector<StateEdit> pending;
    const auto editState = [&]
    {
        if (pending.empty())
            return juce::Result::ok();
        const auto result = editStateBlock(plugin, options.format,
                                           [&pending](juce::XmlElement& root)
                                           {
                                               for (const auto& edit : pending)
                                                   edit(root);
                                           });
        pending.clear();
        return result;
    };

    std::optional<int> pattern; // none: the one the plug-in edits
    for (const auto& setting : options.settings)
    {
        auto result = juce::Result::ok();
        const auto* parameterSetting = std::get_if<ParameterSetting>(&setting);
        const auto place =
            parameterSetting != nullptr && pattern ? blockPlace(parameterSetting->id) : std::nullopt;
        if (const auto* choice = std::get_if<PatternChoice>(&setting))
            pattern = choice->pattern;
        else if (place)
        {
            StateEdit edit;
            result = blockEdit(plugin, *parameterSetting, *pattern, *place, edit);
            if (result.wasOk())
                pending.push_back(std::move(edit));
        }
        else if (parameterSetting != nullptr)
        {
            result = editState();
            if (result.wasOk())
                result = setParameter(plugin, *parameterSetting);
        }
        else if (const auto* step = std::get_if<StepSetting>(&setting))
            pending.push_back(stepEdit(*step, pattern));
        else if (const auto* seed = std::get_if<SeedSetting>(&setting))
            pending.push_back(seedEdit(*seed));
        if (result.failed())
            return result;
    }
    return editState();
}

juce::AudioChannelSet channelSetOf(int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

juce::String describeChannels(int channels)
{
    return channels == 1 ? "mono" : "stereo";
}

// The side-chain bus as its file has it, or off without one.
juce::AudioChannelSet sidechainSetFor(int sidechainChannels)
{
    return sidechainChannels > 0 ? channelSetOf(sidechainChannels) : juce::AudioChannelSet::disabled();
}

// The main bus as the input has it; a layout names every bus the plug-in has.
juce::Result setBuses(juce::AudioPluginInstance& plugin, int channels, int sidechainChannels)
{
    auto layout = plugin.getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return juce::Result::fail("the plug-in has no audio input or output");
    if (sidechainChannels > 0 && layout.inputBuses.size() < 2)
        return juce::Result::fail("the plug-in shows its host no side-chain input");
    layout.inputBuses.set(0, channelSetOf(channels));
    layout.outputBuses.set(0, channelSetOf(channels));
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.set(1, sidechainSetFor(sidechainChannels));
    if (!plugin.setBusesLayout(layout))
        return juce::Result::fail("the plug-in refuses " + describeChannels(channels) + " audio" +
                                  (sidechainChannels > 0
                                       ? " with a " + describeChannels(sidechainChannels) + " side-chain"
                                       : juce::String()));
    return juce::Result::ok();
}

juce::Result configurePlugin(juce::AudioPluginInstance& plugin, const RenderOptions& options, int channels,
                             int sidechainChannels)
{
    if (auto result = setBuses(plugin, channels, sidechainChannels); result.failed())
        return result;

    if (options.state != juce::File())
        if (auto result = loadState(plugin, options); result.failed())
            return result;
    if (options.preset.isNotEmpty())
        if (auto result = applyPreset(plugin, options); result.failed())
            return result;
    return applySettings(plugin, options);
}

// A change sent as host automation: the song's sample it lands on and the normalised value.
struct Automation
{
    juce::int64 sample = 0;
    juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;
};

// In time order; at one time, in the order given.
template <typename Timed> void sortByTime(std::vector<Timed>& events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const Timed& a, const Timed& b) { return a.sample < b.sample; });
}

template <typename Timed>
typename std::vector<Timed>::const_iterator firstFrom(const std::vector<Timed>& events, juce::int64 sample)
{
    return std::lower_bound(events.begin(), events.end(), sample,
                            [](const Timed& event, juce::int64 s) { return event.sample < s; });
}

// Why a change on a song's sample is never played in a render of a length from the start.
juce::String whyNeverPlayed(const TimedSetting& timed, juce::int64 sample, SongPosition start,
                            const SongTransport& transport, juce::int64 length)
{
    const auto prefix = "--at " + timed.argument;
    if (sample < transport.getSongSample())
        return prefix + " lies before --start " + start.toString();
    if (const auto wait = transport.samplesUntil(sample))
        return prefix + " falls on sample " + juce::String(*wait) + ", past the end of the render (" +
               juce::String(length) + " samples)";
    return prefix + " lies past the loop's end, where playback never comes";
}

// Every --at on the song's sample where it lands, in time order; refused whole when an ID or a value is
// wrong, or a position is one the render never plays.
juce::Result scheduleAutomation(juce::AudioPluginInstance& plugin, const RenderOptions& options,
                                const SongTimeline& timeline, const SongTransport& transport,
                                juce::int64 length, std::vector<Automation>& automation)
{
    for (const auto& timed : options.automation)
    {
        Automation change;
        if (auto result = readSetting(plugin, timed.setting, change.parameter, change.value); result.failed())
            return result;
        change.sample = timeline.sampleAt(timed.at);
        if (const auto wait = transport.samplesUntil(change.sample); !wait.has_value() || *wait >= length)
            return juce::Result::fail(whyNeverPlayed(timed, change.sample, options.start, transport, length));
        automation.push_back(change);
    }
    sortByTime(automation);
    return juce::Result::ok();
}

// The notes sounding in the plug-in, which a host ends where looped playback jumps back.
class HeldNotes
{
public:
    void follow(const juce::MidiMessage& message) { on[indexOf(message)] = message.isNoteOn(); }

    void release(juce::MidiBuffer& midi)
    {
        for (size_t i = 0; i < on.size(); ++i)
            if (on[i])
                midi.addEvent(juce::MidiMessage::noteOff((int) i / 128 + 1, (int) i % 128), 0);
        on.reset();
    }

private:
    static size_t indexOf(const juce::MidiMessage& note)
    {
        return (size_t) ((note.getChannel() - 1) * 128 + note.getNoteNumber());
    }

    std::bitset<16 * 128> on;
};

// The song as the render plays it: the transport, and the automation and notes on the song's samples,
// sent each time playback passes them.
class Playback
{
public:
    Playback(const SongTransport& transportToUse, bool stoppedToUse, std::vector<Automation> automationToSend,
             std::vector<NoteEvent> notesToSend)
        : transport(transportToUse), still(transportToUse), stopped(stoppedToUse),
          automation(std::move(automationToSend)), notes(std::move(notesToSend))
    {
        still.playing = false;
    }

    // A stopped host's transport stays where it was put, while the render goes on through the song.
    juce::AudioPlayHead& getPlayHead() { return stopped ? still : transport; }

    // As a host's automation: the changes due on the block's first sample are set on this thread just
    // before it. The block ends before the next change, tempo or loop jump, so each has one tempo.
    int startBlock(int most)
    {
        const auto at = transport.getSongSample();
        auto change = firstFrom(automation, at);
        for (; change != automation.cend() && change->sample == at; ++change)
            change->parameter->setValue(change->value);

        auto count = (juce::int64) most;
        if (const auto edge = transport.samplesToNextEdge())
            count = juce::jmin(count, *edge);
        if (change != automation.cend())
            count = juce::jmin(count, change->sample - at);
        return (int) count;
    }

    // The notes of the block's samples; after a loop's jump, the notes still held end first.
    void addNotes(juce::MidiBuffer& midi, int count)
    {
        if (jumped)
            held.release(midi);
        const auto at = transport.getSongSample();
        for (auto note = firstFrom(notes, at); note != notes.cend() && note->sample < at + count; ++note)
        {
            midi.addEvent(note->message, (int) (note->sample - at));
            held.follow(note->message);
        }
    }

    void advance(int count)
    {
        const auto next = transport.getSongSample() + count;
        transport.advance(count);
        jumped = transport.getSongSample() != next;
    }

private:
    SongTransport transport, still;
    bool stopped;
    std::vector<Automation> automation;
    std::vector<NoteEvent> notes;
    HeldNotes held;
    bool jumped = false;
};

struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;

    void add(const juce::AudioBuffer<float>& buffer, int channels, int samples)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
            {
                const float s = buffer.getSample(ch, i);
                peak = juce::jmax(peak, std::abs(s));
                sumOfSquares += (double) s * s;
            }
        count += (juce::int64) channels * samples;
    }

    static float toDb(double gain) { return juce::Decibels::gainToDecibels((float) gain, -100.0f); }
};
} // namespace

juce::Result render(const RenderOptions& options, RenderSummary& summary)
{
    if (auto result = validateOptions(options); result.failed())
        return result;

    Source source, sidechain;
    if (auto result = openSource(options, source); result.failed())
        return result;
    if (auto result = openSidechain(options, source, sidechain); result.failed())
        return result;
    const SongTimeline timeline(options.meter, options.tempo, options.tempoChanges, source.sampleRate);
    const SongTransport transport(timeline, options.start, options.loop);
    std::vector<NoteEvent> notes;
    if (options.midi != juce::File())
        if (auto result = readNotes(options.midi, timeline, notes); result.failed())
            return result;

    BlockSizes blockSizes(options.blockSize, options.randomBlocks);
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    if (auto result =
            loadPlugin(options.plugin, options.format, source.sampleRate, blockSizes.largest(), plugin);
        result.failed())
        return result;
    if (auto result = configurePlugin(*plugin, options, source.channels, sidechain.channels); result.failed())
        return result;
    std::vector<Automation> automation;
    if (auto result = scheduleAutomation(*plugin, options, timeline, transport, source.length, automation);
        result.failed())
        return result;

    juce::TemporaryFile temporary(options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr || stream->failedToOpen())
            return juce::Result::fail("cannot write to " +
                                      options.output.getParentDirectory().getFullPathName());
        juce::WavAudioFormat wav;
        const int bits = source.floatingPoint ? 32 : source.bitsPerSample;
        writer.reset(wav.createWriterFor(stream.get(), source.sampleRate, (unsigned int) source.channels,
                                         bits, {}, 0));
        if (writer == nullptr)
            return juce::Result::fail("cannot write a WAV with " + juce::String(bits) + "-bit samples");
        stream.release(); // the writer owns it now
    }

    Playback playback(transport, options.stopped, std::move(automation), std::move(notes));
    plugin->setPlayHead(&playback.getPlayHead());
    plugin->prepareToPlay(source.sampleRate, blockSizes.largest());
    // Let parameter changes the plug-in answers asynchronously settle before the first block.
    pumpMessages(50);

    // The main channels come first in the block, the side-chain's after them; the output is the main ones.
    const int sidechainChannels = plugin->getChannelCountOfBus(true, 1);
    const int channels = source.channels + sidechainChannels;
    juce::AudioBuffer<float> buffer(channels, blockSizes.largest());
    juce::MidiBuffer midi;
    Levels levels;
    for (juce::int64 position = 0; position < source.length;)
    {
        const int size = blockSizes.next();
        if (size == 0)
        {
            // An empty block carries no notes and no changes of its own: they come with the block they are
            // in.
            buffer.setSize(channels, 0, false, false, true);
            midi.clear();
            plugin->processBlock(buffer, midi);
            continue;
        }
        const int count = playback.startBlock((int) juce::jmin<juce::int64>(size, source.length - position));
        buffer.setSize(channels, count, false, false, true);
        juce::AudioBuffer<float> main(buffer.getArrayOfWritePointers(), source.channels, count);
        source.read(main, position, count);
        // A mono file fills both channels of a stereo bus.
        juce::AudioBuffer<float> side(buffer.getArrayOfWritePointers() + source.channels, sidechainChannels,
                                      count);
        if (sidechain.channels > 0)
            sidechain.read(side, position, count);
        else
            side.clear();
        midi.clear();
        playback.addNotes(midi, count);
        plugin->processBlock(buffer, midi);
        levels.add(buffer, source.channels, count);
        if (!writer->writeFromAudioSampleBuffer(main, 0, count))
            return juce::Result::fail("writing failed: " + temporary.getFile().getFullPathName());
        playback.advance(count);
        position += count;
        if (options.progress)
            options.progress((double) position / (double) source.length);
    }
    plugin->releaseResources();
    plugin->setPlayHead(nullptr);
    writer.reset();

    // Taken after the render: an LV2 plug-in hears the host's settings with its first block.
    std::unique_ptr<juce::TemporaryFile> state;
    if (options.saveState != juce::File())
    {
        state = std::make_unique<juce::TemporaryFile>(options.saveState);
        const auto block = stateBlockOf(*plugin, options.format);
        if (block.isEmpty() || !state->getFile().replaceWithData(block.getData(), block.getSize()))
            return juce::Result::fail("cannot write the state to " + options.saveState.getFullPathName());
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail("cannot replace " + options.output.getFullPathName());
    if (state != nullptr && !state->overwriteTargetFileWithTemporary())
        return juce::Result::fail("cannot replace " + options.saveState.getFullPathName());

    summary.seconds = (double) source.length / source.sampleRate;
    summary.channels = source.channels;
    summary.sampleRate = source.sampleRate;
    summary.peakDb = Levels::toDb(levels.peak);
    summary.rmsDb =
        Levels::toDb(levels.count > 0 ? std::sqrt(levels.sumOfSquares / (double) levels.count) : 0.0);
    return juce::Result::ok();
}
} // namespace brambleway

namespace brambleway
{
juce::Result listPresets(const RenderOptions& options, juce::StringArray& lines)
{
    if (!options.plugin.exists())
        return juce::Result::fail("plug-in not found: " + options.plugin.getFullPathName());
    std::vector<Program> programs;
    if (auto result = readPrograms(options.plugin, programs); result.failed())
        return result;
    for (size_t i = 0; i < programs.size(); ++i)
        lines.add(juce::String((int) i).paddedLeft(' ', 3) + "  " + programs[i].qualifiedName);
    return juce::Result::ok();
}

namespace
{
// A parameter's range or choices, and its default, in its own units.
juce::String describeRangeAndDefault(const juce::AudioPluginInstance& plugin,
                                     juce::AudioProcessorParameter& parameter)
{
    const auto names = choiceNames(plugin, parameter);
    const auto fallback = parameter.getDefaultValue();
    if (names.isEmpty())
        return parameter.getText(0.0f, 1024) + " to " + parameter.getText(1.0f, 1024) + ", default " +
               parameter.getText(fallback, 1024);
    const int index = names.size() > 1 ? juce::roundToInt(fallback * (float) (names.size() - 1)) : 0;
    return "one of " + names.joinIntoString(" | ") + ", default " + names[index];
}
} // namespace

juce::Result listParameters(const RenderOptions& options, juce::StringArray& lines)
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    if (auto result =
            loadPlugin(options.plugin, options.format, options.sampleRate, options.blockSize, plugin);
        result.failed())
        return result;
    for (auto* parameter : plugin->getParameters())
        lines.add(parameter->getName(1024) + "  " + describeRangeAndDefault(*plugin, *parameter));
    return juce::Result::ok();
}
} // namespace brambleway
