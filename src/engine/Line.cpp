#include "Line.h"

#include <cstring>
#include <type_traits>

namespace engine
{
namespace
{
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
} // namespace

void Line::bind(int lineIndex, const LineParameters& lineParameters, PatternStore& patternStore)
{
    index = lineIndex;
    view = &lineParameters;
    patterns = &patternStore;
}

void Line::prepare(const juce::dsp::ProcessSpec& spec)
{
    const auto blockSize = (int) spec.maximumBlockSize;
    buffer.setSize(maxChannels, blockSize);
    buffer.clear();
    cutoffOffsets.assign((size_t) blockSize, 0.0f);
    gate.close();
    volumeSmoother.reset(spec.sampleRate, 0.25);
    for (auto& level : levels)
        level.reset(spec.sampleRate, 0.5);

    for (auto& filter : lineFilters)
        filter.mode = (int) live(Stem::FILTERTYPE);
    // The rates follow the new sample rate at the next block.
    filterEnvelope.setSampleRate(spec.sampleRate);
    requestEnvelopeUpdate();

    for (auto* lfo : {&lfos.filter, &lfos.modulation, &lfos.comb})
        lfo->setParamaters(spec);

    ringBuffer.size = (int) spec.sampleRate;
    ringBuffer.writeIndex = 0;
    for (auto& channel : ringBuffer.channels)
        channel.resize((size_t) ringBuffer.size, 0.0f);

    clearMarkers();
    forEachEffect(effects, [&spec](auto& effect) { effect.prepare(spec); });
}

void Line::reset()
{
    buffer.clear();
    ringBuffer.clear();
    for (auto& filter : lineFilters)
        filter.reset();
    filterEnvelope.reset();
    clearMarkers();
    forEachEffect(effects, [](auto& effect) { effect.reset(); });
}

void Line::clearMarkers()
{
    stepMarkers = {};
    // The repeater keeps a block end it has not acted on yet.
    repeaterOneMarkers.start = -1;
}

void Line::setUp()
{
    effectIndex = (size_t) juce::jlimit(0, numEffectTypes - 1, (int) live(Stem::EFFECT));

    // Cutoff and resonance are set where the filters run: an idle line's filters never use theirs.
    for (auto& filter : lineFilters)
        filter.mode = (int) live(Stem::FILTERTYPE);
    followEnvelopeParameters();
}

// The envelope sounds as its parameters say whether or not an editor exists: after a project is
// reopened, or under host automation with the window closed.
void Line::followEnvelopeParameters()
{
    const FilterEnvelope::Parameters wanted{live(Stem::ATTACKNAME), live(Stem::DECAYNAME),
                                            live(Stem::SUSTAINNAME), live(Stem::RELEASENAME)};
    // A plain load first: the exchange is a locked instruction, and a request is rare.
    const bool requested = envelopeUpdateRequested.load(std::memory_order_relaxed) &&
                           envelopeUpdateRequested.exchange(false, std::memory_order_relaxed);
    auto& current = envelopeParameters;
    if (!requested && wanted.attack == current.attack && wanted.decay == current.decay &&
        wanted.sustain == current.sustain && wanted.release == current.release)
        return;

    current = wanted;
    filterEnvelope.setParameters(current);
}

void Line::startBlock(int sample, double sampleRate)
{
    filterEnvelope.noteOn();
    stepMarkers.start = sample;
    repeaterOneMarkers.start = sample;
    std::get<PitchShifterEffect>(effects).startSlide(live(Stem::PITCHSLIDEVALUE), sampleRate);
}

void Line::endBlock(int sample)
{
    filterEnvelope.noteOff();
    stepMarkers.end = sample;
    repeaterOneMarkers.end = sample;
    std::get<PitchShifterEffect>(effects).stopSlide();
}

EffectContext Line::effectContext(const AudioBlock& audio)
{
    return {buffer,        audio.numSamples,   audio.numChannels, audio.sampleRate,   audio.bpm,
            audio.playing, gate.blockLength(), stepMarkers,       repeaterOneMarkers, ringBuffer,
            lfos,          settings(),         audio.song};
}

void Line::readAutomation(bool readable) noexcept
{
    automation.beginBlock(readable, automationPosition(clock.lineSampleCounter(), clock.lineLengthSamples()));
}

void Line::runEffect(const AudioBlock& audio)
{
    // The empty routine leaves the gated input as the sequencer wrote it: no context, no search among
    // the effects.
    if (effectIndex == effectChoiceOf<NoEffect>())
        return;
    auto context = effectContext(audio);
    visitActiveEffect(*this,
                      [this, &context, &audio](auto& effect)
                      {
                          effect.process(context);
                          // An effect that misbehaves must not poison the stages after it.
                          sanitise(audio.numSamples);
                      });
}

void Line::keepEffectTime(const AudioBlock& audio)
{
    auto context = effectContext(audio);
    visitActiveEffect(*this, [&context](auto& effect) { skipSilence(effect, context); });
}

// Its envelope is idle, its filters' stages are zero, the channels the gate leaves alone hold zeros and its
// effect is at rest.
bool Line::holdsNoSound(int numChannels)
{
    if (filterEnvelope.isActive())
        return false;
    for (const auto& filter : lineFilters)
        if (!isSilent(filter))
            return false;
    if (!isSilent(buffer, numChannels))
        return false;
    bool atRest = false;
    visitActiveEffect(*this,
                      [numChannels, &atRest](const auto& effect) { atRest = isAtRest(effect, numChannels); });
    return atRest;
}

void Line::sanitise(int numSamples)
{
    zeroNonFinite(buffer, buffer.getNumChannels(), numSamples);
}
} // namespace engine
