// The effect panel host: which panels show where, how the selected line is marked, and that effect
// changes from outside reach the right column.

#include "EditorFixture.h"

#include <functional>

namespace
{
// The host width splits as 340 for the filter panel, 115 for each line column and 125 for the
// global panel. The global panel is expected at x 915, which is 340 + 5 × 115, so five columns fit
// and 915 + 125 = 1040.
constexpr int hostWidth = 1040;
// The headers fill the strip from y 0 to 25, and the columns start at y 25 with height 245, so 25
// + 245 = 270.
constexpr int hostHeight = 270;

// Each effect choice index with the panel class it shows.
const std::vector<std::pair<int, std::function<bool(juce::Component&)>>> panelClasses{
    {0, [](juce::Component& c) { return dynamic_cast<NoEffectPanel*>(&c) != nullptr; }},
    {1, [](juce::Component& c) { return dynamic_cast<ReverbePanel*>(&c) != nullptr; }},
    {2, [](juce::Component& c) { return dynamic_cast<DelayPanel*>(&c) != nullptr; }},
    {3, [](juce::Component& c) { return dynamic_cast<ChorusPanel*>(&c) != nullptr; }},
    {4, [](juce::Component& c) { return dynamic_cast<DecimatorPanel*>(&c) != nullptr; }},
    {5, [](juce::Component& c) { return dynamic_cast<DistortionPanel*>(&c) != nullptr; }},
    {6, [](juce::Component& c) { return dynamic_cast<PhaserPanel*>(&c) != nullptr; }},
    {7, [](juce::Component& c) { return dynamic_cast<PitchShifterPanel*>(&c) != nullptr; }},
    {8, [](juce::Component& c) { return dynamic_cast<CombFilterPanel*>(&c) != nullptr; }},
    {9, [](juce::Component& c) { return dynamic_cast<RepeaterPanel*>(&c) != nullptr; }},
    {10, [](juce::Component& c) { return dynamic_cast<VibratoPanel*>(&c) != nullptr; }},
    {11, [](juce::Component& c) { return dynamic_cast<TremoloPanel*>(&c) != nullptr; }},
    {12, [](juce::Component& c) { return dynamic_cast<RingModulatorPanel*>(&c) != nullptr; }},
    {13, [](juce::Component& c) { return dynamic_cast<DistortionPanel2*>(&c) != nullptr; }},
};

juce::Rectangle<int> columnOf(int line)
{
    return {340 + 115 * line, 25, 115, 245};
}

// Only visible children that are neither a ComboBox nor a TextButton are kept. That drops each
// line's effect box and solo button, so only panels are counted and a hidden panel is not.
std::vector<juce::Component*> visiblePanels(EffectPanel& host)
{
    std::vector<juce::Component*> shown;
    for (auto* child : host.getChildren())
        if (child->isVisible() && dynamic_cast<juce::ComboBox*>(child) == nullptr &&
            dynamic_cast<juce::TextButton*>(child) == nullptr)
            shown.push_back(child);
    return shown;
}

// The choice is written as the plain value of the line's EFFECT parameter. It is the index into
// panelClasses, while the effect box shows it as id choice + 1.
void setEffect(BramblewayAudioProcessor& processor, int line, int choice)
{
    testing_support::setPlain(processor, lineParameterID(Stem::EFFECT, line), (float) choice);
}

// This fixture has no editor: just a processor and a host on its session. Members initialise in
// declaration order, so processor and session are ready before host uses them.
class EffectPanelHost : public testing::Test
{
protected:
    // Giving the host its size makes it lay out its children. Without it, every bounds check would
    // see empty rectangles.
    void SetUp() override { host.setSize(hostWidth, hostHeight); }

    BramblewayAudioProcessor processor;
    EditorSession& session = processor.editorSession();
    EffectPanel host{processor, session};
};
} // namespace

TEST_F(EffectPanelHost, PlacesTheFilterPanelAndEachLinesHeaderAndEffectColumn)
{
    EXPECT_EQ(session.selectedLine(), 0);
    EXPECT_EQ(host.filterPanel().getLine(), 0);
    EXPECT_EQ(host.filterPanel().getBounds(), juce::Rectangle<int>(0, 0, 340, 270));
    for (int line = 0; line < numLines; ++line)
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(host.soloButtons[line]->getBounds(), juce::Rectangle<int>(340 + 115 * line, 2, 15, 21));
        EXPECT_EQ(host.effectBoxes[line]->getBounds(), juce::Rectangle<int>(357 + 115 * line, 2, 96, 21));
        // The test reads the choice from the parameter rather than assuming a default effect.
        const int choice = (int) testing_support::plainValue(processor, lineParameterID(Stem::EFFECT, line));
        EXPECT_TRUE(panelClasses[(size_t) choice].second(host.effectPanel(line)));
        EXPECT_EQ(host.effectPanel(line).getBounds(), columnOf(line));
        EXPECT_EQ(host.soloButtons[line]->getButtonText(), juce::String(line + 1));
        EXPECT_EQ(host.effectBoxes[line]->getNumItems(), numEffectTypes);
    }
    EXPECT_EQ(host.globalPanel.getBounds(), juce::Rectangle<int>(915, 0, 125, 270));
    // The filter panel of line 0, one effect panel per line and the global panel, and no panel besides.
    EXPECT_EQ(visiblePanels(host).size(), 7u);
    // There are 7 panels plus a solo button and an effect box per line. With five lines that is
    // 17, so no hidden or leftover children are allowed.
    EXPECT_EQ(host.getNumChildComponents(), 7 + 2 * numLines);
}

TEST_F(EffectPanelHost, EveryEffectChoiceShowsItsOwnPanelClassInTheLinesColumn)
{
    for (const auto& [choice, isPanelClass] : panelClasses)
    {
        const int line = choice % numLines;
        SCOPED_TRACE("choice " + std::to_string(choice));
        setEffect(processor, line, choice);
        // resized is called directly after the parameter change, so the swap is checked without
        // pumping the message loop.
        host.resized();

        auto& panel = host.effectPanel(line);
        EXPECT_TRUE(isPanelClass(panel));
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(panel.getBounds(), columnOf(line));
        EXPECT_EQ(host.effectBoxes[line]->getSelectedId(), choice + 1);
        // The panel of the line's previous effect is gone, not hidden.
        EXPECT_EQ(visiblePanels(host).size(), 7u);
        EXPECT_EQ(host.getNumChildComponents(), 7 + 2 * numLines);
    }
}

TEST_F(EffectPanelHost, SelectingALineSwapsTheFilterPanelAndLeavesTheColumnsWhereTheyAre)
{
    for (int line = 0; line < numLines; ++line)
        setEffect(processor, line, line + 1);
    host.resized();

    session.selectLine(3);

    EXPECT_EQ(session.selectedLine(), 3);
    for (int line = 0; line < numLines; ++line)
    {
        SCOPED_TRACE(line);
        EXPECT_TRUE(panelClasses[(size_t) line + 1].second(host.effectPanel(line)));
        EXPECT_EQ(host.effectPanel(line).getBounds(), columnOf(line));
        // Only the selected line's header text is forced to full alpha. The other headers keep
        // their colourarray entry unchanged.
        const auto expectedText = line == 3 ? colourarray[line].withAlpha(1.0f) : colourarray[line];
        EXPECT_EQ(host.effectBoxes[line]->findColour(juce::ComboBox::textColourId), expectedText);
    }
    EXPECT_EQ(host.filterPanel().getLine(), 3);
    EXPECT_TRUE(host.filterPanel().isVisible());
    EXPECT_EQ(host.filterPanel().getBounds(), juce::Rectangle<int>(0, 0, 340, 270));
    EXPECT_EQ(visiblePanels(host).size(), 7u);
}

TEST_F(EffectPanelHost, PaintsEachHeaderInItsLineColourOpaqueOnlyForTheCurrentLine)
{
    session.selectLine(2);
    const auto image = host.createComponentSnapshot(host.getLocalBounds(), true, 1.0f);
    for (int line = 0; line < numLines; ++line)
    {
        SCOPED_TRACE(line);
        // Inside the rounded fill, clear of its corners and of the centred digit.
        const auto probe = host.soloButtons[line]->getBounds().getTopLeft() + juce::Point<int>(3, 3);
        // An unselected header is filled at alpha 128/255 over the black host, so the expected
        // colour is black blended toward the opaque line colour by that amount. The tolerance of 2
        // absorbs rounding.
        const auto alpha = line == 2 ? 1.0f : 128.0f / 255.0f;
        const auto expected = juce::Colours::black.interpolatedWith(colourarray[line].withAlpha(1.0f), alpha);
        const auto actual = image.getPixelAt(probe.x, probe.y);
        EXPECT_NEAR(actual.getRed(), expected.getRed(), 2);
        EXPECT_NEAR(actual.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR(actual.getBlue(), expected.getBlue(), 2);
    }
    // Between two headers the host is black.
    const auto gap = host.effectBoxes[0]->getBounds().getRight() + 1;
    EXPECT_EQ(image.getPixelAt(gap, 12), juce::Colours::black);
}

TEST_F(EditorTest, TheSelectedLinesFilterPanelAndRowFollowTheSession)
{
    auto& host = editor->effectPanel;
    for (int line : {3, 1, 4})
    {
        SCOPED_TRACE(line);
        processor.editorSession().selectLine(line);
        for (auto* row : editor->grids)
            EXPECT_EQ(row->isSelected(), row->getLine() == line) << "row " << row->getLine();
        EXPECT_EQ(host.filterPanel().getLine(), line);
        EXPECT_TRUE(host.filterPanel().isVisible());
    }
}

// Messages are pumped first so the editor's startup work settles. Then the effect change arrives
// as a parameter change, as it would from the host.
TEST_F(EditorTest, AnEffectChangeFromTheHostShowsTheMatchingPanelAndSelectsTheLine)
{
    auto& host = editor->effectPanel;
    testing_support::pumpMessages(50);

    setEffect(processor, 4, 13);
    testing_support::pumpMessages(50);

    auto& panel = host.effectPanel(4);
    EXPECT_NE(dynamic_cast<DistortionPanel2*>(&panel), nullptr);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.getBounds(), columnOf(4));
    EXPECT_EQ(processor.editorSession().selectedLine(), 4);
    EXPECT_EQ(host.filterPanel().getLine(), 4);
    EXPECT_TRUE(host.filterPanel().isVisible());
    // The 1-based box id for effect 13 is 14.
    EXPECT_EQ(host.effectBoxes[4]->getSelectedId(), 14);
}

TEST_F(EditorTest, TheHeaderSoloButtonAndTheRowSoloButtonMoveTogether)
{
    // Clicks are only delivered once the editor is on the desktop.
    putOnDesktop();
    auto& host = editor->effectPanel;

    click(*host.soloButtons[2]);
    EXPECT_EQ(plain(Stem::SOLOSELECT, 2), 1.0f);
    EXPECT_TRUE(editor->grids[2]->soloButton.getToggleState());

    click(editor->grids[2]->soloButton);
    EXPECT_EQ(plain(Stem::SOLOSELECT, 2), 0.0f);
    EXPECT_FALSE(host.soloButtons[2]->getToggleState());
}
