// The filter panel at 340 by 270, its response curve against the ladder formula and the graphs' drags.

#include "editor/FilterPanel.h"
#include "EditorFixture.h"
#include "state/ParameterLayout.h"

#include <cmath>
#include <map>

namespace
{
using Rect = juce::Rectangle<int>;

class FilterPanels : public testing::Test
{
protected:
    void SetUp() override { panel.setSize(340, 270); }

    // Looks up the parameter for a stem on the fixture's line. The result is dereferenced
    // directly, so the stem must have a parameter on that line.
    juce::RangedAudioParameter& parameter(int stem)
    {
        return *processor.getParameterTree().getParameter(lineParameterID(stem, line));
    }
    // Takes a normalised 0..1 value, as the host would send it. The tests then check how the panel
    // reacts to a change it did not make itself.
    void setNormalised(int stem, float value) { parameter(stem).setValueNotifyingHost(value); }

    // Builds a synthetic left-press-free event at (x, y) in c's own coordinates, with c as both
    // event and originating component, pressure 1 and one click. The mouse-down position is set to
    // the same point as the event, so each event carries only its own point.
    static juce::MouseEvent mouseAt(juce::Component& c, int x, int y)
    {
        const juce::Point<float> p{(float) x, (float) y};
        const auto now = juce::Time::getCurrentTime();
        return {juce::Desktop::getInstance().getMainMouseSource(),
                p,
                {},
                1.0f,
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                &c,
                &c,
                now,
                p,
                now,
                1,
                false};
    }
    // Replays one gesture in the order a real mouse gives it. The move comes first so the graph
    // sees the pointer at the start point before the press.
    static void drag(FilterGraph& graph, juce::Point<int> from, juce::Point<int> to)
    {
        graph.mouseMove(mouseAt(graph, from.x, from.y));
        graph.mouseDown(mouseAt(graph, from.x, from.y));
        graph.mouseDrag(mouseAt(graph, to.x, to.y));
        graph.mouseUp(mouseAt(graph, to.x, to.y));
    }

    // Declared before processor and panel because members are built in declaration order, and
    // panel's initialiser reads line.
    const int line = 2;
    testing_support::OpenProcessor processor;
    FilterPanel panel{processor, line};
};
} // namespace

TEST_F(FilterPanels, PlacesItsControlsAsListed)
{
    // lfoFreq and syncFreq share one rectangle because only one is visible at a time. release
    // expects empty bounds, so the panel never places it.
    const std::pair<juce::Component*, Rect> cases[] = {{&panel.title, {0, 0, 340, 30}},
                                                       {&panel.modLineButton, {20, 35, 300, 20}},
                                                       {&panel.lfoFreq, {284, 64, 48, 44}},
                                                       {&panel.syncFreq, {284, 64, 48, 44}},
                                                       {&panel.lfoDepth, {284, 116, 48, 44}},
                                                       {&panel.lfoWave, {285, 183, 46, 25}},
                                                       {&panel.sync, {290, 217, 36, 20}},
                                                       {&panel.randButton, {290, 245, 36, 20}},
                                                       {&panel.freqRes, {119, 67, 160, 90}},
                                                       {&panel.curve, {119, 171, 160, 92}},
                                                       {&panel.cutOff, {4, 64, 49, 44}},
                                                       {&panel.q, {61, 64, 49, 44}},
                                                       {&panel.filterType, {10, 114, 94, 25}},
                                                       {&panel.afterEffect, {10, 141, 94, 20}},
                                                       {&panel.attack, {4, 168, 49, 44}},
                                                       {&panel.decay, {61, 168, 49, 44}},
                                                       {&panel.sustain, {4, 220, 49, 44}},
                                                       {&panel.env, {61, 220, 49, 44}},
                                                       {&panel.release, {}}};
    // The failure message names the component, so a broken row in the table can be told apart from
    // the others.
    for (const auto& [component, expected] : cases)
        EXPECT_EQ(component->getBounds(), expected)
            << component->getComponentID() << " at " << expected.toString();
}

// The host writing LFOSYNC must swap the knobs without the panel's own button being touched.
// Clicking sync then turns it back off. Messages are pumped so any queued update reaches the panel
// before the checks.
TEST_F(FilterPanels, LfoSyncSwapsTheFrequencyKnobsAlsoFromTheHost)
{
    EXPECT_TRUE(panel.lfoFreq.isVisible());
    EXPECT_FALSE(panel.syncFreq.isVisible());
    setNormalised(Stem::LFOSYNC, 1.0f);
    EXPECT_FALSE(panel.lfoFreq.isVisible());
    EXPECT_TRUE(panel.syncFreq.isVisible());
    panel.sync.triggerClick();
    testing_support::pumpMessages();
    EXPECT_TRUE(panel.lfoFreq.isVisible());
    EXPECT_EQ(parameter(Stem::LFOSYNC).getValue(), 0.0f);
}

// The box only writes FILTERTYPE: the graph draws the new mode with no audio running, and the very next
// audio block filters in it.
TEST_F(FilterPanels, TypeBoxSetsTheFilterModeAtOnce)
{
    // Prepared at 48 kHz with 64-sample blocks to match the buffer handed to processBlock below.
    processor.prepareToPlay(48000.0, 64);
    // Each call repaints the response graph into a fresh image, so two calls show whether the
    // drawing changed.
    const auto graph = [this]
    { return panel.freqRes.createComponentSnapshot(panel.freqRes.getLocalBounds()); };
    const auto before = graph();

    // Item IDs start at 1, so ID 3 is the third choice and FILTERTYPE's plain value becomes 2. The
    // synchronous notification makes the write happen before the next line reads it.
    panel.filterType.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(testing_support::plainValue(processor, lineParameterID(Stem::FILTERTYPE, line)), 2.0f);
    const auto after = graph();
    // Stops at the first pixel that differs between the two snapshots. One changed pixel is enough
    // to count as a redraw.
    bool redrawn = false;
    for (int y = 0; y < after.getHeight() && !redrawn; ++y)
        for (int x = 0; x < after.getWidth() && !redrawn; ++x)
            redrawn = after.getPixelAt(x, y) != before.getPixelAt(x, y);
    EXPECT_TRUE(redrawn);

    // A single silent stereo block is enough, because the mode is read from the parameter and not
    // from the audio.
    juce::AudioBuffer<float> audio(2, 64);
    audio.clear();
    juce::MidiBuffer midi;
    processor.processBlock(audio, midi);
    // Every filter of the line must be in the new mode, not only the first one.
    for (const auto& filter : processor.lines[(size_t) line].lineFilters)
        EXPECT_EQ(filter.mode, 2);
}

TEST_F(FilterPanels, RandMovesItsKnobsAndBoxesButNotReleaseOrToggles)
{
    // Knobs and combo boxes that Rand must change. The stems in kept below must survive every draw
    // untouched.
    const int moved[] = {Stem::LFOFREQ,     Stem::LFODEPTH,   Stem::ATTACKNAME,  Stem::CutOff,
                         Stem::Q,           Stem::DECAYNAME,  Stem::SUSTAINNAME, Stem::ENVNAME,
                         Stem::LFOSYNCFREQ, Stem::FILTERTYPE, Stem::LFOWAVETYPE};
    const int kept[] = {Stem::RELEASENAME, Stem::LFOSYNC, Stem::FILTERAPPLYEFFECT};
    std::map<int, float> before;
    for (int stem : moved)
        before[stem] = parameter(stem).getValue();
    for (int stem : kept)
        before[stem] = parameter(stem).getValue();
    std::map<int, bool> changed;
    // A stem counts as moved if any of the twelve draws changes it, so a draw that lands on the
    // old value cannot fail the test. The cutoff is checked on every draw to stay within 20 Hz to
    // 20 kHz.
    for (int draw = 0; draw < 12; ++draw)
    {
        panel.randButton.triggerClick();
        testing_support::pumpMessages(20);
        EXPECT_TRUE(panel.cutOff.getValue() >= 20.0 && panel.cutOff.getValue() <= 20000.0);
        for (auto& [stem, value] : before)
            changed[stem] = changed[stem] || parameter(stem).getValue() != value;
    }
    for (int stem : moved)
        EXPECT_TRUE(changed[stem]) << valueTreeNames[stem];
    for (int stem : kept)
        EXPECT_FALSE(changed[stem]) << valueTreeNames[stem];
}

// With resonance 0.3 the level at the cutoff is −20 log10 2.8, about −8.94 dB. It is the same for
// modes 0 to 2 because the formula gives B = 0 there. Below the cutoff the low-pass gives −20
// log10 2.2, about −6.85 dB. The tolerance is 0.01 dB.
TEST(FilterResponse, FollowsTheLadderFormula)
{
    // w = 1 (f = 22000 × cutoff): A = 1 − 1 − 4 + 4r, B = 0, so the level is −20 log10 |4r − 4|.
    const double atCutoff = -20.0 * std::log10(4.0 - 4.0 * 0.3);
    struct Case
    {
        double frequency, cutoff, resonance;
        int mode;
        double expected;
    };
    const Case cases[] = {
        {11000.0, 0.5, 0.3, 0, atCutoff},
        {11000.0, 0.5, 0.3, 1, atCutoff},
        {11000.0, 0.5, 0.3, 2, atCutoff},
        // Far below the cutoff the low-pass has A = 1 + 4r, B ≈ 0.
        {20.0, 0.99, 0.3, 0, -20.0 * std::log10(1.0 + 4.0 * 0.3)},
        // The high-pass there is far below −100 dB and is floored.
        {20.0, 0.5, 0.3, 2, -100.0},
        {1000.0, 0.5, 0.3, 3, -100.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FreqResPanel::responseDb(c.frequency, c.cutoff, c.resonance, c.mode), c.expected, 0.01)
            << c.frequency << " Hz, mode " << c.mode;
}

// The graph is 160 by 90. Moving 80 px right adds 80/160 = 0.5 to the cutoff (0.2 to 0.7), and
// moving 45 px up adds 45/90 = 0.5 to Q (0.3 to 0.8). The 0.011 tolerance allows about one pixel
// of rounding on the height.
TEST_F(FilterPanels, ResponseDragsMoveCutoffAndQAndStopAtTheLimits)
{
    auto& graph = panel.freqRes; // 160 by 90
    setNormalised(Stem::CutOff, 0.2f);
    setNormalised(Stem::Q, 0.3f);
    drag(graph, {10, 60}, {90, 15}); // half the width right, half the height up
    EXPECT_NEAR(parameter(Stem::CutOff).getValue(), 0.7f, 0.011f);
    EXPECT_NEAR(parameter(Stem::Q).getValue(), 0.8f, 0.011f);

    // A full-width drag tops the cutoff out at 0.99, not 1. A full-height drag down floors Q at 0.
    drag(graph, {0, 0}, {160, 0});
    EXPECT_NEAR(parameter(Stem::CutOff).getValue(), 0.99f, 0.001f);
    drag(graph, {0, 0}, {0, 90});
    EXPECT_NEAR(parameter(Stem::Q).getValue(), 0.0f, 0.001f);
}

TEST_F(FilterPanels, EnvelopeDragsPickTheNearerHandleAndDecayOnATie)
{
    auto& graph = panel.curve; // 160 by 92
    // Attack 0.5 s puts its handle at 20; decay 0.4 s, 32 further, at 52: the middle is 36.
    testing_support::setPlain(processor, lineParameterID(Stem::ATTACKNAME, line), 0.5f);
    testing_support::setPlain(processor, lineParameterID(Stem::DECAYNAME, line), 0.4f);
    testing_support::setPlain(processor, lineParameterID(Stem::SUSTAINNAME, line), 0.5f);
    // The snapshot is thrown away. It is taken only so that painting computes attackX and decayX
    // before they are read.
    graph.createComponentSnapshot(graph.getLocalBounds());
    ASSERT_EQ(graph.attackX, 20);
    ASSERT_EQ(graph.decayX, 52);

    const float attack = parameter(Stem::ATTACKNAME).getValue();
    const float decay = parameter(Stem::DECAYNAME).getValue();
    const float sustain = parameter(Stem::SUSTAINNAME).getValue();
    // The press at 36 is 16 px from both handles, and decay wins the tie. 16 px is 16/160 = 0.1 of
    // the width, which moves decay by 0.3. Because y does not change, sustain stays put.
    drag(graph, {36, 40}, {52, 40}); // a tenth of the width: three tenths of the range
    EXPECT_EQ(parameter(Stem::ATTACKNAME).getValue(), attack);
    EXPECT_NEAR(parameter(Stem::DECAYNAME).getValue(), decay + 0.3f, 0.011f);
    EXPECT_NEAR(parameter(Stem::SUSTAINNAME).getValue(), sustain, 0.011f);

    drag(graph, {21, 46}, {21, 0}); // near attack; half the height up raises sustain by a half
    EXPECT_NEAR(parameter(Stem::SUSTAINNAME).getValue(), juce::jmin(sustain + 0.5f, 0.99f), 0.011f);
    // From the attack handle a drag across the whole width caps attack at 0.99.
    drag(graph, {21, 0}, {160, 0});
    EXPECT_NEAR(parameter(Stem::ATTACKNAME).getValue(), 0.99f, 0.001f);
}

// Writes one PNG per filter type into the snapshot folder and checks two fixed pixels of each.
// Item IDs are the type index plus 1.
TEST_F(FilterPanels, RenderEachFilterType)
{
    for (int type = 0; type < filterChoicesStr.size(); ++type)
    {
        panel.filterType.setSelectedId(type + 1, juce::sendNotificationSync);
        const auto image = panel.createComponentSnapshot(panel.getLocalBounds());
        const auto file = juce::File(BRAMBLEWAY_SNAPSHOT_DIR)
                              .getChildFile("filter-" + filterChoicesStr[type].toLowerCase() + ".png");
        // Deleting first means a stale file from an earlier run cannot pass the size check.
        file.deleteFile();
        {
            // The stream is scoped so that it is flushed and closed before the file's size is
            // read.
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk());
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        }
        EXPECT_GT(file.getSize(), 0);
        // Half of pixel 2 lies under the border's 1-wide stroke centred on x 2.
        EXPECT_EQ(image.getPixelAt(2, 150), juce::Colour(0xFF0C0C0C));
        EXPECT_EQ(image.getPixelAt(115, 166), backgroundColor); // between the two graphs
    }
}
