// The audio callback: the grid sequencer that gates each line, then the filters, effects and mixer.

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace
{
constexpr double defaultTempo = 120.0;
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

// Four partial sums, so the adds do not wait on each other.
float rootMeanSquare(const float* samples, int count)
{
    double sums[4] = {};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += (double) samples[i + k] * samples[i + k];
    for (; i < count; ++i)
        sums[0] += (double) samples[i] * samples[i];
    return (float) std::sqrt((sums[0] + sums[1] + sums[2] + sums[3]) / count);
}

// The filter keeps its stages to itself: it is silent when a copy with its stages reset is the same, bit for
// bit.
bool isSilent(const Filter& filter)
{
    static_assert(std::is_trivially_copyable_v<Filter>);
    Filter silenced;
    std::memcpy(static_cast<void*>(&silenced), &filter, sizeof(Filter));
    silenced.reset();
    return std::memcmp(&silenced, &filter, sizeof(Filter)) == 0;
}

// Whether the channels from firstChannel on, which the gate does not write, hold only zeros.
bool isSilent(const juce::AudioBuffer<float>& buffer, int firstChannel)
{
    if (buffer.hasBeenCleared())
        return true;
    for (int channel = firstChannel; channel < buffer.getNumChannels(); ++channel)
        if (buffer.findMinMax(channel, 0, buffer.getNumSamples()) != juce::Range<float>())
            return false;
    return true;
}

// Steps a ramp as often as getNextValue would; a ramp at rest does not move.
void skipExactly(juce::LinearSmoothedValue<float>& ramp, int steps)
{
    for (; steps > 0 && ramp.isSmoothing(); --steps)
        ramp.getNextValue();
}

void zeroNonFinite(float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
}

void zeroNonFinite(juce::AudioBuffer<float>& buffer, int channels, int count)
{
    if (buffer.hasBeenCleared())
        return;
    for (int channel = 0; channel < channels; ++channel)
        zeroNonFinite(buffer.getWritePointer(channel), count);
}
} // namespace

void BramblewayAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int total = buffer.getNumSamples();
    if (total <= 0)
        return;

    zeroNonFinite(buffer, buffer.getNumChannels(), total);
    if (preparedBlockSize <= 0)
        return;

    if (total <= preparedBlockSize)
    {
        processSlice(buffer, midi);
        return;
    }
    // Hosts may send more than they announced; every buffer is sized for the announced block.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> slice(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       juce::jmin(preparedBlockSize, total - start));
        processSlice(slice, midi);
    }
}

void BramblewayAudioProcessor::processSlice(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int inputs = getTotalNumInputChannels();
    if (inputs <= maxChannels)
        numChannels = inputs;
    numChannels = juce::jmin(numChannels, buffer.getNumChannels());
    numSamples = buffer.getNumSamples();

    copyDryInput(buffer);
    setUpLines();

    Transport transport;
    if (!readTransport(transport))
        return;
    currentBpm = (float) transport.bpm;

    calculateLineLengths(transport.bpm);
    runSequencer(buffer, transport.playing);

    const juce::SpinLock::ScopedTryLockType automationLock(lineAutomationLock);
    blockAutomation.active = true;
    blockAutomation.readable = automationLock.isLocked();
    for (int line = 0; line < numLines; ++line)
        blockAutomation.positions[(size_t) line] = automationPositionOf(line);
    runFiltersAndEffects(buffer, midi);
    mixLines(buffer);
    blockAutomation.active = false;
}

void BramblewayAudioProcessor::copyDryInput(juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < numChannels; ++channel)
        workBuffer.copyFrom(channel, 0, buffer, channel, 0, numSamples);
}

void BramblewayAudioProcessor::setUpLines()
{
    for (int line = 0; line < numLines; ++line)
    {
        const auto effect = juce::jlimit(0, numEffectTypes - 1, (int) liveValue(Stem::EFFECT, line));
        activeEffectRoutines[(size_t) line] = effectRoutines[(size_t) effect];

        auto& filters = lineFilters[(size_t) line];
        for (auto& filter : filters)
            filter.mode = (int) liveValue(Stem::FILTERTYPE, line);
        for (int channel = 0; channel < numChannels; ++channel)
        {
            filters[(size_t) channel].setCutoff((double) (liveValue(Stem::CutOff, line) / 20000.0f));
            filters[(size_t) channel].setResonance((double) liveValue(Stem::Q, line));
        }
        followEnvelopeParameters(line);
    }
}

bool BramblewayAudioProcessor::readTransport(Transport& transport) const
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return false;

    if (const auto position = host->getPosition())
    {
        transport.bpm = position->getBpm().orFallback(defaultTempo);
        transport.playing = position->getIsPlaying();
    }
    // A tempo of 0 passes the audio through; negative or non-finite tempos have no lengths either.
    return transport.bpm > 0.0 && std::isfinite(transport.bpm);
}

int BramblewayAudioProcessor::noteValueSamples(float choice, double bpm) const
{
    const int index = juce::jlimit(0, myNotetUnitSA.size() - 1, (int) choice);
    double base = currentSampleRate * 60.0 / bpm * 6.0; // six beats: a dotted whole note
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

void BramblewayAudioProcessor::calculateLineLengths(double bpm)
{
    for (int line = 0; line < numLines; ++line)
    {
        const auto l = (size_t) line;
        const int stepLength = noteValueSamples(liveValue(Stem::Speed, line), bpm);
        const int blockLength = noteValueSamples(liveValue(Stem::Dur, line), bpm);
        stepLengthSamples[l].store(stepLength, std::memory_order_relaxed);
        lineLengthSamples[l].store(toLength((double) (gridNumOf(line) * (float) stepLength)),
                                   std::memory_order_relaxed);
        blockLengthSamples[l].store(blockLength, std::memory_order_relaxed);

        lineVolumeSmoothers[l].setTargetValue(
            juce::Decibels::decibelsToGain(liveValue(Stem::LineVolume, line)));

        const auto duration = (float) blockLength;
        attackSamples[l] = (juce::int64)(duration * liveValue(Stem::LINEVOLATTACK, line) + 10.0f);
        decayStartSample[l] = (juce::int64)(duration * (1.0f - liveValue(Stem::LINEVOLDECAY, line)) - 10.0f);
        attackIncrement[l] = 1.0f / (float) attackSamples[l];
        // Rounding of very long blocks could leave no room for the fall.
        decayIncrement[l] = 1.0f / (float) juce::jmax((juce::int64) 1, blockLength - decayStartSample[l]);
    }
}

float BramblewayAudioProcessor::gridNumOf(int line) const
{
    return (float) juce::jlimit(1, numBlocks, (int) liveValue(Stem::GridNum, line));
}

int BramblewayAudioProcessor::samplesPerBar() const
{
    return toLength(currentSampleRate * beatsPerBar / (double) (currentBpm / 60.0f));
}

int BramblewayAudioProcessor::barsPerRestart() const
{
    return juce::jlimit(1, numBlocks, (int) globalRestncBar->load(std::memory_order_relaxed));
}

void BramblewayAudioProcessor::runSequencer(const juce::AudioBuffer<float>& buffer, bool playing)
{
    const int restarts = runBarClock(playing);
    const float* input[maxChannels] = {};
    for (int channel = 0; channel < numChannels; ++channel)
        input[channel] = buffer.getReadPointer(channel);

    // Lines are independent between global restarts, so each runs through the block on its own.
    for (int line = 0; line < numLines; ++line)
    {
        auto clock = loadClock(line);
        const bool silent = isSilentThroughBlock(clock, line);
        if (silent)
            countSilentBlock(clock, restarts);
        else
            gateLine(clock, line, input, restarts);
        publishClock(line, clock);

        idleLines[(size_t) line] = silent && idleSkipping && holdsNoSound(line);
        if (silent)
            writeSilence(line, input);
    }
}

void BramblewayAudioProcessor::gateLine(LineClock& clock, int line, const float* const* input, int restarts)
{
    float* gated[maxChannels] = {};
    for (int channel = 0; channel < numChannels; ++channel)
        gated[channel] = lineBuffers[(size_t) line].getWritePointer(channel);

    int nextRestart = 0;
    for (int sample = 0; sample < numSamples; ++sample)
    {
        if (nextRestart < restarts && restartSamples[(size_t) nextRestart] == sample)
        {
            ++nextRestart;
            restartClock(clock);
        }
        advanceLineClock(clock, line, sample);
        const float envelope = nextEnvelopeValue(clock);
        for (int channel = 0; channel < numChannels; ++channel)
            gated[channel][sample] = input[channel][sample] * envelope;
    }
}

// The line enters step 0 at this very sample.
void BramblewayAudioProcessor::restartClock(LineClock& clock)
{
    clock.currentStep = clock.gridNum - 1;
    clock.stepSampleCounter = clock.stepLength - 1;
}

// No block sounds now and none can start before the block ends.
bool BramblewayAudioProcessor::isSilentThroughBlock(const LineClock& clock, int line) const
{
    if (clock.blockSampleCounter != -1)
        return false;
    for (int block = 0; block < clock.gridNum; ++block)
        if (blockValue(line, block) == 1.0f)
            return false;
    return true;
}

void BramblewayAudioProcessor::countSilentBlock(LineClock& clock, int restarts)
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
void BramblewayAudioProcessor::countSilentSamples(LineClock& clock, int count)
{
    if (count <= 0)
        return;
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
    clock.lineSampleCounter = count - (clock.stepLength - position + (lastReturn - 1) * clock.stepLength);
}

// An idle line's buffer is cleared, which the mixer and meters pass over; any other line is gated as
// advanceLineClock's closed gate would, so its filter and effect see the very zeros they always saw.
void BramblewayAudioProcessor::writeSilence(int line, const float* const* input)
{
    auto& lineBuffer = lineBuffers[(size_t) line];
    if (idleLines[(size_t) line])
    {
        lineBuffer.clear();
        return;
    }
    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::multiply(lineBuffer.getWritePointer(channel), input[channel], 0.0f,
                                              numSamples);
}

// Runs the bar clock through the block and lists the samples at which every line restarts.
int BramblewayAudioProcessor::runBarClock(bool playing)
{
    const int barLength = samplesPerBar();
    const int restartBars = barsPerRestart();
    int bars = barCounter.load(std::memory_order_relaxed);
    // The next sample then begins a bar that restarts every line.
    if (playing && !wasPlaying.load(std::memory_order_relaxed))
    {
        bars = restartBars - 1;
        barSampleCounter = barLength - 1;
    }
    wasPlaying.store(playing, std::memory_order_relaxed);
    barCounter.store(bars, std::memory_order_relaxed);

    if (numSamples <= 0)
        return 0;
    // A bar begins where the counter wraps, and bar k of the block on sample barLength - position - 1 +
    // (k - 1) barLength; a shorter bar or restart period than the counters ran on wraps them there.
    const juce::int64 position = barSampleCounter % barLength;
    const juce::int64 barsBegun = (position + numSamples) / barLength;
    barSampleCounter = (int) ((position + numSamples) % barLength);
    if (barsBegun == 0)
        return 0;

    const int bar = bars % restartBars;
    int restarts = 0;
    for (juce::int64 k = restartBars - bar; k <= barsBegun; k += restartBars)
        restartSamples[(size_t) restarts++] = (int) (barLength - position - 1 + (k - 1) * barLength);
    barCounter.store((int) ((bar + barsBegun) % restartBars), std::memory_order_relaxed);
    return restarts;
}

BramblewayAudioProcessor::LineClock BramblewayAudioProcessor::loadClock(int line) const
{
    const auto l = (size_t) line;
    LineClock clock;
    clock.gridNum = (int) gridNumOf(line);
    clock.stepLength = stepLengthSamples[l].load(std::memory_order_relaxed);
    clock.blockLength = blockLengthSamples[l].load(std::memory_order_relaxed);
    clock.currentStep = currentStep[l].load(std::memory_order_relaxed);
    clock.stepSampleCounter = stepSampleCounter[l].load(std::memory_order_relaxed);
    clock.blockSampleCounter = blockSampleCounter[l].load(std::memory_order_relaxed);
    clock.blockStartStep = blockStartStep[l].load(std::memory_order_relaxed);
    clock.lineSampleCounter = lineSampleCounter[l].load(std::memory_order_relaxed);
    clock.envelope = lineEnvelope[l];
    clock.attackSamples = attackSamples[l];
    clock.decayStartSample = decayStartSample[l];
    clock.attackIncrement = attackIncrement[l];
    clock.decayIncrement = decayIncrement[l];
    return clock;
}

void BramblewayAudioProcessor::publishClock(int line, const LineClock& clock)
{
    const auto l = (size_t) line;
    currentStep[l].store(clock.currentStep, std::memory_order_relaxed);
    stepSampleCounter[l].store(clock.stepSampleCounter, std::memory_order_relaxed);
    blockSampleCounter[l].store(clock.blockSampleCounter, std::memory_order_relaxed);
    blockStartStep[l].store(clock.blockStartStep, std::memory_order_relaxed);
    lineSampleCounter[l].store(clock.lineSampleCounter, std::memory_order_relaxed);
    lineEnvelope[l] = clock.envelope;
}

void BramblewayAudioProcessor::advanceLineClock(LineClock& clock, int line, int sample)
{
    ++clock.lineSampleCounter;
    clock.stepSampleCounter = wrapIncrement(clock.stepSampleCounter, clock.stepLength);

    if (clock.blockSampleCounter != -1)
    {
        clock.blockSampleCounter = wrapIncrement(clock.blockSampleCounter, clock.blockLength);
        if (clock.blockSampleCounter == 0)
            endBlock(clock, line, sample);
    }

    if (clock.stepSampleCounter == 0)
    {
        clock.currentStep = wrapIncrement(clock.currentStep, clock.gridNum);
        if (clock.currentStep == 0)
            clock.lineSampleCounter = 0;
        if (blockValue(line, clock.currentStep) == 1.0f)
            startBlock(clock, line, sample);
    }
}

void BramblewayAudioProcessor::startBlock(LineClock& clock, int line, int sample)
{
    const auto l = (size_t) line;
    clock.blockSampleCounter = 1;
    clock.blockStartStep = clock.currentStep;
    filterEnvelopes[l].noteOn();
    stepMarkers[l].start = sample;
    repeaterOneMarkers[l].start = sample;

    std::get<PitchShifterEffect>(lineEffects[l])
        .startSlide(liveValue(Stem::PITCHSLIDEVALUE, line), currentSampleRate);
}

void BramblewayAudioProcessor::endBlock(LineClock& clock, int line, int sample)
{
    const auto l = (size_t) line;
    clock.blockSampleCounter = -1;
    filterEnvelopes[l].noteOff();
    stepMarkers[l].end = sample;
    repeaterOneMarkers[l].end = sample;
    std::get<PitchShifterEffect>(lineEffects[l]).stopSlide();
}

float BramblewayAudioProcessor::nextEnvelopeValue(LineClock& clock)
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

//======================================================================================================
// Filters and effects

void BramblewayAudioProcessor::runFiltersAndEffects(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runLineFilters(buffer, midi, false);

    for (int line = 0; line < numLines; ++line)
    {
        if (idleLines[(size_t) line])
        {
            keepEffectTime(line);
            continue;
        }
        const auto routine = activeEffectRoutines[(size_t) line];
        (this->*routine)(buffer, midi, line);
        if (routine != &BramblewayAudioProcessor::processBlockEmpty)
            sanitiseLineBuffer(line);
    }

    runLineFilters(buffer, midi, true);
}

// Of a filter at rest on a silent line, only the LFO moves; its envelope is idle.
void BramblewayAudioProcessor::keepFilterTime(int line)
{
    setUpFilterLfo(line);
    lfos[(size_t) line].filter.skip(numSamples);
}

void BramblewayAudioProcessor::keepEffectTime(int line)
{
    auto context = effectContext(line);
    visitEffect(lineEffects[(size_t) line], activeEffectIndex(line),
                [&context](auto& effect) { skipSilence(effect, context); });
}

size_t BramblewayAudioProcessor::activeEffectIndex(int line) const
{
    const auto found =
        std::find(effectRoutines.begin(), effectRoutines.end(), activeEffectRoutines[(size_t) line]);
    return (size_t) std::distance(effectRoutines.begin(), found);
}

// Nothing the line heard can still sound: its envelope is idle, its filters' stages are zero, the channels
// the gate leaves alone hold zeros and its effect is at rest.
bool BramblewayAudioProcessor::holdsNoSound(int line)
{
    const auto l = (size_t) line;
    if (filterEnvelopes[l].isActive())
        return false;
    for (const auto& filter : lineFilters[l])
        if (!isSilent(filter))
            return false;
    if (!isSilent(lineBuffers[l], numChannels))
        return false;
    bool atRest = false;
    visitEffect(lineEffects[l], activeEffectIndex(line),
                [this, &atRest](const auto& effect) { atRest = isAtRest(effect, numChannels); });
    return atRest;
}

// A stage that misbehaves must not poison the stages after it.
void BramblewayAudioProcessor::sanitiseLineBuffer(int line)
{
    auto& lineBuffer = lineBuffers[(size_t) line];
    zeroNonFinite(lineBuffer, lineBuffer.getNumChannels(), numSamples);
}

//======================================================================================================
// Mixer

void BramblewayAudioProcessor::mixLines(juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.copyFrom(channel, 0, workBuffer, channel, 0, numSamples);
    workBuffer.clear();

    panLines();
    updateSoloGains();
    sumLines();
    blendDryAndWet(buffer);
    applyMasterAndSaturation(buffer);
    updateMeters();
}

void BramblewayAudioProcessor::panLines()
{
    for (int line = 0; line < numLines; ++line)
    {
        const float pan = juce::jlimit(-1.0f, 1.0f,
                                       calculateEffectModulation(Stem::LINEPAN, line).first +
                                           liveValue(Stem::LINEPAN, line));
        auto& lineBuffer = lineBuffers[(size_t) line];
        lineBuffer.applyGain(0, 0, lineBuffer.getNumSamples(), 1.0f - pan);
        lineBuffer.applyGain(1, 0, lineBuffer.getNumSamples(), 1.0f + pan);
    }
}

void BramblewayAudioProcessor::updateSoloGains()
{
    std::array<bool, numLines> soloed{};
    for (int line = 0; line < numLines; ++line)
        soloed[(size_t) line] = liveValue(Stem::SOLOSELECT, line) == 1.0f;
    setSoloGains(soloed);
}

void BramblewayAudioProcessor::setSoloGains(const std::array<bool, numLines>& soloed)
{
    const bool anySolo = std::find(soloed.begin(), soloed.end(), true) != soloed.end();
    for (size_t line = 0; line < soloed.size(); ++line)
        soloGains[line].store(!anySolo || soloed[line] ? 1 : 0, std::memory_order_relaxed);
}

// Each line's volume ramp steps once per sample of every channel, channel 0 first.
void BramblewayAudioProcessor::sumLines()
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* sum = workBuffer.getWritePointer(channel);
        for (size_t line = 0; line < (size_t) numLines; ++line)
        {
            const auto solo = (float) soloGains[line].load(std::memory_order_relaxed);
            auto& volume = lineVolumeSmoothers[line];
            if (idleLines[line])
            {
                skipExactly(volume, numSamples);
                continue;
            }
            float* samples = lineBuffers[line].getWritePointer(channel);
            for (int sample = 0; sample < numSamples; ++sample)
            {
                const float value = samples[sample] * solo * volume.getNextValue();
                samples[sample] = value;
                sum[sample] += value;
            }
        }
    }
}

void BramblewayAudioProcessor::blendDryAndWet(juce::AudioBuffer<float>& buffer)
{
    dryWetSmoother.setTargetValue(globalDryWet->load(std::memory_order_relaxed));
    float* out[maxChannels] = {};
    const float* wet[maxChannels] = {};
    for (int channel = 0; channel < numChannels; ++channel)
    {
        out[channel] = buffer.getWritePointer(channel);
        wet[channel] = workBuffer.getReadPointer(channel);
    }
    for (int sample = 0; sample < numSamples; ++sample)
    {
        const float mix = dryWetSmoother.getNextValue();
        for (int channel = 0; channel < numChannels; ++channel)
            out[channel][sample] = wet[channel][sample] * mix + out[channel][sample] * (1.0f - mix);
    }
}

void BramblewayAudioProcessor::applyMasterAndSaturation(juce::AudioBuffer<float>& buffer)
{
    buffer.applyGain(juce::Decibels::decibelsToGain(globalMixVolume->load(std::memory_order_relaxed)));
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* samples = buffer.getWritePointer(channel);
        for (int sample = 0; sample < numSamples; ++sample)
            samples[sample] = std::tanh(samples[sample]);
        // Sums of huge but finite lines can still overflow on the way.
        zeroNonFinite(samples, numSamples);
    }
}

// A level that rises shows at once; one that falls glides down over the meter's ramp.
void BramblewayAudioProcessor::updateMeters()
{
    for (size_t line = 0; line < (size_t) numLines; ++line)
    {
        const auto& lineBuffer = lineBuffers[line];
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& meter = lineLevels[line][(size_t) channel];
            meter.skip(numSamples);

            float level = -100.0f;
            if (numSamples > 0 && lineBuffer.getNumChannels() > channel && !lineBuffer.hasBeenCleared())
                level = juce::Decibels::gainToDecibels(
                    rootMeanSquare(lineBuffer.getReadPointer(channel), numSamples));

            if (level < meter.getCurrentValue())
                meter.setTargetValue(level);
            else
                meter.setCurrentAndTargetValue(level);
            meterLevels[line][(size_t) channel].store(meter.getCurrentValue(), std::memory_order_relaxed);
        }
    }
}
