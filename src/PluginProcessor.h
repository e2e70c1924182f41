#pragma once

#include "engine/DisplayState.h"
#include "state/EditHistory.h"
#include "state/ParameterLayout.h"
#include "state/PresetFunctions.h"
#include "SharedTables.h"
#include "engine/Line.h"
#include "engine/LineFilterStage.h"
#include "engine/Mixer.h"
#include "engine/Sequencer.h"
#include "state/PatternSelection.h"
#include "state/PresetChanges.h"
#include "state/PresetLibrary.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class EditorSession;

// The engine writes its display state under the state's own names; the editor reads it through display().
class BramblewayAudioProcessor : public juce::AudioProcessor,
                                 public juce::AudioProcessorValueTreeState::Listener,
                                 private juce::Timer,
                                 private DisplayState,
                                 private PresetTarget,
                                 private EditTarget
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
    // Notes select patterns and run the lines set to follow them.
    bool acceptsMidi() const override { return true; }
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
    presets::Listed saveProgram(const juce::String& name, const juce::String& category = {})
    {
        return presetLibrary.saveProgram(name, category);
    }
    int deleteProgram(presets::Listed preset) { return presetLibrary.deleteProgram(std::move(preset)); }
    bool choosePreset(presets::Listed preset) { return presetLibrary.choosePreset(std::move(preset)); }
    const presets::Listed& currentPreset() const { return presetLibrary.currentPreset(); }
    // Whether the sound has changed since a preset was loaded or saved, or the host restored a state;
    // message thread only (see PresetChanges).
    bool presetEdited() { return presetChanges.hasChanged(); }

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
    float liveValue(int stem, int line) const noexcept { return lineParameters[(size_t) line].live(stem); }
    float blockValue(int line, int block) const noexcept
    {
        return lineParameters[(size_t) line].block(block);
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
    // Runs edit(table) on every line's curves, [line][stem], under the lock.
    template <typename Edit> void editLineAutomation(Edit&& edit)
    {
        const juce::SpinLock::ScopedLockType lock(lineAutomationLock);
        auto table = curvesTable();
        edit(table);
        for (auto& line : lines)
            line.automation.curvesChanged();
    }
    // Every edit the editor makes goes this way: no parameter shows a curve, so the host is told that the
    // project changed.
    template <typename Edit> void editLineAutomationAndTellHost(Edit&& edit)
    {
        editLineAutomation(std::forward<Edit>(edit));
        tellHostStateChanged();
    }
    // A copy of every line's curves, taken under the lock; for any thread.
    Curves automationCurves() const;
    // A line's curves, by stem; message thread only, which alone edits them without another thread
    // holding the lock.
    const std::vector<AutomationLine>& automationLines(int line) const
    {
        return lines[(size_t) line].automation.curves;
    }
    // Marks the project as modified in the host after a change no parameter shows.
    void tellHostStateChanged();

    //==================================================================================================
    // Step values and the seed for chance, which no parameter holds, in the pattern selected for editing.
    // The audio thread reads the patterns lock-free; the message thread changes them through these, so
    // the host hears that the project changed.
    engine::StepValue stepValue(int line, int step) const noexcept { return patterns.get(line, step); }
    void setStepValueAndTellHost(int line, int step, engine::StepValue value);
    std::uint64_t seed() const noexcept { return patterns.seed(); }
    void setSeedAndTellHost(std::uint64_t seed);
    const engine::PatternStore& stepStore() const noexcept { return patterns; }

    //==================================================================================================
    // Patterns. PATTERN asks for the one that plays and PATTERNQUANT says when the change lands; the
    // engine switches. The block parameters show the pattern selected for editing: the playing one, which
    // the message thread follows within a timer tick, unless the editor pins another. PatternSelection
    // says on which threads each may be called.
    int playingPattern() const noexcept { return selection.playingPattern(); }
    int requestedPattern() const noexcept { return selection.requestedPattern(); }
    bool isPatternSwitchQueued() const noexcept { return selection.isPatternSwitchQueued(); }
    int editingPattern() const noexcept { return selection.editingPattern(); }
    std::optional<int> pinnedPattern() const noexcept { return selection.pinnedPattern(); }
    void pinEditingPattern(std::optional<int> pattern) { selection.pinEditingPattern(pattern); }
    void showEditingPattern() { selection.showEditingPattern(); }
    bool isShowingPatternOnThisThread() const noexcept { return selection.isShowingPatternOnThisThread(); }
    // Many pattern edits at once (pattern menu, import), with one notice to the host.
    template <typename Edit> void editPatternsAndTellHost(Edit&& edit)
    {
        edit(patterns);
        showEditingPattern();
        tellHostStateChanged();
    }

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

    // The engine: five lines, and the stages that work on them in turn.
    engine::AudioBlock audio;
    engine::Lines lines;
    engine::Sequencer sequencer{*this};
    engine::LineFilterStage lineFilterStage;
    engine::Mixer mixer{*this};

    // The patterns themselves, which the engine plays.
    engine::PatternStore& patternStore() noexcept { return patterns; }

    PatternSelection& patternSelection() noexcept { return selection; }

    // For tests: off, every line is processed in full, idle or not.
    void setIdleSkipping(bool enabled) noexcept { idleSkipping = enabled; }

private:
    static BusesProperties busesFor(WrapperType wrapper);
    void createParameters();
    void addParameter(std::unique_ptr<juce::RangedAudioParameter> parameter);
    // For changes a user makes, which a host in touch or write mode records.
    void setParameterPlainInGesture(const juce::String& id, float plainValue);
    CurvesTable curvesTable();
    // replaceState skips a parameter whose plain value equals the stored one, which leaves an on/off
    // parameter at any in-between value a host sent: every parameter the state names is set exactly.
    void matchParametersToState();
    void timerCallback() override;
    void mendEnvelopePairs();
    // ProcessorState.cpp
    BramblewayProgram capturePreset(const juce::String& name) override;
    void applyPreset(const BramblewayProgram& program, int number) override;
    // For the undo history.
    const juce::Array<juce::AudioProcessorParameter*>& editedParameters() const override;
    Curves editedCurves() const override;
    const engine::PatternStore& editedPatterns() const override;
    bool isShowingPattern() const override;
    void restoreCurves(const std::function<void(const CurvesTable&)>& edit) override;
    void restorePatterns(const std::function<void(engine::PatternStore&)>& edit) override;

    // A part of the host's block, start samples into it, of a block total samples long.
    struct Slice
    {
        int start = 0, total = 0;
    };
    void processSlice(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, Slice slice);
    using PatternNote = PatternSelection::PatternNote;
    PatternNote readTriggers(const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                             Slice slice);
    void addNoteEvent(int line, bool on, float velocity, int sample);
    void listenForHits(const juce::AudioBuffer<float>& buffer);
    bool readTransport(engine::HostTime& time) const;
    static void readSongPosition(const juce::AudioPlayHead::PositionInfo& position, engine::HostTime& time);
    int barsPerRestart() const;
    void runEffects();

    std::unique_ptr<EditorSession> session;
    EditHistory editHistory{*this};
    PresetChanges presetChanges{*this};
    // Every parameter's plain value, bound once from the description: each line's, and the whole
    // plug-in's.
    std::array<LineParameters, numLines> lineParameters;
    GlobalParameters globals;
    engine::PatternStore patterns;
    juce::AudioProcessorValueTreeState parameters;
    PatternSelection selection{parameters, patterns, lineParameters, globals};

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

    mutable juce::SpinLock lineAutomationLock;

    PresetLibrary presetLibrary;

    int preparedBlockSize = 0;
    bool idleSkipping = true;
    engine::LineTriggers lineTriggers;
    engine::HitDetector hitDetector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BramblewayAudioProcessor)
};
