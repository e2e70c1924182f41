#pragma once

// The menu a right-click on a line's number opens: copy, paste, swap with another line, clear, and export
// or import the line's steps in the edited pattern.

#include "../PluginProcessor.h"
#include "EditorSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lineMenu
{
enum Item
{
    copyItem = 1,
    pasteItem,
    clearItem,
    exportStepsItem,
    importStepsItem,
    // Swap with line n is swapItem + n.
    swapItem = 100
};

juce::PopupMenu build(const EditorSession& session, int line);
// What choosing an item does; 0 (dismissed) does nothing.
void choose(BramblewayAudioProcessor& processor, EditorSession& session, int line, int item);
// Opens the menu at target without waiting; the choice is dropped if target is gone by then.
void show(BramblewayAudioProcessor& processor, EditorSession& session, int line, juce::Component& target);
} // namespace lineMenu

// A button whose right-click opens a menu instead of clicking it.
template <typename ButtonType> class WithMenu : public ButtonType
{
public:
    using ButtonType::ButtonType;

    std::function<void()> onMenu;

    void mouseDown(const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            ButtonType::mouseDown(event);
        else if (onMenu)
            onMenu();
    }
    void mouseUp(const juce::MouseEvent& event) override
    {
        if (!event.mods.isPopupMenu())
            ButtonType::mouseUp(event);
    }
};

// A line's button in the all-lines strip: a left-click does what the strip says, a right-click opens the
// line menu instead.
using LineNumberButton = WithMenu<juce::TextButton>;
