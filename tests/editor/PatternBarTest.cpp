// The pattern bar over the grid rows: what each button shows, a click that asks for a pattern, and the
// pattern menu's actions and imports, each one step of the history or none.

#include "ScratchFolder.h"
#include "EditorFixture.h"
#include "editor/PatternActions.h"
#include "editor/PatternMenu.h"
#include "state/ParameterLayout.h"

#include <set>

namespace
{
constexpr int numPatterns = engine::PatternStore::numPatterns;
using Contents = engine::PatternStore::Contents;

// The bar's palette: a playing pattern filled orange, one holding steps lighter than an empty one, an
// orange outline on the pattern that waits to play, a cyan line under the one in the grid and a cyan
// corner when it is held there.
const juce::Colour playingFill{0xFFFFA500};
const juce::Colour filledFill{0xFF4A4A4A};
const juce::Colour emptyFill{0xFF262626};
const juce::Colour waitingOutline{0xFFFFA500};
const juce::Colour editingMark{0xFF00FFFF};

// Compares only the red, green and blue channels, each within 3, so a snapshot pixel that blending
// or rounding moved slightly still matches; alpha is never compared.
bool near(juce::Colour a, juce::Colour b)
{
    const auto close = [](juce::uint8 x, juce::uint8 y) { return std::abs((int) x - (int) y) <= 3; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) &&
           close(a.getBlue(), b.getBlue());
}

class PatternBarTest : public EditorTest
{
protected:
    PatternBar& bar() { return editor->header.patternBar; }
    EditorSession& session() { return processor.editorSession(); }
    Contents contents() { return processor.stepStore().contents(); }

    // The pattern parameter holds a 1-based plain value, so asking for pattern index 2 writes 3.0;
    // the click test reads 4.0 after pressing button index 3.
    void requestPattern(int pattern)
    {
        testing_support::setPlain(processor, appendedParameterID(Appended::PATTERN, 0),
                                  (float) pattern + 1.0f);
    }
    // One lit step with values of its own, different for every pattern.
    void fill(int pattern)
    {
        processor.patternStore().setStep(pattern, pattern % numLines, pattern, {true, {10 + pattern, 50, 2}});
    }
    // Runs a menu item for a pattern directly, without opening the popup.
    void choose(int pattern, int item) { patternMenu::choose(processor, session(), pattern, item); }

    // Every file a test writes goes under this folder, and TearDown deletes it after the editor
    // fixture is torn down.
    juce::File folder{testing_support::scratchFolderPath("brambleway-patterns")};
    void TearDown() override
    {
        EditorTest::TearDown();
        folder.deleteRecursively();
    }
    // Creates the folder on first use, so a case whose file is never written leaves no folder
    // behind.
    juce::File fileWith(const juce::String& name, const juce::String& text)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile(name);
        file.replaceWithText(text);
        return file;
    }
};
} // namespace

TEST_F(PatternBarTest, EachButtonShowsWhetherItsPatternPlaysWaitsIsEditedHeldAndHoldsSteps)
{
    struct Situation
    {
        const char* what;
        std::function<void()> arrange;
        int playing;
        std::optional<int> waiting;
        int edited;
        bool held;
        std::set<int> filled;
    };
    // The situations run in order on one processor and nothing is reset between them, so each
    // row's expectations include what earlier rows arranged: pattern 3 still plays and 6 is still
    // held when pattern 8 is asked for.
    const Situation situations[] = {
        {"fresh", [] {}, 0, std::nullopt, 0, false, {}},
        {"pattern 3 asked for, no audio yet", [this] { requestPattern(2); }, 0, 2, 0, false, {}},
        {"every line landed on pattern 3, the grid follows",
         [this]
         {
             for (int line = 0; line < numLines; ++line)
                 processor.patternStore().setPlayingPattern(line, 2);
             processor.patternStore().setCurrentPattern(2);
             ASSERT_TRUE(
                 testing_support::pumpMessagesUntil([this] { return processor.editingPattern() == 2; }))
                 << "the timer never showed the playing pattern";
         },
         2,
         std::nullopt,
         2,
         false,
         {}},
        {"steps in 6 and 8, pattern 6 held in the grid",
         [this]
         {
             fill(5);
             fill(7);
             processor.pinEditingPattern(5);
         },
         2,
         std::nullopt,
         5,
         true,
         {5, 7}},
        {"pattern 8 asked for while 6 is held", [this] { requestPattern(7); }, 2, 7, 5, true, {5, 7}},
        {"following again, pattern 6 cleared",
         [this]
         {
             // Unpinning sends the grid back to the playing pattern 3 (index 2), and clearing
             // pattern 6 leaves only 8 with steps, so 8 keeps its filled colour under the waiting
             // outline.
             processor.pinEditingPattern(std::nullopt);
             processor.editPatternsAndTellHost([](engine::PatternStore& store) { store.clearPattern(5); });
         },
         2,
         7,
         2,
         false,
         {7}},
    };

    for (const auto& s : situations)
    {
        SCOPED_TRACE(s.what);
        s.arrange();
        // Refreshed before drawing, so the buttons take up the arranged state before each snapshot
        // is made.
        bar().refresh();
        for (int p = 0; p < numPatterns; ++p)
        {
            SCOPED_TRACE(p);
            auto& button = *bar().buttons[p];
            const auto image = button.createComponentSnapshot(button.getLocalBounds(), true, 1.0f);
            // In a 26 x 20 button: the fill right of the number, the outline's left side, the line
            // under the number and the top left corner.
            const auto fill = s.playing == p ? playingFill : s.filled.count(p) > 0 ? filledFill : emptyFill;
            EXPECT_TRUE(near(image.getPixelAt(21, 10), fill)) << "fill";
            // The pixel at x 2 sits where only a waiting pattern's outline is drawn, so it differs
            // from the fill exactly when that button waits.
            EXPECT_EQ(!near(image.getPixelAt(2, 10), fill), s.waiting == p) << "outline";
            if (s.waiting == p)
            {
                // Red above 200 tells the orange outline apart from the grey fills and the cyan
                // mark.
                EXPECT_GT(image.getPixelAt(2, 10).getRed(), 200) << "an orange outline";
            }
            EXPECT_EQ(near(image.getPixelAt(13, 17), editingMark), s.edited == p) << "line under";
            // The corner needs both conditions: the edited pattern shows the line under its
            // number, but the corner only while that pattern is held.
            EXPECT_EQ(near(image.getPixelAt(3, 4), editingMark), s.edited == p && s.held) << "corner";
        }
    }
}

TEST_F(PatternBarTest, AClickAsksForThePatternAsOneUndoStepAndItPlaysWhenItLands)
{
    putOnDesktop();
    processor.prepareToPlay(48000.0, 256);
    // With "At once" quantisation a requested pattern lands in the next processed block instead of
    // waiting for a musical boundary.
    testing_support::setPlain(processor, appendedParameterID(Appended::PATTERNQUANT, 0),
                              (float) patternQuantisationChoices.indexOf("At once"));
    testing_support::FakePlayHead playHead;
    processor.setPlayHead(&playHead);
    juce::AudioBuffer<float> audio(2, 256);
    juce::MidiBuffer midi;
    // Each block advances the fake play head by one block of 256 samples, then refreshes the bar
    // so its state reflects what the block did.
    const auto runBlock = [&]
    {
        audio.clear();
        processor.processBlock(audio, midi);
        playHead.samplePosition += 256;
        bar().refresh();
    };
    // One block runs before anything is checked, so processing alone must leave the history empty.
    runBlock();
    ASSERT_FALSE(processor.history().canUndo());

    click(*bar().buttons[3]);
    EXPECT_EQ(testing_support::plainValue(processor, appendedParameterID(Appended::PATTERN, 0)), 4.0f);
    bar().refresh();
    EXPECT_EQ(bar().state().queued, 3) << "waits until the next block";
    EXPECT_EQ(bar().state().playing, 0);
    EXPECT_TRUE(bar().buttons[3]->getTooltip().contains("waits to play")) << bar().buttons[3]->getTooltip();
    runBlock();
    EXPECT_EQ(bar().state().queued, std::nullopt);
    EXPECT_EQ(bar().state().playing, 3);

    // Undoing once must restore the plain value 1.0, and nothing must be left to undo, so the
    // click was exactly one step.
    EXPECT_TRUE(processor.history().undo());
    EXPECT_FALSE(processor.history().canUndo()) << "more than one step";
    EXPECT_EQ(testing_support::plainValue(processor, appendedParameterID(Appended::PATTERN, 0)), 1.0f);
    runBlock();
    EXPECT_EQ(bar().state().playing, 0);

    // dismissAllActiveMenus returns true only if a menu was open, so each check proves a menu
    // appeared and also closes it before the next interaction.
    rightClick(*bar().buttons[5]);
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "no menu on a right-click";
    click(bar().menuButton);
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "no menu under the title";
    EXPECT_EQ(testing_support::plainValue(processor, appendedParameterID(Appended::PATTERN, 0)), 1.0f)
        << "a right-click played the pattern";
    // The processor is detached from the local play head before the test returns.
    processor.setPlayHead(nullptr);
    processor.releaseResources();
}

TEST_F(PatternBarTest, EveryMenuActionChangesItsPatternsAsOneUndoStep)
{
    // One lit step and one unlit step that still carries values, so the import must copy whole
    // steps, not just the lit ones.
    patternFiles::PatternSteps imported{};
    imported[4][31] = {true, {33, 44, 3}};
    imported[0][0] = {false, {0, 100, 4}};
    patternFiles::LineSteps importedLine{};
    importedLine[9] = {true, {1, 2, 4}};

    struct Case
    {
        const char* what;
        std::vector<int> filled;
        std::function<void()> act;
        // The store afterwards, from the store before.
        std::function<void(Contents&)> expect;
    };
    // Duplicate writes into the first empty pattern after the source, wrapping past the last: from
    // index 2 with 3 and 4 full it lands on 5, and from 15 it wraps past the full 0 to 1.
    const Case cases[] = {
        {"copy 3, paste onto 10",
         {2, 9},
         [this]
         {
             choose(2, patternMenu::copyItem);
             choose(9, patternMenu::pasteItem);
         },
         [](Contents& c) { c[9] = c[2]; }},
        {"clear 3",
         {2, 3},
         [this] { choose(2, patternMenu::clearItem); },
         [](Contents& c) { c[2] = Contents::value_type{}; }},
        {"duplicate 3 past the full 4 and 5",
         {2, 3, 4},
         [this] { choose(2, patternMenu::duplicateItem); },
         [](Contents& c) { c[5] = c[2]; }},
        {"duplicate 16 round to the first empty",
         {15, 0},
         [this] { choose(15, patternMenu::duplicateItem); },
         [](Contents& c) { c[1] = c[15]; }},
        {"import into 7",
         {6},
         [&, this]
         {
             // The import returns an empty string on success and an error text otherwise.
             EXPECT_EQ(patternActions::importPattern(
                           processor, 6, fileWith("a.bwpattern", patternFiles::writePattern(imported))),
                       "");
         },
         [&](Contents& c) { std::copy(imported.begin(), imported.end(), c[6].begin()); }},
        {"import into line 4 of the edited pattern",
         {0},
         [&, this]
         {
             EXPECT_EQ(patternActions::importLine(
                           processor, 3, fileWith("a.bwline", patternFiles::writeLine(importedLine))),
                       "");
         },
         [&](Contents& c) { c[0][3] = importedLine; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty store plus its own filled patterns, and clearing the
        // history afterwards leaves the action as the only step to undo.
        processor.editPatternsAndTellHost(
            [](engine::PatternStore& store)
            {
                for (int p = 0; p < numPatterns; ++p)
                    store.clearPattern(p);
            });
        for (int p : c.filled)
            fill(p);
        processor.history().clear();
        // The expected store is the case's expect applied to a copy of the store before the
        // action.
        const auto before = contents();
        auto expected = before;
        c.expect(expected);

        c.act();
        EXPECT_TRUE(contents() == expected);
        // Nothing here holds a pattern, so the grid stays on pattern index 0 and must show
        // expected[0], including the line import into it.
        for (int line = 0; line < numLines; ++line)
            for (int step = 0; step < numBlocks; ++step)
                ASSERT_EQ(block(line, step) == 1.0f, expected[0][(size_t) line][(size_t) step].on)
                    << "the grid shows the edited pattern, line " << line << " step " << step;

        // One undo must restore the store exactly and leave nothing more to undo; redo must then
        // bring back the expected store.
        ASSERT_TRUE(processor.history().undo());
        EXPECT_TRUE(contents() == before) << "undo";
        EXPECT_FALSE(processor.history().canUndo()) << "more than one step";
        ASSERT_TRUE(processor.history().redo());
        EXPECT_TRUE(contents() == expected) << "redo";
    }
}

TEST_F(PatternBarTest, HoldingAPatternInTheGridIsNoEditAndFollowingComesBack)
{
    fill(4);
    processor.history().clear();
    const auto before = contents();

    choose(4, patternMenu::pinItem);
    EXPECT_EQ(processor.editingPattern(), 4);
    EXPECT_EQ(processor.pinnedPattern(), 4);
    EXPECT_EQ(block(4, 4), 1.0f) << "the grid shows pattern 5";
    // Enough message passes for the timer to move the editing pattern if it were following, yet
    // pattern 5 must stay.
    testing_support::pumpMessages(40);
    EXPECT_EQ(processor.editingPattern(), 4) << "the held pattern followed the playing one";

    choose(4, patternMenu::followItem);
    // Following returns to the playing pattern 0 only on a later timer pass, so the test waits for
    // it.
    ASSERT_TRUE(testing_support::pumpMessagesUntil([this] { return processor.editingPattern() == 0; }));
    EXPECT_EQ(processor.pinnedPattern(), std::nullopt);
    EXPECT_EQ(processor.editingPattern(), 0);
    EXPECT_EQ(block(4, 4), 0.0f);
    EXPECT_TRUE(contents() == before);
    EXPECT_FALSE(processor.history().canUndo()) << "holding a pattern entered the history";
}

TEST_F(PatternBarTest, TheMenuOffersPasteOnlyAfterACopyAndDuplicateOnlyWithAnEmptyPattern)
{
    // Builds the menu without showing it and finds the item by ID; a missing item is reported as a
    // failure and treated as disabled.
    const auto enabled = [this](int pattern, int item)
    {
        const auto menu = patternMenu::build(processor, session(), pattern);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().itemID == item)
                return it.getItem().isEnabled;
        ADD_FAILURE() << "no item " << item;
        return false;
    };
    EXPECT_FALSE(enabled(0, patternMenu::pasteItem));
    choose(0, patternMenu::copyItem);
    EXPECT_TRUE(enabled(3, patternMenu::pasteItem));

    // All patterns but index 11 get steps, so 11 is the only place a duplicate can go.
    for (int p = 0; p < numPatterns; ++p)
        if (p != 11)
            fill(p);
    EXPECT_TRUE(enabled(2, patternMenu::duplicateItem)) << "pattern 12 is empty";
    fill(11);
    EXPECT_FALSE(enabled(2, patternMenu::duplicateItem));
    const auto before = contents();
    // Choosing the disabled duplicate directly must still change nothing.
    choose(2, patternMenu::duplicateItem);
    EXPECT_TRUE(contents() == before);
}

TEST_F(PatternBarTest, AnImportThatFailsChangesNothing)
{
    fill(1);
    processor.history().clear();
    const auto before = contents();
    // A known-good pattern text, damaged in a different way for each case.
    patternFiles::PatternSteps good{};
    good[0][0].on = true;
    const auto goodText = patternFiles::writePattern(good);

    struct Case
    {
        const char* what;
        bool line;
        juce::File file;
    };
    const Case cases[] = {
        {"a pattern cut short", false,
         fileWith("short.bwpattern", goodText.substring(0, goodText.length() - 200))},
        {"a level out of range", false,
         fileWith("level.bwpattern", goodText.replaceFirstOccurrenceOf("level=\"100\"", "level=\"400\""))},
        {"a pattern as a line", true, fileWith("pattern.bwline", goodText)},
        {"no file", false, folder.getChildFile("absent.bwpattern")},
    };
    for (const auto& c : cases)
    {
        // Each failure must return an error text, leave the store as before and add nothing to the
        // history.
        const auto error = c.line ? patternActions::importLine(processor, 0, c.file)
                                  : patternActions::importPattern(processor, 1, c.file);
        EXPECT_NE(error, "") << c.what;
        EXPECT_TRUE(contents() == before) << c.what;
        EXPECT_FALSE(processor.history().canUndo()) << c.what;
    }
}

TEST_F(PatternBarTest, ExportedPatternsAndLinesImportElsewhereAsTheyWere)
{
    fill(3);
    fill(8);
    const auto pattern = folder.getChildFile("p.bwpattern");
    const auto line = folder.getChildFile("l.bwline");
    // Export writes into the folder, so it is created here; fileWith is not used in this test.
    folder.createDirectory();
    ASSERT_EQ(patternActions::exportPattern(processor, 3, pattern), "");
    processor.pinEditingPattern(8);
    ASSERT_EQ(patternActions::exportLine(processor, 3, line), "");

    ASSERT_EQ(patternActions::importPattern(processor, 12, pattern), "");
    ASSERT_EQ(patternActions::importLine(processor, 0, line), "");
    const auto now = contents();
    EXPECT_TRUE(now[12] == now[3]);
    EXPECT_TRUE(now[8][0] == now[8][3]) << "line 4 of pattern 9 into its line 1";
}
