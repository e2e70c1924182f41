// The user's undo history and the whole-line edits, on the processor alone.

#include "editor/BoundControls.h"
#include "HostSpy.h"
#include "editor/LineOperations.h"
#include "ProcessorHarness.h"
#include "DrawnPatterns.h"
#include "UserState.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

namespace
{
using Processor = BramblewayAudioProcessor;

using testing_support::userState;

// The id must name a parameter of the tree, because the looked-up pointer is dereferenced without
// a check.
juce::RangedAudioParameter& parameter(Processor& processor, const juce::String& id)
{
    return *processor.getParameterTree().getParameter(id);
}

// A change as an attachment makes it: one gesture.
void userSets(Processor& processor, const juce::String& id, float normalised)
{
    // Wrapping the write in a gesture makes it reach the undo history as one user step, the same
    // way a control's attachment writes.
    writeParameter(parameter(processor, id), normalised, Gesture::wrapped);
}

// The Step object lives until this function returns, so the curve edit it wraps is recorded as one
// undo step. The edit sees all lines' curves but changes only the one at [line][stem].
void editCurve(Processor& processor, int line, int stem, const std::function<void(AutomationLine&)>& change)
{
    const EditHistory::Step step(processor.history());
    processor.editLineAutomationAndTellHost([&](auto& lines)
                                            { change(lines[(size_t) line][(size_t) stem]); });
}

// Every line different from every other, curves included, so a paste or swap from the wrong line shows.
void fillLinesAtRandom(Processor& processor, int seed)
{
    // A fixed seed gives the same fill on every run, so a failing case repeats.
    juce::Random random(seed);
    // A block parameter shows the on bit of a step, which undo puts back: it holds 0 or 1.
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        // Per-line parameters come first, numPerLineParameters per line, with the block switches
        // at the start of each line's run. For example, index line * numPerLineParameters + k is a
        // block when k < numBlocks.
        const bool block = i < numLines * numPerLineParameters && i % numPerLineParameters < numBlocks;
        // WholeLineEdit never clears the history after this fill, yet it expects one undo to leave
        // nothing more to undo, so nothing here may leave an undo step.
        parameters[i]->setValueNotifyingHost(block ? (float) random.nextBool() : random.nextFloat());
    }
    processor.editLineAutomation(
        [&random](auto& lines)
        {
            for (auto& line : lines)
                for (auto& curve : line)
                {
                    // Each curve starts at x 0 and ends at x 1, with zero to three points between
                    // them. For three, i runs 3, 2, 1 and gives x 0.2, 0.3, 0.4, so x always rises
                    // along the curve.
                    curve = {{0.0f, random.nextFloat()}};
                    for (int i = random.nextInt(4); i > 0; --i)
                        curve.push_back({0.5f - 0.1f * (float) i, random.nextFloat()});
                    curve.push_back({1.0f, random.nextFloat()});
                }
        });
    // Each step gets three values: the first two from 0 to 100, the last from 1 to 4.
    processor.editPatternsAndTellHost(
        [&random](engine::PatternStore& store)
        {
            for (int line = 0; line < numLines; ++line)
                for (int step = 0; step < numBlocks; ++step)
                    store.set(line, step, {random.nextInt(101), random.nextInt(101), 1 + random.nextInt(4)});
        });
}

// Used by the actions that start from a new instance.
void noSetUp(Processor&) {}

void curveOfThreePoints(Processor& p)
{
    editCurve(p, 0, Stem::DISTMIX, [](auto& c) { c = {{0.0f, 0.2f}, {0.4f, 0.7f}, {1.0f, 0.5f}}; });
}

struct UserAction
{
    const char* name;
    // Brings the processor to where the action starts; whatever it records is forgotten.
    std::function<void(Processor&)> setUp;
    std::function<void(Processor&)> perform;
};
// Googletest finds this overload by argument lookup, so a failing case prints the action's name
// instead of raw bytes.
void PrintTo(const UserAction& value, std::ostream* out)
{
    *out << value.name;
}

// Every entry must change the user's state and record exactly one undo step; UndoOfEachAction
// checks both for each entry.
const UserAction userActions[] = {
    {"knob or box of a row", noSetUp,
     [](Processor& p) { userSets(p, lineParameterID(Stem::LINEPAN, 2), 0.9f); }},
    {"block click", noSetUp, [](Processor& p) { userSets(p, blockParameterID(3, 7), 1.0f); }},
    {"global knob", noSetUp, [](Processor& p) { userSets(p, valueTreeNames[Stem::GLOBALDRYWET], 0.25f); }},
    {"all-lines strip value", noSetUp, [](Processor& p) { p.setGalobalValue(Stem::GridNum, 5.0f); }},
    {"drag of many moves", noSetUp,
     [](Processor& p)
     {
         auto& volume = parameter(p, lineParameterID(Stem::LineVolume, 1));
         // All the moves between begin and end gesture must undo together as one step.
         volume.beginChangeGesture();
         for (float v = 0.1f; v < 0.6f; v += 0.1f)
             volume.setValueNotifyingHost(v);
         volume.endChangeGesture();
     }},
    {"gestures inside one step", noSetUp,
     [](Processor& p)
     {
         // The outer Step spans one wrapped gesture per block, and the whole run must still undo
         // as a single step.
         const EditHistory::Step step(p.history());
         for (int block = 0; block < numBlocks; ++block)
             userSets(p, blockParameterID(0, block), (float) (block % 2));
     }},
    {"add a point", noSetUp,
     [](Processor& p) {
         editCurve(p, 1, Stem::LINEPAN, [](auto& c) { c.insert(c.begin() + 1, {0.3f, 0.1f}); });
     }},
    {"move a point", noSetUp,
     [](Processor& p) { editCurve(p, 4, Stem::CutOff, [](auto& c) { c.front().y = 0.9f; }); }},
    {"remove a point", curveOfThreePoints,
     [](Processor& p) { editCurve(p, 0, Stem::DISTMIX, [](auto& c) { c.erase(c.begin() + 1); }); }},
    {"block switched from the automation screen", noSetUp,
     [](Processor& p)
     {
         const EditHistory::Step step(p.history());
         // Gesture::none writes with no gesture of its own; the surrounding Step is what records
         // it.
         writeParameter(parameter(p, blockParameterID(2, 0)), 1.0f, Gesture::none);
     }},
    {"clear automation", curveOfThreePoints,
     [](Processor& p)
     {
         const EditHistory::Step step(p.history());
         p.initLineAutomationAndTellHost(0);
     }},
    {"step value", noSetUp,
     [](Processor& p)
     {
         const EditHistory::Step step(p.history());
         p.setStepValueAndTellHost(2, 5, {40, 60, 3});
     }},
    {"seed", noSetUp,
     [](Processor& p)
     {
         const EditHistory::Step step(p.history());
         // Flipping every bit makes the new seed differ from the old one whatever its value.
         p.setSeedAndTellHost(~p.seed());
     }},
    {"paste line", [](Processor& p) { fillLinesAtRandom(p, 3); },
     [](Processor& p) { lines::pasteLine(p, 2, lines::copyLine(p, 0)); }},
    {"swap lines", [](Processor& p) { fillLinesAtRandom(p, 4); },
     [](Processor& p) { lines::swapLines(p, 1, 4); }},
    {"clear line", [](Processor& p) { fillLinesAtRandom(p, 5); },
     [](Processor& p) { lines::clearLine(p, 3); }},
};

class UndoOfEachAction : public testing::TestWithParam<UserAction>
{
};
} // namespace

TEST_P(UndoOfEachAction, IsOneStepBackAndRedoIsOneStepForward)
{
    // The flow is set up, forget, act, undo, redo, with the user's state compared exactly at each
    // point.
    const auto& action = GetParam();
    juce::TemporaryFile presets;
    Processor processor(presets.getFile());
    action.setUp(processor);
    // The set-up's edits must not count as the action's step, or the single-step check would fail.
    processor.history().clear();

    const auto before = userState(processor);
    action.perform(processor);
    const auto after = userState(processor);
    // Guards against a passing test for an action that did nothing and so recorded nothing.
    ASSERT_FALSE(after == before) << "the action changed nothing";

    // The spy is made after the action, so it counts only what the undo and redo send the host.
    testing_support::HostSpy host(processor);
    ASSERT_TRUE(processor.history().undo()) << "nothing was recorded";
    EXPECT_TRUE(userState(processor) == before) << "undo is not exactly the state before";
    EXPECT_FALSE(processor.history().canUndo()) << "the action took more than one step";
    EXPECT_GT(host.gestures + host.nonParameterChanges, 0) << "the host heard nothing of the undo";

    ASSERT_TRUE(processor.history().redo());
    EXPECT_TRUE(userState(processor) == after) << "redo is not exactly the state after";
    EXPECT_FALSE(processor.history().canRedo());
}

INSTANTIATE_TEST_SUITE_P(Undo, UndoOfEachAction, testing::ValuesIn(userActions), testing_support::CaseName());

TEST(UndoHistory, HostChangesNeverEnterIt)
{
    juce::TemporaryFile presets;
    Processor processor(presets.getFile());
    auto& history = processor.history();

    // A host writes without gestures, from its message thread or its audio thread.
    parameter(processor, lineParameterID(Stem::CutOff, 0)).setValueNotifyingHost(0.2f);
    // A write from another thread, standing for a host's audio thread.
    std::thread([&] { parameter(processor, lineParameterID(Stem::Q, 1)).setValueNotifyingHost(0.7f); })
        .join();
    EXPECT_FALSE(history.canUndo());

    // The attack and decay of a line never overlap: the correction of a host's move is the host's too.
    testing_support::setPlain(processor, lineParameterID(Stem::LINEVOLDECAY, 3), 0.5f);
    // With attack at 0.8, decay is pulled from 0.5 down to 0.2, so the two sum to 1.
    testing_support::setPlain(processor, lineParameterID(Stem::LINEVOLATTACK, 3), 0.8f);
    // The decay correction is only seen after the message loop has run.
    testing_support::pumpMessages(60);
    ASSERT_NEAR(testing_support::plainValue(processor, lineParameterID(Stem::LINEVOLDECAY, 3)), 0.2f, 1e-6f);
    EXPECT_FALSE(history.canUndo());

    // Automation playing on the audio thread while the user drags another knob stays out of the step.
    auto& pan = parameter(processor, lineParameterID(Stem::LINEPAN, 4));
    auto& automated = parameter(processor, lineParameterID(Stem::LineVolume, 4));
    const float panBefore = pan.getValue();
    pan.beginChangeGesture();
    pan.setValueNotifyingHost(0.1f);
    // This write comes from another thread during the pan gesture. Undo must restore pan and leave
    // this value as it was.
    std::thread([&] { automated.setValueNotifyingHost(0.3f); }).join();
    const float automatedValue = automated.getValue();
    pan.setValueNotifyingHost(0.2f);
    pan.endChangeGesture();
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(automated.getValue(), automatedValue);
    EXPECT_EQ(pan.getValue(), panBefore);
    EXPECT_FALSE(history.canUndo());
}

TEST(UndoHistory, ACorrectionDuringTheUsersDragBelongsToTheDrag)
{
    juce::TemporaryFile presets;
    Processor processor(presets.getFile());
    // These settings start the line with attack and decay apart, so the drag below forces a
    // correction.
    testing_support::setPlain(processor, lineParameterID(Stem::LINEVOLDECAY, 1), 0.5f);
    testing_support::setPlain(processor, lineParameterID(Stem::LINEVOLATTACK, 1), 0.1f);
    const auto before = userState(processor);

    auto& attack = parameter(processor, lineParameterID(Stem::LINEVOLATTACK, 1));
    attack.beginChangeGesture();
    // Moving attack to 0.8 pulls decay down to 0.2 while the gesture is still open.
    attack.setValueNotifyingHost(0.8f);
    testing_support::pumpMessages(60);
    attack.endChangeGesture();
    ASSERT_NEAR(testing_support::plainValue(processor, lineParameterID(Stem::LINEVOLDECAY, 1)), 0.2f, 1e-6f);

    // One undo restores both attack and the corrected decay, here back to 0.5.
    ASSERT_TRUE(processor.history().undo());
    EXPECT_TRUE(userState(processor) == before);
    EXPECT_FALSE(processor.history().canUndo());
}

using HistoryWithPresets = testing_support::PresetsFolderTest;

TEST_F(HistoryWithPresets, HostProgramChangesAndRestoredStatesStartFromANewHistory)
{
    {
        // The saving processor is destroyed at the end of this scope, before the second one is
        // made from the same presets folder.
        auto saver = makeProcessor();
        testing_support::setPlain(*saver, lineParameterID(Stem::LINEPAN, 0), 0.35f);
        ASSERT_GE(saver->saveProgram("Wide").position, 0);
    }
    auto processor = makeProcessor();
    // One of the two programs is the one saved as "Wide" above.
    ASSERT_EQ(processor->getNumPrograms(), 2);
    juce::MemoryBlock state;
    // This state is captured before the user's move below, so restoring it later also brings back
    // LINEPAN 1's earlier value.
    processor->getStateInformation(state);

    userSets(*processor, lineParameterID(Stem::LINEPAN, 1), 0.9f);
    // Loads program 1, the one that set LINEPAN 0 to 0.35.
    processor->setCurrentProgram(1);
    const float programPan = testing_support::plainValue(*processor, lineParameterID(Stem::LINEPAN, 0));
    ASSERT_NEAR(programPan, 0.35f, 1e-4f);
    // The only step left is the user's move; undoing it must not touch the pan the program set.
    ASSERT_TRUE(processor->history().undo()) << "the user's move is still there";
    EXPECT_EQ(testing_support::plainValue(*processor, lineParameterID(Stem::LINEPAN, 0)), programPan)
        << "the host's program change was undone";
    EXPECT_FALSE(processor->history().canUndo());

    userSets(*processor, lineParameterID(Stem::LINEPAN, 1), 0.9f);
    // Restoring a state clears the history both ways, so neither undo nor redo remains.
    processor->setStateInformation(state.getData(), (int) state.getSize());
    EXPECT_FALSE(processor->history().canUndo());
    EXPECT_FALSE(processor->history().canRedo());
}

namespace
{
// A line's part of the state block, keyed without the line: its settings but solo, its blocks and its
// automation lines as stored.
std::map<juce::String, juce::String> linePart(const std::unique_ptr<juce::XmlElement>& xml, int line)
{
    std::map<juce::String, juce::String> values;
    // Maps each child's id to its value; at() below then throws if a line's parameter is missing
    // from the state.
    for (const auto* child : xml->getChildIterator())
        values[child->getStringAttribute("id")] = child->getStringAttribute("value");

    std::map<juce::String, juce::String> part;
    for (const auto& spec : perLineParameterSpecs())
        if (spec.stem != Stem::SOLOSELECT)
            part[valueTreeNames[spec.stem]] = values.at(lineParameterID(spec.stem, line));
    part["swing"] = values.at(appendedParameterID(Appended::SWING, line));
    // Entries without a line attribute read -1, so they match no line.
    if (const auto* steps = xml->getChildByName("STEPVALUES"))
        for (const auto* entry : steps->getChildIterator())
            if (entry->getIntAttribute("line", -1) == line)
                for (const char* key : {"level", "chance", "repeats"})
                    part["step " + entry->getStringAttribute("step") + key] = entry->getStringAttribute(key);
    for (int b = 0; b < numBlocks; ++b)
        part["block " + juce::String(b)] = values.at(blockParameterID(line, b));
    for (int k = 0; k < numStems; ++k)
    {
        // A missing count key means this stem has no stored curve for the line, and it is left
        // out.
        const auto count = presets::countKey(k, line);
        if (!xml->hasAttribute(count))
            continue;
        const int n = xml->getIntAttribute(count);
        // Keys name the stem but not the line, so the parts of two different lines compare equal
        // when their contents match.
        part["curve " + valueTreeNames[k]] = juce::String(n);
        for (int p = 0; p < n; ++p)
            for (const char axis : {'x', 'y'})
                part["curve " + valueTreeNames[k] + juce::String(p) + axis] =
                    xml->getStringAttribute(presets::pointKey(k, line, p, axis));
        if (presets::hasAmbiguousKeys(k))
            part["exact " + valueTreeNames[k]] = xml->getStringAttribute(presets::exactKey(k, line));
    }
    return part;
}

using LineParts = std::array<std::map<juce::String, juce::String>, numLines>;
LineParts lineParts(Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    // The state is parsed back from the same binary a host would store.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    LineParts parts;
    for (int line = 0; line < numLines; ++line)
        parts[(size_t) line] = linePart(xml, line);
    return parts;
}

std::array<float, numLines> soloValues(Processor& processor)
{
    std::array<float, numLines> solo{};
    for (int line = 0; line < numLines; ++line)
        solo[(size_t) line] = testing_support::plainValue(processor, lineParameterID(Stem::SOLOSELECT, line));
    return solo;
}

struct LineEdit
{
    const char* name;
    std::function<void(Processor&)> perform;
    // Which line's earlier part each line must hold afterwards; -1: the line as a new instance has it.
    std::array<int, numLines> source;
};
void PrintTo(const LineEdit& value, std::ostream* out)
{
    *out << value.name;
}

const LineEdit lineEdits[] = {
    {"paste 2 onto 4", [](Processor& p) { lines::pasteLine(p, 3, lines::copyLine(p, 1)); }, {0, 1, 2, 1, 4}},
    {"swap 1 and 5", [](Processor& p) { lines::swapLines(p, 0, 4); }, {4, 1, 2, 3, 0}},
    {"swap 3 and 2", [](Processor& p) { lines::swapLines(p, 2, 1); }, {0, 2, 1, 3, 4}},
    {"clear 3", [](Processor& p) { lines::clearLine(p, 2); }, {0, 1, -1, 3, 4}},
};

class WholeLineEdit : public testing::TestWithParam<LineEdit>
{
};
} // namespace

TEST_P(WholeLineEdit, ReproducesTheLinesPartOfTheStateExactlyAndUndoesInOneStep)
{
    const auto& edit = GetParam();
    juce::TemporaryFile presets;
    Processor fresh(presets.getFile());
    // A fresh processor gives each line's part as a new instance has it; a source of -1 compares
    // against this.
    const auto defaults = lineParts(fresh);

    Processor processor(presets.getFile());
    fillLinesAtRandom(processor, 11);
    const auto solo = soloValues(processor);
    const auto before = lineParts(processor);
    const auto beforeAll = userState(processor);

    edit.perform(processor);

    const auto after = lineParts(processor);
    for (int line = 0; line < numLines; ++line)
    {
        const int source = edit.source[(size_t) line];
        // A line whose source is itself must come out unchanged, down to every key.
        EXPECT_TRUE(after[(size_t) line] == (source < 0 ? defaults[(size_t) line] : before[(size_t) source]))
            << "line " << line + 1;
    }
    EXPECT_EQ(soloValues(processor), solo) << "solo is the mix's, not the line's";

    ASSERT_TRUE(processor.history().undo());
    EXPECT_TRUE(userState(processor) == beforeAll);
    EXPECT_FALSE(processor.history().canUndo());
}

TEST_P(WholeLineEdit, ChangesTheLinesOfThePatternBeingEditedAndNoOther)
{
    const auto& edit = GetParam();
    juce::TemporaryFile presets;
    Processor processor(presets.getFile());
    fillLinesAtRandom(processor, 12);
    testing_support::drawPatterns(processor, 13);
    constexpr int edited = 6;
    // Pins pattern 6 for editing; the whole-line edits must change only this pattern's steps.
    processor.pinEditingPattern(edited);
    using Contents = engine::PatternStore::Contents;
    // A full copy of every pattern's steps, taken before the edit.
    const auto before = std::make_unique<Contents>(processor.stepStore().contents());

    edit.perform(processor);

    const auto after = std::make_unique<Contents>(processor.stepStore().contents());
    for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
        if (pattern != edited)
        {
            EXPECT_TRUE((*after)[(size_t) pattern] == (*before)[(size_t) pattern])
                << "pattern " << pattern + 1;
        }
    for (int line = 0; line < numLines; ++line)
    {
        const int source = edit.source[(size_t) line];
        // A cleared line must hold default-constructed steps in the edited pattern.
        const auto expected = source < 0 ? std::array<engine::PatternStep, numBlocks>{}
                                         : (*before)[(size_t) edited][(size_t) source];
        EXPECT_TRUE((*after)[(size_t) edited][(size_t) line] == expected) << "line " << line + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, WholeLineEdit, testing::ValuesIn(lineEdits), testing_support::CaseName());
