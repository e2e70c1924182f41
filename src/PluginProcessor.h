#pragma once

#include "AutomationLine.h"
#include "DisplayState.h"
#include "EditHistory.h"
#include "EditorScale.h"
#include "Filter.h"
#include "LineOperations.h"
#include "MyLfo.h"
#include "ParameterLayout.h"
#include "PresetFunctions.h"
#include "SharedTables.h"
#include "effects/FilterLanes.h"
#include "effects/LineEffects.h"
#include "effects/LineFilter.h"
#include "state/PresetLibrary.h"

#include <array>
#include <atomic>
#include <utility>
#include <vector>

// The engine writes its display state under the state's own names; the editor reads it through display().
class BramblewayAudioProcessor : public juce::AudioProcessor,
                                 public juce::AudioProcessorValueTreeState::Listener,
                                 protected AutomationSource,
                                 private juce::Timer,
                                 private DisplayState,
                                 private PresetTarget
{
public:
    BramblewayAudioProcessor();
    // Reads and writes its presets in the given file instead of the bundle's.
    explicit BramblewayAudioProcessor(juce::File presetsFileToUse);
    ~BramblewayAudioProcessor() override;

    const juce::String getName() const override { return "Brambleway"; }
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // The host's programs: "Init", then the presets as the file listed them when this instance was made
    // (see PresetLibrary).
    int getNumPrograms() override { return presetLibrary.getNumPrograms(); }
    int getCurrentProgram() override { return presetLibrary.getCurrentProgram(); }
    void setCurrentProgram(int index) override { presetLibrary.setCurrentProgram(index); }
    const juce::String getProgramName(int index) override { return presetLibrary.getProgramName(index); }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // The editor's presets, message thread only: other instances change the file at any time, and a
    // preset is named by the listing the user saw (see PresetLibrary).
    const std::vector<presets::Listed>& readPresets() { return presetLibrary.readPresets(); }
    const std::vector<presets::Listed>& listedPresets() const { return presetLibrary.listedPresets(); }
    presets::Listed saveProgram(const juce::String& name) { return presetLibrary.saveProgram(name); }
    int deleteProgram(presets::Listed preset) { return presetLibrary.deleteProgram(std::move(preset)); }
    bool choosePreset(presets::Listed preset) { return presetLibrary.choosePreset(std::move(preset)); }
    const presets::Listed& currentPreset() const { return presetLibrary.currentPreset(); }

    // The number of the preset chosen last: the property "savedPresetNo" of the current state tree.
    juce::CachedValue<int> savedPresetNo;

    // The editor's scale (1: 1040 by 550), the property "editorScale" of the current state tree. It is
    // written only when the window takes another size, so a state whose editor was never resized stays
    // as it was; without it the editor opens at 1. Message thread only.
    double getEditorScale() const;
    void setEditorScale(double scale);

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void parameterChanged(const juce::String& parameterID, float value) override;

    // Sets one setting on all five lines at once, for the editor's all-lines strip.
    void setGalobalValue(int stemIndex, float value);

    // Opens the open editor's automation-line screen for an effect type (0: the line filter) and a line.
    // Message thread only.
    void setEffectModulationScreen(int effectType, int line);

    // The line whose panels the editor shows; message thread only.
    int editLine = 0;

    // Notices between this instance's editor components, message thread only. The first asks the
    // automation-line screen to rebuild its rows; the second tells its rows that one of them switched a
    // block.
    juce::ChangeBroadcaster myReCreateLineChangeListener;
    juce::ChangeBroadcaster myGridChangeListener;

    // The plain value of a per-line stem, read lock-free on any thread.
    float liveValue(int stem, int line) const noexcept
    {
        return liveValues[(size_t) stem][(size_t) line]->load(std::memory_order_relaxed);
    }
    float blockValue(int line, int block) const noexcept
    {
        return blockValues[(size_t) line][(size_t) block]->load(std::memory_order_relaxed);
    }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    // What the editor's user did, for undo and redo; lives as long as the instance.
    EditHistory& history() noexcept { return editHistory; }
    // The line the user copied last, for pasting into another.
    std::optional<LineSetup> lineClipboard;

    //==================================================================================================
    // Automation lines. Only the message thread edits them, under lineAutomationLock; the audio thread
    // only tries that lock.

    // Every automation line of the line becomes flat; the last returned values stay.
    void initLineAutomation(int line);
    // The same from the editor ("Clear Automation", "Reset All"), through editLineAutomationAndTellHost.
    void initLineAutomationAndTellHost(int line);
    // Runs edit(lineAutomation) under the lock; for the message thread.
    template <typename Edit> void editLineAutomation(Edit&& edit)
    {
        const juce::SpinLock::ScopedLockType lock(lineAutomationLock);
        edit(lineAutomation);
    }
    // Every edit the editor makes goes this way: no parameter shows a curve, so the host is told that the
    // project changed.
    template <typename Edit> void editLineAutomationAndTellHost(Edit&& edit)
    {
        editLineAutomation(std::forward<Edit>(edit));
        tellHostStateChanged();
    }
    // Marks the project as modified in the host after a change no parameter shows.
    void tellHostStateChanged();

    std::array<std::vector<AutomationLine>, numLines> lineAutomation;

    //==================================================================================================
    // The line filter. Asks the audio thread to hand the line's four envelope times to its envelope at
    // the next block; it also does so by itself whenever they change.
    void setAdsrUpdate(int line);

    // The editor's solo buttons: the lines flagged are heard, or all of them when none is.
    void setSoloGains(const std::array<bool, numLines>& soloed);

    //==================================================================================================
    // Sequencer state. The audio thread publishes it once per audio block; the editor reads only this.
    const DisplayState& display() const noexcept { return *this; }

protected:
    // The engine's own state, the audio thread's once prepared: nothing in the editor can name it.

    // The automation value now and the one the previous call for this line and index returned; audio thread
    // only. While the lines are being edited it answers the previous value twice and remembers nothing.
    std::pair<float, float> calculateEffectModulation(int paramIndex, int line) override;

    // What calculateEffectModulation answered last, per line and stem.
    std::array<std::array<float, numStems>, numLines> lastModulationValues{};

    // While a block's lines are filtered, run through their effects and mixed, the lock has been tried
    // once for all their automation reads, and each line's position in its cycle no longer moves.
    struct BlockAutomation
    {
        bool active = false;
        bool readable = false;
        std::array<float, numLines> positions{};
    };
    BlockAutomation blockAutomation;
    std::pair<float, float> modulationAt(int paramIndex, int line, bool readable, float position);
    float automationPositionOf(int line) const;

    // The line filter, one line on its own: the scalar reference of runLineFilters.
    void processBlockFilter(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int line);
    FilterLaneJob prepareLineFilter(int line);
    void runLineFilters(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool afterEffect);
    // Off only in tests that prove the side-by-side filters bit-identical to the reference.
    bool filterLanesEnabled = true;

    std::array<std::vector<Filter>, numLines> lineFilters;
    std::array<juce::ADSR, numLines> filterEnvelopes;
    std::array<juce::ADSR::Parameters, numLines> envelopeParameters;
    // Per-sample cutoff offsets of each line, one block long.
    std::array<std::vector<float>, numLines> cutoffOffsets;
    // Samples of the current block at which every line restarts.
    std::vector<int> restartSamples;

    //==================================================================================================
    // Effect routines: each rewrites lineBuffers[line] in place.
    using EffectRoutine = void (BramblewayAudioProcessor::*)(juce::AudioBuffer<float>&, juce::MidiBuffer&,
                                                             int);

    // processBlockEmpty, processBlockReverb, processBlockDleay, ...: one per entry of the catalogue, named
    // by its routine column; each runs the line's effect of that entry.
#define BRAMBLEWAY_DECLARE_ROUTINE(Effect, routine, ...)                                                     \
    void routine(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int line);
    BRAMBLEWAY_EFFECTS(BRAMBLEWAY_DECLARE_ROUTINE)
#undef BRAMBLEWAY_DECLARE_ROUTINE

    std::vector<EffectRoutine> effectRoutines;
    std::array<EffectRoutine, numLines> activeEffectRoutines{};

    // Each line's own set of effects, one of each kind, whichever it plays now.
    std::array<LineEffects, numLines> lineEffects;

    std::array<SampleMarkers, numLines> stepMarkers;
    // The repeater's own pair ("Algorithm 1"), written at the same moments.
    std::array<SampleMarkers, numLines> repeaterOneMarkers;
    std::array<LineRingBuffer, numLines> lineRingBuffers;
    std::array<LineLfos, numLines> lfos;

    // Audio-thread values the effects read.
    double currentSampleRate = 0.0;
    float currentBpm = 0.0f;
    int numSamples = 0;
    int numChannels = 2;

    // Block volume envelope.
    std::array<float, numLines> lineEnvelope{};
    std::array<juce::int64, numLines> attackSamples{};
    std::array<juce::int64, numLines> decayStartSample{};
    std::array<float, numLines> attackIncrement{};
    std::array<float, numLines> decayIncrement{};

    //==================================================================================================
    // Mixer.
    juce::AudioBuffer<float> workBuffer;
    std::array<juce::AudioBuffer<float>, numLines> lineBuffers;

    // 1: heard, 0: muted by solo. The editor's solo buttons write it through setSoloGains; every block
    // overwrites it.
    std::array<std::atomic<int>, numLines> soloGains{};

    // Meter levels in dB, per line and channel; the editor sees them as the display's meterLevels.
    std::array<std::array<juce::LinearSmoothedValue<float>, maxChannels>, numLines> lineLevels;

    std::array<juce::LinearSmoothedValue<float>, numLines> lineVolumeSmoothers;
    juce::LinearSmoothedValue<float> dryWetSmoother;

    // Lines that play nothing in this block and hold no sound: their filter and effect only keep time, and
    // the mixer passes over them.
    std::array<bool, numLines> idleLines{};
    // For tests: off, every line is processed in full, idle or not.
    void setIdleSkipping(bool enabled) noexcept
    {
        idleSkipping = enabled;
    }

private:
    // A line's clock, worked on in local copies during a block and published afterwards.
    struct LineClock
    {
        int gridNum = 1;
        int stepLength = 1;
        int blockLength = 1;
        int currentStep = 0;
        int stepSampleCounter = 0;
        int blockSampleCounter = -1;
        int blockStartStep = 0;
        juce::int64 lineSampleCounter = 0;
        float envelope = 0.0f;
        juce::int64 attackSamples = 0;
        juce::int64 decayStartSample = 0;
        float attackIncrement = 0.0f;
        float decayIncrement = 0.0f;
    };
    struct Transport
    {
        double bpm = 120.0;
        bool playing = false;
    };

    void createParameters();
    void addParameter(std::unique_ptr<juce::RangedAudioParameter> parameter);
    // Writes through the parameter, not the tree: the tree's copy of a value lags host changes by a timer
    // tick, and a write equal to that stale copy would be dropped. The host hears the value but no
    // gesture, so programs and states leave no automation behind.
    void setParameterPlain(const juce::String& id, float plainValue);
    // For changes a user makes, which a host in touch or write mode records.
    void setParameterPlainInGesture(const juce::String& id, float plainValue);
    static void flattenLines(std::vector<AutomationLine>& lines);
    // replaceState skips a parameter whose plain value equals the stored one, which leaves an on/off
    // parameter at any in-between value a host sent: every parameter the state names is set exactly.
    void matchParametersToState();
    void timerCallback() override;
    void mendEnvelopePairs();
    // ProcessorState.cpp
    BramblewayProgram capturePreset(const juce::String& name) override;
    void applyPreset(const BramblewayProgram& program, int number) override;

    // Engine.cpp
    void processSlice(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void copyDryInput(juce::AudioBuffer<float>& buffer);
    void setUpLines();
    bool readTransport(Transport& transport) const;
    int noteValueSamples(float choice, double bpm) const;
    void calculateLineLengths(double bpm);
    float gridNumOf(int line) const;
    int samplesPerBar() const;
    int barsPerRestart() const;
    void runSequencer(const juce::AudioBuffer<float>& buffer, bool playing);
    void gateLine(LineClock& clock, int line, const float* const* input, int restarts);
    static void restartClock(LineClock& clock);
    bool isSilentThroughBlock(const LineClock& clock, int line) const;
    void countSilentBlock(LineClock& clock, int restarts);
    static void countSilentSamples(LineClock& clock, int count);
    void writeSilence(int line, const float* const* input);
    bool holdsNoSound(int line);
    size_t activeEffectIndex(int line) const;
    void keepFilterTime(int line);
    void keepEffectTime(int line);
    int runBarClock(bool playing);
    LineClock loadClock(int line) const;
    void publishClock(int line, const LineClock& clock);
    void advanceLineClock(LineClock& clock, int line, int sample);
    void startBlock(LineClock& clock, int line, int sample);
    void endBlock(LineClock& clock, int line, int sample);
    static float nextEnvelopeValue(LineClock& clock);
    void runFiltersAndEffects(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void sanitiseLineBuffer(int line);
    void mixLines(juce::AudioBuffer<float>& buffer);
    void panLines();
    void updateSoloGains();
    void sumLines();
    void blendDryAndWet(juce::AudioBuffer<float>& buffer);
    void applyMasterAndSaturation(juce::AudioBuffer<float>& buffer);
    void updateMeters();

    // -100 dB on both channels of a line's meter.
    void silenceMeters(size_t line);
    void prepareLineEffects(int line, const juce::dsp::ProcessSpec& spec);
    void clearMarkers(int line);

    // effects/LineFilter.cpp
    void followEnvelopeParameters(int line);
    void setUpFilterLfo(int line);

    // A buffer the line filter has worked on holds data, whether or not a sample changed.
    void markHoldingData(int line)
    {
        lineBuffers[(size_t) line].getWritePointer(0);
    }

    // effects/EffectRoutines.cpp
    EffectContext effectContext(int line);
    template <typename Effect> void runEffect(int line)
    {
        auto context = effectContext(line);
        std::get<Effect>(lineEffects[(size_t) line]).process(context);
    }

    EditHistory editHistory{*this};
    // Per-line stems by stem index; the entries of "block" and of the three globals stay empty.
    StemValues liveValues{};
    std::array<std::array<std::atomic<float>*, numBlocks>, numLines> blockValues{};
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float>* globalRestncBar = nullptr;
    std::atomic<float>* globalMixVolume = nullptr;
    std::atomic<float>* globalDryWet = nullptr;

    // The attack and decay of a block envelope never overlap: whichever moved last wins. Hosts ignore a
    // parameter change announced while they are changing another one, so the listener only records
    // which line's pair needs mending and the message thread announces the correction right after.
    enum class Yield : int
    {
        none,
        decay,
        attack
    };
    std::array<std::atomic<Yield>, numLines> pendingYield{};

    struct ListenedIDs
    {
        juce::String attack, decay, chorusDelay;
    };
    std::array<ListenedIDs, numLines> listenedIDs;

    juce::SpinLock lineAutomationLock;

    PresetLibrary presetLibrary;

    std::array<std::atomic<bool>, numLines> envelopeUpdateRequested{};

    int preparedBlockSize = 0;
    int barSampleCounter = 0;
    bool idleSkipping = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BramblewayAudioProcessor)
};
