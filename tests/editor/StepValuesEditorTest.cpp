// The values of a step on its block: the gestures that set level, chance and repeats, the bubble that
// reads them while dragging, how a lit block draws them, the seed button, and one undo step per gesture.

#include "EditorFixture.h"
#include "editor/GlobalPanel.h"

#include <functional>
#include <set>

namespace
{
const juce::Colour rowFill{0xFF222222};
constexpr int line = 1, step = 2;

engine::StepValue valueOf(int level, int chance, int repeats)
{
    engine::StepValue value;
    value.level = level;
    value.chance = chance;
    value.repeats = repeats;
    return value;
}

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

class StepValuesEditor : public EditorTest
{
protected:
    StepBlock& theBlock() { return *editor->grids[line]->blocks[step]; }

    void prepare(engine::StepValue value, bool lit)
    {
        processor.setStepValueAndTellHost(line, step, value);
        setBlock(line, step, lit);
        testing_support::pumpMessages(20);
        ASSERT_EQ(theBlock().getToggleState(), lit);
    }

    // The visible bubble over the editor's canvas, if any.
    const ValueBubble* shownBubble()
    {
        for (auto* child : editor->canvas.getChildren())
            if (auto* bubble = dynamic_cast<ValueBubble*>(child); bubble != nullptr && bubble->isVisible())
                return bubble;
        return nullptr;
    }

    // The block as the editor draws it at 100 %, over its row.
    juce::Image blockImage()
    {
        theBlock().repaint();
        const auto area = editor->getLocalArea(&theBlock(), theBlock().getLocalBounds());
        return editor->createComponentSnapshot(area, true, 1.0f);
    }

    juce::Colour litFill() const
    {
        return rowFill.overlaidWith(colourarray[line].withMultipliedSaturation(0.9f));
    }
};

struct DragCase
{
    const char* what;
    engine::StepValue before;
    bool shift;
    int fromY, toY; // within the block, 21 px tall at 100 %
    engine::StepValue after;
    const char* bubble;
};
} // namespace

// One percent per pixel, up for more, from the value at the press; Shift moves chance instead of level.
TEST_F(StepValuesEditor, AVerticalDragOnALitBlockSetsLevelOrWithShiftChanceAndNeverSwitchesTheStep)
{
    putOnDesktop();
    ASSERT_EQ(theBlock().getHeight(), 21);
    const DragCase cases[] = {
        {"level down 30 px", {}, false, 10, 40, valueOf(70, 100, 1), "Level 70 %"},
        {"level down, released on the block", {}, false, 2, 17, valueOf(85, 100, 1), "Level 85 %"},
        {"level up from 40", valueOf(40, 100, 3), false, 18, -7, valueOf(65, 100, 3), "Level 65 %"},
        {"level stops at 0", valueOf(20, 60, 1), false, 5, 155, valueOf(0, 60, 1), "Level 0 %"},
        {"level stops at 100", valueOf(90, 100, 1), false, 15, -35, valueOf(100, 100, 1), "Level 100 %"},
        {"chance down 50 px", {}, true, 10, 60, valueOf(100, 50, 1), "Chance 50 %"},
        {"chance up from 20, released on the block", valueOf(70, 20, 2), true, 17, 5, valueOf(70, 32, 2),
         "Chance 32 %"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        prepare(c.before, true);
        juce::String bubbleDuringDrag, canvasBubble;
        drag(theBlock(), {14, c.fromY}, {14, c.toY}, c.shift ? juce::ModifierKeys::shiftModifier : 0,
             [&]
             {
                 bubbleDuringDrag = theBlock().bubbleText();
                 if (const auto* bubble = shownBubble())
                     canvasBubble = bubble->getText();
             });
        EXPECT_TRUE(processor.stepValue(line, step) == c.after)
            << processor.stepValue(line, step).level << " " << processor.stepValue(line, step).chance;
        EXPECT_EQ(block(line, step), 1.0f) << "the drag switched the step";
        EXPECT_EQ(bubbleDuringDrag, c.bubble);
        EXPECT_EQ(canvasBubble, c.bubble) << "no bubble over the editor";
        EXPECT_TRUE(theBlock().bubbleText().isEmpty());
        EXPECT_EQ(shownBubble(), nullptr) << "the bubble stays after the release";
    }
}

TEST_F(StepValuesEditor, MovesShorterThanTheThresholdStayAClick)
{
    putOnDesktop();
    prepare(valueOf(60, 100, 1), true);
    drag(theBlock(), {14, 10}, {14, 10 + StepBlock::dragThreshold - 1});
    EXPECT_EQ(block(line, step), 0.0f) << "a press with a small wobble switches the step as a click does";
    EXPECT_TRUE(processor.stepValue(line, step) == valueOf(60, 100, 1));
}

// Values belong to lit steps: on an unlit block a drag only does what it always did (released off the
// block, nothing), and a right-click neither opens the menu nor switches the step.
TEST_F(StepValuesEditor, UnlitBlocksTakeNoValueGesture)
{
    putOnDesktop();
    const auto start = valueOf(50, 40, 2);
    for (const bool shift : {false, true})
    {
        prepare(start, false);
        juce::String bubbleDuringDrag = "unset";
        drag(theBlock(), {14, 10}, {14, 45}, shift ? juce::ModifierKeys::shiftModifier : 0,
             [&] { bubbleDuringDrag = theBlock().bubbleText(); });
        EXPECT_TRUE(processor.stepValue(line, step) == start) << "shift " << shift;
        EXPECT_EQ(block(line, step), 0.0f);
        EXPECT_TRUE(bubbleDuringDrag.isEmpty());
    }
    rightClick(theBlock());
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "a menu opened on an unlit block";
    EXPECT_EQ(block(line, step), 0.0f);
}

TEST_F(StepValuesEditor, ARightClickOnALitBlockOpensTheRepeatsMenuWithoutSwitchingIt)
{
    putOnDesktop();
    prepare(valueOf(80, 100, 2), true);
    rightClick(theBlock());
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "no menu opened";
    testing_support::pumpMessages(50);
    EXPECT_EQ(block(line, step), 1.0f);
    EXPECT_TRUE(processor.stepValue(line, step) == valueOf(80, 100, 2));
}

TEST_F(StepValuesEditor, TheMenuTicksTheRepeatsAndOffersResetOnlyForChangedValues)
{
    const auto itemsOf = [](engine::StepValue value)
    {
        juce::StringArray items;
        const auto menu = stepMenu::build(value);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (!it.getItem().isSeparator)
                items.add(it.getItem().text + (it.getItem().isTicked ? " *" : "") +
                          (it.getItem().isEnabled ? "" : " (off)"));
        return items.joinIntoString(", ");
    };
    EXPECT_EQ(itemsOf({}), "Repeats 1 *, Repeats 2, Repeats 3, Repeats 4, Reset step values (off)");
    EXPECT_EQ(itemsOf(valueOf(100, 30, 3)),
              "Repeats 1, Repeats 2, Repeats 3 *, Repeats 4, Reset step values");
}

TEST_F(StepValuesEditor, MenuItemsSetRepeatsOrResetTheStep)
{
    struct Case
    {
        const char* what;
        engine::StepValue before;
        int item;
        engine::StepValue after;
    };
    const Case cases[] = {
        {"repeats 3", valueOf(40, 70, 1), stepMenu::repeatsItem + 2, valueOf(40, 70, 3)},
        {"repeats 4", {}, stepMenu::repeatsItem + 3, valueOf(100, 100, 4)},
        {"repeats 1", valueOf(100, 100, 2), stepMenu::repeatsItem, {}},
        {"reset", valueOf(10, 20, 4), stepMenu::resetItem, {}},
        {"unknown item", valueOf(10, 20, 4), 55, valueOf(10, 20, 4)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        prepare(c.before, true);
        theBlock().chooseMenuItem(c.item);
        EXPECT_TRUE(processor.stepValue(line, step) == c.after);
        EXPECT_EQ(block(line, step), 1.0f);
    }
}

TEST_F(StepValuesEditor, TheBlocksTooltipTellsItsGestures)
{
    const auto tip = theBlock().getTooltip();
    for (const char* gesture :
         {"click", "drag", "level", "Shift-drag", "chance", "right-click", "repeats", "swing"})
        EXPECT_TRUE(tip.contains(gesture)) << gesture << " missing from: " << tip;
}

// Along the middle of the block, the rows in the lit colour are the bottom level percent of its height
// (less the one-pixel outline along the bottom edge).
TEST_F(StepValuesEditor, ALitBlockFillsItsLevelsShareOfItsHeight)
{
    for (const int level : {50, 25, 80, 0})
    {
        SCOPED_TRACE(level);
        prepare(valueOf(level, 100, 1), true);
        const auto image = blockImage();
        const int height = image.getHeight();
        const int x = image.getWidth() / 2;
        int litRows = 0, lowestUnlit = -1;
        for (int y = 0; y < height; ++y)
        {
            if (near(image.getPixelAt(x, y), litFill(), 2))
                ++litRows;
            else if (y < height - 1)
                lowestUnlit = y;
        }
        const int expected = (int) std::lround(height * level / 100.0);
        EXPECT_NEAR(litRows, expected - 1, 1) << "of " << height;
        EXPECT_LE(lowestUnlit, height - expected) << "lit rows are not all at the bottom";
        // The unfilled rest of a lit block is not the unlit block's colour: a lit step at level 0 still
        // shows.
        const auto empty = image.getPixelAt(x, 3);
        if (level < 80)
        {
            EXPECT_FALSE(near(empty, buttonsDefaultColours, 8)) << empty.toDisplayString(true);
        }
    }
}

TEST_F(StepValuesEditor, ChanceAndRepeatsDrawDifferentlyFromASureSingleStep)
{
    prepare({}, true);
    const auto sure = blockImage();
    const int w = sure.getWidth(), h = sure.getHeight(), mid = h / 2;
    ASSERT_TRUE(near(sure.getPixelAt(w / 2, mid), litFill(), 2));

    const auto differingPixels = [&](const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                count += near(image.getPixelAt(x, y), sure.getPixelAt(x, y), 6) ? 0 : 1;
        return count;
    };
    const auto brightness = [&](const juce::Image& image)
    {
        float sum = 0.0f;
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x)
                sum += image.getPixelAt(x, y).getPerceivedBrightness();
        return sum;
    };

    // Chance: the fill is dimmer the less likely the step, and hatched.
    float lastBrightness = brightness(sure);
    for (const int chance : {75, 40, 0})
    {
        prepare(valueOf(100, chance, 1), true);
        const auto image = blockImage();
        EXPECT_GT(differingPixels(image), w * h / 4) << "chance " << chance;
        const float now = brightness(image);
        EXPECT_LT(now, lastBrightness) << "chance " << chance << " is not dimmer";
        lastBrightness = now;
    }

    // Repeats: n - 1 dark lines split the block into n equal divisions; between them it stays lit.
    for (const int repeats : {2, 3, 4})
    {
        SCOPED_TRACE(repeats);
        prepare(valueOf(100, 100, repeats), true);
        const auto image = blockImage();
        for (int k = 1; k < repeats; ++k)
        {
            const auto onLine = image.getPixelAt((int) std::lround((double) w * k / repeats - 0.5), mid);
            EXPECT_LT(onLine.getPerceivedBrightness(), litFill().getPerceivedBrightness() * 0.6f)
                << "no line at division " << k << ": " << onLine.toDisplayString(true);
        }
        for (int k = 0; k < repeats; ++k)
            EXPECT_TRUE(near(image.getPixelAt((int) ((double) w * (k + 0.5) / repeats), mid), litFill(), 2))
                << "division " << k << " is not lit";
    }
}

// Values show on lit steps only; back at their defaults a lit block draws as it always has.
TEST_F(StepValuesEditor, UnlitBlocksAndDefaultValuesDrawAsPlainBlocks)
{
    prepare({}, false);
    const auto plainUnlit = blockImage();
    prepare({}, true);
    const auto plainLit = blockImage();

    const auto same = [](const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    prepare(valueOf(30, 40, 3), false);
    EXPECT_TRUE(same(blockImage(), plainUnlit));
    prepare(valueOf(30, 40, 3), true);
    EXPECT_FALSE(same(blockImage(), plainLit));
    prepare({}, true);
    EXPECT_TRUE(same(blockImage(), plainLit));
}

// Each gesture from press to release, and each menu choice, is one step of the history.
TEST_F(StepValuesEditor, EachValueGestureIsOneUndoStep)
{
    putOnDesktop();

    const auto centre = juce::Point<int>{14, 10};
    struct Case
    {
        const char* what;
        std::function<void(StepBlock&)> perform;
    };
    const Case cases[] = {
        {"level drag",
         [&](StepBlock& b) {
             drag(b, centre, centre + juce::Point{0, 30});
         }},
        {"chance drag",
         [&](StepBlock& b) {
             drag(b, centre, centre + juce::Point{0, 30}, juce::ModifierKeys::shiftModifier);
         }},
        {"repeats from the menu", [](StepBlock& b) { b.chooseMenuItem(stepMenu::repeatsItem + 2); }},
        {"reset from the menu", [](StepBlock& b) { b.chooseMenuItem(stepMenu::resetItem); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        prepare(valueOf(90, 90, 2), true);
        processor.history().clear();
        c.perform(theBlock());
        const auto after = processor.stepValue(line, step);
        ASSERT_FALSE(after == valueOf(90, 90, 2)) << "the gesture changed nothing";
        EXPECT_TRUE(processor.history().undo());
        EXPECT_TRUE(processor.stepValue(line, step) == valueOf(90, 90, 2));
        EXPECT_FALSE(processor.history().canUndo()) << "more than one step";
        EXPECT_TRUE(processor.history().redo());
        EXPECT_TRUE(processor.stepValue(line, step) == after);
    }
}

TEST_F(StepValuesEditor, TheSeedButtonDrawsANewSeedOnEveryClick)
{
    putOnDesktop();
    auto& button = editor->effectPanel.globalPanel.seedButton;
    processor.setSeedAndTellHost(0x5EED);
    std::set<std::uint64_t> seen{processor.seed()};
    for (int i = 0; i < 3; ++i)
    {
        click(button);
        EXPECT_TRUE(seen.insert(processor.seed()).second) << "click " << i << " kept a seed";
        EXPECT_EQ(button.getButtonText(), shortSeed(processor.seed()));
    }
}

TEST_F(StepValuesEditor, ANewSeedIsOneUndoStep)
{
    putOnDesktop();
    processor.setSeedAndTellHost(0x5EED);
    processor.history().clear();

    click(editor->effectPanel.globalPanel.seedButton);
    const auto drawn = processor.seed();
    ASSERT_NE(drawn, 0x5EEDu);
    EXPECT_TRUE(processor.history().undo());
    EXPECT_EQ(processor.seed(), 0x5EEDu);
    EXPECT_FALSE(processor.history().canUndo()) << "more than one step";
    EXPECT_TRUE(processor.history().redo());
    EXPECT_EQ(processor.seed(), drawn);
}

// The README's pictures of step values: levels shaping line 1, chances on line 2, repeats on line 3 and all
// three together on lines 4 and 5, at 70 %, 100 % and 200 %. At every size a level still shows as the height
// of the fill and a repeat as a dark line.
TEST_F(StepValuesEditor, ShowsStepValuesAtEverySizeAndWritesTheirPictures)
{
    struct Lit
    {
        int line, step;
        engine::StepValue value;
    };
    std::vector<Lit> pattern;
    const int levels[] = {100, 80, 60, 40, 100, 70, 50, 30};
    for (int i = 0; i < 8; ++i)
        pattern.push_back({0, 2 * i, valueOf(levels[i], 100, 1)});
    for (const auto& [s, chance] : {std::pair{0, 100}, {4, 50}, {8, 75}, {12, 25}, {14, 60}})
        pattern.push_back({1, s, valueOf(100, chance, 1)});
    for (int i = 0; i < 8; ++i)
        pattern.push_back({2, 2 * i, valueOf(100, 100, 1 + i % 4)});
    for (const auto& [s, value] : {std::pair{0, valueOf(100, 100, 1)},
                                   {3, valueOf(80, 100, 1)},
                                   {6, valueOf(60, 70, 2)},
                                   {10, valueOf(100, 100, 3)}})
        pattern.push_back({3, s, value});
    for (int s = 0; s < 16; ++s)
        pattern.push_back({4, s, valueOf(s % 2 == 0 ? 100 : 50, s % 2 == 0 ? 100 : 80, s % 8 == 7 ? 2 : 1)});
    for (const auto& lit : pattern)
    {
        processor.setStepValueAndTellHost(lit.line, lit.step, lit.value);
        setBlock(lit.line, lit.step, true);
    }
    testing_support::pumpMessages(20);

    struct Size
    {
        int width, height;
        const char* picture;
    };
    for (const auto& size : {Size{728, 385, "step-values-70.png"}, Size{1040, 550, "step-values.png"},
                             Size{2080, 1100, "step-values-200.png"}})
    {
        SCOPED_TRACE(size.picture);
        editor->setSize(size.width, size.height);
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        const auto file = juce::File(BRAMBLEWAY_SNAPSHOT_DIR).getChildFile(size.picture);
        file.deleteFile();
        {
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk());
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        }

        // A point of a block, in fractions of it, where the editor draws it now.
        const auto at = [&](int l, int s, float fx, float fy)
        {
            auto& b = *editor->grids[l]->blocks[s];
            const auto area = editor->getLocalArea(&b, b.getLocalBounds().toFloat());
            return image.getPixelAt((int) (area.getX() + fx * area.getWidth()),
                                    (int) (area.getY() + fy * area.getHeight()));
        };
        const auto lit = [](int l)
        { return rowFill.overlaidWith(colourarray[l].withMultipliedSaturation(0.9f)); };
        // Line 1, step 6: level 40.
        EXPECT_TRUE(near(at(0, 6, 0.5f, 0.8f), lit(0), 3)) << "inside the fill";
        EXPECT_FALSE(near(at(0, 6, 0.5f, 0.3f), lit(0), 12)) << "above the fill";
        // Line 3, step 4: three repeats.
        const float onLine = at(2, 4, 1.0f / 3.0f, 0.5f).getPerceivedBrightness();
        EXPECT_LT(onLine, lit(2).getPerceivedBrightness() * 0.8f) << "no repeat line";
        EXPECT_TRUE(near(at(2, 4, 0.5f, 0.5f), lit(2), 3)) << "between the repeat lines";
    }
}

// The strip over the blocks draws a lit step's envelope as high as its level: from y 9 of the 13 px strip
// up to y 3 at 100 %, to y 6 at 50 %. Block 2 of line 2, 16n notes on 16n steps 30 px apart from x 3: the
// envelope spans x 63 to 93.
TEST_F(StepValuesEditor, TheEnvelopeOverALitStepIsAsHighAsItsLevel)
{
    struct Case
    {
        int level;
        bool reachesY4, reachesY6;
    };
    for (const auto& c : {Case{100, true, true}, Case{50, false, true}, Case{20, false, false}})
    {
        SCOPED_TRACE(c.level);
        prepare(valueOf(c.level, 100, 1), true);
        auto& strip = *editor->grids[line]->strip;
        const auto image = strip.createComponentSnapshot(strip.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(image.getPixelAt(63 + 15, 4).getAlpha() > 0, c.reachesY4);
        EXPECT_EQ(image.getPixelAt(63 + 15, 6).getAlpha() > 0, c.reachesY6);
        EXPECT_GT(image.getPixelAt(63 + 15, 8).getAlpha(), 0) << "no envelope at all";
    }
}
