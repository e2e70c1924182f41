/*
 * Builds, shows and carries out the right-click menu for one line. Item ids come from the
 * lineMenu::Item enum, and each swap id is swapItem plus the target line, so one number carries
 * both the action and the other line. show opens the menu asynchronously and passes the chosen id
 * to choose. choose sends it on to the line operations or the pattern actions.
 */
#include "LineMenu.h"
#include "LineOperations.h"
#include "PatternActions.h"

namespace lineMenu
{
juce::PopupMenu build(const EditorSession& session, int line)
{
    juce::PopupMenu menu;
    menu.addItem(copyItem, "Copy line");
    // Paste stays greyed out until a copy has filled the session's clipboard.
    menu.addItem(pasteItem, "Paste line", session.lineClipboard.has_value());
    // One swap entry per other line, with labels counted from one; e.g. on line index 1 with
    // numLines 4 the ids are 100, 102 and 103, labelled 1, 3 and 4.
    for (int other = 0; other < numLines; ++other)
        if (other != line)
            menu.addItem(swapItem + other, "Swap with line " + juce::String(other + 1));
    menu.addItem(clearItem, "Clear line");
    menu.addSeparator();
    menu.addItem(exportStepsItem, "Export steps...");
    menu.addItem(importStepsItem, "Import steps...");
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
    else if (item == exportStepsItem)
        patternActions::chooseAndExportLine(processor, session, line);
    else if (item == importStepsItem)
        patternActions::chooseAndImportLine(processor, session, line);
    else if (const int other = item - swapItem; juce::isPositiveAndBelow(other, numLines) && other != line)
        lines::swapLines(processor, line, other);
}

void show(BramblewayAudioProcessor& processor, EditorSession& session, int line, juce::Component& target)
{
    // The menu returns at once and the callback runs later, so line is captured by value.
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
