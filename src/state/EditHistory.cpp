/*
 * Records the editor's changes as undoable steps on a juce::UndoManager. open() snapshots every
 * edited parameter, the automation lines, all pattern steps and the seed. Nested opens only deepen
 * a count. While a step is open, parameter listener callbacks on the opening thread mark
 * parameters as touched. The last close() calls record(), which diffs the snapshots against the
 * current state and hands the differences to the manager as one Action. Undo and redo replay that
 * Action through the restore overloads, which send their writes back through the target under an
 * Unrecorded guard.
 */
#include "EditHistory.h"
#include "ParameterLayout.h"

namespace
{
// Steps kept whatever their size, and the size in bytes past which older ones are dropped.
constexpr int historyBytes = 8 << 20;
constexpr int stepsAlwaysKept = 50;

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

bool isBlockParameter(int index)
{
    return index < numLines * numPerLineParameters && index % numPerLineParameters < numBlocks;
}
} // namespace

class EditHistory::Action : public juce::UndoableAction
{
public:
    struct Changes
    {
        std::vector<ParameterChange> parameters;
        std::vector<CurveChange> curves;
        std::vector<StepChange> steps;
        std::optional<SeedChange> seed;

        bool empty() const { return parameters.empty() && curves.empty() && steps.empty() && !seed; }
    };

    Action(EditHistory& historyToUse, Changes changesToKeep)
        : history(historyToUse), changes(std::move(changesToKeep))
    {
    }

    // UndoManager::perform calls this at once, when the change has already happened. std::exchange
    // returns false only that first time, so only redo writes the after values.
    bool perform() override
    {
        // Recorded once the user's change is done: the first call only enters it into the history.
        if (std::exchange(recorded, true))
            putBack(true);
        return true;
    }

    bool undo() override
    {
        putBack(false);
        return true;
    }

    // Gives the manager an estimate in bytes, which it checks against historyBytes.
    // sizeof(curve.before[0]) is not evaluated, so an empty line is not indexed.
    int getSizeInUnits() override
    {
        size_t bytes = sizeof(*this) + changes.parameters.size() * sizeof(ParameterChange) +
                       changes.steps.size() * sizeof(StepChange);
        for (const auto& curve : changes.curves)
            bytes +=
                sizeof(CurveChange) + (curve.before.size() + curve.after.size()) * sizeof(curve.before[0]);
        return (int) bytes;
    }

private:
    void putBack(bool after)
    {
        history.restore(changes.parameters, after);
        history.restore(changes.curves, after);
        history.restore(changes.steps, changes.seed, after);
    }

    // Safe to hold by reference, since the manager that owns each Action is a member of this
    // history.
    EditHistory& history;
    const Changes changes;
    bool recorded = false;
};

EditHistory::EditHistory(EditTarget& targetToUse)
    : target(targetToUse), manager(historyBytes, stepsAlwaysKept)
{
}

EditHistory::~EditHistory()
{
    for (auto* parameter : target.editedParameters())
        parameter->removeListener(this);
}

void EditHistory::listenToParameters()
{
    for (auto* parameter : target.editedParameters())
        parameter->addListener(this);
}

void EditHistory::open()
{
    jassert(onMessageThread());
    // A nested step joins the outer one, so the outer step's snapshot stays the baseline.
    if (openSteps.load() > 0)
    {
        ++openSteps;
        return;
    }

    const auto& parameters = target.editedParameters();
    valuesBefore.resize((size_t) parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        valuesBefore[(size_t) i] = parameters[i]->getValue();
    touched.assign((size_t) parameters.size(), false);
    curvesBefore = target.editedCurves();
    stepsBefore = target.editedPatterns().contents();
    seedBefore = target.editedPatterns().seed();
    // parameterValueChanged compares the calling thread against this thread, so only writes made
    // on the opening thread count.
    stepThread.store(juce::Thread::getCurrentThreadId());
    openSteps.store(1);
}

void EditHistory::close()
{
    // Only the close that ends the outermost step records. A close with nothing open is ignored.
    if (openSteps > 0 && --openSteps == 0)
        record();
}

void EditHistory::record()
{
    Action::Changes changes;
    const auto& parameters = target.editedParameters();
    // A block parameter's change is kept as the change of its step in its pattern, which undo puts back
    // whichever pattern is shown by then.
    for (int i = 0; i < parameters.size(); ++i)
        if (const float now = parameters[i]->getValue();
            touched[(size_t) i] && now != valuesBefore[(size_t) i] && !isBlockParameter(i))
            changes.parameters.push_back({i, valuesBefore[(size_t) i], now});

    const auto curvesNow = target.editedCurves();
    for (int line = 0; line < numLines; ++line)
    {
        const auto& before = curvesBefore[(size_t) line];
        const auto& now = curvesNow[(size_t) line];
        // Compares up to the shorter of the two lists, so stems that were added or removed while
        // the step was open are not recorded.
        for (size_t stem = 0; stem < now.size() && stem < before.size(); ++stem)
            if (now[stem] != before[stem])
                changes.curves.push_back({line, (int) stem, before[stem], now[stem]});
    }
    const auto stepsNow = target.editedPatterns().contents();
    for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
        for (int line = 0; line < numLines; ++line)
            for (int step = 0; step < numBlocks; ++step)
                if (const auto& before = stepsBefore[(size_t) pattern][(size_t) line][(size_t) step],
                    &now = stepsNow[(size_t) pattern][(size_t) line][(size_t) step];
                    now != before)
                    changes.steps.push_back({pattern, line, step, before, now});
    if (const auto seedNow = target.editedPatterns().seed(); seedNow != seedBefore)
        changes.seed = SeedChange{seedBefore, seedNow};

    // A step that changed nothing leaves no entry, so redo history is not lost.
    if (changes.empty())
        return;
    // A new transaction per step makes each step one undo unit. The manager takes ownership of the
    // new Action.
    manager.beginNewTransaction();
    manager.perform(new Action(*this, std::move(changes)));
}

bool EditHistory::undo()
{
    // Undo is refused while a step is open, so it cannot rewrite values the open step is still
    // diffing.
    return openSteps == 0 && manager.undo();
}

bool EditHistory::redo()
{
    return openSteps == 0 && manager.redo();
}

bool EditHistory::canUndo() const
{
    return manager.canUndo();
}

bool EditHistory::canRedo() const
{
    return manager.canRedo();
}

void EditHistory::clear()
{
    manager.clearUndoHistory();
}

void EditHistory::restore(const std::vector<ParameterChange>& changes, bool after)
{
    // The gestures below reach parameterGestureChanged, and the Unrecorded guard keeps them from
    // opening a step. openSteps is 0 here, so the value writes are not marked as touched either.
    const Unrecorded quiet(*this);
    const auto& parameters = target.editedParameters();
    for (const auto& change : changes)
    {
        auto* parameter = parameters[change.index];
        // Wrapping each write in a gesture lets the host see the undo as one discrete edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(after ? change.after : change.before);
        parameter->endChangeGesture();
    }
}

void EditHistory::restore(const std::vector<CurveChange>& changes, bool after)
{
    if (changes.empty())
        return;
    target.restoreCurves(
        [&changes, after](auto& lines)
        {
            for (const auto& change : changes)
                lines[(size_t) change.line][(size_t) change.stem] = after ? change.after : change.before;
        });
    // Called only when lines actually changed.
    if (onCurvesRestored)
        onCurvesRestored();
}

void EditHistory::restore(const std::vector<StepChange>& steps, const std::optional<SeedChange>& seed,
                          bool after)
{
    if (steps.empty() && !seed)
        return;
    target.restorePatterns(
        [&](engine::PatternStore& store)
        {
            for (const auto& change : steps)
                store.setStep(change.pattern, change.line, change.step, after ? change.after : change.before);
            if (seed)
                store.setSeed(after ? seed->after : seed->before);
        });
}

void EditHistory::parameterValueChanged(int parameterIndex, float)
{
    // Host automation arrives on the audio thread as well: it must never reach the history. Asking the
    // message manager which thread this is would take its lock. A pattern shown in the block parameters
    // is no edit of them.
    if (openSteps.load() > 0 && juce::Thread::getCurrentThreadId() == stepThread.load() &&
        !target.isShowingPattern())
        touched[(size_t) parameterIndex] = true;
}

void EditHistory::parameterGestureChanged(int, bool gestureIsStarting)
{
    // The unrecorded check ignores gestures from restore and from the processor's own writes. The
    // thread check ignores gestures from hosts that send them off the message thread.
    if (unrecorded > 0 || !onMessageThread())
        return;
    if (gestureIsStarting)
    {
        ++openGestures;
        open();
    }
    else if (openGestures > 0)
    {
        --openGestures;
        close();
    }
}
