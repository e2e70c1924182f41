/*
 * Builds and answers the context menu of one pattern. show opens the menu from build
 * asynchronously and passes the chosen item to choose only while the anchoring component still
 * exists. choose then edits the store through editPatterns, changes the pin on the processor, or
 * starts a file dialog.
 */
#include "PatternMenu.h"
#include "PatternActions.h"

namespace patternMenu
{
std::optional<int> nextEmptyPattern(const engine::PatternStore& store, int pattern)
{
    constexpr int count = engine::PatternStore::numPatterns;
    // Searches forward from the next pattern and wraps, skipping the pattern itself: with 16
    // patterns, pattern 14 tries 15, then 0, 1 and so on; nullopt when every other one holds
    // steps.
    for (int offset = 1; offset < count; ++offset)
        if (const int other = (pattern + offset) % count; store.isEmpty(other))
            return other;
    return std::nullopt;
}

juce::PopupMenu build(const BramblewayAudioProcessor& processor, const EditorSession& session, int pattern)
{
    const auto target = nextEmptyPattern(processor.stepStore(), pattern);
    const auto pinned = processor.pinnedPattern();
    juce::PopupMenu menu;
    menu.addSectionHeader("Pattern " + juce::String(pattern + 1));
    menu.addItem(copyItem, "Copy");
    menu.addItem(pasteItem, "Paste", session.patternClipboard.has_value());
    menu.addItem(clearItem, "Clear");
    menu.addItem(duplicateItem,
                 target ? "Duplicate to pattern " + juce::String(*target + 1)
                        : juce::String("Duplicate (none empty)"),
                 target.has_value());
    menu.addSeparator();
    // Ticked only when this pattern is the pinned one; an empty pinned compares unequal to every
    // pattern.
    menu.addItem(pinItem, "Edit this pattern", true, pinned == pattern);
    menu.addItem(followItem, "Follow the playing pattern", pinned.has_value());
    menu.addSeparator();
    menu.addItem(exportItem, "Export pattern...");
    menu.addItem(importItem, "Import pattern...");
    return menu;
}

void choose(BramblewayAudioProcessor& processor, EditorSession& session, int pattern, int item)
{
    using patternActions::editPatterns;
    switch (item)
    {
    case copyItem:
        // Copying only fills the session clipboard and takes no history step.
        session.patternClipboard = patternFiles::patternSteps(processor.stepStore(), pattern);
        break;
    case pasteItem:
        if (const auto& copied = session.patternClipboard)
            editPatterns(processor, [&](engine::PatternStore& store)
                         { patternFiles::putPattern(store, pattern, *copied); });
        break;
    case clearItem:
        editPatterns(processor, [pattern](engine::PatternStore& store) { store.clearPattern(pattern); });
        break;
    case duplicateItem:
        // The target is searched again, since the store may have changed while the menu was open,
        // so the copy can land elsewhere than the label said.
        if (const auto target = nextEmptyPattern(processor.stepStore(), pattern))
            editPatterns(processor,
                         [&](engine::PatternStore& store) { store.copyPattern(pattern, *target); });
        break;
    case pinItem:
        // Pinning and following go straight to the processor, outside editPatterns.
        processor.pinEditingPattern(pattern);
        break;
    case followItem:
        processor.pinEditingPattern(std::nullopt);
        break;
    case exportItem:
        patternActions::chooseAndExportPattern(processor, session, pattern);
        break;
    case importItem:
        patternActions::chooseAndImportPattern(processor, session, pattern);
        break;
    // Item 0, a dismissed menu, and any unknown item do nothing.
    default:
        break;
    }
}

void show(BramblewayAudioProcessor& processor, EditorSession& session, int pattern, juce::Component& target)
{
    build(processor, session, pattern)
        .showMenuAsync(
            juce::PopupMenu::Options().withTargetComponent(&target),
            [&processor, &session, pattern, anchor = juce::Component::SafePointer(&target)](int item)
            {
                // The processor and its session outlive its editor and so the anchor.
                if (anchor != nullptr)
                    choose(processor, session, pattern, item);
            });
}
} // namespace patternMenu
