#include "Sequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// (counter + 1) mod length, dividing only when the counter wraps.
int wrapIncrement(int counter, int length)
{
    const int next = counter + 1;
    return next < length ? next : next % length;
}

int noteValueSamples(float choice, double bpm, double sampleRate)
{
    const int index = juce::jlimit(0, myNotetUnitSA.size() - 1, (int) choice);
    double base = sampleRate * 60.0 / bpm * 6.0; // six beats: a dotted whole note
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
    return toLength(base / (double) (1 << halvings));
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
    restartSamples.assign((size_t) maximumBlockSize, 0);
    gateGains.assign((size_t) maximumBlockSize, 0.0f);
}

void Sequencer::timeLines(Lines& lines, double bpm, double sampleRate) const
{
    for (auto& line : lines)
    {
        auto& clock = line.clock;
        clock.gridNum = juce::jlimit(1, numBlocks, (int) line.live(Stem::GridNum));
        clock.stepLength = noteValueSamples(line.live(Stem::Speed), bpm, sampleRate);
        clock.firstOfPair = firstOfPair(clock.stepLength, line.swing());
        clock.durationLength = noteValueSamples(line.live(Stem::Dur), bpm, sampleRate);
        clock.lineLength = toLength((double) ((float) clock.gridNum * (float) clock.stepLength));
        clock.attackShare = line.live(Stem::LINEVOLATTACK);
        clock.decayShare = line.live(Stem::LINEVOLDECAY);
        shapeGate(clock);
    }
}

int Sequencer::stepLengthOf(const LineClock& clock, int step)
{
    if (clock.firstOfPair == clock.stepLength || (step == clock.gridNum - 1 && clock.gridNum % 2 == 1))
        return clock.stepLength;
    return step % 2 == 0 ? clock.firstOfPair : 2 * clock.stepLength - clock.firstOfPair;
}

void Sequencer::shapeGate(LineClock& clock)
{
    clock.blockLength = clock.durationLength;
    if (clock.repeatCount > 1)
        clock.blockLength = std::max(
            1, std::min(stepLengthOf(clock, clock.blockStartStep), clock.durationLength) / clock.repeatCount);

    const auto duration = (float) clock.blockLength;
    clock.attackSamples = (juce::int64)(duration * clock.attackShare + 10.0f);
    clock.decayStartSample = (juce::int64)(duration * (1.0f - clock.decayShare) - 10.0f);
    clock.attackIncrement = 1.0f / (float) clock.attackSamples;
    // Rounding of very long blocks could leave no room for the fall.
    clock.decayIncrement =
        1.0f / (float) juce::jmax((juce::int64) 1, clock.blockLength - clock.decayStartSample);
}

void Sequencer::run(Lines& lines, const juce::AudioBuffer<float>& input, const AudioBlock& audio,
                    int barsPerRestart, bool idleSkipping, PatternRequest patternRequest,
                    const LineTriggers& triggers)
{
    request = patternRequest;
    if (request.fromFirstSample)
        request.quantisation = PatternQuantisation::atOnce;
    const int restarts = runBarClock(audio, barsPerRestart);
    if (transportStarted)
        for (auto& line : lines)
            line.clock.cyclesBegun = 0;
    const float* channels[maxChannels] = {};
    for (int channel = 0; channel < audio.numChannels; ++channel)
        channels[channel] = input.getReadPointer(channel);

    // Lines are independent between global restarts, so each runs through the block on its own.
    for (auto& line : lines)
    {
        followTriggerMode(line);
        // Notes and hits, not the host's bars, restart a line in the other modes.
        const int lineRestarts = line.clock.triggerMode == TriggerMode::host ? restarts : 0;
        const auto& events = triggers[(size_t) line.number()];
        // A line about to switch may find blocks in the new pattern, and one told to start may start
        // them, so these run sample by sample.
        const bool silent = !isSwitchQueued(line) && events.empty() && isSilentThroughBlock(line);
        if (silent)
            countSilentBlock(line.clock, lineRestarts, audio.numSamples);
        else
            gateLine(line, channels, audio, lineRestarts, events);
        publish(line);

        line.idle = silent && idleSkipping && line.holdsNoSound(audio.numChannels);
        if (silent)
            writeSilence(line, channels, audio);
    }
}

void Sequencer::publish(const Line& line)
{
    const auto l = (size_t) line.number();
    const auto& clock = line.clock;
    display.currentStep[l].store(clock.currentStep, std::memory_order_relaxed);
    display.stepSampleCounter[l].store(clock.stepSampleCounter, std::memory_order_relaxed);
    display.stepLengthSamples[l].store(stepLengthOf(clock, clock.currentStep), std::memory_order_relaxed);
    display.lineSampleCounter[l].store(clock.lineSampleCounter, std::memory_order_relaxed);
    display.lineLengthSamples[l].store(clock.lineLength, std::memory_order_relaxed);
    display.blockSampleCounter[l].store(clock.blockSampleCounter, std::memory_order_relaxed);
    display.blockLengthSamples[l].store(clock.blockLength, std::memory_order_relaxed);
    display.blockStartStep[l].store(clock.blockStartStep, std::memory_order_relaxed);
}

// Sample by sample only where the clock meets a boundary (a restart, a step, a block's end); between
// boundaries the counters only count, so the gate of a whole stretch is worked out in one loop, and the
// audio is gated for the whole block at once.
void Sequencer::gateLine(Line& line, const float* const* input, const AudioBlock& audio, int restarts,
                         const TriggerEvents& events)
{
    auto& clock = line.clock;
    float* gains = gateGains.data();
    int nextRestart = 0;
    int nextEvent = 0;
    const int switchAt = isSwitchQueued(line) ? switchSample : -1;
    for (int sample = 0; sample < audio.numSamples;)
    {
        const int from = sample;
        if (nextRestart < restarts && restartSamples[(size_t) nextRestart] == sample)
        {
            ++nextRestart;
            restartClock(clock);
        }
        for (; nextEvent < events.size() && events[nextEvent].sample <= sample; ++nextEvent)
            applyTrigger(clock, events[nextEvent]);
        if (sample == switchAt)
            line.playPattern(request.pattern);
        advanceLineClock(line, sample, audio.sampleRate);
        gains[sample++] = nextEnvelopeValue(clock);

        int end = juce::jmin(audio.numSamples, sample + samplesBeforeBoundary(clock));
        if (nextRestart < restarts)
            end = juce::jmin(end, restartSamples[(size_t) nextRestart]);
        if (switchAt >= sample)
            end = juce::jmin(end, switchAt);
        if (nextEvent < events.size())
            end = juce::jmin(end, juce::jmax(sample, events[nextEvent].sample));
        runStretch(clock, gains + sample, end - sample);
        sample = end;
        applyLevel(clock, gains + from, end - from);
    }

    for (int channel = 0; channel < audio.numChannels; ++channel)
    {
        float* gated = line.buffer.getWritePointer(channel);
        for (int sample = 0; sample < audio.numSamples; ++sample)
            gated[sample] = input[channel][sample] * gains[sample];
    }
}

// How many of the next samples only count: no step begins and no block ends on them.
int Sequencer::samplesBeforeBoundary(const LineClock& clock)
{
    int count = stepLengthOf(clock, clock.currentStep) - 1 - clock.stepSampleCounter;
    if (clock.blockSampleCounter != -1)
        count = juce::jmin(count, clock.blockLength - 1 - clock.blockSampleCounter);
    if (clock.repeatsLeft > 0 && clock.nextRepeatAt > clock.stepSampleCounter)
        count = juce::jmin(count, clock.nextRepeatAt - 1 - clock.stepSampleCounter);
    return juce::jmax(0, count);
}

// advanceLineClock and nextEnvelopeValue over samples on which no boundary falls.
void Sequencer::runStretch(LineClock& clock, float* gains, int count)
{
    if (count <= 0)
        return;
    clock.lineSampleCounter += count;
    clock.stepSampleCounter += count;
    if (clock.blockSampleCounter == -1)
    {
        std::fill(gains, gains + count, 0.0f);
        clock.envelope = 0.0f;
        return;
    }
    for (int i = 0; i < count;)
    {
        const juce::int64 next = clock.blockSampleCounter + 1;
        if (next >= clock.attackSamples && next <= clock.decayStartSample)
        {
            // Between the rise and the fall the value is only kept within 0..1, which settles it at once.
            const int held = (int) std::min<juce::int64>(count - i, clock.decayStartSample - next + 1);
            clock.blockSampleCounter += held;
            std::fill(gains + i, gains + i + held, nextEnvelopeValue(clock));
            i += held;
            continue;
        }
        ++clock.blockSampleCounter;
        gains[i++] = nextEnvelopeValue(clock);
    }
}

// The line enters step 0 at this very sample.
void Sequencer::restartClock(LineClock& clock)
{
    clock.currentStep = clock.gridNum - 1;
    clock.stepSampleCounter = stepLengthOf(clock, clock.currentStep) - 1;
}

bool Sequencer::isSwitchQueued(const Line& line) const
{
    return line.pattern() != request.pattern;
}

// A mode chosen anew starts from its own rest: note gate and one shot wait for a note.
void Sequencer::followTriggerMode(Line& line)
{
    auto& clock = line.clock;
    const auto mode = line.triggerMode();
    if (mode == clock.triggerMode)
        return;
    clock.triggerMode = mode;
    clock.active = mode != TriggerMode::noteGate && mode != TriggerMode::oneShot;
    clock.cyclesToPlay = 0;
    clock.triggerLevel = 1.0f;
}

void Sequencer::applyTrigger(LineClock& clock, const TriggerEvent& event)
{
    if (event.kind == TriggerEvent::Kind::release)
    {
        clock.active = false;
        releaseBlock(clock);
        return;
    }
    restartClock(clock);
    clock.active = true;
    clock.triggerLevel = event.level;
    // The restart begins a cycle at once: that one plays, no other.
    clock.cyclesToPlay = 1;
}

// The sounding block falls from where its gate stands over the line's decay, and its repeats are
// dropped.
void Sequencer::releaseBlock(LineClock& clock)
{
    clock.repeatsLeft = 0;
    if (clock.blockSampleCounter == -1)
        return;
    const auto fallFrom = juce::jlimit((juce::int64) clock.blockSampleCounter,
                                       (juce::int64) clock.blockLength - 1, clock.decayStartSample);
    clock.blockSampleCounter = (int) fallFrom;
}

// No block sounds now and none can start before the block ends.
bool Sequencer::isSilentThroughBlock(const Line& line)
{
    if (line.clock.blockSampleCounter != -1)
        return false;
    // A one shot counts its cycle down sample by sample.
    if (line.clock.triggerMode == TriggerMode::oneShot && line.clock.active)
        return false;
    if (!line.clock.active)
        return true;
    for (int block = 0; block < line.clock.gridNum; ++block)
        if (line.isBlockOn(block))
            return false;
    return true;
}

void Sequencer::countSilentBlock(LineClock& clock, int restarts, int numSamples) const
{
    int from = 0;
    for (int restart = 0; restart < restarts; ++restart)
    {
        const int at = restartSamples[(size_t) restart];
        countSilentSamples(clock, at - from);
        restartClock(clock);
        from = at;
    }
    countSilentSamples(clock, numSamples - from);
}

// The clock of a silent line over a stretch of samples, as advanceLineClock would leave it sample by sample.
void Sequencer::countSilentSamples(LineClock& clock, int count)
{
    if (count <= 0)
        return;
    if (clock.firstOfPair != clock.stepLength)
    {
        countSwungSamples(clock, count);
        return;
    }
    clock.envelope = 0.0f;
    // A shorter step or grid than the counters were running on wraps them at the first step boundary.
    const juce::int64 position = clock.stepSampleCounter % clock.stepLength;
    const juce::int64 stepsBegun = (position + count) / clock.stepLength;
    clock.stepSampleCounter = (int) ((position + count) % clock.stepLength);
    const int step = clock.currentStep % clock.gridNum;
    if (stepsBegun > 0)
        clock.currentStep = (int) ((step + stepsBegun) % clock.gridNum);

    // Step k of the stretch begins on its (stepLength - position + (k - 1) stepLength)-th sample; the line
    // is back at step 0 at step gridNum - step and every gridNum steps after, and counts from there.
    const juce::int64 firstReturn = clock.gridNum - step;
    if (stepsBegun < firstReturn)
    {
        clock.lineSampleCounter += count;
        return;
    }
    const juce::int64 lastReturn = firstReturn + (stepsBegun - firstReturn) / clock.gridNum * clock.gridNum;
    clock.cyclesBegun += (std::uint64_t)(1 + (stepsBegun - firstReturn) / clock.gridNum);
    clock.lineSampleCounter = count - (clock.stepLength - position + (lastReturn - 1) * clock.stepLength);
}

// Steps of two lengths: a step at a time, each counted in one go up to the sample that begins the next.
void Sequencer::countSwungSamples(LineClock& clock, int count)
{
    clock.envelope = 0.0f;
    while (count > 0)
    {
        const int onlyCounting = stepLengthOf(clock, clock.currentStep) - 1 - clock.stepSampleCounter;
        if (onlyCounting > 0)
        {
            const int counted = std::min(count, onlyCounting);
            clock.stepSampleCounter += counted;
            clock.lineSampleCounter += counted;
            count -= counted;
            continue;
        }
        countSample(clock);
        --count;
    }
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
int Sequencer::runBarClock(const AudioBlock& audio, int barsPerRestart)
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
        restartSamples[(size_t) restarts++] = (int) (barLength - position - 1 + (k - 1) * barLength);
    barCounter = (int) ((bar + barsBegun) % barsPerRestart);
    display.barCounter.store(barCounter, std::memory_order_relaxed);
    return restarts;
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
    const bool stepBegins = countSample(clock);

    if (clock.blockSampleCounter != -1)
    {
        clock.blockSampleCounter = wrapIncrement(clock.blockSampleCounter, clock.blockLength);
        if (clock.blockSampleCounter == 0)
        {
            clock.blockSampleCounter = -1;
            line.endBlock(sample);
        }
    }

    if (stepBegins)
        beginStep(line, sample, sampleRate);
    else if (clock.repeatsLeft > 0 && clock.stepSampleCounter == clock.nextRepeatAt)
        startRepeat(line, sample, sampleRate);
}

// Counts one sample; true when it begins a step.
bool Sequencer::countSample(LineClock& clock)
{
    ++clock.lineSampleCounter;
    clock.stepSampleCounter = wrapIncrement(clock.stepSampleCounter, stepLengthOf(clock, clock.currentStep));
    if (clock.stepSampleCounter != 0)
        return false;
    clock.currentStep = wrapIncrement(clock.currentStep, clock.gridNum);
    if (clock.currentStep == 0)
    {
        clock.lineSampleCounter = 0;
        ++clock.cyclesBegun;
        if (clock.triggerMode == TriggerMode::oneShot && clock.cyclesToPlay-- <= 0)
            clock.active = false;
    }
    return true;
}

// A step whose block is on sounds, unless its chance says otherwise for this occurrence. A switch that
// waits for the line's next step or cycle lands here, before the step is read.
void Sequencer::beginStep(Line& line, int sample, double sampleRate) const
{
    auto& clock = line.clock;
    clock.repeatsLeft = 0;
    const int step = clock.currentStep;
    if (isSwitchQueued(line) && sample >= request.fromSample &&
        (request.quantisation == PatternQuantisation::step ||
         (request.quantisation == PatternQuantisation::cycle && step == 0)))
        line.playPattern(request.pattern);
    const auto [on, value] = line.playingStep(step);
    if (!on || !clock.active)
        return;
    if (!chancePlays(line.seed(), line.number(), step, clock.cyclesBegun, value.chance))
        return;

    clock.blockStartStep = step;
    clock.repeatCount = value.repeats;
    startSounding(line, sample, sampleRate);
    setLevel(clock, (float) value.level / 100.0f * clock.triggerLevel);
    clock.repeatsLeft = value.repeats - 1;
    scheduleNextRepeat(clock);
}

void Sequencer::startRepeat(Line& line, int sample, double sampleRate)
{
    startSounding(line, sample, sampleRate);
    --line.clock.repeatsLeft;
    scheduleNextRepeat(line.clock);
}

// Repeat k of n starts k/n of the way through the step.
void Sequencer::scheduleNextRepeat(LineClock& clock)
{
    if (clock.repeatsLeft <= 0)
        return;
    const int started = clock.repeatCount - clock.repeatsLeft;
    clock.nextRepeatAt =
        (int) ((juce::int64) started * stepLengthOf(clock, clock.blockStartStep) / clock.repeatCount);
}

void Sequencer::startSounding(Line& line, int sample, double sampleRate)
{
    line.clock.blockSampleCounter = 1;
    shapeGate(line.clock);
    line.startBlock(sample, sampleRate);
}

void Sequencer::setLevel(LineClock& clock, float level)
{
    clock.levelTarget = level;
    clock.levelGlide = 0;
    if (clock.envelope == 0.0f || clock.level == level)
    {
        clock.level = level;
        return;
    }
    clock.levelGlide = (int) std::min<juce::int64>(std::numeric_limits<int>::max(), clock.attackSamples);
    clock.levelIncrement = (level - clock.level) / (float) clock.levelGlide;
}

void Sequencer::applyLevel(LineClock& clock, float* gains, int count)
{
    int i = 0;
    for (; i < count && clock.levelGlide > 0; ++i)
    {
        clock.level = --clock.levelGlide > 0 ? clock.level + clock.levelIncrement : clock.levelTarget;
        gains[i] *= clock.level;
    }
    // At full level the gate stays as it is, bit for bit.
    if (clock.level != 1.0f)
        for (; i < count; ++i)
            gains[i] *= clock.level;
}

float Sequencer::nextEnvelopeValue(LineClock& clock)
{
    if (clock.blockSampleCounter == -1)
        return clock.envelope = 0.0f;

    const juce::int64 position = clock.blockSampleCounter;
    float envelope = clock.envelope;
    if (position < clock.attackSamples)
        envelope += clock.attackIncrement;
    if (position > clock.decayStartSample)
        envelope -= clock.decayIncrement;
    if (envelope >= 1.0f)
        envelope = 1.0f;
    else if (envelope <= 0.0f)
        envelope = 0.0f;
    return clock.envelope = envelope;
}
} // namespace engine
