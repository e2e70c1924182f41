// Undo and redo from the editor's keys, one step per user action made through the window, and the line menu
// on a line's number.

#include "DrawnPatterns.h"
#include "EditorFixture.h"
#include "editor/GlobalPanel.h"
#include "UserState.h"

#include <functional>

namespace
{
using testing_support::userState;

// Command maps to Ctrl where there is no Cmd key, so these are Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y
// there.
const juce::KeyPress undoKey('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress otherRedoKey('y', juce::ModifierKeys::commandModifier, 0);

// Makes the fixture's click, drag and right-click public so that the free functions and lambdas in
// the action table can call them through the fixture.
class EditorHistory : public EditorTest
{
public:
    using EditorTest::click;
    using EditorTest::drag;
    using EditorTest::rightClick;

    // Captures the whole user state, so equality with an earlier snapshot shows that an undo went
    // back exactly to it.
    testing_support::UserState snapshot() { return userState(processor); }

    // Keys go to the window as the system delivers them: to the focused component, then up its parents.
    bool press(const juce::KeyPress& key) { return editor->getPeer()->handleKeyPress(key); }

    // The screen of the line filter of a line; its last row is "Pan".
    EffectModulationLinePanel& panRow(int line)
    {
        // Screen 0 with the given line selects that line's filter screen, whose rows the editor
        // rebuilds; the last row is then Pan.
        processor.editorSession().setEffectModulationScreen(0, line);
        return *editor->modulationPanel.rows.getLast();
    }

    // Where a breakpoint of a row is drawn.
    static juce::Point<int> at(const EffectModulationLinePanel& row, juce::Point<float> breakpoint)
    {
        // Breakpoints are fractions of the row, truncated to pixels: in a 200 by 80 row, (0.5,
        // 0.2) is drawn at (100, 16).
        return {(int) (breakpoint.x * (float) row.getWidth()),
                (int) (breakpoint.y * (float) row.getHeight())};
    }

    // Accessors for the table's lambdas, which get only the fixture.
    BramblewayAudioProcessorEditor& window() { return *editor; }
    BramblewayAudioProcessor& plugIn() { return processor; }

protected:
    // Closes any menu a case left open before the base fixture tears the editor down.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        EditorTest::TearDown();
    }
};

// setUp runs before the history is cleared, so its changes are not part of the step under test;
// perform is the single user action whose undo is checked.
struct WindowAction
{
    const char* name;
    std::function<void(EditorHistory&)> setUp;
    std::function<void(EditorHistory&)> perform;
};
// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const WindowAction& value, std::ostream* out)
{
    *out << value.name;
}

void noSetUp(EditorHistory&) {}

// The cases on a row's swing and trigger controls switch to this view first.
void showGroove(EditorHistory& t)
{
    t.plugIn().editorSession().setRowView(RowView::groove);
}

void panCurveWithThreePoints(EditorHistory& t)
{
    t.plugIn().editLineAutomation(
        [](auto& lines) {
            lines[3][(size_t) Stem::LINEPAN] = {{0.0f, 0.5f}, {0.5f, 0.2f}, {1.0f, 0.5f}};
        });
}

// Each action must change the user state, or the test stops at its first assertion.
const WindowAction windowActions[] = {
    {"knob drag", noSetUp,
     [](EditorHistory& t)
     {
         auto& knob = t.window().grids[1]->panKnob;
         const auto centre = knob.getLocalBounds().getCentre();
         t.drag(knob, centre, centre + juce::Point{0, -40});
     }},
    {"row box choice", noSetUp,
     [](EditorHistory& t)
     { t.window().grids[2]->speedBox.setSelectedItemIndex(7, juce::sendNotificationSync); }},
    {"all-lines box choice", noSetUp,
     [](EditorHistory& t)
     { t.window().allPanel.effectBox.setSelectedItemIndex(5, juce::sendNotificationSync); }},
    {"all-lines knob drag", noSetUp,
     [](EditorHistory& t)
     {
         auto& knob = t.window().allPanel.panKnob;
         const auto centre = knob.getLocalBounds().getCentre();
         t.drag(knob, centre, centre + juce::Point{0, -30});
     }},
    {"block click", noSetUp, [](EditorHistory& t) { t.click(*t.window().grids[0]->blocks[5]); }},
    {"Rand", noSetUp, [](EditorHistory& t) { t.click(t.window().allPanel.randButtons[5]); }},
    {"line button", noSetUp, [](EditorHistory& t) { t.click(t.window().allPanel.lineButtons[3]); }},
    {"Reset All",
     [](EditorHistory& t)
     {
         // Puts non-default state on every line (a curve, drawn patterns, a grid length of 9 and
         // one changed step value per line) so that Reset All has something to put back.
         panCurveWithThreePoints(t);
         testing_support::drawPatterns(t.plugIn(), 41);
         for (int line = 0; line < numLines; ++line)
         {
             testing_support::setPlain(t.plugIn(), lineParameterID(Stem::GridNum, line), 9.0f);
             t.plugIn().setStepValueAndTellHost(line, line, {50, 50, 2});
         }
     },
     [](EditorHistory& t) { t.click(t.window().effectPanel.globalPanel.resetButton); }},
    {"add a point", noSetUp,
     [](EditorHistory& t)
     {
         auto& row = t.panRow(3);
         // The middle of the row; the same call on an existing point removes it, as the remove
         // case shows.
         t.click(row, t.at(row, {0.5f, 0.5f}), 2);
     }},
    {"move a point", panCurveWithThreePoints,
     [](EditorHistory& t)
     {
         auto& row = t.panRow(3);
         const auto from = t.at(row, {0.5f, 0.2f});
         // Drags the middle point 10 px right and 20 px down.
         t.drag(row, from, from + juce::Point{10, 20});
     }},
    {"remove a point", panCurveWithThreePoints,
     [](EditorHistory& t)
     {
         auto& row = t.panRow(3);
         t.click(row, t.at(row, {0.5f, 0.2f}), 2);
     }},
    {"block switched on the automation screen",
     [](EditorHistory& t)
     {
         testing_support::setPlain(t.plugIn(), lineParameterID(Stem::GridNum, 3), 4.0f);
         t.plugIn().editLineAutomation(
             [](auto& lines) {
                 lines[3][(size_t) Stem::LINEPAN] = {{0.0f, 0.0f}, {1.0f, 0.0f}};
             });
     },
     [](EditorHistory& t)
     {
         auto& row = t.panRow(3);
         // Far from the curve along the top, in the second of four blocks.
         t.click(row, {row.getWidth() * 3 / 8, row.getHeight() - 2}, 2);
     }},
    {"swing knob drag", noSetUp,
     [](EditorHistory& t)
     {
         t.panRow(2);
         auto& knob = t.window().modulationPanel.gridPanel->swingKnob;
         const auto centre = knob.getLocalBounds().getCentre();
         t.drag(knob, centre, centre + juce::Point{0, -30});
     }},
    {"trigger mode choice", noSetUp,
     [](EditorHistory& t)
     {
         t.panRow(1);
         t.window().modulationPanel.gridPanel->triggerBox.setSelectedItemIndex(2, juce::sendNotificationSync);
     }},
    {"trigger note knob drag", noSetUp,
     [](EditorHistory& t)
     {
         t.panRow(1);
         auto& knob = t.window().modulationPanel.gridPanel->noteKnob;
         const auto centre = knob.getLocalBounds().getCentre();
         t.drag(knob, centre, centre + juce::Point{0, -30});
     }},
    {"velocity switch click", noSetUp,
     [](EditorHistory& t)
     {
         t.panRow(4);
         t.click(t.window().modulationPanel.gridPanel->velocityButton);
     }},
    {"row swing knob drag", showGroove,
     [](EditorHistory& t)
     {
         auto& knob = t.window().grids[2]->swingKnob;
         const auto centre = knob.getLocalBounds().getCentre();
         t.drag(knob, centre, centre + juce::Point{0, -30});
     }},
    {"row trigger mode choice", showGroove,
     [](EditorHistory& t)
     { t.window().grids[3]->triggerBox.setSelectedItemIndex(4, juce::sendNotificationSync); }},
    {"row trigger note knob drag", showGroove,
     [](EditorHistory& t)
     {
         auto& knob = t.window().grids[0]->noteKnob;
         const auto centre = knob.getLocalBounds().getCentre();
         t.drag(knob, centre, centre + juce::Point{0, 30});
     }},
    {"row velocity switch click", showGroove,
     [](EditorHistory& t) { t.click(t.window().grids[1]->velocityButton); }},
    {"hit threshold knob drag", noSetUp,
     [](EditorHistory& t)
     {
         auto& knob = t.window().effectPanel.globalPanel.hitThresholdKnob;
         const auto centre = knob.getLocalBounds().getCentre();
         t.drag(knob, centre, centre + juce::Point{0, -30});
     }},
    {"pattern note knob drag", noSetUp,
     [](EditorHistory& t)
     {
         auto& knob = t.window().effectPanel.globalPanel.patternNoteKnob;
         const auto centre = knob.getLocalBounds().getCentre();
         t.drag(knob, centre, centre + juce::Point{0, -30});
     }},
    {"clock choice", noSetUp,
     [](EditorHistory& t)
     { t.window().effectPanel.globalPanel.clockBox.setSelectedItemIndex(1, juce::sendNotificationSync); }},
    {"Clear Automation", panCurveWithThreePoints,
     [](EditorHistory& t)
     {
         t.panRow(3);
         t.click(t.window().modulationPanel.gridPanel->clearAutomation);
     }},
};

// Runs the same undo test once for each entry of the action table.
class UndoFromTheWindow : public EditorHistory, public testing::WithParamInterface<WindowAction>
{
};
} // namespace

TEST_P(UndoFromTheWindow, CtrlZUndoesTheActionInOneStepAndBothRedoKeysRedoIt)
{
    putOnDesktop();
    // Fixes the system random seed so that any action drawing from it behaves the same on every
    // run.
    juce::Random::getSystemRandom().setSeed(23);
    GetParam().setUp(*this);
    // Cleared after setUp, so the single undo below must empty the history if the action was
    // recorded as one step.
    processor.history().clear();

    const auto before = snapshot();
    GetParam().perform(*this);
    const auto after = snapshot();
    ASSERT_FALSE(after == before) << "the action changed nothing";

    EXPECT_TRUE(press(undoKey));
    EXPECT_TRUE(snapshot() == before) << "Ctrl+Z is not exactly one step back";
    EXPECT_FALSE(processor.history().canUndo()) << "the action was recorded as more than one step";

    EXPECT_TRUE(press(redoKey));
    EXPECT_TRUE(snapshot() == after) << "Ctrl+Shift+Z";
    // Undoes again so that Ctrl+Y has a step to redo.
    EXPECT_TRUE(press(undoKey));
    EXPECT_TRUE(press(otherRedoKey));
    EXPECT_TRUE(snapshot() == after) << "Ctrl+Y";
}

INSTANTIATE_TEST_SUITE_P(Editor, UndoFromTheWindow, testing::ValuesIn(windowActions),
                         testing_support::CaseName());

TEST_F(EditorHistory, OtherKeysGoOnToTheHostAndTheHistoryOutlivesTheWindow)
{
    putOnDesktop();
    EXPECT_TRUE(editor->getWantsKeyboardFocus());
    // None of these keys is consumed by the editor, so they go on to the host.
    for (const auto& key :
         {juce::KeyPress('z', {}, 0), juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0),
          juce::KeyPress(juce::KeyPress::spaceKey)})
        EXPECT_FALSE(editor->keyPressed(key)) << key.getTextDescription();

    click(*editor->grids[4]->blocks[0]);
    ASSERT_EQ(block(4, 0), 1.0f);
    // Destroying the editor leaves the processor, which keeps the history.
    editorOwner.reset();

    // Builds a fresh editor; the undo below still reverts the click made in the old one, and the
    // new block shows the reverted state.
    SetUp();
    putOnDesktop();
    EXPECT_TRUE(press(undoKey));
    EXPECT_EQ(block(4, 0), 0.0f);
    EXPECT_EQ(editor->grids[4]->blocks[0]->getToggleState(), false);
}

TEST_F(EditorHistory, ARightClickOnALineNumberOpensTheLineMenuAndLeavesTheLineAlone)
{
    putOnDesktop();
    for (auto* target : std::initializer_list<juce::Component*>{&editor->grids[1]->lineLabel,
                                                                &editor->allPanel.lineButtons[1]})
    {
        const auto before = snapshot();
        rightClick(*target);
        EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "no menu opened";
        EXPECT_TRUE(snapshot() == before) << "a right-click changed the line";
        // A dismissed menu goes away on the message loop.
        testing_support::pumpMessages(50);
        ASSERT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
    }
    // A left click on a line button opens no menu.
    click(editor->allPanel.lineButtons[1]);
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F(EditorHistory, TheLineMenuOffersEveryOtherLineAndPastesOnlyWhatWasCopied)
{
    putOnDesktop();
    // Disabled items are stored with negative IDs, so {-2, "Paste line"} means Paste is listed but
    // disabled; a separator reads as {0, ""}.
    const auto itemsOf = [this](int line)
    {
        std::vector<std::pair<int, juce::String>> items;
        const auto menu = lineMenu::build(processor.editorSession(), line);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.push_back(
                {it.getItem().isEnabled ? it.getItem().itemID : -it.getItem().itemID, it.getItem().text});
        return items;
    };
    using Items = std::vector<std::pair<int, juce::String>>;
    EXPECT_EQ(itemsOf(2), (Items{{1, "Copy line"},
                                 {-2, "Paste line"},
                                 {100, "Swap with line 1"},
                                 {101, "Swap with line 2"},
                                 {103, "Swap with line 4"},
                                 {104, "Swap with line 5"},
                                 {3, "Clear line"},
                                 // The line's steps in files, after a separator.
                                 {0, ""},
                                 {4, "Export steps..."},
                                 {5, "Import steps..."}}));

    setBlock(0, 3, true);
    setPlain(Stem::LINEPAN, 0, -0.5f);
    lineMenu::choose(processor, processor.editorSession(), 0, lineMenu::copyItem);
    EXPECT_FALSE(processor.history().canUndo()) << "copying changes nothing";
    // Item 1 is Paste, now enabled.
    EXPECT_GT(itemsOf(2)[1].first, 0) << "Paste is offered once a line was copied";

    lineMenu::choose(processor, processor.editorSession(), 2, lineMenu::pasteItem);
    EXPECT_EQ(block(2, 3), 1.0f);
    EXPECT_EQ(plain(Stem::LINEPAN, 2), plain(Stem::LINEPAN, 0));
    EXPECT_EQ(editor->grids[2]->blocks[3]->getToggleState(), true);

    lineMenu::choose(processor, processor.editorSession(), 2, lineMenu::swapItem + 4);
    EXPECT_EQ(block(4, 3), 1.0f);
    EXPECT_EQ(block(2, 3), 0.0f);

    lineMenu::choose(processor, processor.editorSession(), 4, lineMenu::clearItem);
    EXPECT_EQ(block(4, 3), 0.0f);

    // Swapping a line with itself or dismissing the menu records nothing.
    for (const int item : {0, lineMenu::swapItem + 4})
        lineMenu::choose(processor, processor.editorSession(), 4, item);

    for (const auto& [stepBack, line] :
         std::initializer_list<std::pair<const char*, int>>{{"clear", 4}, {"swap", 2}})
    {
        EXPECT_TRUE(press(undoKey));
        EXPECT_EQ(block(line, 3), 1.0f) << "undo of the " << stepBack;
    }
    EXPECT_TRUE(press(undoKey));
    EXPECT_EQ(block(2, 3), 0.0f) << "undo of the paste";
    // After three undos nothing is left, so the copy, the swap with itself and the dismissed menu
    // added no steps.
    EXPECT_FALSE(processor.history().canUndo());
}

TEST(PresetLoadFromTheWindow, IsOneStepOfTheHistory)
{
    testing_support::installQuietXErrorHandler();
    juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory().wasOk());
    // The processor keeps its preset file in a temporary folder, which is deleted at the end.
    BramblewayAudioProcessor processor(folder.getFile().getChildFile(presets::fileName));
    const auto pan = lineParameterID(Stem::LINEPAN, 0);
    const auto setCurve = [&processor](float y)
    {
        processor.editLineAutomation(
            [y](auto& lines) {
                lines[0][(size_t) Stem::LINEPAN] = {{0.0f, y}, {1.0f, y}};
            });
    };

    testing_support::setPlain(processor, pan, 0.35f);
    setCurve(0.2f);
    // Saves pan 0.35 and a curve at 0.2 as "Wide"; a negative position would mean the save failed.
    ASSERT_GE(processor.saveProgram("Wide").position, 0);
    // Both values change after the save, so loading the preset must change them back.
    testing_support::setPlain(processor, pan, -0.2f);
    setCurve(0.7f);
    processor.history().clear();
    const auto before = userState(processor);

    {
        // The panel lives only in this scope, so the undo below runs with no panel at all.
        GlobalPanel panel(processor);
        panel.setSize(125, 270);
        panel.presetBox.setSelectedId(1, juce::sendNotificationSync);
    }
    // Pan at 0.35 shows that ID 1 loaded "Wide".
    ASSERT_NEAR(testing_support::plainValue(processor, pan), 0.35f, 1e-4f);

    // One undo restores both the pan and the curve, and leaves no other step.
    ASSERT_TRUE(processor.history().undo());
    EXPECT_TRUE(userState(processor) == before);
    EXPECT_FALSE(processor.history().canUndo());
    folder.getFile().deleteRecursively();
}
