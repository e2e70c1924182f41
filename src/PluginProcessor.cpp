#include "PluginProcessor.h"
#include "PluginEditor.h"

BramblewayAudioProcessor::BramblewayAudioProcessor() : BramblewayAudioProcessor(presets::locateFile()) {}

BramblewayAudioProcessor::BramblewayAudioProcessor(juce::File presetsFileToUse)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      session(std::make_unique<EditorSession>()), parameters(*this, nullptr),
      presetsFile(std::move(presetsFileToUse))
{
    editHistory.onCurvesRestored = [this] { session->myReCreateLineChangeListener.sendChangeMessage(); };
    for (auto& yield : pendingYield)
        yield.store(Yield::none);
    for (int line = 0; line < numLines; ++line)
        listenedIDs[(size_t) line] = {lineParameterID(Stem::LINEVOLATTACK, line),
                                      lineParameterID(Stem::LINEVOLDECAY, line),
                                      lineParameterID(Stem::CHORUSDELAY, line)};

    createParameters();
    editHistory.listenToParameters();
    parameters.state = juce::ValueTree(juce::Identifier("Brambleway"));
    savedPresetNo.referTo(parameters.state, savedPresetNoIdent, nullptr, 0);

    for (size_t line = 0; line < (size_t) numLines; ++line)
    {
        blockLengthSamples[line].store(-1);
        blockSampleCounter[line].store(-1);
        // An editor may open before the host prepares anything: its meters show silence.
        silenceMeters(line);
    }
    activeEffectRoutines.fill(&BramblewayAudioProcessor::processBlockEmpty);
#define BRAMBLEWAY_ROUTINE_POINTER(Effect, routine, ...) &BramblewayAudioProcessor::routine,
    effectRoutines = {BRAMBLEWAY_EFFECTS(BRAMBLEWAY_ROUTINE_POINTER)};
#undef BRAMBLEWAY_ROUTINE_POINTER
    jassert((int) effectRoutines.size() == numEffectTypes);

    for (int line = 0; line < numLines; ++line)
    {
        lineFilters[(size_t) line].resize(maxChannels);
        initLineAutomation(line);
    }

    hostPrograms = readPresets();
    startTimer(10);
}

BramblewayAudioProcessor::~BramblewayAudioProcessor()
{
    stopTimer();
}

void BramblewayAudioProcessor::addParameter(std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    parameters.createAndAddParameter(std::move(parameter));
}

void BramblewayAudioProcessor::createParameters()
{
    for (int line = 0; line < numLines; ++line)
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            addParameter(makeBlockParameter(line, block));
            blockValues[(size_t) line][(size_t) block] =
                parameters.getRawParameterValue(blockParameterID(line, block));
        }

        for (const auto& spec : perLineParameterSpecs())
        {
            const auto id = lineParameterID(spec.stem, line);
            addParameter(makeParameter(spec, id, line));
            liveValues[(size_t) spec.stem][(size_t) line] = parameters.getRawParameterValue(id);

            if (spec.stem == Stem::CHORUSDELAY || spec.stem == Stem::LINEVOLATTACK ||
                spec.stem == Stem::LINEVOLDECAY)
                parameters.addParameterListener(id, this);
        }
    }

    for (const auto& spec : globalParameterSpecs())
        addParameter(makeParameter(spec, valueTreeNames[spec.stem], 0));

    globalRestncBar = parameters.getRawParameterValue(valueTreeNames[Stem::GlobalRestncBar]);
    globalMixVolume = parameters.getRawParameterValue(valueTreeNames[Stem::GLOBALMIXVOLUME]);
    globalDryWet = parameters.getRawParameterValue(valueTreeNames[Stem::GLOBALDRYWET]);
}

bool BramblewayAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

void BramblewayAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    numChannels = maxChannels;
    preparedBlockSize = juce::jmax(1, samplesPerBlock);
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32) preparedBlockSize,
                                      (juce::uint32) maxChannels};

    workBuffer.setSize(maxChannels, preparedBlockSize);
    for (auto& offsets : cutoffOffsets)
        offsets.assign((size_t) preparedBlockSize, 0.0f);
    restartSamples.assign((size_t) preparedBlockSize, 0);
    workBuffer.clear();

    for (int line = 0; line < numLines; ++line)
    {
        const auto l = (size_t) line;
        lineBuffers[l].setSize(maxChannels, preparedBlockSize);
        lineBuffers[l].clear();
        lineVolumeSmoothers[l].reset(sampleRate, 0.25);
        soloGains[l].store(1);
        lineEnvelope[l] = 0.0f;
        for (auto& level : lineLevels[l])
            level.reset(sampleRate, 0.5);
        silenceMeters(l);
        prepareLineEffects(line, spec);
    }

    dryWetSmoother.reset(sampleRate, 0.05);
}

void BramblewayAudioProcessor::silenceMeters(size_t line)
{
    for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
    {
        lineLevels[line][channel].setCurrentAndTargetValue(-100.0f);
        meterLevels[line][channel].store(-100.0f);
    }
}

// Filters, envelope, LFOs, ring buffer, markers and effects of a line.
void BramblewayAudioProcessor::prepareLineEffects(int line, const juce::dsp::ProcessSpec& spec)
{
    const auto l = (size_t) line;
    lineFilters[l].resize(maxChannels);
    for (auto& filter : lineFilters[l])
        filter.mode = (int) liveValue(Stem::FILTERTYPE, line);

    // The rates follow the new sample rate at the next block.
    filterEnvelopes[l].setSampleRate(spec.sampleRate);
    envelopeUpdateRequested[l].store(true);

    for (auto* lfo : {&lfos[l].filter, &lfos[l].modulation, &lfos[l].comb})
        lfo->setParamaters(spec);

    auto& ring = lineRingBuffers[l];
    ring.size = (int) spec.sampleRate;
    ring.writeIndex = 0;
    for (auto& channel : ring.channels)
        channel.resize((size_t) ring.size, 0.0f);

    clearMarkers(line);
    forEachEffect(lineEffects[l], [&spec](auto& effect) { effect.prepare(spec); });
}

void BramblewayAudioProcessor::clearMarkers(int line)
{
    stepMarkers[(size_t) line] = {};
    // The repeater keeps a block end it has not acted on yet.
    repeaterOneMarkers[(size_t) line].start = -1;
}

// A host resets after a stop or a jump: what still sounds from earlier audio falls silent (effect
// tails, line and ring buffers, filter states and envelopes, meters). What follows the settings or the
// clock stays: parameters, automation lines, tempo, the sequencer's position, LFO phases and setting
// glides. Right after prepareToPlay there is nothing to clear, so it changes nothing.
void BramblewayAudioProcessor::reset()
{
    workBuffer.clear();
    for (int line = 0; line < numLines; ++line)
    {
        const auto l = (size_t) line;
        lineBuffers[l].clear();
        lineRingBuffers[l].clear();
        for (auto& filter : lineFilters[l])
            filter.reset();
        filterEnvelopes[l].reset();
        clearMarkers(line);
        forEachEffect(lineEffects[l], [](auto& effect) { effect.reset(); });
        silenceMeters(l);
    }
}

void BramblewayAudioProcessor::parameterChanged(const juce::String& parameterID, float)
{
    // Host automation can call this on the audio thread: compare against IDs built at construction.
    for (int line = 0; line < numLines; ++line)
    {
        const auto& ids = listenedIDs[(size_t) line];
        const bool overlap =
            liveValue(Stem::LINEVOLATTACK, line) > 1.0f - liveValue(Stem::LINEVOLDECAY, line);

        if (parameterID == ids.attack)
        {
            if (overlap)
                pendingYield[(size_t) line].store(Yield::decay);
            return;
        }
        if (parameterID == ids.decay)
        {
            if (overlap)
                pendingYield[(size_t) line].store(Yield::attack);
            return;
        }
        if (parameterID == ids.chorusDelay)
        {
            std::get<ChorusEffect>(lineEffects[(size_t) line])
                .setDelayTarget(liveValue(Stem::CHORUSDELAY, line));
            return;
        }
    }
}

void BramblewayAudioProcessor::timerCallback()
{
    mendEnvelopePairs();

    if (const int program = pendingProgram.exchange(0); program > 0)
        setCurrentProgram(program);
}

void BramblewayAudioProcessor::mendEnvelopePairs()
{
    // A consequence of another change: part of the user's step when it comes from one, never a step itself.
    const EditHistory::Unrecorded consequence(editHistory);
    for (int line = 0; line < numLines; ++line)
    {
        const auto yield = pendingYield[(size_t) line].exchange(Yield::none);
        if (yield == Yield::none)
            continue;

        // Re-check: the pair may have been mended by a later change in the meantime.
        const float attack = liveValue(Stem::LINEVOLATTACK, line);
        const float decay = liveValue(Stem::LINEVOLDECAY, line);
        if (attack <= 1.0f - decay)
            continue;

        if (yield == Yield::decay)
            setParameterPlainInGesture(lineParameterID(Stem::LINEVOLDECAY, line), 1.0f - attack);
        else
            setParameterPlainInGesture(lineParameterID(Stem::LINEVOLATTACK, line), 1.0f - decay);
    }
}

void BramblewayAudioProcessor::setParameterPlain(const juce::String& id, float plainValue)
{
    if (auto* parameter = parameters.getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

void BramblewayAudioProcessor::setParameterPlainInGesture(const juce::String& id, float plainValue)
{
    if (auto* parameter = parameters.getParameter(id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
        parameter->endChangeGesture();
    }
}

void BramblewayAudioProcessor::setGalobalValue(int stemIndex, float value)
{
    const EditHistory::Step step(editHistory);
    for (int line = 0; line < numLines; ++line)
        setParameterPlainInGesture(lineParameterID(stemIndex, line), value);
}

void BramblewayAudioProcessor::initLineAutomation(int line)
{
    editLineAutomation([line](auto& automation) { flattenLines(automation[(size_t) line]); });
}

void BramblewayAudioProcessor::initLineAutomationAndTellHost(int line)
{
    editLineAutomationAndTellHost([line](auto& automation) { flattenLines(automation[(size_t) line]); });
}

void BramblewayAudioProcessor::flattenLines(std::vector<AutomationLine>& lines)
{
    lines.assign((size_t) numStems, defaultAutomationLine());
}

void BramblewayAudioProcessor::tellHostStateChanged()
{
    updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
}

std::pair<float, float> BramblewayAudioProcessor::calculateEffectModulation(int paramIndex, int line)
{
    if (blockAutomation.active)
        return modulationAt(paramIndex, line, blockAutomation.readable,
                            blockAutomation.positions[(size_t) line]);

    const juce::SpinLock::ScopedTryLockType lock(lineAutomationLock);
    return modulationAt(paramIndex, line, lock.isLocked(), automationPositionOf(line));
}

std::pair<float, float> BramblewayAudioProcessor::modulationAt(int paramIndex, int line, bool readable,
                                                               float position)
{
    auto& last = lastModulationValues[(size_t) line][(size_t) paramIndex];
    if (!readable)
        return {last, last};

    const auto& lines = lineAutomation[(size_t) line];
    const float value = (size_t) paramIndex < lines.size()
                            ? evaluateAutomationLine(lines[(size_t) paramIndex], position)
                            : 0.0f;
    return {value, std::exchange(last, value)};
}

float BramblewayAudioProcessor::automationPositionOf(int line) const
{
    return automationPosition(lineSampleCounter[(size_t) line].load(std::memory_order_relaxed),
                              lineLengthSamples[(size_t) line].load(std::memory_order_relaxed));
}

double BramblewayAudioProcessor::getEditorScale() const
{
    const auto stored = parameters.state.getProperty(editorScale::property);
    return stored.isVoid() ? 1.0 : editorScale::limited((double) stored);
}

void BramblewayAudioProcessor::setEditorScale(double scale)
{
    // A scale that gives the window the size it has changes nothing: opening the editor writes nothing.
    if (editorScale::windowSize(scale) != editorScale::windowSize(getEditorScale()))
        parameters.state.setProperty(editorScale::property, editorScale::limited(scale), nullptr);
}

juce::AudioProcessorEditor* BramblewayAudioProcessor::createEditor()
{
    return new BramblewayAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BramblewayAudioProcessor();
}
