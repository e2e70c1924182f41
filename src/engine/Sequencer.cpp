#include "Sequencer.h"

#include "../dsp/BlockLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace engine
{
namespace
{
constexpr int beatsPerBar = 4;
// Long enough for any musical tempo; GridNum times it still fits an int.
constexpr double maximumLength = std::numeric_limits<int>::max() / numBlocks;

// Lengths are at least one sample, so no counter wraps by zero, and never overflow an int.
int toLength(double samples)
{
    if (!(samples >= 1.0))
        return 1;
    return (int) std::min(samples, maximumLength);
}

// A note value given the length of a dotted whole note in the same units.
double noteValue(float choice, double dottedWhole)
{
    const int index = juce::jlimit(0, myNotetUnitSA.size() - 1, (int) choice);
    double base = dottedWhole;
    int halvings = 0;
    switch (index % 3)
    {
    case 0: // dotted
        halvings = (index + 1) / 3;
        break;
    case 1: // plain
        halvings = index / 3;
        base = (base + base) / 3.0;
        break;
    default: // triplet
        halvings = (index - 1) / 3;
        base = base * 4.0 / 9.0;
        break;
    }
    return base / (double) (1 << halvings);
}

int noteValueSamples(float choice, double bpm, double sampleRate)
{
    return toLength(noteValue(choice, sampleRate * 60.0 / bpm * 6.0)); // six beats: a dotted whole note
}

double noteValueQuarters(float choice)
{
    return noteValue(choice, 6.0);
}

BRAMBLEWAY_BLOCK_LOOP void applyGate(float* gated, const float* input, const float* gains, int count)
{
    for (int sample = 0; sample < count; ++sample)
        gated[sample] = input[sample] * gains[sample];
}

// A jump's fades: long enough not to click, short enough not to smear the beat.
int fadeSamples(double sampleRate)
{
    return juce::jmax(1, (int) std::lround(0.003 * sampleRate));
}

// The first step of a pair at this swing, at least a sample shorter than the pair; the step itself when
// straight.
int firstOfPair(int stepLength, float swing)
{
    if (!(swing > 0.5f))
        return stepLength;
    const auto pair = 2 * (juce::int64) stepLength;
    const auto first = std::llround((double) pair * (double) std::min(swing, 0.75f));
    return (int) juce::jlimit((juce::int64) 1, std::max((juce::int64) 1, pair - 1), (juce::int64) first);
}
} // namespace

Sequencer::Sequencer(DisplayState& displayToPublish) : display(displayToPublish)
{
    // Nothing is timed yet: no block sounds, and none has a length.
    for (size_t line = 0; line < (size_t) numLines; ++line)
    {
        display.blockLengthSamples[line].store(-1);
        display.blockSampleCounter[line].store(-1);
    }
}

void Sequencer::prepare(int maximumBlockSize)
{
    restartPoints.assign((size_t) maximumBlockSize, {});
    gateGains.assign((size_t) maximumBlockSize, 0.0f);
}

void Sequencer::timeLines(Lines& lines, double bpm, double sampleRate)
{
    for (auto& line : lines)
    {
        const auto& lengths = lengthsOf(line, bpm, sampleRate);
        line.clock.setLengths(lengths.gridNum, lengths.stepLength, lengths.firstOfPair, lengths.cycleLength);
        line.gate.setTiming(song ? durationOnSong(line) : lengths.duration, line.live(Stem::LINEVOLATTACK),
                            line.live(Stem::LINEVOLDECAY), line.clock.stepLength(line.gate.blockStartStep()));
    }
}

bool Sequencer::LineLengths::Settings::operator==(const Settings& other) const noexcept
{
    return bpm == other.bpm && sampleRate == other.sampleRate && gridNum == other.gridNum &&
           speed == other.speed && swing == other.swing && duration == other.duration;
}

const Sequencer::LineLengths& Sequencer::lengthsOf(const Line& line, double bpm, double sampleRate)
{
    auto& lengths = lineLengths[(size_t) line.number()];
    const LineLengths::Settings settings{
        bpm,          sampleRate,          line.live(Stem::GridNum), line.live(Stem::Speed),
        line.swing(), line.live(Stem::Dur)};
    if (settings == lengths.settings)
        return lengths;
    lengths.settings = settings;
    lengths.gridNum = juce::jlimit(1, numBlocks, (int) settings.gridNum);
    lengths.stepLength = noteValueSamples(settings.speed, bpm, sampleRate);
    lengths.firstOfPair = firstOfPair(lengths.stepLength, settings.swing);
    lengths.cycleLength = toLength((double) ((float) lengths.gridNum * (float) lengths.stepLength));
    lengths.duration = noteValueSamples(settings.duration, bpm, sampleRate);
    return lengths;
}

// Following the song, a block lasts until the song reaches its step's start plus Dur. A sounding block
// finds that end on the song afresh every block, so a change of tempo moves it; one with repeats keeps
// the length its step gave it.
int Sequencer::durationOnSong(const Line& line) const
{
    const auto& gate = line.gate;
    if (!gate.isSounding() || gate.stepRepeats() > 1)
        return gate.duration();
    const auto end = song->sampleAt(gate.songStepStart() + noteValueQuarters(line.live(Stem::Dur)));
    // The block's first sample lies position samples before this block's; a block the song has already
    // run past ends at the next sample.
    const juce::int64 position = gate.blockSampleCounter();
    return (int) juce::jlimit(position + 1, (juce::int64) std::numeric_limits<int>::max(), end + position);
}

// The block of the step the clock has just reached lasts Dur from the step's start on the song.
void Sequencer::placeGateOnSong(Line& line)
{
    const auto& clock = line.clock;
    if (clock.followsSong())
        line.gate.placeOnSong(clock.stepStart(),
                              clock.samplesFromStepStart(noteValueQuarters(line.live(Stem::Dur))));
}

std::optional<SongBlock> Sequencer::followTime(const HostTime& time, ClockSource source, double sampleRate)
{
    if (source != ClockSource::song || !time.ppq)
    {
        song.reset();
        expectedSong.reset();
        return song;
    }
    // Stopped, the clocks run on as they would have; the next play finds its place afresh.
    const bool runsOn = expectedSong && !time.playing;
    const auto block = runsOn ? *expectedSong : SongBlock::at(time, *time.ppq, sampleRate);
    // Hosts round their positions, and ramps of tempo move them a little off the last block's tempo:
    // anything within a few milliseconds is the song running on.
    const double tolerance = 0.002 * sampleRate * block.perSample;
    jumped = !expectedSong || (time.playing && !wasPlaying) ||
             std::abs(block.start - expectedSong->start) > tolerance;
    song = block;
    return song;
}

void Sequencer::run(Lines& lines, const juce::AudioBuffer<float>& input, const AudioBlock& audio,
                    int barsPerRestartNow, bool idleSkipping, PatternRequest patternRequest,
                    const LineTriggers& triggers)
{
    request = patternRequest;
    if (request.fromFirstSample)
        request.quantisation = PatternQuantisation::atOnce;
    barsPerRestart = barsPerRestartNow;
    int restarts = runBarClock(audio);
    if (song)
        restarts = runSongBarClock(*song, barsPerRestart, audio.numSamples);
    else if (transportStarted)
        for (auto& line : lines)
            line.clock.forgetCycles();
    const float* channels[maxChannels] = {};
    for (int channel = 0; channel < audio.numChannels; ++channel)
        channels[channel] = input.getReadPointer(channel);

    // Lines are independent between global restarts, so each runs through the block on its own.
    for (auto& line : lines)
    {
        followTriggerMode(line);
        if (transportStarted || (song && jumped))
            line.trigger.followsClock = true;
        // A switch landing on a jump's first sample is made before the line finds the block sounding there.
        if (song && jumped && switchSample == 0 && isSwitchQueued(line))
            line.playPattern(request.pattern);
        placeOnSong(line, audio.sampleRate);
        // Notes and hits, not the host's bars, restart a line in the other modes.
        const int lineRestarts = followsClock(line) ? restarts : 0;
        const auto& events = triggers[(size_t) line.number()];
        // A line about to switch may find blocks in the new pattern, and one told to start may start
        // them, so these run sample by sample.
        const bool silent = !isSwitchQueued(line) && events.empty() && isSilentThroughBlock(line);
        if (silent)
            countSilentBlock(line, lineRestarts, audio.numSamples);
        else
            gateLine(line, channels, audio, lineRestarts, events);
        publish(line);

        line.idle = silent && idleSkipping && line.holdsNoSound(audio.numChannels);
        if (silent)
            writeSilence(line, channels, audio);
    }
    if (song)
        expectedSong = song->after(audio.numSamples);
}

// A line the host's bars run: in host mode, and in note restart and hit mode until the first note or hit
// after a start or a jump.
bool Sequencer::followsClock(const Line& line)
{
    const auto mode = line.trigger.mode;
    return mode == TriggerMode::host ||
           ((mode == TriggerMode::noteRestart || mode == TriggerMode::hit) && line.trigger.followsClock);
}

// The line's grid laid on this block of the song: from the bar that began the current period of
// GlobalRestncBar bars for a line the bars run, from its last note for one a note runs.
void Sequencer::placeOnSong(Line& line, double sampleRate) const
{
    auto& clock = line.clock;
    if (!song)
    {
        clock.leaveSong();
        return;
    }
    const double step = noteValueQuarters(line.live(Stem::Speed));
    SongGrid grid{0.0, step, step * 2.0 * juce::jlimit(0.5, 0.75, (double) line.swing()), clock.gridNum()};
    const auto cycleLength = toLength(grid.cycle() / song->perSample);
    const bool cut = jumped && line.gate.isSounding();
    if (cut)
        line.gate.cut(fadeSamples(sampleRate));
    if (followsClock(line) || !clock.followsSong())
    {
        grid.origin = song->periodStart(barsPerRestart);
        const auto cycleNumber = (std::uint64_t) song->period(barsPerRestart) * cyclesPerPeriod(grid);
        clock.followSong(*song, grid, cycleNumber, jumped, cycleLength);
    }
    else
    {
        // A note's line keeps its place through a jump: its grid moves with the song.
        grid.origin =
            clock.songGrid().origin + (jumped && expectedSong ? song->start - expectedSong->start : 0.0);
        clock.followSong(*song, grid, clock.originCycleNumber(), false, cycleLength);
    }
    if (cut)
        line.endBlock(0);
    if (jumped)
        enterSoundingStep(line, sampleRate);
}

// Cycles of the line within one period of GlobalRestncBar bars, the last one cut short by the restart.
std::uint64_t Sequencer::cyclesPerPeriod(const SongGrid& grid) const
{
    const double cycles = std::ceil(barsPerRestart * song->barLength / grid.cycle() - 1e-9);
    return (std::uint64_t) juce::jmax(1.0, cycles);
}

// After a jump, the block that would be sounding at the new place sounds from there, fading in: that of
// the latest step before the place whose block is on and whose chance plays, if its gate would still run
// there. A line the bars run looks back across its last restart into the period before; a note's line
// not before its note.
void Sequencer::enterSoundingStep(Line& line, double sampleRate) const
{
    const auto& clock = line.clock;
    if (!line.trigger.active)
        return;
    auto grid = clock.songGrid();
    auto firstCycleNumber = clock.originCycleNumber();
    auto cycle = clock.songCycleIndex();
    int step = clock.currentStep();
    bool lookedBeforeRestart = !followsClock(line);
    for (int looked = 0; looked < 2 * grid.gridNum; ++looked)
    {
        if (cycle < 0)
        {
            if (lookedBeforeRestart)
                return;
            lookedBeforeRestart = true;
            std::tie(cycle, step) = lastStepBefore(grid.origin, grid);
            firstCycleNumber -= cyclesPerPeriod(grid);
            continue;
        }
        const auto [on, value] = line.playingStep(step);
        if (on && chancePlays(line.seed(), line.number(), step, firstCycleNumber + (std::uint64_t) cycle,
                              value.chance))
        {
            enterStep(line, grid, cycle, step, value, sampleRate);
            return;
        }
        if (--step < 0)
        {
            step = grid.gridNum - 1;
            --cycle;
        }
    }
}

// The period before the restart at origin laid the same grid from barsPerRestart bars earlier: its step in
// force at the sample before the restart, the restart having cut it short.
std::pair<juce::int64, int> Sequencer::lastStepBefore(double origin, SongGrid& grid) const
{
    grid.origin = origin - barsPerRestart * song->barLength;
    auto [cycle, step] = grid.locate(origin);
    if (song->sampleAt(grid.boundary(cycle, step)) >= song->sampleAt(origin) && --step < 0)
    {
        step = grid.gridNum - 1;
        --cycle;
    }
    return {cycle, step};
}

// The block of a step that began before the block's first sample sounds from there if its gate (or its
// last repeat's) still runs.
void Sequencer::enterStep(Line& line, const SongGrid& grid, juce::int64 cycle, int step,
                          const StepValue& value, double sampleRate) const
{
    const double start = grid.boundary(cycle, step);
    const auto first = song->sampleAt(start);
    const auto end = song->sampleAt(start + noteValueQuarters(line.live(Stem::Dur)));
    line.gate.placeOnSong(start,
                          (int) juce::jlimit<juce::int64>(1, std::numeric_limits<int>::max(), end - first));
    const auto intoStep = (int) std::min<juce::int64>(-1 - first, std::numeric_limits<int>::max());
    if (!line.gate.enterAt(step, value.repeats, stepTimingOnSong(*song, grid, cycle, step, value.repeats),
                           intoStep))
        return;
    line.startBlock(0, sampleRate);
    line.gate.setLevel((float) value.level / 100.0f * line.trigger.level);
    line.gate.fadeIn(fadeSamples(sampleRate));
}

void Sequencer::restartLine(Line& line, const Restart& point) const
{
    auto& clock = line.clock;
    if (!clock.followsSong())
    {
        clock.restart();
        return;
    }
    clock.restartOnSong(point.origin, (std::uint64_t) point.period * cyclesPerPeriod(clock.songGrid()));
}

void Sequencer::publish(const Line& line)
{
    const auto l = (size_t) line.number();
    const auto& clock = line.clock;
    const auto& gate = line.gate;
    display.currentStep[l].store(clock.currentStep(), std::memory_order_relaxed);
    display.stepSampleCounter[l].store(clock.stepSampleCounter(), std::memory_order_relaxed);
    display.stepLengthSamples[l].store(clock.stepLength(clock.currentStep()), std::memory_order_relaxed);
    display.lineSampleCounter[l].store(clock.lineSampleCounter(), std::memory_order_relaxed);
    display.lineLengthSamples[l].store(clock.lineLengthSamples(), std::memory_order_relaxed);
    display.blockSampleCounter[l].store(gate.blockSampleCounter(), std::memory_order_relaxed);
    display.blockLengthSamples[l].store(gate.blockLength(), std::memory_order_relaxed);
    display.blockStartStep[l].store(gate.blockStartStep(), std::memory_order_relaxed);
}

// Sample by sample only where the clock meets a boundary (a restart, a step, a block's end); between
// boundaries the counters only count, so the gate of a whole stretch is worked out in one loop, and the
// audio is gated for the whole block at once.
void Sequencer::gateLine(Line& line, const float* const* input, const AudioBlock& audio, int restarts,
                         const TriggerEvents& events)
{
    auto& clock = line.clock;
    auto& gate = line.gate;
    float* gains = gateGains.data();
    int nextRestart = 0;
    int nextEvent = 0;
    const int switchAt = isSwitchQueued(line) ? switchSample : -1;
    for (int sample = 0; sample < audio.numSamples;)
    {
        const int from = sample;
        if (nextRestart < restarts && restartPoints[(size_t) nextRestart].sample == sample)
            restartLine(line, restartPoints[(size_t) nextRestart++]);
        for (; nextEvent < events.size() && events[nextEvent].sample <= sample; ++nextEvent)
            applyTrigger(line, events[nextEvent]);
        if (sample == switchAt)
            line.playPattern(request.pattern);
        advanceLineClock(line, sample, audio.sampleRate);
        gains[sample++] = gate.nextEnvelopeValue();

        int end = juce::jmin(audio.numSamples, sample + samplesBeforeBoundary(line));
        if (nextRestart < restarts)
            end = juce::jmin(end, restartPoints[(size_t) nextRestart].sample);
        if (switchAt >= sample)
            end = juce::jmin(end, switchAt);
        if (nextEvent < events.size())
            end = juce::jmin(end, juce::jmax(sample, events[nextEvent].sample));
        if (end > sample)
        {
            clock.countWithinStep(end - sample);
            gate.runStretch(gains + sample, end - sample);
        }
        sample = end;
        gate.applyLevel(gains + from, end - from);
        gate.applyJumpFades(gains + from, end - from);
    }

    for (int channel = 0; channel < audio.numChannels; ++channel)
        applyGate(line.buffer.getWritePointer(channel), input[channel], gains, audio.numSamples);
}

// How many of the next samples only count: no step begins, no block ends and no repeat starts on them.
int Sequencer::samplesBeforeBoundary(const Line& line)
{
    const auto& clock = line.clock;
    return juce::jmax(
        0, line.gate.samplesBeforeBoundary(clock.stepSampleCounter(), clock.samplesBeforeNextStep()));
}

bool Sequencer::isSwitchQueued(const Line& line) const
{
    return line.pattern() != request.pattern;
}

// A mode chosen anew starts from its own rest: note gate and one shot wait for a note.
void Sequencer::followTriggerMode(Line& line)
{
    auto& trigger = line.trigger;
    const auto mode = line.triggerMode();
    if (mode == trigger.mode)
        return;
    trigger.mode = mode;
    trigger.active = mode != TriggerMode::noteGate && mode != TriggerMode::oneShot;
    trigger.cyclesToPlay = 0;
    trigger.level = 1.0f;
}

void Sequencer::applyTrigger(Line& line, const TriggerEvent& event)
{
    auto& trigger = line.trigger;
    if (event.kind == TriggerEvent::Kind::release)
    {
        trigger.active = false;
        line.gate.release();
        return;
    }
    line.clock.restart();
    trigger.active = true;
    trigger.followsClock = false;
    trigger.level = event.level;
    // The restart begins a cycle at once: that one plays, no other.
    trigger.cyclesToPlay = 1;
}

// No block sounds now and none can start before the block ends.
bool Sequencer::isSilentThroughBlock(const Line& line)
{
    if (line.gate.isSounding() || line.gate.isFading())
        return false;
    // A one shot counts its cycle down sample by sample.
    if (line.trigger.mode == TriggerMode::oneShot && line.trigger.active)
        return false;
    if (!line.trigger.active)
        return true;
    for (int block = 0; block < line.clock.gridNum(); ++block)
        if (line.isBlockOn(block))
            return false;
    return true;
}

void Sequencer::countSilentBlock(Line& line, int restarts, int numSamples) const
{
    line.gate.close();
    int from = 0;
    for (int restart = 0; restart < restarts; ++restart)
    {
        const auto& point = restartPoints[(size_t) restart];
        line.clock.countAcrossSteps(point.sample - from);
        restartLine(line, point);
        from = point.sample;
    }
    line.clock.countAcrossSteps(numSamples - from);
}

// An idle line's buffer is cleared, which the mixer and meters pass over; any other line is gated as
// advanceLineClock's closed gate would, so its filter and effect see the very zeros they always saw.
void Sequencer::writeSilence(Line& line, const float* const* input, const AudioBlock& audio)
{
    if (line.idle)
    {
        line.buffer.clear();
        return;
    }
    for (int channel = 0; channel < audio.numChannels; ++channel)
        juce::FloatVectorOperations::multiply(line.buffer.getWritePointer(channel), input[channel], 0.0f,
                                              audio.numSamples);
}

// Runs the bar clock through the block and lists the samples at which every line restarts.
int Sequencer::runBarClock(const AudioBlock& audio)
{
    const int barLength = toLength(audio.sampleRate * beatsPerBar / (double) (audio.bpm / 60.0f));
    int bars = barCounter;
    // The next sample then begins a bar that restarts every line.
    transportStarted = audio.playing && !wasPlaying;
    if (transportStarted)
    {
        bars = barsPerRestart - 1;
        barSampleCounter = barLength - 1;
    }
    wasPlaying = audio.playing;
    barCounter = bars;
    display.wasPlaying.store(wasPlaying, std::memory_order_relaxed);
    display.barCounter.store(barCounter, std::memory_order_relaxed);

    if (audio.numSamples <= 0)
        return 0;
    switchSample = firstSwitchSample(barSampleCounter % barLength, barLength, audio.numSamples);
    // A bar begins where the counter wraps, and bar k of the block on sample barLength - position - 1 +
    // (k - 1) barLength; a shorter bar or restart period than the counters ran on wraps them there.
    const juce::int64 position = barSampleCounter % barLength;
    const juce::int64 barsBegun = (position + audio.numSamples) / barLength;
    barSampleCounter = (int) ((position + audio.numSamples) % barLength);
    if (barsBegun == 0)
        return 0;

    const int bar = bars % barsPerRestart;
    int restarts = 0;
    for (juce::int64 k = barsPerRestart - bar; k <= barsBegun; k += barsPerRestart)
        restartPoints[(size_t) restarts++].sample = (int) (barLength - position - 1 + (k - 1) * barLength);
    barCounter = (int) ((bar + barsBegun) % barsPerRestart);
    display.barCounter.store(barCounter, std::memory_order_relaxed);
    return restarts;
}

// The bar lines of the block that begin a period of GlobalRestncBar bars, counted from the song's bar 1, and
// where a pattern change lands on the song's beats and bars.
int Sequencer::runSongBarClock(const SongBlock& block, int bars, int numSamples)
{
    const auto barInPeriod = block.bar - block.period(bars) * bars;
    display.barCounter.store((int) barInPeriod, std::memory_order_relaxed);
    if (numSamples <= 0)
        return 0;
    switchSample = firstSongSwitchSample(block, numSamples);
    int count = 0;
    for (auto bar = block.bar - barInPeriod + bars;; bar += bars)
    {
        const double origin = block.barStart + (double) (bar - block.bar) * block.barLength;
        const auto sample = block.sampleAt(origin);
        if (sample >= numSamples)
            break;
        // At tempos no song uses, bar lines could crowd onto one sample: the first of them restarts.
        const bool sampleTaken = count > 0 && restartPoints[(size_t) count - 1].sample == (int) sample;
        if (sample >= 0 && !sampleTaken && count < (int) restartPoints.size())
            restartPoints[(size_t) count++] = {(int) sample, origin, floorDivide(bar, bars)};
    }
    return count;
}

// The first beat or bar line of the song at or after the request's sample.
int Sequencer::firstSongSwitchSample(const SongBlock& block, int numSamples) const
{
    const double from = block.positionOf(request.fromSample);
    juce::int64 at = -1;
    switch (request.quantisation)
    {
    case PatternQuantisation::atOnce:
        at = request.fromSample;
        break;
    case PatternQuantisation::bar:
        at = block.sampleAt(block.nextBarLine(from));
        break;
    case PatternQuantisation::beat:
        at = block.sampleAt(block.nextBeat(from));
        break;
    case PatternQuantisation::step:
    case PatternQuantisation::cycle:
        break;
    }
    return at < numSamples ? (int) juce::jmax((juce::int64) request.fromSample, at) : -1;
}

// Sample s of the block lies at (barPosition + 1 + s) mod barLength in its bar; beat k of a bar begins
// at k barLength / 4. The first of them at or after the request's sample.
int Sequencer::firstSwitchSample(juce::int64 barPosition, int barLength, int numSamples) const
{
    juce::int64 at = -1;
    const juce::int64 from = request.fromSample;
    const juce::int64 position = (barPosition + 1 + from) % barLength;
    switch (request.quantisation)
    {
    case PatternQuantisation::atOnce:
        at = from;
        break;
    case PatternQuantisation::bar:
        at = from + (barLength - position) % barLength;
        break;
    case PatternQuantisation::beat:
    {
        juce::int64 beat = 0;
        while (beat * barLength / beatsPerBar < position)
            ++beat;
        at = from + beat * barLength / beatsPerBar - position;
        break;
    }
    case PatternQuantisation::step:
    case PatternQuantisation::cycle:
        break;
    }
    return at < numSamples ? (int) at : -1;
}

void Sequencer::advanceLineClock(Line& line, int sample, double sampleRate) const
{
    auto& clock = line.clock;
    const bool stepBegins = clock.countSample();
    if (stepBegins && clock.currentStep() == 0)
        countCycle(line.trigger);

    if (line.gate.countSample())
        line.endBlock(sample);

    if (stepBegins)
        beginStep(line, sample, sampleRate);
    else if (line.gate.isRepeatDue(clock.stepSampleCounter()))
        startRepeat(line, sample, sampleRate);
}

// A one shot falls silent when the cycles its note started are over.
void Sequencer::countCycle(TriggerState& trigger)
{
    if (trigger.mode == TriggerMode::oneShot && trigger.cyclesToPlay-- <= 0)
        trigger.active = false;
}

// A step whose block is on sounds, unless its chance says otherwise for this occurrence. A switch that
// waits for the line's next step or cycle lands here, before the step is read.
void Sequencer::beginStep(Line& line, int sample, double sampleRate) const
{
    auto& clock = line.clock;
    auto& gate = line.gate;
    gate.dropRepeats();
    const int step = clock.currentStep();
    if (isSwitchQueued(line) && sample >= request.fromSample &&
        (request.quantisation == PatternQuantisation::step ||
         (request.quantisation == PatternQuantisation::cycle && step == 0)))
        line.playPattern(request.pattern);
    const auto [on, value] = line.playingStep(step);
    if (!on || !line.trigger.active)
        return;
    if (!chancePlays(line.seed(), line.number(), step, clock.cyclesBegun(), value.chance))
        return;

    placeGateOnSong(line);
    gate.begin(step, value.repeats, clock.stepTiming(step, value.repeats));
    line.startBlock(sample, sampleRate);
    gate.setLevel((float) value.level / 100.0f * line.trigger.level);
}

void Sequencer::startRepeat(Line& line, int sample, double sampleRate)
{
    line.gate.repeat(line.clock.stepTiming(line.gate.blockStartStep(), line.gate.stepRepeats()));
    line.startBlock(sample, sampleRate);
}
} // namespace engine
