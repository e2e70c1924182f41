/*
 * Keeps the session's listener list and sends it three notices: a line pick, a request for the
 * automation-line screen and a change of the rows' view. Every notice goes through tell, which
 * walks a copy of the list, so a listener may leave while others are being told.
 */
#include "EditorSession.h"

#include <algorithm>

void EditorSession::addListener(Listener& listener)
{
    // A listener added twice is told twice; removeListener then drops both entries.
    listeners.push_back(&listener);
}

void EditorSession::removeListener(Listener& listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), &listener), listeners.end());
}

template <typename Call> void EditorSession::tell(Call&& call)
{
    // A listener that leaves while the others are told, a panel its window drops, is not told after.
    const auto current = listeners;
    for (auto* listener : current)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            call(*listener);
}

void EditorSession::selectLine(int line)
{
    picked = line;
    tell([line](Listener& l) { l.lineSelected(line); });
}

void EditorSession::setEffectModulationScreen(int effectType, int line)
{
    tell([effectType, line](Listener& l) { l.modulationScreenRequested(effectType, line); });
}

void EditorSession::setRowView(RowView newView)
{
    // A repeated view sends nothing, unlike selectLine.
    if (newView == view)
        return;
    view = newView;
    tell([newView](Listener& l) { l.rowViewChanged(newView); });
}
