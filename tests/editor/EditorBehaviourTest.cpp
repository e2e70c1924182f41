// What the rows and the all-lines strip do when used: clicks go through the editor's window, so a press
// reaches the block, the row and every listening level exactly as a user's would.

#include "EditorFixture.h"

#include <set>

namespace
{
// Normalised values of every parameter in the processor's order, so one comparison covers them
// all.
std::vector<float> allParameterValues(BramblewayAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// Each line's solo gain as the mixer holds it, read atomically.
std::array<int, numLines> soloGains(testing_support::OpenProcessor& processor)
{
    std::array<int, numLines> gains{};
    for (size_t i = 0; i < gains.size(); ++i)
        gains[i] = processor.mixer.soloGains[i].load();
    return gains;
}
} // namespace

TEST(EditorOpening, ChangesNoParameterAndStartsTheStripAtNeutralValues)
{
    BramblewayAudioProcessor processor;
    for (int line = 0; line < numLines; ++line)
        testing_support::setPlain(processor, lineParameterID(Stem::SOLOSELECT, line),
                                  line == 3 ? 1.0f : 0.0f);
    const auto before = allParameterValues(processor);

    // The editor is owned here and destroyed before the processor, which is declared earlier.
    std::unique_ptr<juce::AudioProcessorEditor> owner(processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<BramblewayAudioProcessorEditor&>(*owner);
    // Lets asynchronous updates from the attachments run before anything is checked.
    testing_support::pumpMessages(50);

    EXPECT_EQ(allParameterValues(processor), before);
    EXPECT_EQ(processor.editorSession().selectedLine(), 0);
    for (auto* row : editor.grids)
        EXPECT_FALSE(row->isSelected()) << "row " << row->getLine();
    EXPECT_TRUE(editor.grids[3]->soloButton.getToggleState());

    auto& strip = editor.allPanel;
    // The all-lines strip shows neutral values whatever the lines hold: grid count 1, knobs at 0,
    // boxes with no item selected (id 0).
    EXPECT_EQ(strip.gridNumKnob.getValue(), 1.0);
    for (auto* knob : {&strip.volumeKnob, &strip.panKnob, &strip.attackKnob, &strip.decayKnob})
        EXPECT_EQ(knob->getValue(), 0.0);
    for (auto* box : {&strip.speedBox, &strip.durationBox, &strip.effectBox})
        EXPECT_EQ(box->getSelectedId(), 0);
}

TEST_F(EditorTest, ABlockClickTogglesTheBlockAndSelectsTheLineInTheSamePress)
{
    putOnDesktop();
    auto& row = *editor->grids[2];

    click(*row.blocks[5]);
    EXPECT_EQ(block(2, 5), 1.0f);
    EXPECT_EQ(processor.editorSession().selectedLine(), 2);
    for (auto* r : editor->grids)
        EXPECT_EQ(r->isSelected(), r->getLine() == 2) << "row " << r->getLine();
    // The selected row's effect text is the line's colour at full alpha; once another row is
    // selected, it goes back to the colour as stored.
    EXPECT_EQ(row.effectBox.findColour(juce::ComboBox::textColourId), colourarray[2].withAlpha(1.0f));

    click(*row.blocks[5]);
    EXPECT_EQ(block(2, 5), 0.0f);

    // A press on the row itself, outside every child, selects too.
    auto& other = *editor->grids[4];
    // A point inside the row away from every child, so the row itself takes the press.
    click(other, {30, 5});
    EXPECT_EQ(processor.editorSession().selectedLine(), 4);
    EXPECT_TRUE(other.isSelected());
    EXPECT_FALSE(row.isSelected());
    EXPECT_EQ(row.effectBox.findColour(juce::ComboBox::textColourId), colourarray[2]);
}

TEST_F(EditorTest, ChangingARowsEffectSelectsItsLine)
{
    // Box ids are the plain index plus one, so effect 9 shows item 10; a parameter change alone
    // selects the line.
    setPlain(Stem::EFFECT, 3, 9.0f);
    EXPECT_EQ(editor->grids[3]->effectBox.getSelectedId(), 10);
    EXPECT_EQ(processor.editorSession().selectedLine(), 3);
    EXPECT_TRUE(editor->grids[3]->isSelected());
}

TEST_F(EditorTest, AllLinesControlsSetTheirSettingOnEveryLine)
{
    auto& strip = editor->allPanel;
    // The helpers return closures, so each case sets its control with synchronous notification and
    // the parameters change before they are checked.
    const auto knob = [](CustomRoratySlider& k, double v)
    { return [&k, v] { k.setValue(v, juce::sendNotificationSync); }; };
    const auto box = [](juce::ComboBox& b, int id)
    { return [&b, id] { b.setSelectedId(id, juce::sendNotificationSync); }; };

    struct Case
    {
        const char* name;
        std::function<void()> use;
        int stem;
        float expected;
    };
    // Box id n sets the plain value n - 1 on every line, e.g. duration item 24 gives 23 and effect
    // item 14 gives 13.
    const Case cases[] = {
        {"grid count", knob(strip.gridNumKnob, 7.0), Stem::GridNum, 7.0f},
        {"volume", knob(strip.volumeKnob, -12.5), Stem::LineVolume, -12.5f},
        {"speed, first item", box(strip.speedBox, 1), Stem::Speed, 0.0f},
        {"duration, last item", box(strip.durationBox, 24), Stem::Dur, 23.0f},
        {"effect, NO EFFECT", box(strip.effectBox, 1), Stem::EFFECT, 0.0f},
        {"effect, DISTORTION", box(strip.effectBox, 14), Stem::EFFECT, 13.0f},
        {"pan", knob(strip.panKnob, -0.4), Stem::LINEPAN, -0.4f},
        {"attack", knob(strip.attackKnob, 0.3), Stem::LINEVOLATTACK, 0.3f},
        {"decay", knob(strip.decayKnob, 0.6), Stem::LINEVOLDECAY, 0.6f},
    };
    for (const auto& c : cases)
    {
        c.use();
        for (int line = 0; line < numLines; ++line)
            EXPECT_NEAR(plain(c.stem, line), c.expected, 1e-5f) << c.name << ", line " << line;
    }
    // The rows follow through their attachments.
    EXPECT_EQ(editor->grids[4]->gridNumKnob.getValue(), 7.0);
    // Effect item 14, set last from the strip, shows on row 0 through that row's own attachment.
    EXPECT_EQ(editor->grids[0]->effectBox.getSelectedId(), 14);
}

TEST_F(EditorTest, LineButtonClearsALineWithBlocksOnAndFillsAnEmptyOneAtRandom)
{
    putOnDesktop();
    // A fixed seed makes the random fill repeatable.
    juce::Random::getSystemRandom().setSeed(17);
    setBlock(1, 31, true);
    setBlock(0, 7, true);
    auto& lineButton = editor->allPanel.lineButtons[1];

    click(lineButton);
    for (int step = 0; step < numBlocks; ++step)
        EXPECT_EQ(block(1, step), 0.0f) << "step " << step;

    // The line is now empty, so the same button fills it at random.
    click(lineButton);
    int on = 0;
    for (int step = 0; step < numBlocks; ++step)
    {
        const float value = block(1, step);
        EXPECT_TRUE(value == 0.0f || value == 1.0f) << value;
        on += value == 1.0f ? 1 : 0;
        // Each block's toggle follows its parameter.
        EXPECT_EQ(editor->grids[1]->blocks[step]->getToggleState(), value == 1.0f) << "step " << step;
    }
    // 32 fair coins: anything but all heads or all tails.
    EXPECT_GT(on, 0);
    EXPECT_LT(on, numBlocks);

    EXPECT_EQ(block(0, 7), 1.0f) << "other lines are left alone";
    EXPECT_EQ(block(2, 7), 0.0f) << "other lines are left alone";
}

TEST_F(EditorTest, EachRandButtonDrawsEveryLineItsOwnLegalValue)
{
    putOnDesktop();
    // A fixed seed keeps the draws repeatable.
    juce::Random::getSystemRandom().setSeed(5);
    const int stems[] = {Stem::GridNum, Stem::LineVolume, Stem::Speed,         Stem::Dur,
                         Stem::EFFECT,  Stem::LINEPAN,    Stem::LINEVOLATTACK, Stem::LINEVOLDECAY};

    for (size_t i = 0; i < std::size(stems); ++i)
    {
        const int stem = stems[i];
        const auto name = valueTreeNames[stem];
        // Rand button i belongs to stems[i], so the stems list follows the buttons' order.
        click(editor->allPanel.randButtons[i]);

        std::set<float> drawn;
        for (int line = 0; line < numLines; ++line)
        {
            const auto range = processor.getParameterTree().getParameterRange(lineParameterID(stem, line));
            const float value = plain(stem, line);
            EXPECT_GE(value, range.start) << name << line;
            EXPECT_LE(value, range.end) << name << line;
            // Snapping leaves the value unchanged only if it already lies on the parameter's legal
            // steps.
            EXPECT_NEAR(range.snapToLegalValue(value), value, 1e-4f) << name << line;
            drawn.insert(value);
        }
        // Five lines sharing one value would mean a single draw was copied to every line.
        EXPECT_GT(drawn.size(), 1u) << name << ": one draw shared by all lines";
    }
}

TEST_F(EditorTest, SoloButtonsDecideWhichLinesAreHeard)
{
    putOnDesktop();
    using Gains = std::array<int, numLines>;
    struct Step
    {
        int line;
        Gains expected;
    };
    const Step steps[] = {
        {1, {0, 1, 0, 0, 0}},
        {3, {0, 1, 0, 1, 0}},
        {1, {0, 0, 0, 1, 0}},
        {3, {1, 1, 1, 1, 1}}, // the last solo off: everybody is heard again
    };
    for (const auto& step : steps)
    {
        click(editor->grids[step.line]->soloButton);
        EXPECT_EQ(soloGains(processor), step.expected) << "after solo on line " << step.line;
        // Pressing a solo button also selects its line.
        EXPECT_EQ(processor.editorSession().selectedLine(), step.line);
    }
    EXPECT_EQ(plain(Stem::SOLOSELECT, 1), 0.0f);

    click(editor->grids[2]->soloButton);
    EXPECT_EQ(plain(Stem::SOLOSELECT, 2), 1.0f);
}

TEST_F(EditorTest, DoubleClickOnARowOpensTheModulationScreenForItsEffect)
{
    putOnDesktop();
    setPlain(Stem::EFFECT, 2, 0.0f);
    const auto headerBounds = editor->header.getBounds();
    const auto stripBounds = editor->allPanel.getBounds();

    // A click count of 2 makes a double click at a point on the row away from its children.
    click(*editor->grids[2], {30, 5}, 2);
    auto& screen = editor->modulationPanel;
    ASSERT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.getEffectType(), 0) << "NO EFFECT opens with effect index 0";
    EXPECT_EQ(screen.getLine(), 2);
    EXPECT_EQ(screen.title.getText(), "FILTER (3)");
    for (auto* row : editor->grids)
        EXPECT_FALSE(row->isVisible()) << "row " << row->getLine();
    EXPECT_TRUE(editor->header.isVisible());
    EXPECT_TRUE(editor->allPanel.isVisible());
    EXPECT_TRUE(editor->effectPanel.isVisible());
    // Opening the screen leaves the header and the strip where they were.
    EXPECT_EQ(editor->header.getBounds(), headerBounds);
    EXPECT_EQ(editor->allPanel.getBounds(), stripBounds);

    // A request while the screen is open is ignored.
    processor.editorSession().setEffectModulationScreen(9, 4);
    EXPECT_EQ(screen.getLine(), 2);
    EXPECT_EQ(screen.getEffectType(), 0);

    click(screen.closeButton);
    EXPECT_FALSE(screen.isVisible());
    for (auto* row : editor->grids)
        EXPECT_TRUE(row->isVisible()) << "row " << row->getLine();

    processor.editorSession().setEffectModulationScreen(9, 4);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.title.getText(), "REPEATER (5)");
}
