#pragma once

// The user's undo history. Only what the editor does enters it: a step opens on a press in the editor,
// on a control's gesture or around an operation, and closes with it. A closed step keeps the parameters
// the message thread changed while it was open and the automation lines, step values and seed that
// differ, each before and after. Host automation never opens a step and, arriving on the audio thread, is
// never counted in one.

#include "../effects/LineAutomation.h"
#include "../SharedTables.h"
#include "StepRecords.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// What the history watches and puts back: an instance's parameters, its automation lines, and its patterns
// with the seed.
class EditTarget
{
public:
    virtual ~EditTarget() = default;

    virtual const juce::Array<juce::AudioProcessorParameter*>& editedParameters() const = 0;
    virtual Curves editedCurves() const = 0;
    virtual const engine::PatternStore& editedPatterns() const = 0;
    // Whether the calling thread is showing a pattern in the block parameters: their changes are no edits.
    virtual bool isShowingPattern() const = 0;
    // Each runs edit on what it names, and tells the host that the project changed.
    virtual void restoreCurves(const std::function<void(const CurvesTable&)>& edit) = 0;
    virtual void restorePatterns(const std::function<void(engine::PatternStore&)>& edit) = 0;
};

class EditHistory : private juce::AudioProcessorParameter::Listener
{
public:
    explicit EditHistory(EditTarget& target);
    ~EditHistory() override;

    // Called once the processor has made its parameters.
    void listenToParameters();

    // One user action, however many changes it makes; steps opened inside it join it.
    class Step
    {
    public:
        explicit Step(EditHistory& historyToUse) : history(historyToUse) { history.open(); }
        ~Step() { history.close(); }

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE(Step)
    };

    // Changes made meanwhile (the processor's own corrections, a host's program change) open no step of
    // their own; inside a user's step they still count as part of it.
    class Unrecorded
    {
    public:
        explicit Unrecorded(EditHistory& historyToUse) : history(historyToUse) { ++history.unrecorded; }
        ~Unrecorded() { --history.unrecorded; }

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE(Unrecorded)
    };

    // Both refuse while a step is open: the user is still in the middle of an action.
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    // A state restored by the host starts a new history.
    void clear();

    // Called after undo or redo put automation lines back, for the screens that show them.
    std::function<void()> onCurvesRestored;

private:
    struct ParameterChange
    {
        int index;
        float before, after;
    };
    struct CurveChange
    {
        int line, stem;
        AutomationLine before, after;
    };
    struct StepChange
    {
        int pattern, line, step;
        engine::PatternStep before, after;
    };
    struct SeedChange
    {
        std::uint64_t before, after;
    };

    // Undo and redo put these back, with gestures and a notice to the host.
    void restore(const std::vector<ParameterChange>& changes, bool after);
    void restore(const std::vector<CurveChange>& changes, bool after);
    void restore(const std::vector<StepChange>& steps, const std::optional<SeedChange>& seed, bool after);

    class Action;

    void open();
    void close();
    void record();

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    EditTarget& target;
    juce::UndoManager manager;

    // Read on any thread that changes a parameter, without a lock: the audio thread asks whether it is the
    // thread of an open step, and never is.
    std::atomic<int> openSteps{0};
    std::atomic<juce::Thread::ThreadID> stepThread{nullptr};

    // Message thread only.
    int openGestures = 0;
    int unrecorded = 0;
    std::vector<float> valuesBefore;
    std::vector<bool> touched;
    Curves curvesBefore;
    engine::PatternStore::Contents stepsBefore{};
    std::uint64_t seedBefore = 0;
};
