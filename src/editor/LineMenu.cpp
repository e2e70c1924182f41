#include "LineMenu.h"
#include "LineOperations.h"

namespace lineMenu
{
juce::PopupMenu build(const EditorSession& session, int line)
{
    juce::PopupMenu menu;
    menu.addItem(copyItem, "Copy line");
    menu.addItem(pasteItem, "Paste line", session.lineClipboard.has_value());
    for (int other = 0; other < numLines; ++other)
        if (other != line)
            menu.addItem(swapItem + other, "Swap with line " + juce::String(other + 1));
    menu.addItem(clearItem, "Clear line");
    return menu;
}

void choose(BramblewayAudioProcessor& processor, EditorSession& session, int line, int item)
{
    if (item == copyItem)
        session.lineClipboard = lines::copyLine(processor, line);
    else if (item == pasteItem && session.lineClipboard)
        lines::pasteLine(processor, line, *session.lineClipboard);
    else if (item == clearItem)
        lines::clearLine(processor, line);
    else if (const int other = item - swapItem; juce::isPositiveAndBelow(other, numLines) && other != line)
        lines::swapLines(processor, line, other);
}

void show(BramblewayAudioProcessor& processor, EditorSession& session, int line, juce::Component& target)
{
    build(session, line)
        .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target),
                       [&processor, &session, line, anchor = juce::Component::SafePointer(&target)](int item)
                       {
                           // The processor and its session outlive its editor and so the anchor.
                           if (anchor != nullptr)
                               choose(processor, session, line, item);
                       });
}
} // namespace lineMenu

void LineNumberButton::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu())
        juce::TextButton::mouseDown(event);
    else if (onMenu)
        onMenu();
}

void LineNumberButton::mouseUp(const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu())
        juce::TextButton::mouseUp(event);
}
