// processBlock at 48 kHz stereo with all five lines gating every step and low-pass filtering with
// their LFO and envelope: effects off, then at 512 samples every line on one effect, and the heaviest
// mix of effects. First comes a stand-alone model of the engine's own per-sample arithmetic (gate,
// envelope, LFO, two four-pole filters per line, sum and saturation), written as plain scalar code: the
// yardstick the engine is measured against. Counters: real_time_factor is seconds of audio per second
// of CPU; vs_model is that factor over the model's at 512 samples, measured in the same run;
// line_sample_cost is the CPU time per sample and line.

#include "FakeHost.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

using testing_support::setPlain;

using EffectNames = std::array<const char*, numLines>;

void gatingAndFiltering(BramblewayAudioProcessor& processor, const EffectNames& effects)
{
    for (int line = 0; line < numLines; ++line)
    {
        for (int block = 0; block < numBlocks; ++block)
            setPlain(processor, blockParameterID(line, block), 1.0f);
        const std::pair<int, float> settings[] = {
            {Stem::EFFECT, (float) effectChoicesStr.indexOf(effects[(size_t) line])},
            {Stem::FILTERTYPE, 0.0f},
            {Stem::LFODEPTH, 3.0f},
            {Stem::ENVNAME, 0.5f},
            {Stem::LFOFREQ, 2.0f},
            {Stem::GridNum, 32.0f},
            // Demanding modes and options for the effects that have them.
            {Stem::DISTMODE, (float) distChoicesStr.indexOf("Hard")},
            {Stem::DISTMODE2, (float) dist2ChoicesStr.indexOf("Waveshaper 1")},
            {Stem::REVERBINST, 1.0f},
            {Stem::PITCHVALUE, 0.5f},
            {Stem::PITCHSLIDEVALUE, 0.5f},
        };
        for (const auto& [stem, value] : settings)
            setPlain(processor, lineParameterID(stem, line), value);
    }
}

// The model's real-time factor at 512 samples, once its case has run; 0 before.
double modelRealTimeFactor = 0.0;

void addCounters(benchmark::State& state, int blockSize)
{
    using Counter = benchmark::Counter;
    state.counters["real_time_factor"] = Counter(blockSize / sampleRate, Counter::kIsIterationInvariantRate);
    if (modelRealTimeFactor > 0.0)
        state.counters["vs_model"] =
            Counter(blockSize / sampleRate / modelRealTimeFactor, Counter::kIsIterationInvariantRate);
    state.counters["line_sample_cost"] =
        Counter((double) blockSize * numLines, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// One line of the model: a gate with linear attack and decay, the framework's envelope and sine LFO
// moving the cutoff of a four-pole filter per channel.
struct ModelLine
{
    float gate = 0.0f;
    float gateStep = 1.0f / 480.0f;
    juce::ADSR envelope;
    juce::dsp::Oscillator<float> lfo{[](float x) { return std::sin(x); }};
    std::array<Filter, 2> filters;

    void prepare()
    {
        envelope.setSampleRate(sampleRate);
        envelope.setParameters({0.01f, 0.1f, 0.5f, 0.1f});
        envelope.noteOn();
        lfo.prepare({sampleRate, 512, 1});
        lfo.setFrequency(2.0f);
    }

    void process(const float* const* in, float* const* out, int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            gate = juce::jlimit(0.0f, 1.0f, gate + gateStep);
            const float offset = juce::jlimit(0.001f, 1.0f,
                                              envelope.getNextSample() * 0.5f + 0.01f +
                                                  lfo.processSample(0.0f) * 3.0f / 100.0f);
            for (size_t channel = 0; channel < 2; ++channel)
            {
                filters[channel].setCutoffMod((double) offset);
                out[channel][i] += (float) filters[channel].process((double) (in[channel][i] * gate));
            }
        }
    }
};

double cpuSeconds()
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

void standAloneModel(benchmark::State& state)
{
    const int blockSize = (int) state.range(0);
    std::array<ModelLine, numLines> lines;
    for (auto& line : lines)
        line.prepare();
    juce::AudioBuffer<float> input(2, blockSize), sum(2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            input.setSample(channel, i, 0.5f * std::sin(0.013f * (float) i + (float) channel));

    const double start = cpuSeconds();
    for (auto _ : state)
    {
        sum.clear();
        for (auto& line : lines)
            line.process(input.getArrayOfReadPointers(), sum.getArrayOfWritePointers(), blockSize);
        for (int channel = 0; channel < 2; ++channel)
        {
            float* samples = sum.getWritePointer(channel);
            for (int i = 0; i < blockSize; ++i)
                samples[i] = std::tanh(samples[i]);
        }
        benchmark::DoNotOptimize(sum.getReadPointer(0));
    }
    const double seconds = cpuSeconds() - start;
    if (seconds > 0.0)
        modelRealTimeFactor = (double) state.iterations() * blockSize / sampleRate / seconds;
    addCounters(state, blockSize);
}

// Values on the steps as a groove has them: accents, steps left to chance, rolls; and swing on every line.
void addGroove(BramblewayAudioProcessor& processor)
{
    for (int line = 0; line < numLines; ++line)
    {
        for (int step = 0; step < numBlocks; ++step)
            processor.setStepValueAndTellHost(
                line, step,
                {step % 4 == 0 ? 100 : 60, step % 3 == 2 ? 70 : 100, step % 8 == 7 ? 1 + step % 4 : 1});
        setPlain(processor, appendedParameterID(Appended::SWING, line), 58.0f);
    }
}

// Patterns 2 to 4 as the first: a switch then changes nothing but the pattern read.
void copyFirstPattern(BramblewayAudioProcessor& processor)
{
    processor.editPatternsAndTellHost(
        [](engine::PatternStore& store)
        {
            for (int pattern = 1; pattern < 4; ++pattern)
                store.copyPattern(0, pattern);
        });
}

// Lines 1 to 4 restarted by their notes, line 5 by hits in the input.
void liveTriggers(BramblewayAudioProcessor& processor)
{
    for (int line = 0; line < numLines; ++line)
        setPlain(processor, appendedParameterID(Appended::TRIGMODE, line),
                 (float) triggerModeChoices.indexOf(line < 4 ? "Note restart" : "Hit"));
}

enum class Extra
{
    none,
    groove,
    // The host asks for the next of four patterns every bar; each waits for the next bar to land.
    patternEveryBar,
    // A note for each of lines 1 to 4 on every sixteenth, line 5 listening for hits.
    notesEveryStep,
    // The lines follow the song's position, which the host reports with every block.
    songClock,
    // Every line's filter LFO and tremolo synced to the tempo, on the play-start clock and on the song,
    // where each sample's phase comes from the song's position.
    syncedLfos,
    syncedLfosOnSong
};

void syncLfos(BramblewayAudioProcessor& processor)
{
    for (int line = 0; line < numLines; ++line)
        for (const auto stem : {Stem::LFOSYNC, Stem::TREMOLOSYNC})
            setPlain(processor, lineParameterID(stem, line), 1.0f);
}

void processBlocks(benchmark::State& state, const EffectNames& effects, Extra extra = Extra::none)
{
    const int blockSize = (int) state.range(0);
    BramblewayAudioProcessor processor;
    testing_support::FakePlayHead playHead;
    processor.setPlayHead(&playHead);
    gatingAndFiltering(processor, effects);
    if (extra == Extra::groove)
        addGroove(processor);
    if (extra == Extra::patternEveryBar)
        copyFirstPattern(processor);
    if (extra == Extra::notesEveryStep)
        liveTriggers(processor);
    if (extra == Extra::syncedLfos || extra == Extra::syncedLfosOnSong)
        syncLfos(processor);
    if (extra == Extra::songClock || extra == Extra::syncedLfosOnSong)
    {
        setPlain(processor, "CLOCK", (float) clockChoices.indexOf("Song"));
        playHead.songStart = 0.0;
        playHead.sampleRate = sampleRate;
    }
    processor.prepareToPlay(sampleRate, blockSize);
    const int bar = (int) (sampleRate * 240.0 / playHead.bpm);
    int nextBar = bar, pattern = 0, nextNote = 0;

    // One second of input, copied in block by block: a cost every host has too, and a small one.
    juce::AudioBuffer<float> source(2, (int) sampleRate);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample(channel, i, 0.5f * std::sin(0.013f * (float) i + (float) channel));

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        if (position + blockSize > source.getNumSamples())
            position = 0;
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom(channel, 0, source, channel, position, blockSize);
        position += blockSize;
        if (extra == Extra::patternEveryBar && (nextBar -= blockSize) <= 0)
        {
            nextBar += bar;
            pattern = (pattern + 1) % 4;
            setPlain(processor, "PATTERN", (float) (pattern + 1));
        }
        midi.clear();
        for (; extra == Extra::notesEveryStep && nextNote < blockSize; nextNote += bar / 16)
            for (int line = 0; line < 4; ++line)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60 + line, 0.8f), nextNote);
        nextNote -= blockSize;
        processor.processBlock(buffer, midi);
        playHead.samplePosition += blockSize;
    }

    addCounters(state, blockSize);
    processor.setPlayHead(nullptr);
}

// The default patch with no effect on any line and every block off: idle lines cost next to nothing, so
// this comes close to dryPathModel.
void allBlocksOff(benchmark::State& state)
{
    const int blockSize = (int) state.range(0);
    BramblewayAudioProcessor processor;
    testing_support::FakePlayHead playHead;
    processor.setPlayHead(&playHead);
    for (int line = 0; line < numLines; ++line)
        setPlain(processor, lineParameterID(Stem::EFFECT, line), 0.0f);
    processor.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i, 0.5f * std::sin(0.013f * (float) i + (float) channel));
        processor.processBlock(buffer, midi);
    }
    addCounters(state, blockSize);
    processor.setPlayHead(nullptr);
}

// What the mixer must do for every output sample whatever the lines do: the dry/wet blend with a gliding
// mix, the master gain and tanh, as a plain scalar loop over a stereo buffer.
void dryPathModel(benchmark::State& state)
{
    const int blockSize = (int) state.range(0);
    juce::AudioBuffer<float> buffer(2, blockSize), wet(2, blockSize);
    wet.clear();
    juce::LinearSmoothedValue<float> mix;
    mix.reset(sampleRate, 0.05);
    float target = 1.0f;
    for (auto _ : state)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i, 0.5f * std::sin(0.013f * (float) i + (float) channel));
        target = target == 1.0f ? 0.999f : 1.0f;
        mix.setTargetValue(target);
        const float gain = juce::Decibels::decibelsToGain(0.0f);
        for (int i = 0; i < blockSize; ++i)
        {
            const float w = mix.getNextValue();
            for (int channel = 0; channel < 2; ++channel)
            {
                float* out = buffer.getWritePointer(channel);
                out[i] = std::tanh((wet.getSample(channel, i) * w + out[i] * (1.0f - w)) * gain);
            }
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    addCounters(state, blockSize);
}

void processBlock(benchmark::State& state)
{
    processBlocks(state, {"NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT"});
}

void stepValuesAndSwing(benchmark::State& state)
{
    processBlocks(state, {"NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT"}, Extra::groove);
}

void patternEveryBar(benchmark::State& state)
{
    processBlocks(state, {"NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT"},
                  Extra::patternEveryBar);
}

void songClock(benchmark::State& state)
{
    processBlocks(state, {"NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT"}, Extra::songClock);
}

void syncedLfos(benchmark::State& state)
{
    processBlocks(state, {"TREMOLO", "TREMOLO", "TREMOLO", "TREMOLO", "TREMOLO"}, Extra::syncedLfos);
}

void syncedLfosOnSong(benchmark::State& state)
{
    processBlocks(state, {"TREMOLO", "TREMOLO", "TREMOLO", "TREMOLO", "TREMOLO"}, Extra::syncedLfosOnSong);
}

void notesEveryStep(benchmark::State& state)
{
    processBlocks(state, {"NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT", "NO EFFECT"},
                  Extra::notesEveryStep);
}

void fiveLinesOn(benchmark::State& state, const char* effect)
{
    processBlocks(state, {effect, effect, effect, effect, effect});
}
// The ten filter chains of a block (five lines, two channels) alone: one after the other through the scalar
// filters (0) or side by side (1).
void lineFilterChains(benchmark::State& state)
{
    const int blockSize = 512;
    std::array<std::array<Filter, 2>, numLines> filters;
    std::array<std::vector<float>, numLines> offsets;
    std::array<juce::AudioBuffer<float>, numLines> buffers;
    std::array<FilterLaneJob, numLines> jobs;
    for (size_t line = 0; line < (size_t) numLines; ++line)
    {
        offsets[line].resize((size_t) blockSize);
        buffers[line].setSize(2, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            offsets[line][(size_t) i] = 0.05f + 0.2f * std::sin(0.01f * (float) i);
            for (int channel = 0; channel < 2; ++channel)
                buffers[line].setSample(channel, i, 0.5f * std::sin(0.013f * (float) i + (float) channel));
        }
        jobs[line] = {filters[line].data(),
                      offsets[line].data(),
                      {buffers[line].getWritePointer(0), buffers[line].getWritePointer(1)}};
    }
    const bool sideBySide = state.range(0) != 0;
    for (auto _ : state)
    {
        if (sideBySide)
            filterLanes::process(jobs.data(), numLines, blockSize);
        else
            for (const auto& job : jobs)
                filterLanes::processScalar(job, blockSize);
        benchmark::DoNotOptimize(buffers[0].getReadPointer(0));
    }
    addCounters(state, blockSize);
}

// Bytes allocated on the heap, large blocks mapped on their own included.
double heapBytes()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd);
}

// Pages of this process in memory.
double residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf(_SC_PAGESIZE);
}

// What one prepared instance adds to the process: its heap and the pages it has touched. Its largest
// buffers grow with the sample rate.
void residentMemory(benchmark::State& state)
{
    const double rate = (double) state.range(0);
    // Large buffers mapped on their own and given back when freed, so no instance runs in pages an
    // earlier one left resident.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // What the first instance of a process sets up once is not the instance's.
    BramblewayAudioProcessor().prepareToPlay(rate, 512);
    for (auto _ : state)
    {
        const double heapBefore = heapBytes();
        const double residentBefore = residentBytes();
        {
            BramblewayAudioProcessor processor;
            processor.prepareToPlay(rate, 512);
            constexpr double mebibyte = 1024.0 * 1024.0;
            state.counters["heap_MiB"] = (heapBytes() - heapBefore) / mebibyte;
            state.counters["resident_MiB"] = (residentBytes() - residentBefore) / mebibyte;
        }
    }
}

// Opening the editor: its construction at the default size, and the heap it holds while open. The first
// editor of a process loads fonts and look-and-feel tables once; those are not the editor's.
void openEditor(benchmark::State& state)
{
    BramblewayAudioProcessor processor;
    delete processor.createEditor();
    for (auto _ : state)
    {
        const double heapBefore = heapBytes();
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        state.counters["heap_MiB"] = (heapBytes() - heapBefore) / (1024.0 * 1024.0);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
} // namespace

// Registered first: the other cases compare themselves with it.
BENCHMARK(standAloneModel)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(dryPathModel)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(allBlocksOff)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlock)->Arg(32)->Arg(128)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(stepValuesAndSwing)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(patternEveryBar)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(notesEveryStep)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(songClock)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(syncedLfos)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(syncedLfosOnSong)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, delay, "DELAY")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, chorus_flanger, "CHORUS-FLANGER")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, phaser, "PHASER")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, repeater, "REPEATER")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, vibrato, "VIBRATO")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, tremolo, "TREMOLO")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, ring_modulator, "RING MOD.")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, reverb, "REVERB")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, decimator, "DECIMATOR")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, obs_dist, "Obs-DIST")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, distortion, "DISTORTION")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, pitch_shift, "PITCH SHIFT")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fiveLinesOn, comb_filter, "COMBFILTER")->Arg(512)->Unit(benchmark::kMicrosecond);
// The heaviest mix: each line on one of the costliest effects, all filtering.
BENCHMARK_CAPTURE(processBlocks, worst_case,
                  EffectNames{"REVERB", "PITCH SHIFT", "CHORUS-FLANGER", "DISTORTION", "REPEATER"})
    ->Arg(512)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(lineFilterChains)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(openEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(residentMemory)->Arg(44100)->Arg(48000)->Arg(96000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
