#pragma once

#include "AutomationLine.h"
#include "DisplayState.h"
#include "EditHistory.h"
#include "EditorScale.h"
#include "Filter.h"
#include "MyLfo.h"
#include "ParameterLayout.h"
#include "PresetFunctions.h"
#include "SharedTables.h"
#include "effects/FilterLanes.h"
#include "effects/LineEffects.h"
#include "effects/LineFilter.h"

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class EditorSession;

// The engine writes its display state under the state's own names; the editor reads it through display().
class BramblewayAudioProcessor : public juce::AudioProcessor,
                                 public juce::AudioProcessorValueTreeState::Listener,
                                 protected AutomationSource,
                                 private juce::Timer,
                                 private DisplayState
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

    // The host's programs: "Init", then the presets as the file listed them when this instance was made.
    // A host fixes its program list when it loads the plug-in, so this list never changes afterwards;
    // program p applies that preset as the file holds it now, wherever it has moved, or nothing once it
    // is gone. The current program is 0 while the current preset is none of these.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // The editor's presets, message thread only. Other instances change the file at any time: these read
    // it again, and a preset is named by the listing the user saw.
    const std::vector<presets::Listed>& readPresets();
    // The listing as this instance last read or wrote the file.
    const std::vector<presets::Listed>& listedPresets() const { return presetListing; }
    // Appends the current set-up as a record; its listing, or position -1 when the file was not written.
    presets::Listed saveProgram(const juce::String& name);
    // Removes that record unless it is the only one left; its position, or -1 when nothing was removed.
    // Taken by value, as the listing it comes from is replaced on the way.
    int deleteProgram(presets::Listed preset);
    // Applies the record as the file holds it now; false when it is gone.
    bool choosePreset(presets::Listed preset);
    // The preset applied last, as the latest listing places it; position -1 before any.
    const presets::Listed& currentPreset() const { return chosenPreset; }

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

    // What this instance's editor windows share; it lives as long as the instance. Message thread only.
    EditorSession& editorSession() noexcept { return *session; }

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
    void applyProgram(int index);
    bool writePresetToFileJSON(const presets::Edit& edit);
    void takePresets(std::vector<BramblewayProgram> records);
    int hostNumber(const presets::Listed& preset) const;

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

    std::unique_ptr<EditorSession> session;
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

    // Read from the host's threads.
    std::atomic<int> currentProgram{0};
    juce::File presetsFile;
    // The file as last read or written, the same as listed, and the preset applied last.
    std::vector<BramblewayProgram> programs;
    std::vector<presets::Listed> presetListing;
    presets::Listed chosenPreset;
    // The file as this instance last read it; an unchanged file is not parsed again.
    std::optional<presets::Stamp> readStamp;
    // Set at construction only, so hosts read it from any thread.
    std::vector<presets::Listed> hostPrograms;
    // A program a host chose off the message thread, applied there; 0 when none waits.
    std::atomic<int> pendingProgram{0};

    std::array<std::atomic<bool>, numLines> envelopeUpdateRequested{};

    int preparedBlockSize = 0;
    int barSampleCounter = 0;
    bool idleSkipping = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BramblewayAudioProcessor)
};
