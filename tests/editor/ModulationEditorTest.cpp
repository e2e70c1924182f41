// The automation-line screen: its layout, the rows it offers per effect, and how a row edits its line.

#include "EditorFixture.h"
#include "EngineDisplay.h"
#include "HostSpy.h"

#include <cmath>
#include <thread>

namespace
{
using Rect = juce::Rectangle<int>;

// A row's editing gestures, delivered straight to it; the row never looks at the time or peer.
juce::MouseEvent mouseAt(juce::Component& row, juce::Point<int> position, int clicks = 1)
{
    // One timestamp serves as both the event time and the mouse-down time, and the current
    // position doubles as the mouse-down position, so every built event reports a press at the
    // spot it describes and no drag so far.
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position.toFloat(),
            juce::ModifierKeys::leftButtonModifier,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &row,
            &row,
            now,
            position.toFloat(),
            now,
            clicks,
            false};
}

// Calls the row's handler directly instead of going through the desktop, so the row needs no
// window and each helper call is one synchronous step.
void press(juce::Component& row, juce::Point<int> at)
{
    row.mouseDown(mouseAt(row, at));
}
// Sends no press of its own, so it acts on whatever the last press() picked; the random test below
// also drags with no fresh press between drags.
void dragTo(juce::Component& row, juce::Point<int> at)
{
    row.mouseDrag(mouseAt(row, at));
}
// Only the double-click handler runs, with a click count of 2; the two single clicks a real mouse
// would send first are never delivered.
void doubleClick(juce::Component& row, juce::Point<int> at)
{
    row.mouseDoubleClick(mouseAt(row, at, 2));
}

// Counts repaint requests: a component hands every one to its cached image first.
struct RepaintSpy : juce::CachedComponentImage
{
    // Draws nothing, since only the counts matter to the tests that install it.
    void paint(juce::Graphics&) override {}
    // Whole-component and partial repaints each count as one request.
    bool invalidateAll() override { return ++requests, true; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++requests, true; }
    void releaseResources() override {}
    // Tests zero this after draining pending messages, so only repaints caused by the step under
    // test are counted.
    int requests = 0;
};

// From the second breakpoint on, x never falls below its predecessor and y stays within 0 to 1;
// equal neighbouring x values pass, so (0, 0.5), (0.5, 0.5), (0.5, 0.2), (1, 0.5) counts as valid.
bool isValidLine(const AutomationLine& line)
{
    // Fewer than two breakpoints, or ends not exactly at x 0 and x 1, fail at once.
    if (line.size() < 2 || line.front().x != 0.0f || line.back().x != 1.0f)
        return false;
    for (size_t i = 1; i < line.size(); ++i)
        if (line[i].x < line[i - 1].x || line[i].y < 0.0f || line[i].y > 1.0f)
            return false;
    return true;
}

// Navajo white darkened by 0.4, give or take the faint shadow drawn over it.
bool isCurveColour(juce::Colour pixel)
{
    // Each channel may differ from this colour by up to 12, and alpha is not compared.
    const juce::Colour curve{0xFFB69E7B};
    return std::abs(pixel.getRed() - curve.getRed()) <= 12 &&
           std::abs(pixel.getGreen() - curve.getGreen()) <= 12 &&
           std::abs(pixel.getBlue() - curve.getBlue()) <= 12;
}

// Nine decimals per coordinate let a failure message show values that differ only beyond the
// default precision.
std::string describe(const AutomationLine& line)
{
    juce::String text;
    for (const auto& point : line)
        text << "(" << juce::String(point.x, 9) << ", " << juce::String(point.y, 9) << ") ";
    return text.toStdString();
}

// A row alone on a processor, 800 by 100: breakpoint (x, y) sits at pixel (800 x, 100 y).
class ModulationRowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        row = std::make_unique<EffectModulationLinePanel>(processor, processor.editorSession(), 1,
                                                          Stem::REVERBWETLEVEL, "Wet");
        row->setSize(800, 100);
    }

    // Reads the processor's stored line on every call, so each check sees the result of the row's
    // last edit.
    const AutomationLine& curve() { return processor.automationLines(1)[Stem::REVERBWETLEVEL]; }
    void setCurve(AutomationLine points)
    {
        // Replaces the whole line through the processor's edit callback and leaves every other
        // line and stem alone; the host counts stay at zero after it in the tests below, so this
        // route raises no modified-project notice.
        processor.editLineAutomation([&](auto& a) { a[1][Stem::REVERBWETLEVEL] = std::move(points); });
    }

    BramblewayAudioProcessor processor;
    // Declared after the processor, so members built in order give the spy a fully constructed
    // processor to listen to.
    testing_support::HostSpy host{processor};
    // Declared last, so it is destroyed before the spy and the processor it refers to.
    std::unique_ptr<EffectModulationLinePanel> row;
};
} // namespace

//==============================================================================
TEST_F(EditorTest, ModulationScreenLaysOutTheReverbAndTheFilter)
{
    struct Case
    {
        // Selects the screen's layout: 0 is the filter, 1 the reverb.
        int effectType;
        Rect title, panel, close, bar, grid;
        // Rows start 2 below the bar and 3 in from the left and are 6 narrower than the left
        // share; each row is 4 shorter than the spacing between rows.
        int rows, rowX, rowTop, rowStep, rowW, rowH;
    };
    // Left share 4.2 / 5 of 1040 for effects, 3.4 / 5 for the filter; rows split 550 - 20 evenly.
    const Case cases[] = {
        {1,
         {873, 0, 167, 20},
         {873, 20, 167, 255},
         {893, 495, 127, 40},
         {0, 0, 873, 20},
         {873, 275, 167, 205},
         6,
         3,
         22,
         88,
         867,
         84},
        {0,
         {707, 0, 333, 20},
         {707, 20, 333, 255},
         {727, 495, 293, 40},
         {0, 0, 707, 20},
         {707, 275, 333, 205},
         5,
         3,
         22,
         106,
         701,
         102},
    };
    // Rows share 530 pixels: the reverb's 6 rows step 530 / 6 = 88 and are 84 high, the filter's 5
    // step 106 and are 102 high; widths 867 and 701 are 873 and 707 less 6.
    for (const auto& c : cases)
    {
        editor->showModulationScreen(c.effectType, 2);
        auto& screen = editor->modulationPanel;
        EXPECT_EQ(screen.title.getBounds(), c.title);
        // ASSERT stops the case before the panel pointer is dereferenced below.
        ASSERT_NE(screen.getPanelOnShow(), nullptr);
        EXPECT_EQ(screen.getPanelOnShow()->getBounds(), c.panel);
        EXPECT_TRUE(screen.getPanelOnShow()->isVisible());
        EXPECT_EQ(screen.closeButton.getBounds(), c.close);
        ASSERT_NE(screen.topPanel, nullptr);
        EXPECT_EQ(screen.topPanel->getBounds(), c.bar);
        ASSERT_NE(screen.gridPanel, nullptr);
        EXPECT_EQ(screen.gridPanel->getBounds(), c.grid);
        ASSERT_EQ(screen.rows.size(), c.rows);
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(screen.rows[i]->getBounds(), Rect(c.rowX, c.rowTop + c.rowStep * i, c.rowW, c.rowH))
                << "type " << c.effectType << " row " << i;

        // Any other effect's panel placed in the same spot must be hidden, so exactly one visible
        // child may match the panel bounds.
        int visiblePanels = 0;
        for (auto* child : screen.getChildren())
            if (child->isVisible() && child->getBounds() == c.panel)
                ++visiblePanels;
        EXPECT_EQ(visiblePanels, 1) << "only the panel on show is visible";

        // Closing releases the rows and both sub-panels, so the next case starts from an empty
        // screen.
        editor->closeModulationScreen();
        EXPECT_TRUE(screen.rows.isEmpty());
        EXPECT_EQ(screen.topPanel, nullptr);
        EXPECT_EQ(screen.gridPanel, nullptr);
    }
}

TEST(ModulationGridSettings, LaysOutAt167By205)
{
    BramblewayAudioProcessor processor;
    EffectModulationGridParampPanel panel(processor, processor.editorSession(), 3);
    panel.setSize(167, 205);
    // Rows of 205 / 7 = 29 since the trigger rows joined; the right half starts at 83. Solo and "Clear
    // Automation" share the top row, the trigger note and its velocity switch the last.
    const std::pair<juce::Component*, Rect> expected[] = {{&panel.solo, {10, 4, 68, 21}},
                                                          {&panel.clearAutomation, {88, 4, 69, 21}},
                                                          {&panel.gridKnob, {83, 29, 84, 29}},
                                                          {&panel.speedBox, {88, 63, 74, 19}},
                                                          {&panel.durBox, {88, 92, 74, 19}},
                                                          {&panel.swingKnob, {83, 116, 84, 29}},
                                                          {&panel.triggerBox, {88, 150, 74, 19}},
                                                          {&panel.noteKnob, {83, 174, 50, 29}},
                                                          {&panel.velocityButton, {133, 179, 29, 19}},
                                                          {&panel.gridLabel, {5, 29, 73, 29}},
                                                          {&panel.speedLabel, {5, 58, 73, 29}},
                                                          {&panel.durationLabel, {5, 87, 73, 29}},
                                                          {&panel.swingLabel, {5, 116, 73, 29}},
                                                          {&panel.triggerLabel, {5, 145, 73, 29}},
                                                          {&panel.noteLabel, {5, 174, 73, 29}}};
    for (const auto& [component, rect] : expected)
        EXPECT_EQ(component->getBounds(), rect) << component->getName();
    // Speed offers 24 entries; the 14th, index 13, reads "16n", which the next test relies on.
    EXPECT_EQ(panel.speedBox.getNumItems(), 24);
    EXPECT_EQ(panel.speedBox.getItemText(13), "16n");
}

TEST(ModulationGridSettings, ControlsFollowTheirLinesParameters)
{
    BramblewayAudioProcessor processor;
    testing_support::setPlain(processor, lineParameterID(Stem::GridNum, 3), 12.0f);
    // The plain value 13 is an item index: the box then shows the text of item 13, "16n".
    testing_support::setPlain(processor, lineParameterID(Stem::Speed, 3), 13.0f);
    testing_support::setPlain(processor, lineParameterID(Stem::SOLOSELECT, 3), 1.0f);
    EffectModulationGridParampPanel panel(processor, processor.editorSession(), 3);
    EXPECT_EQ(panel.gridKnob.getValue(), 12.0);
    EXPECT_EQ(panel.speedBox.getText(), "16n");
    EXPECT_TRUE(panel.solo.getToggleState());

    // Combo-box ids start at 1, so id 5 is item index 4, and the parameter stores that index as 4.
    panel.durBox.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(testing_support::plainValue(processor, lineParameterID(Stem::Dur, 3)), 4.0f);
}

TEST(ModulationGridSettings, TheSwingKnobIsBoundToItsLinesSwingAndReadsInPercent)
{
    BramblewayAudioProcessor processor;
    const auto swing = [](int line) { return appendedParameterID(Appended::SWING, line); };
    // 58 lies inside the knob's 50 to 75 range, so the knob must show it unclamped.
    testing_support::setPlain(processor, swing(3), 58.0f);
    EffectModulationGridParampPanel panel(processor, processor.editorSession(), 3);
    EXPECT_EQ(panel.swingKnob.getValue(), 58.0);
    EXPECT_EQ(panel.swingKnob.getTextFromValue(panel.swingKnob.getValue()), "58 %");
    EXPECT_EQ(panel.swingKnob.getMinimum(), 50.0);
    EXPECT_EQ(panel.swingKnob.getMaximum(), 75.0);
    EXPECT_TRUE(panel.swingKnob.getTooltip().contains("second step")) << panel.swingKnob.getTooltip();
    EXPECT_EQ(panel.swingLabel.getText(), "Swing:");

    panel.swingKnob.setValue(66.0, juce::sendNotificationSync);
    EXPECT_EQ(testing_support::plainValue(processor, swing(3)), 66.0f);
    for (const int other : {0, 1, 2, 4})
        EXPECT_EQ(testing_support::plainValue(processor, swing(other)), 50.0f) << "line " << other;
}

//==============================================================================
TEST_F(EditorTest, ModulationScreenOffersTheRowsOfEveryEffectAndToggleState)
{
    using namespace Stem;
    struct Case
    {
        int effectType;
        // A stem number whose on or off state switches which rows appear; the value is written
        // before the screen opens.
        int toggle; // -1: none
        bool on;
        // Names and stem indices of the effect's own rows, in order; "Pan" follows last on every
        // screen.
        std::vector<std::pair<const char*, int>> rows; // before "Pan"
    };
    const Case cases[] = {
        {0, -1, false, {{"Cut Off Freq", 7}, {"Resonance", 8}, {"LFO Frequency", 48}, {"LFO Deprh", 49}}},
        {1, -1, false, {{"Room", 20}, {"Damping", 21}, {"Wet", 22}, {"Dry", 23}, {"Width", 24}}},
        {2, DELAYSYNC, true, {{"Dry Wet", 25}, {"Sync Time Delay", 27}, {"Feedback", 28}}},
        {2, DELAYSYNC, false, {{"Dry Wet", 25}, {"Time Delay", 26}, {"Feedback", 28}}},
        {3, -1, false, {{"Rate", 15}, {"Depth", 16}, {"Delay", 17}, {"Feedback", 18}, {"Mix", 19}}},
        {4, -1, false, {{"Rate", 40}, {"Bit", 41}, {"Cut off Freq", 83}}},
        {5, -1, false, {{"DISTMODE", 35}, {"DISTDRIVE", 36}, {"DISTMIX", 37}, {"DISTTRESHOLD", 38}}},
        {6, -1, false, {{"Rate", 34}, {"Feedback", 31}, {"Mix", 32}, {"Decay", 33}, {"Depth", 30}}},
        {7, PITCHMUSICALSET, true, {{"Octave", 75}, {"Semi", 76}}},
        {7, PITCHMUSICALSET, false, {{"Pitch", 39}}},
        {8, COMBFILTERSYNC, true, {{"Delay", 42}, {"LFO Depth", 85}, {"Sync LFO Freq", 87}}},
        {8, COMBFILTERSYNC, false, {{"Delay", 42}, {"LFO Depth", 85}, {"LFO Freq", 86}}},
        {9, -1, false, {{"Divide", 43}}},
        {10, -1, false, {{"Width", 63}, {"Frequency", 64}}},
        {11, TREMOLOSYNC, true, {{"Frequency of Sync", 68}, {"Depth", 59}}},
        {11, TREMOLOSYNC, false, {{"Frequency", 58}, {"Depth", 59}}},
        {12, RINGMUSICALSET, true, {{"Octave", 72}, {"Note", 71}, {"Fine", 73}, {"Depth", 62}}},
        {12, RINGMUSICALSET, false, {{"Freq", 61}, {"Depth", 62}}},
        {13, -1, false, {{"Drive", 79}, {"Mix", 80}, {"Treshold", 81}, {"Cut of Frequency", 82}}},
    };
    for (const auto& c : cases)
    {
        const int line = c.effectType % numLines;
        // The toggle is set before the screen opens, so the rows are built for that state from the
        // start.
        if (c.toggle >= 0)
            setPlain(c.toggle, line, c.on ? 1.0f : 0.0f);
        editor->showModulationScreen(c.effectType, line);

        auto expected = c.rows;
        expected.push_back({"Pan", LINEPAN});
        const auto& rows = editor->modulationPanel.rows;
        // ASSERT stops the case on a count mismatch so the indexing below stays inside both lists.
        ASSERT_EQ(rows.size(), (int) expected.size()) << "type " << c.effectType << " on " << c.on;
        for (int i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i]->name, expected[(size_t) i].first) << "type " << c.effectType << " row " << i;
            EXPECT_EQ(rows[i]->paramIndex, expected[(size_t) i].second)
                << "type " << c.effectType << " row " << i;
        }
        // The settings panel beside the rows is built for this effect on this line, and only while open.
        auto* panel = editor->modulationPanel.getPanelOnShow();
        // Only the filter screen, type 0, carries a FilterPanel; every other type uses the effect
        // panel class.
        if (c.effectType == 0)
            ASSERT_NE(dynamic_cast<FilterPanel*>(panel), nullptr);
        else
            ASSERT_NE(dynamic_cast<EffectParameterPanel*>(panel), nullptr) << "type " << c.effectType;
        // Both casts were checked above, so dereferencing the chosen one is valid here.
        EXPECT_EQ(c.effectType == 0 ? dynamic_cast<FilterPanel*>(panel)->getLine()
                                    : dynamic_cast<EffectParameterPanel*>(panel)->getLine(),
                  line);
        editor->closeModulationScreen();
        EXPECT_EQ(editor->modulationPanel.getPanelOnShow(), nullptr);
    }
}

TEST_F(EditorTest, SwitchingDelaySyncOnTheShownPanelSwapsTheTimeRowAtOnce)
{
    putOnDesktop();
    setPlain(Stem::DELAYSYNC, 1, 0.0f);
    // Opens through the editor session rather than the editor, so the screen has to follow the
    // session's choice.
    processor.editorSession().setEffectModulationScreen(2, 1);
    auto& screen = editor->modulationPanel;
    auto* delay = dynamic_cast<DelayPanel*>(screen.getPanelOnShow());
    ASSERT_NE(delay, nullptr);

    // Joins row names with commas, so one comparison covers both the order and the count of rows.
    const auto names = [&]
    {
        juce::StringArray list;
        for (auto* row : screen.rows)
            list.add(row->name);
        return list.joinIntoString(",");
    };
    EXPECT_EQ(names(), "Dry Wet,Time Delay,Feedback,Pan");
    click(delay->sync);
    // Lets queued messages run, since the rows may be swapped after the click returns.
    testing_support::pumpMessages(30);
    EXPECT_EQ(plain(Stem::DELAYSYNC, 1), 1.0f);
    EXPECT_EQ(names(), "Dry Wet,Sync Time Delay,Feedback,Pan");
    // With four rows, 530 / 4 = 132 per step and 128 high, so the second row moves to 22 + 132.
    EXPECT_EQ(screen.rows[1]->getBounds(), Rect(3, 22 + 132, 867, 128)) << "rows laid out again";

    // Its own automation button asks again while open: ignored.
    click(delay->modLineButton);
    // The effect type and the four rows stay as they were.
    EXPECT_EQ(screen.getEffectType(), 2);
    EXPECT_EQ(screen.rows.size(), 4);
}

//==============================================================================
TEST_F(ModulationRowTest, HitsBreakpointsCloserThanTenPixels)
{
    // The last breakpoint of the flat line sits at pixel (800, 50).
    const std::pair<juce::Point<int>, int> cases[] = {
        {{800, 50}, 1},  {{791, 50}, 1},  {{790, 50}, -1},
        {{800, 59}, 1},  {{800, 60}, -1}, {{793, 43}, 1}, // 9.9 pixels away
        {{792, 44}, -1},                                  // exactly 10
        {{9, 50}, 0},    {{10, 50}, -1},  {{400, 50}, -1}};
    // A hit needs a distance strictly under 10 pixels: (793, 43) is 7 and 7 away, about 9.9, and
    // hits; (792, 44) is 8 and 6 away, exactly 10, and misses, as does (790, 50).
    for (const auto& [position, expected] : cases)
        EXPECT_EQ(row->hitBreakpoint(position), expected) << position.toString();

    // Two breakpoints in range: the lower index wins.
    setCurve({{0.0f, 0.5f}, {0.5f, 0.5f}, {0.505f, 0.5f}, {1.0f, 0.5f}});
    // The inner breakpoints sit at pixels 400 and 404; (402, 50) is 2 pixels from both and returns
    // index 1.
    EXPECT_EQ(row->hitBreakpoint({402, 50}), 1);
}

TEST_F(ModulationRowTest, DoubleClickNearAFlatCurveInsertsOnTheCurve)
{
    // 5 pixels above the flat curve at y 50, so a breakpoint is added at x 0.5.
    doubleClick(*row, {400, 45});
    ASSERT_EQ(curve().size(), 3u);
    EXPECT_EQ(curve()[1], juce::Point<float>(0.5f, 0.5f)) << "on the curve, not under the mouse";
    // One insert gives exactly one modified-project notice.
    EXPECT_EQ(host.nonParameterChanges, 1);

    // Ten pixels or more from the curve adds nothing.
    doubleClick(*row, {200, 60});
    // (200, 60) lies exactly 10 pixels below the curve, outside the reach of an insert.
    EXPECT_EQ(curve().size(), 3u);
}

TEST_F(ModulationRowTest, DoubleClickErasesInnerBreakpointsButNeverTheEnds)
{
    setCurve({{0.0f, 0.2f}, {0.25f, 0.8f}, {0.75f, 0.1f}, {1.0f, 0.9f}});
    const AutomationLine original = curve();

    // Both double-clicks land on the end breakpoints, (0, 20) exactly and (799, 90) one pixel from
    // (800, 90); the ends stay and no notice is sent.
    doubleClick(*row, {0, 20});
    doubleClick(*row, {799, 90});
    EXPECT_EQ(curve(), original);
    EXPECT_EQ(host.nonParameterChanges, 0);

    // (203, 78) is about 3.6 pixels from the breakpoint at (200, 80), so index 1 is erased.
    doubleClick(*row, {203, 78});
    EXPECT_EQ(curve(), AutomationLine({{0.0f, 0.2f}, {0.75f, 0.1f}, {1.0f, 0.9f}}));
    EXPECT_EQ(host.nonParameterChanges, 1);
}

TEST_F(ModulationRowTest, DragsMoveEndsOnlyVerticallyAndInnerPointsBetweenNeighbours)
{
    setCurve({{0.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f}});

    // The first breakpoint follows the mouse up and down only; the host hears of every move.
    press(*row, {2, 50});
    // The press at (2, 50) picked breakpoint 0; the drag takes only y = 30 / 100, and x stays 0.
    dragTo(*row, {60, 30});
    EXPECT_EQ(curve()[0], juce::Point<float>(0.0f, 0.3f));
    // y 500 lies far below the row; the value is held at 1.
    dragTo(*row, {60, 500});
    EXPECT_EQ(curve()[0], juce::Point<float>(0.0f, 1.0f)) << "clamped to the bottom";
    EXPECT_EQ(host.nonParameterChanges, 2);

    // (800, 50) hits the last breakpoint, index 2.
    press(*row, {800, 50});
    dragTo(*row, {700, 40});
    // Moved to y 40 / 100 = 0.4 while x stays pinned at 1.
    EXPECT_EQ(curve()[2], juce::Point<float>(1.0f, 0.4f));
    // Each drag step is one notice: two on the first end, one on the last.
    EXPECT_EQ(host.nonParameterChanges, 3);

    // The inner one moves both ways but never past a neighbour.
    press(*row, {400, 50});
    // An inner point follows both axes: x 600 / 800 = 0.75, y 0.2.
    dragTo(*row, {600, 20});
    EXPECT_EQ(curve()[1], juce::Point<float>(0.75f, 0.2f));
    // Held at its right neighbour's x, 1, not beyond.
    dragTo(*row, {2000, 20});
    EXPECT_EQ(curve()[1].x, 1.0f);
    dragTo(*row, {-3000, 20});
    EXPECT_EQ(curve()[1].x, 0.0f);
    // The three inner drags add three notices, six in all.
    EXPECT_EQ(host.nonParameterChanges, 6);
    // Dragging onto a neighbour's x merges nothing; the line keeps three breakpoints.
    EXPECT_EQ(curve().size(), 3u);

    // A press away from every breakpoint drags nothing.
    const auto before = curve();
    // The curve now holds (0, 1), (0, 0.2) and (1, 0.4), pixels (0, 100), (0, 20) and (800, 40),
    // all well over 10 pixels from (300, 90).
    press(*row, {300, 90});
    dragTo(*row, {350, 10});
    EXPECT_EQ(curve(), before);
}

TEST_F(ModulationRowTest, NoGestureSequenceLeavesALineTheAudioThreadCouldMisread)
{
    // A fixed seed replays the same 4000 gestures on every run, so a reported failing step can be
    // reproduced.
    juce::Random random(7);
    const auto anywhere = [&] {
        // Ranges include the lower bound and exclude the upper, reaching up to 40 pixels past
        // every edge of the 800 by 100 row.
        return juce::Point<int>(random.nextInt({-40, 840}), random.nextInt({-40, 140}));
    };
    for (int step = 0; step < 4000; ++step)
    {
        switch (random.nextInt(3))
        {
        case 0:
            doubleClick(*row, anywhere());
            break;
        case 1:
            // Aim at a breakpoint, or near one, so drags happen often.
            {
                const auto& points = curve();
                // Copied by value before the press, as the press may change the line.
                const auto target = points[(size_t) random.nextInt((int) points.size())];
                // An offset of -3 to 3 pixels stays well inside the 10-pixel reach, so the press
                // usually picks a breakpoint.
                press(*row, {(int) (target.x * 800) + random.nextInt({-3, 4}), (int) (target.y * 100)});
                break;
            }
        default:
            dragTo(*row, anywhere());
        }
        // ASSERT ends the loop at the first invalid line, so the message shows the state right
        // after the gesture that caused it.
        ASSERT_TRUE(isValidLine(curve())) << "after step " << step << ": " << describe(curve());
    }
}

//==============================================================================
// Hosts automate the grid settings on their audio thread as well; the rows follow on the message thread.
TEST_F(EditorTest, RowsRedrawWhenAnotherThreadChangesTheGridSettings)
{
    editor->showModulationScreen(1, 3);
    auto& rows = editor->modulationPanel.rows;
    ASSERT_FALSE(rows.isEmpty());
    // The row takes ownership of the spy, so it is released along with the row.
    auto* spy = new RepaintSpy();
    rows[0]->setCachedComponentImage(spy);

    for (const int stem : {Stem::GridNum, Stem::Speed, Stem::Dur})
    {
        // Drains repaints left from the previous stem before the count is zeroed.
        testing_support::pumpMessages(120);
        spy->requests = 0;
        auto* parameter = processor.getParameterTree().getParameter(lineParameterID(stem, 3));
        // Flips the value to the other side of 0.5, so every stem sees a real change; the join
        // makes sure the change has happened before messages are pumped.
        std::thread([parameter]
                    { parameter->setValueNotifyingHost(parameter->getValue() > 0.5f ? 0.2f : 0.8f); })
            .join();
        testing_support::pumpMessages(120);
        // The row repaints only once the message thread has handled the change, which is why
        // messages are pumped first.
        EXPECT_GT(spy->requests, 0) << valueTreeNames[stem];
    }
}

TEST_F(EditorTest, DoubleClickOverTheThirdOfSixteenBlocksTogglesBlockTwoAndRepaintsEveryRow)
{
    setPlain(Stem::GridNum, 3, 16.0f);
    editor->showModulationScreen(1, 3);
    auto& rows = editor->modulationPanel.rows;
    // Each row owns its spy.
    std::vector<RepaintSpy*> spies;
    for (auto* r : rows)
    {
        spies.push_back(new RepaintSpy());
        // A spy on every row shows that the toggle repaints the whole screen, not only the clicked
        // row.
        r->setCachedComponentImage(spies.back());
    }

    // Rows are 867 wide: block 2 spans pixels 108 to 162; the flat curve lies at y 42.
    auto& row = *rows[4];
    // x 135 falls inside block 2 (108.4 to 162.6), and y 6 lies 36 pixels from the curve, so no
    // breakpoint is added.
    doubleClick(row, {135, 6});
    EXPECT_EQ(block(3, 2), 1.0f);
    for (int step : {0, 1, 3, 15})
        EXPECT_EQ(block(3, step), 0.0f) << step;
    for (int other = 0; other < numLines; ++other)
    {
        if (other != 3)
        {
            EXPECT_EQ(block(other, 2), 0.0f);
        }
    }
    testing_support::pumpMessages(40);
    for (size_t i = 0; i < spies.size(); ++i)
        EXPECT_GT(spies[i]->requests, 0) << "row " << i;

    // A second double-click on the same block switches it back off.
    doubleClick(row, {135, 6});
    EXPECT_EQ(block(3, 2), 0.0f);

    // On a boundary (867 * 2 / 16 = 108) nothing switches.
    doubleClick(row, {108, 6});
    // Neither block on either side of the boundary is switched on.
    EXPECT_EQ(block(3, 1), 0.0f);
    EXPECT_EQ(block(3, 2), 0.0f);
}

TEST_F(EditorTest, ClearAutomationFlattensEveryLineOfItsLineOnly)
{
    // On the desktop, so the click below reaches the button.
    putOnDesktop();
    const AutomationLine drawn{{0.0f, 0.1f}, {0.3f, 0.9f}, {1.0f, 0.2f}};
    processor.editLineAutomation(
        [&](auto& automation)
        {
            for (int line : {1, 2})
                for (auto& curve : automation[(size_t) line])
                    curve = drawn;
        });
    processor.editorSession().setEffectModulationScreen(4, 1);
    auto& screen = editor->modulationPanel;
    // The last breakpoint's dot sits at a fifth of the height before, at the middle after.
    const auto dotAt = [](juce::Component& row, int y)
    { return row.createComponentSnapshot(row.getLocalBounds()).getPixelAt(row.getWidth() - 2, y); };
    // The height is taken before the clear, as the rows may be replaced afterwards; the checks
    // below use rows with the same layout.
    const int h = screen.rows[0]->getHeight();
    ASSERT_TRUE(isCurveColour(dotAt(*screen.rows[0], h / 5)));
    ASSERT_FALSE(isCurveColour(dotAt(*screen.rows[0], h / 2)));

    // The clear must also redraw the rows, checked by the dot moving to mid height.
    click(screen.gridPanel->clearAutomation);
    ASSERT_EQ(processor.automationLines(1).size(), (size_t) numStems);
    for (int stem = 0; stem < numStems; ++stem)
    {
        EXPECT_EQ(processor.automationLines(1)[(size_t) stem], defaultAutomationLine()) << stem;
        EXPECT_EQ(processor.automationLines(2)[(size_t) stem], drawn) << stem;
    }
    // The rows change only once queued messages have run.
    testing_support::pumpMessages(30);
    ASSERT_EQ(screen.rows.size(), 4);
    for (auto* row : screen.rows)
        EXPECT_TRUE(isCurveColour(dotAt(*row, h / 2))) << row->name;
}

TEST_F(ModulationRowTest, TellsTheHostOfEveryBreakpointEdit)
{
    // Insert, move an inner breakpoint, erase it: three edits, three notices.
    doubleClick(*row, {400, 52});
    // Presses the breakpoint just inserted at (400, 50), 2 pixels from where the double-click
    // landed.
    press(*row, {400, 50});
    dragTo(*row, {420, 30});
    // The drag left the breakpoint at (420, 30), so this double-click erases it and the line
    // returns to the default flat curve.
    doubleClick(*row, {420, 30});
    EXPECT_EQ(curve(), defaultAutomationLine());
    EXPECT_EQ(host.nonParameterChanges, 3);
}

TEST(ModulationPlayBar, ShowsNothingWhileTheHostIsStopped)
{
    BramblewayAudioProcessor processor;
    EffectModulationLineTopPanel bar(processor, 2);
    auto& engine = engineDisplay(processor);
    engine.lineLengthSamples[2] = 1000;
    engine.lineSampleCounter[2] = 250;
    engine.wasPlaying = false;
    // Stopped: no position even though the counter reads 250.
    EXPECT_EQ(bar.playPosition(), 0.0f);
    engine.wasPlaying = true;
    // 250 / 1000 samples = 0.25 once playing.
    EXPECT_EQ(bar.playPosition(), 0.25f);
    engine.lineLengthSamples[2] = 0;
    // A length of 0 gives position 0 instead of a division by zero.
    EXPECT_EQ(bar.playPosition(), 0.0f);

    // On a 400-wide bar a quarter reaches pixel 100, so x 50 lies inside the glow and x 300
    // outside it.
    bar.setSize(400, 20);
    const auto glowAt = [&](int x)
    { return bar.createComponentSnapshot(bar.getLocalBounds()).getPixelAt(x, 10); };
    EXPECT_EQ(glowAt(0).getAlpha(), 0) << "nothing while the loop length is unknown";
    engine.lineLengthSamples[2] = 1000;
    EXPECT_GT(glowAt(50).getAlpha(), 0) << "glow across the first quarter";
    EXPECT_EQ(glowAt(300).getAlpha(), 0);
}

//==============================================================================
TEST_F(EditorTest, RendersTheOpenScreenOfEveryEffectType)
{
    // Each type opens on line type % numLines, as in the row-list test above.
    for (int type = 0; type < numEffectTypes; ++type)
    {
        editor->showModulationScreen(type, type % numLines);
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
        const auto file =
            juce::File(BRAMBLEWAY_SNAPSHOT_DIR).getChildFile("modulation-" + juce::String(type) + ".png");
        // Deleting first means a stale image from an earlier run can't pass the size check.
        file.deleteFile();
        {
            // The stream's scope ends before the size is read, so the file holds the whole image
            // by then.
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk());
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        }
        EXPECT_GT(file.getSize(), 0);

        // The last breakpoint's dot, inside the row's right edge at mid height, in the curve's colour.
        for (auto* row : editor->modulationPanel.rows)
        {
            // Bounds are in the screen's coordinates, which the editor snapshot shares only if the
            // screen sits at the editor's origin; the pixel read assumes that.
            const auto r = row->getBounds();
            EXPECT_TRUE(isCurveColour(image.getPixelAt(r.getRight() - 2, r.getY() + r.getHeight() / 2)))
                << type << " " << row->name;
        }
        editor->closeModulationScreen();
    }
}

//==============================================================================
// A host holds several instances in one process: the notices of one instance's screen reach none other.
TEST(ModulationNotices, StayWithinTheirInstance)
{
    // Each instance has its own processor and screen, with nothing else shared but the process.
    struct Instance
    {
        Instance()
        {
            screen.setVisible(true);
            screen.setSize(1040, 550);
            screen.setScreen(1, 3);
        }
        BramblewayAudioProcessor processor;
        EffectModulationPanel screen{processor, processor.editorSession()};
    };
    Instance sender, bystander;
    ASSERT_FALSE(bystander.screen.rows.isEmpty());
    // The spy sits on row 1 while the click goes to row 0, so only a notice passed to other rows
    // can count.
    auto* heard = new RepaintSpy();
    sender.screen.rows[1]->setCachedComponentImage(heard);
    auto* unheard = new RepaintSpy();
    bystander.screen.rows[0]->setCachedComponentImage(unheard);
    // Drains the repaints from building both screens before the counts are zeroed.
    testing_support::pumpMessages(100);
    heard->requests = unheard->requests = 0;

    // A block switched from a row repaints its own instance's rows only.
    doubleClick(*sender.screen.rows[0], {135, 6});
    // Repaints arrive through the message queue, so the checks come after pumping.
    testing_support::pumpMessages(100);
    EXPECT_GT(heard->requests, 0) << "its own rows hear of the block";
    EXPECT_EQ(unheard->requests, 0) << "the other instance's rows heard of the block";

    // "Clear Automation" rebuilds its own instance's rows only.
    juce::Component::SafePointer<juce::Component> senderRow(sender.screen.rows[0]),
        bystanderRow(bystander.screen.rows[0]);
    // triggerClick posts its click as a message, so the rebuild happens during the pump below; a
    // SafePointer becomes null once its row is deleted.
    sender.screen.gridPanel->clearAutomation.triggerClick();
    testing_support::pumpMessages(100);
    EXPECT_EQ(senderRow, nullptr) << "its own rows are rebuilt";
    EXPECT_NE(bystanderRow, nullptr) << "the other instance's rows were rebuilt";
}
