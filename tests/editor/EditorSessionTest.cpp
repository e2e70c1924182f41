// What the editor's components share lives in the processor's session: it outlives the window, and a
// window built on it shows what it holds.

#include "EditorFixture.h"

namespace
{
class EditorSessionTest : public EditorTest
{
protected:
    void closeEditor()
    {
        editorOwner.reset();
        editor = nullptr;
    }

    void openEditor()
    {
        editorOwner.reset(processor.createEditorIfNeeded());
        editor = dynamic_cast<BramblewayAudioProcessorEditor*>(editorOwner.get());
        ASSERT_NE(editor, nullptr);
    }

    juce::Image snapshot() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    static bool samePixels(const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    }

    // Each view of the selection shows line and only line.
    void expectEveryViewShows(int line)
    {
        EXPECT_EQ(editor->effectPanel.filterPanel().getLine(), line);
        for (auto* row : editor->grids)
        {
            const int l = row->getLine();
            EXPECT_EQ(row->isSelected(), l == line) << "row " << l;
            EXPECT_EQ(row->effectBox.findColour(juce::ComboBox::textColourId),
                      l == line ? colourarray[l].withAlpha(1.0f) : colourarray[l])
                << "row " << l;
            EXPECT_EQ(editor->effectPanel.effectBoxes[l]->findColour(juce::ComboBox::textColourId),
                      l == line ? colourarray[l].withAlpha(1.0f) : colourarray[l])
                << "header " << l;
        }
    }
};
} // namespace

TEST_F(EditorSessionTest, ALineSelectedThroughTheSessionShowsInEveryViewAndInTheNextWindow)
{
    const auto unpicked = snapshot();
    for (int line : {3, 0, 4})
    {
        SCOPED_TRACE(line);
        processor.editorSession().selectLine(line);
        expectEveryViewShows(line);
    }
    const auto before = snapshot();
    EXPECT_FALSE(samePixels(before, unpicked));

    closeEditor();
    openEditor();
    EXPECT_EQ(processor.editorSession().selectedLine(), 4);
    expectEveryViewShows(4);
    EXPECT_TRUE(samePixels(snapshot(), before)) << "the new window looks as the closed one did";
}

// A request with no window open finds nobody to answer it, and nothing keeps it: a window opened later
// starts on the grid, and answers the next request.
TEST_F(EditorSessionTest, AnAutomationScreenRequestWithoutAWindowIsDropped)
{
    closeEditor();
    processor.editorSession().setEffectModulationScreen(3, 2);

    openEditor();
    testing_support::pumpMessages(20);
    EXPECT_FALSE(editor->modulationPanel.isVisible());
    for (auto* row : editor->grids)
        EXPECT_TRUE(row->isVisible()) << "row " << row->getLine();

    processor.editorSession().setEffectModulationScreen(3, 2);
    ASSERT_TRUE(editor->modulationPanel.isVisible());
    EXPECT_EQ(editor->modulationPanel.getEffectType(), 3);
    EXPECT_EQ(editor->modulationPanel.getLine(), 2);
}

TEST_F(EditorSessionTest, TheLineClipboardOutlivesTheWindowItWasFilledIn)
{
    setBlock(1, 6, true);
    setPlain(Stem::LineVolume, 1, -12.0f);
    lineMenu::choose(processor, processor.editorSession(), 1, lineMenu::copyItem);
    closeEditor();
    setBlock(1, 6, false);
    setPlain(Stem::LineVolume, 1, 0.0f);

    openEditor();
    const auto menu = lineMenu::build(processor.editorSession(), 3);
    bool pasteOffered = false;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        pasteOffered |= it.getItem().itemID == lineMenu::pasteItem && it.getItem().isEnabled;
    EXPECT_TRUE(pasteOffered);

    lineMenu::choose(processor, processor.editorSession(), 3, lineMenu::pasteItem);
    EXPECT_EQ(block(3, 6), 1.0f);
    EXPECT_NEAR(plain(Stem::LineVolume, 3), -12.0f, 1e-4);
    EXPECT_TRUE(editor->grids[3]->blocks[6]->getToggleState());
}

// Undo puts automation lines back from the processor's history, outside every row: the open screen
// hears of it through the session and builds its rows again, for undo and for redo alike.
TEST_F(EditorSessionTest, UndoAndRedoOfAnAutomationLineRebuildTheOpenScreensRows)
{
    {
        const EditHistory::Step step(processor.history());
        processor.editLineAutomationAndTellHost(
            [](auto& lines) {
                lines[3][(size_t) Stem::LINEPAN] = {{0.0f, 0.2f}, {1.0f, 0.8f}};
            });
    }
    processor.editorSession().setEffectModulationScreen(0, 3);
    auto& screen = editor->modulationPanel;
    ASSERT_FALSE(screen.rows.isEmpty());

    for (const bool undo : {true, false})
    {
        SCOPED_TRACE(undo ? "undo" : "redo");
        const juce::Component::SafePointer<juce::Component> before(screen.rows[0]);
        ASSERT_TRUE(undo ? processor.history().undo() : processor.history().redo());
        testing_support::pumpMessages(20);
        EXPECT_EQ(before, nullptr);
        EXPECT_FALSE(screen.rows.isEmpty());
    }
}
