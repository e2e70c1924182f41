#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "editor/EditorScale.h"

BramblewayAudioProcessor::BramblewayAudioProcessor() : BramblewayAudioProcessor(presets::locateFile()) {}

// A side-chain, off unless the host connects it: hits are then heard there. LV2 has no audio ports a host
// may leave out, so in that format there is none and hits are heard in the main input.
juce::AudioProcessor::BusesProperties BramblewayAudioProcessor::busesFor(WrapperType wrapper)
{
    auto buses = BusesProperties()
                     .withInput("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput("Output", juce::AudioChannelSet::stereo(), true);
    if (wrapper != wrapperType_LV2)
        buses = buses.withInput("Sidechain", juce::AudioChannelSet::stereo(), false);
    return buses;
}

BramblewayAudioProcessor::BramblewayAudioProcessor(juce::File presetsFileToUse)
    : juce::AudioProcessor(busesFor(juce::PluginHostType::getPluginLoadedAs())),
      session(std::make_unique<EditorSession>()), parameters(*this, nullptr),
      presetLibrary(std::move(presetsFileToUse), *this)
{
    editHistory.onCurvesRestored = [this] { session->myReCreateLineChangeListener.sendChangeMessage(); };
    for (auto& yield : pendingYield)
        yield.store(Yield::none);
    for (int line = 0; line < numLines; ++line)
        listenedIDs[(size_t) line] = {lineParameterID(Stem::LINEVOLATTACK, line),
                                      lineParameterID(Stem::LINEVOLDECAY, line),
                                      lineParameterID(Stem::CHORUSDELAY, line)};

    createParameters();
    selection.listenToParameters();
    editHistory.listenToParameters();
    presetChanges.watch(parameters);
    // Two instances play their chance steps differently unless a state gives them one seed.
    patterns.setSeed((std::uint64_t) juce::Random::getSystemRandom().nextInt64());
    parameters.state = juce::ValueTree(juce::Identifier("Brambleway"));
    savedPresetNo.referTo(parameters.state, savedPresetNoIdent, nullptr, 0);

    for (int line = 0; line < numLines; ++line)
    {
        auto& owner = lines[(size_t) line];
        owner.bind(line, lineParameters[(size_t) line], patterns);
        // An editor may open before the host prepares anything: its meters show silence.
        mixer.silenceMeters(owner);
        initLineAutomation(line);
    }
    presetChanges.takeReference();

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
    for (const auto& description : parameterDescriptions())
        addParameter(makeParameter(description));

    // Where the engine finds each parameter's plain value.
    const FindParameterValue find = [this](const juce::String& id)
    { return parameters.getRawParameterValue(id); };
    for (int line = 0; line < numLines; ++line)
        lineParameters[(size_t) line].bind(line, find);
    globals.bind(find);
    for (const auto& ids : listenedIDs)
        for (const auto* id : {&ids.chorusDelay, &ids.attack, &ids.decay})
            parameters.addParameterListener(*id, this);
}

bool BramblewayAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto monoOrStereo = [](const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };
    const auto out = layouts.getMainOutputChannelSet();
    if (!monoOrStereo(out) || layouts.getMainInputChannelSet() != out)
        return false;
    const auto sidechain =
        layouts.inputBuses.size() > 1 ? layouts.getChannelSet(true, 1) : juce::AudioChannelSet();
    return sidechain.isDisabled() || monoOrStereo(sidechain);
}

void BramblewayAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    audio.sampleRate = sampleRate;
    audio.numChannels = maxChannels;
    preparedBlockSize = juce::jmax(1, samplesPerBlock);
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32) preparedBlockSize,
                                      (juce::uint32) maxChannels};

    sequencer.prepare(preparedBlockSize);
    selection.prepare();
    hitDetector.prepare(sampleRate);
    lineFilterStage.prepare(preparedBlockSize);
    mixer.prepare(sampleRate, preparedBlockSize);
    for (auto& line : lines)
    {
        line.prepare(spec);
        mixer.silenceMeters(line);
    }
}

// A host resets after a stop or a jump: what still sounds from earlier audio falls silent (effect
// tails, line and ring buffers, filter states and envelopes, meters). What follows the settings or the
// clock stays: parameters, automation lines, tempo, the sequencer's position, LFO phases and setting
// glides. Right after prepareToPlay there is nothing to clear, so it changes nothing.
void BramblewayAudioProcessor::reset()
{
    mixer.reset();
    for (auto& line : lines)
    {
        line.reset();
        mixer.silenceMeters(line);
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
            std::get<ChorusEffect>(lines[(size_t) line].effects)
                .setDelayTarget(liveValue(Stem::CHORUSDELAY, line));
            return;
        }
    }
}

void BramblewayAudioProcessor::timerCallback()
{
    mendEnvelopePairs();
    selection.followEngine();

    presetLibrary.applyPendingProgram();
    // After the mending above, which belongs to the state restored.
    presetChanges.takeDueReference();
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
    const juce::SpinLock::ScopedLockType lock(lineAutomationLock);
    lines[(size_t) line].automation.flatten();
}

void BramblewayAudioProcessor::initLineAutomationAndTellHost(int line)
{
    initLineAutomation(line);
    tellHostStateChanged();
}

CurvesTable BramblewayAudioProcessor::curvesTable()
{
    std::array<LineAutomation*, numLines> automation{};
    for (size_t line = 0; line < automation.size(); ++line)
        automation[line] = &lines[line].automation;
    return CurvesTable(automation);
}

Curves BramblewayAudioProcessor::automationCurves() const
{
    const juce::SpinLock::ScopedLockType lock(lineAutomationLock);
    Curves curves;
    for (size_t line = 0; line < curves.size(); ++line)
        curves[line] = lines[line].automation.curves;
    return curves;
}

void BramblewayAudioProcessor::tellHostStateChanged()
{
    presetChanges.noteEdit();
    updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
}

void BramblewayAudioProcessor::setStepValueAndTellHost(int line, int step, engine::StepValue value)
{
    patterns.set(line, step, value);
    tellHostStateChanged();
}

void BramblewayAudioProcessor::setSeedAndTellHost(std::uint64_t seed)
{
    patterns.setSeed(seed);
    tellHostStateChanged();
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

//======================================================================================================
// The audio callback: the sequencer gates each line, then the filters, effects and mixer follow.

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
        processSlice(buffer, midi, {0, total});
        return;
    }
    // Hosts may send more than they announced; every buffer is sized for the announced block.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> slice(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       juce::jmin(preparedBlockSize, total - start));
        processSlice(slice, midi, {start, total});
    }
}

void BramblewayAudioProcessor::processSlice(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                            Slice slice)
{
    const int inputs = getMainBusNumInputChannels();
    if (inputs <= maxChannels)
        audio.numChannels = inputs;
    audio.numChannels = juce::jmin(audio.numChannels, buffer.getNumChannels());
    audio.numSamples = buffer.getNumSamples();
    const auto notes = readTriggers(buffer, midi, slice);

    mixer.copyDryInput(buffer, audio);
    for (auto& line : lines)
        line.setUp();

    engine::HostTime time;
    const bool timed = readTransport(time);
    hostGivesSongPosition.store(time.ppq.has_value(), std::memory_order_relaxed);
    if (!timed)
        return;
    audio.bpm = (float) time.bpm;
    audio.playing = time.playing;
    const auto clockSource = (engine::ClockSource) juce::jlimit(0, clockChoices.size() - 1,
                                                                (int) GlobalParameters::read(globals.clock));
    const auto song = sequencer.followTime(time, clockSource, audio.sampleRate);
    audio.song = song ? std::optional<SongPlace>({song->start, song->perSample}) : std::nullopt;

    sequencer.timeLines(lines, time.bpm, audio.sampleRate);
    sequencer.run(lines, buffer, audio, barsPerRestart(), idleSkipping, selection.patternRequest(notes),
                  lineTriggers);

    // Held until the lines are mixed, so every read of a block sees the same curves.
    const juce::SpinLock::ScopedTryLockType automationLock(lineAutomationLock);
    for (auto& line : lines)
        line.readAutomation(automationLock.isLocked());

    lineFilterStage.run(lines, audio, false);
    runEffects();
    lineFilterStage.run(lines, audio, true);
    mixer.mix(buffer, lines, audio,
              {GlobalParameters::read(globals.dryWet), GlobalParameters::read(globals.mixVolume)});
}

bool BramblewayAudioProcessor::readTransport(engine::HostTime& time) const
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return false;

    if (const auto position = host->getPosition())
    {
        time.bpm = position->getBpm().orFallback(time.bpm);
        time.playing = position->getIsPlaying();
        readSongPosition(*position, time);
    }
    // A tempo of 0 passes the audio through; negative or non-finite tempos have no lengths either.
    return time.bpm > 0.0 && std::isfinite(time.bpm);
}

// Only what is finite and makes a meter counts; the rest stays unknown.
void BramblewayAudioProcessor::readSongPosition(const juce::AudioPlayHead::PositionInfo& position,
                                                engine::HostTime& time)
{
    const auto finite = [](juce::Optional<double> value) -> std::optional<double>
    {
        if (value.hasValue() && std::isfinite(*value))
            return *value;
        return std::nullopt;
    };
    time.ppq = finite(position.getPpqPosition());
    time.lastBarStart = finite(position.getPpqPositionOfLastBarStart());
    if (const auto bars = position.getBarCount())
        time.barCount = *bars;
    if (const auto meter = position.getTimeSignature();
        meter && meter->numerator > 0 && meter->denominator > 0)
    {
        time.numerator = meter->numerator;
        time.denominator = meter->denominator;
    }
}

// The slice's notes into each line's events, and the last pattern note among them; the detector's hits
// into the events of the lines that listen for them.
BramblewayAudioProcessor::PatternNote
BramblewayAudioProcessor::readTriggers(const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                       Slice slice)
{
    for (auto& events : lineTriggers)
        events.clear();
    PatternNote patternNote{-1, 0};
    const int lowestPatternNote = (int) GlobalParameters::read(globals.patternNote);
    for (const auto metadata : midi)
    {
        // Hosts may stamp events outside the block: they count at its nearest end.
        const int position = juce::jlimit(0, slice.total - 1, metadata.samplePosition);
        if (position < slice.start || position >= slice.start + audio.numSamples || metadata.numBytes < 3)
            continue;
        const int sample = position - slice.start;
        const auto status = metadata.data[0] & 0xF0;
        const int note = metadata.data[1] & 0x7F, velocity = metadata.data[2] & 0x7F;
        const bool on = status == 0x90 && velocity > 0;
        if (!on && status != 0x80 && status != 0x90)
            continue;
        if (on)
        {
            notesReceived.fetch_add(1, std::memory_order_relaxed);
            lastNote.store(note, std::memory_order_relaxed);
        }
        if (on && note >= lowestPatternNote && note < lowestPatternNote + engine::PatternStore::numPatterns)
            patternNote = {note - lowestPatternNote, sample};
        for (int line = 0; line < numLines; ++line)
            if (note == (int) LineParameters::read(lineParameters[(size_t) line].triggerNote))
                addNoteEvent(line, on, (float) velocity / 127.0f, sample);
    }
    listenForHits(buffer);
    return patternNote;
}

void BramblewayAudioProcessor::addNoteEvent(int line, bool on, float velocity, int sample)
{
    using Mode = engine::TriggerMode;
    const auto mode = lines[(size_t) line].triggerMode();
    const bool playsNotes = mode == Mode::noteRestart || mode == Mode::noteGate || mode == Mode::oneShot;
    if (!playsNotes || (!on && mode != Mode::noteGate))
        return;
    const bool scaled = LineParameters::read(lineParameters[(size_t) line].triggerVelocity) >= 0.5f;
    lineTriggers[(size_t) line].add(
        {sample, on ? engine::TriggerEvent::Kind::start : engine::TriggerEvent::Kind::release,
         on && scaled ? velocity : 1.0f});
}

// The side-chain when the host feeds one, else the main input.
void BramblewayAudioProcessor::listenForHits(const juce::AudioBuffer<float>& buffer)
{
    bool listening = false;
    for (const auto& line : lines)
        listening = listening || line.triggerMode() == engine::TriggerMode::hit;
    if (!listening)
    {
        hitDetector.reset();
        return;
    }
    const auto* sidechain = getBus(true, 1);
    const bool fromSidechain =
        sidechain != nullptr && sidechain->isEnabled() && sidechain->getNumberOfChannels() > 0;
    const int first = fromSidechain ? getChannelIndexInProcessBlockBuffer(true, 1, 0) : 0;
    const int count = juce::jmin(fromSidechain ? sidechain->getNumberOfChannels() : audio.numChannels,
                                 buffer.getNumChannels() - first, maxChannels);
    if (count <= 0)
        return;
    const float* channels[maxChannels] = {};
    for (int channel = 0; channel < count; ++channel)
        channels[channel] = buffer.getReadPointer(first + channel);
    const float threshold = juce::Decibels::decibelsToGain(GlobalParameters::read(globals.hitThreshold));
    const int hold = (int) (GlobalParameters::read(globals.hitHold) * 0.001 * audio.sampleRate);
    hitDetector.detect(channels, count, audio.numSamples, threshold, hold,
                       [this](int sample)
                       {
                           hitsHeard.fetch_add(1, std::memory_order_relaxed);
                           for (auto& line : lines)
                               if (line.triggerMode() == engine::TriggerMode::hit)
                                   lineTriggers[(size_t) line.number()].add({sample});
                       });
}

const juce::Array<juce::AudioProcessorParameter*>& BramblewayAudioProcessor::editedParameters() const
{
    return getParameters();
}

Curves BramblewayAudioProcessor::editedCurves() const
{
    return automationCurves();
}

const engine::PatternStore& BramblewayAudioProcessor::editedPatterns() const
{
    return patterns;
}

bool BramblewayAudioProcessor::isShowingPattern() const
{
    return selection.isShowingPatternOnThisThread();
}

void BramblewayAudioProcessor::restoreCurves(const std::function<void(const CurvesTable&)>& edit)
{
    editLineAutomationAndTellHost(edit);
}

void BramblewayAudioProcessor::restorePatterns(const std::function<void(engine::PatternStore&)>& edit)
{
    editPatternsAndTellHost(edit);
}

int BramblewayAudioProcessor::barsPerRestart() const
{
    return juce::jlimit(1, numBlocks, (int) GlobalParameters::read(globals.restartBars));
}

// Each line runs the effect its EFFECT choice names in the catalogue (processBlockReverb, ...); a line
// that holds no sound only keeps its effect's time.
void BramblewayAudioProcessor::runEffects()
{
    for (auto& line : lines)
        if (line.idle)
            line.keepEffectTime(audio);
        else
            line.runEffect(audio);
}

void BramblewayAudioProcessor::setAdsrUpdate(int line)
{
    lines[(size_t) line].requestEnvelopeUpdate();
}

void BramblewayAudioProcessor::setSoloGains(const std::array<bool, numLines>& soloed)
{
    mixer.setSoloGains(soloed);
}

juce::AudioProcessorEditor* BramblewayAudioProcessor::createEditor()
{
    return new BramblewayAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BramblewayAudioProcessor();
}
