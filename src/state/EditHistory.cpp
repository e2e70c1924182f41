#include "EditHistory.h"
#include "../PluginProcessor.h"

namespace
{
// Steps kept whatever their size, and the size in bytes past which older ones are dropped.
constexpr int historyBytes = 8 << 20;
constexpr int stepsAlwaysKept = 50;

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

class EditHistory::Action : public juce::UndoableAction
{
public:
    Action(EditHistory& historyToUse, std::vector<ParameterChange> parametersToKeep,
           std::vector<CurveChange> curvesToKeep)
        : history(historyToUse), parameters(std::move(parametersToKeep)), curves(std::move(curvesToKeep))
    {
    }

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

    int getSizeInUnits() override
    {
        size_t bytes = sizeof(*this) + parameters.size() * sizeof(ParameterChange);
        for (const auto& curve : curves)
            bytes +=
                sizeof(CurveChange) + (curve.before.size() + curve.after.size()) * sizeof(curve.before[0]);
        return (int) bytes;
    }

private:
    void putBack(bool after)
    {
        history.restore(parameters, after);
        history.restore(curves, after);
    }

    EditHistory& history;
    const std::vector<ParameterChange> parameters;
    const std::vector<CurveChange> curves;
    bool recorded = false;
};

EditHistory::EditHistory(BramblewayAudioProcessor& processorToUse)
    : processor(processorToUse), manager(historyBytes, stepsAlwaysKept)
{
}

EditHistory::~EditHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener(this);
}

void EditHistory::listenToParameters()
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener(this);
}

void EditHistory::open()
{
    jassert(onMessageThread());
    if (openSteps.load() > 0)
    {
        ++openSteps;
        return;
    }

    const auto& parameters = processor.getParameters();
    valuesBefore.resize((size_t) parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
        valuesBefore[(size_t) i] = parameters[i]->getValue();
    touched.assign((size_t) parameters.size(), false);
    curvesBefore = processor.lineAutomation;
    stepThread.store(juce::Thread::getCurrentThreadId());
    openSteps.store(1);
}

void EditHistory::close()
{
    if (openSteps > 0 && --openSteps == 0)
        record();
}

void EditHistory::record()
{
    std::vector<ParameterChange> parameterChanges;
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (const float now = parameters[i]->getValue();
            touched[(size_t) i] && now != valuesBefore[(size_t) i])
            parameterChanges.push_back({i, valuesBefore[(size_t) i], now});

    std::vector<CurveChange> curveChanges;
    for (int line = 0; line < numLines; ++line)
    {
        const auto& before = curvesBefore[(size_t) line];
        const auto& now = processor.lineAutomation[(size_t) line];
        for (size_t stem = 0; stem < now.size() && stem < before.size(); ++stem)
            if (now[stem] != before[stem])
                curveChanges.push_back({line, (int) stem, before[stem], now[stem]});
    }

    if (parameterChanges.empty() && curveChanges.empty())
        return;
    manager.beginNewTransaction();
    manager.perform(new Action(*this, std::move(parameterChanges), std::move(curveChanges)));
}

bool EditHistory::undo()
{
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
    const Unrecorded quiet(*this);
    const auto& parameters = processor.getParameters();
    for (const auto& change : changes)
    {
        auto* parameter = parameters[change.index];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(after ? change.after : change.before);
        parameter->endChangeGesture();
    }
}

void EditHistory::restore(const std::vector<CurveChange>& changes, bool after)
{
    if (changes.empty())
        return;
    processor.editLineAutomationAndTellHost(
        [&changes, after](auto& lines)
        {
            for (const auto& change : changes)
                lines[(size_t) change.line][(size_t) change.stem] = after ? change.after : change.before;
        });
    if (onCurvesRestored)
        onCurvesRestored();
}

void EditHistory::parameterValueChanged(int parameterIndex, float)
{
    // Host automation arrives on the audio thread as well: it must never reach the history. Asking the
    // message manager which thread this is would take its lock.
    if (openSteps.load() > 0 && juce::Thread::getCurrentThreadId() == stepThread.load())
        touched[(size_t) parameterIndex] = true;
}

void EditHistory::parameterGestureChanged(int, bool gestureIsStarting)
{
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
