#pragma once

// The menu of a pattern's button in the pattern bar: copy, paste, clear, duplicate to the next empty
// pattern, edit this pattern or follow the playing one, export and import.

#include "../PluginProcessor.h"
#include "EditorSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace patternMenu
{
enum Item
{
    copyItem = 1,
    pasteItem,
    clearItem,
    duplicateItem,
    pinItem,
    followItem,
    exportItem,
    importItem
};

// The first empty pattern after this one, wrapping round; none when every other holds steps.
std::optional<int> nextEmptyPattern(const engine::PatternStore& store, int pattern);

juce::PopupMenu build(const BramblewayAudioProcessor& processor, const EditorSession& session, int pattern);
// What choosing an item does; 0 (dismissed) does nothing. Each change of the patterns is one undo step.
void choose(BramblewayAudioProcessor& processor, EditorSession& session, int pattern, int item);
// Opens the menu at target without waiting; the choice is dropped if target is gone by then.
void show(BramblewayAudioProcessor& processor, EditorSession& session, int pattern, juce::Component& target);
} // namespace patternMenu
