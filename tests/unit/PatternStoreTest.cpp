// The patterns' store: one word per step holding its on bit and its values, sixteen patterns apart.

#include "engine/StepValues.h"

#include <gtest/gtest.h>

namespace
{
using engine::PatternStep;
using engine::PatternStore;
using engine::StepValue;

struct Packing
{
    const char* what;
    // What is given to pack or to the store, possibly out of range.
    PatternStep written;
    // What must come back after clamping.
    PatternStep read;
};

// Level and chance clamp to 0..100, and repeats to 1..4. For example, {250, 101, 9} reads back as
// {100, 100, 4}, and {-5, -1, 0} as {0, 0, 1}.
const Packing packings[] = {
    {"defaults, off", {false, {100, 100, 1}}, {false, {100, 100, 1}}},
    {"defaults, on", {true, {100, 100, 1}}, {true, {100, 100, 1}}},
    {"lowest, on", {true, {0, 0, 1}}, {true, {0, 0, 1}}},
    {"lowest, off", {false, {0, 0, 1}}, {false, {0, 0, 1}}},
    {"level alone", {true, {37, 100, 1}}, {true, {37, 100, 1}}},
    {"chance alone", {false, {100, 63, 1}}, {false, {100, 63, 1}}},
    {"repeats alone, on", {true, {100, 100, 4}}, {true, {100, 100, 4}}},
    {"repeats alone, off", {false, {100, 100, 3}}, {false, {100, 100, 3}}},
    {"every field apart", {true, {1, 99, 2}}, {true, {1, 99, 2}}},
    {"above range clamps", {true, {250, 101, 9}}, {true, {100, 100, 4}}},
    {"below range clamps", {false, {-5, -1, 0}}, {false, {0, 0, 1}}},
};

TEST(PatternStore, APackedStepUnpacksToEveryFieldAndItsOnBit)
{
    for (const auto& c : packings)
        EXPECT_EQ(PatternStore::unpack(PatternStore::pack(c.written)), c.read) << c.what;
}

TEST(PatternStore, TheOnBitAndTheValuesAreWrittenWithoutDisturbingEachOther)
{
    for (const auto& c : packings)
    {
        PatternStore store;
        // Both orders of writing are tried, since the on bit and the values share one word.
        store.setValue(7, 2, 19, c.written.value);
        store.setOn(7, 2, 19, c.written.on);
        EXPECT_EQ(store.step(7, 2, 19), c.read) << c.what << ", values then on bit";

        PatternStore reversed;
        reversed.setOn(7, 2, 19, c.written.on);
        reversed.setValue(7, 2, 19, c.written.value);
        EXPECT_EQ(reversed.step(7, 2, 19), c.read) << c.what << ", on bit then values";

        // Setting the bit again, or the values again, keeps the other part.
        reversed.setOn(7, 2, 19, !c.written.on);
        EXPECT_EQ(reversed.step(7, 2, 19).value, c.read.value) << c.what;
        reversed.setValue(7, 2, 19, {});
        EXPECT_EQ(reversed.step(7, 2, 19).on, !c.written.on) << c.what;
    }
}

struct Cell
{
    int pattern, line, step;
};

TEST(PatternStore, EachStepOfEachPatternIsItsOwn)
{
    const PatternStep changed{true, {12, 34, 3}};
    // The cells include both far corners and cells one index away from the origin in each of
    // pattern, line and step. A mix-up between indices would then show as a change in the wrong
    // cell.
    for (const Cell cell : {Cell{0, 0, 0}, Cell{15, 4, numBlocks - 1}, Cell{1, 0, 0}, Cell{0, 1, 0},
                            Cell{0, 0, 1}, Cell{9, 3, 17}})
    {
        PatternStore store;
        store.setOn(cell.pattern, cell.line, cell.step, changed.on);
        store.setValue(cell.pattern, cell.line, cell.step, changed.value);
        for (int pattern = 0; pattern < PatternStore::numPatterns; ++pattern)
            for (int line = 0; line < numLines; ++line)
                for (int step = 0; step < numBlocks; ++step)
                {
                    const bool isCell = pattern == cell.pattern && line == cell.line && step == cell.step;
                    ASSERT_EQ(store.step(pattern, line, step), isCell ? changed : PatternStep{})
                        << "written " << cell.pattern << "/" << cell.line << "/" << cell.step << ", read "
                        << pattern << "/" << line << "/" << step;
                }
    }
}

TEST(PatternStore, TheEditorsReadsAndWritesGoToThePatternSelectedForEditing)
{
    PatternStore store;
    store.setEditingPattern(5);
    // set and get take only line and step, and address the pattern selected for editing.
    store.set(3, 8, {40, 60, 2});
    EXPECT_EQ(store.step(5, 3, 8).value, (StepValue{40, 60, 2}));
    EXPECT_EQ(store.step(0, 3, 8).value, StepValue{});
    EXPECT_EQ(store.get(3, 8), (StepValue{40, 60, 2}));

    // A write to pattern 0 by explicit index is seen through get once pattern 0 becomes the
    // editing pattern.
    store.setValue(0, 3, 8, {10, 20, 4});
    store.setEditingPattern(0);
    EXPECT_EQ(store.get(3, 8), (StepValue{10, 20, 4}));
}

TEST(PatternStore, EachLinePlaysItsOwnPattern)
{
    PatternStore store;
    // Every line starts by playing pattern 0.
    for (int line = 0; line < numLines; ++line)
        EXPECT_EQ(store.playingPattern(line), 0) << line;
    store.setPlayingPattern(2, 11);
    store.setPlayingPattern(4, 15);
    for (int line = 0; line < numLines; ++line)
        EXPECT_EQ(store.playingPattern(line), line == 2 ? 11 : line == 4 ? 15 : 0) << line;
    // Choosing playing patterns leaves the editing pattern where it was.
    EXPECT_EQ(store.editingPattern(), 0);
}
} // namespace
