/*
 * Builds and runs the right-click menu of a line. build lists copy, paste, a swap entry for each
 * other line and clear; choose carries out the picked item against the processor; show opens the
 * menu without blocking and calls choose when an item comes back. A line-number button passes
 * right-clicks to its onMenu callback instead of treating them as clicks.
 */
#include "LineMenu.h"

namespace lineMenu
{
juce::PopupMenu build(const BramblewayAudioProcessor& processor, int line)
{
    juce::PopupMenu menu;
    menu.addItem(copyItem, "Copy line");
    // Paste stays greyed out until a copy has filled the processor's clipboard.
    menu.addItem(pasteItem, "Paste line", processor.lineClipboard.has_value());
    // Each swap item's ID is swapItem plus the other line's index, so choose can recover the line
    // by subtraction.
    for (int other = 0; other < numLines; ++other)
        if (other != line)
            menu.addItem(swapItem + other, "Swap with line " + juce::String(other + 1));
    menu.addItem(clearItem, "Clear line");
    return menu;
}

void choose(BramblewayAudioProcessor& processor, int line, int item)
{
    if (item == copyItem)
        processor.lineClipboard = lines::copyLine(processor, line);
    else if (item == pasteItem && processor.lineClipboard)
        lines::pasteLine(processor, line, *processor.lineClipboard);
    else if (item == clearItem)
        lines::clearLine(processor, line);
    else if (const int other = item - swapItem; juce::isPositiveAndBelow(other, numLines) && other != line)
        lines::swapLines(processor, line, other);
}

void show(BramblewayAudioProcessor& processor, int line, juce::Component& target)
{
    build(processor, line)
        .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target),
                       [&processor, line, anchor = juce::Component::SafePointer(&target)](int item)
                       {
                           // The processor outlives its editor and so the anchor.
                           if (anchor != nullptr)
                               choose(processor, line, item);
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

// A right-click release is also kept from the button, so the press that opened the menu never ends
// as a click.
void LineNumberButton::mouseUp(const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu())
        juce::TextButton::mouseUp(event);
}
