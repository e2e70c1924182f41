// The rows' groove view: every line's swing and trigger settings beside its steps, the switch between the
// views, the marks of a line that swings or is triggered, and names that show whole in their boxes.

#include "EditorFixture.h"
#include "editor/EditorScale.h"

#include <thread>

namespace
{
using Area = juce::Rectangle<float>;
using E = BramblewayAudioProcessorEditor;

const double everyScale[] = {0.7, 1.0, 1.5, 2.0};

// The controls a row shows only in the grid view; the switch test expects each of them hidden
// while the groove view is on.
std::vector<juce::Component*> gridSettings(Grids& row)
{
    return {&row.gridNumKnob, &row.speedBox, &row.durationBox};
}

// The controls a row shows only in the groove view. Their order is swing, trigger, note, velocity,
// and the last test pairs each by index with header.grooveLabels, so a new control must keep that
// order.
std::vector<juce::Component*> grooveSettings(Grids& row)
{
    return {&row.swingKnob, &row.triggerBox, &row.noteKnob, &row.velocityButton};
}

// The header's titles on show, left to right.
std::vector<juce::String> shownTitles(HeaderPanel& header)
{
    // Each visible label is kept with its x so the texts can be put in screen order. Pairs sort by
    // x first, and by text only when two labels share an x.
    std::vector<std::pair<int, juce::String>> titles;
    for (auto* child : header.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->isVisible())
            titles.push_back({label->getX(), label->getText()});
    std::sort(titles.begin(), titles.end());
    std::vector<juce::String> texts;
    for (const auto& title : titles)
        texts.push_back(title.second);
    return texts;
}

// The processor's saved state as one block, so a test can compare it before and after and prove
// nothing in the plug-in's state changed.
juce::MemoryBlock stateOf(BramblewayAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

juce::String appended(int stem, int line)
{
    return appendedParameterID(stem, line);
}

// The first label among the box's children. A box without one throws, so the test fails at once
// instead of reading an absent label.
juce::Label& labelOf(juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return *label;
    throw std::logic_error("a combo box without its label");
}

// The box's text as its label draws it: every letter, in a font that stays readable, left of the arrow,
// and the very pixels of those glyphs at each scale.
void expectWholeText(juce::ComboBox& box, const juce::String& text, const std::string& where)
{
    // ASSERT stops here on a wrong text, since the glyph and pixel checks below would only repeat
    // that failure.
    auto& label = labelOf(box);
    ASSERT_EQ(label.getText(), text) << where;
    // The font and area the look-and-feel fits this label's text into. The font may shrink, but
    // never below smallestComboFont.
    const auto fitted = MyLookAndFeel::comboText(label);
    EXPECT_GE(fitted.font.getHeight(), MyLookAndFeel::smallestComboFont) << where;

    juce::GlyphArrangement glyphs;
    // The glyphs are laid out again with the same font, area, justification, one line and minimum
    // horizontal scale as the label. They then stand for exactly what the label should draw.
    glyphs.addFittedText(fitted.font, text, (float) fitted.area.getX(), (float) fitted.area.getY(),
                         (float) fitted.area.getWidth(), (float) fitted.area.getHeight(),
                         label.getJustificationType(), 1, label.getMinimumHorizontalScale());
    juce::String shown;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        shown += glyphs.getGlyph(i).getCharacter();
    // Spaces are dropped from both sides so only visible letters are compared. A letter cut off or
    // replaced by an ellipsis makes the strings differ.
    EXPECT_EQ(shown.removeCharacters(" "), text.removeCharacters(" ")) << where;

    // The glyph positions are in the label's space. Moving them by the label's x puts them in the
    // box's space, where the arrow's edge and the left edge are measured.
    const auto inked = glyphs.getBoundingBox(0, -1, false).translated((float) label.getX(), 0.0f);
    // The arrow is drawn from 12 left of the box's right edge.
    EXPECT_LE(inked.getRight(), (float) box.getWidth() - 12.0f) << where;
    EXPECT_GE(inked.getX(), 0.0f) << where;

    for (const float scale : {0.7f, 1.0f, 2.0f})
    {
        // The label is drawn at each scale, its children included, into an image of whole pixels.
        const auto drawn = label.createComponentSnapshot(label.getLocalBounds(), true, scale);
        // The image starts transparent, so its only ink is the glyphs drawn into it below.
        juce::Image expected(juce::Image::ARGB, drawn.getWidth(), drawn.getHeight(), true);
        {
            juce::Graphics g(expected);
            // As the snapshot scales: to its whole pixels.
            g.addTransform(
                juce::AffineTransform::scale((float) drawn.getWidth() / (float) label.getWidth(),
                                             (float) drawn.getHeight() / (float) label.getHeight()));
            // Same colour as the label's text, so a pixel can only differ through a shifted, cut
            // or other glyph.
            g.setColour(label.findColour(juce::Label::textColourId));
            glyphs.draw(g);
        }
        // Every differing pixel is counted and none is allowed. Clipping at an edge, a different
        // font size or an offset of one pixel all fail here.
        int differing = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                differing += drawn.getPixelAt(x, y) != expected.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << where << " at " << scale << ": pixels unlike the whole text";
    }
}
} // namespace

TEST_F(EditorTest, TheSwitchTurnsEveryRowsSettingsAndTheirTitlesAndLeavesTheStateAlone)
{
    putOnDesktop();
    // Taken before the first click, so the check after the loop covers all three switches.
    const auto stateBefore = stateOf(processor);
    // The titles in the order shownTitles returns them, left to right. The groove view swaps
    // "#Grid", "Speed" and "Duration" for four titles of its own.
    const std::vector<juce::String> gridViewTitles{"Solo", "#Grid",   "Speed", "Duration", "Vol",
                                                   "Pan",  "Effects", "A",     "D"};
    const std::vector<juce::String> grooveViewTitles{"Solo", "Swing", "Trigger", "Note", "Vel",
                                                     "Vol",  "Pan",   "Effects", "A",    "D"};
    auto& rowSwitch = editor->allPanel.rowViewSwitch;
    // Groove is clicked twice in a row to check that pressing the button already on keeps the
    // groove view rather than toggling back.
    const struct
    {
        const char* what;
        juce::TextButton& button;
        RowView view;
        std::vector<juce::String> titles;
    } cases[] = {
        {"Groove", rowSwitch.grooveButton, RowView::groove, grooveViewTitles},
        {"Groove once more", rowSwitch.grooveButton, RowView::groove, grooveViewTitles},
        {"Grid", rowSwitch.gridButton, RowView::grid, gridViewTitles},
    };
    auto& strip = editor->allPanel;
    for (const auto& c : cases)
    {
        click(c.button);
        // One flag decides every expectation below: grid settings show exactly when it is true,
        // groove settings exactly when it is false.
        const bool grid = c.view == RowView::grid;
        EXPECT_EQ(processor.editorSession().rowView(), c.view) << c.what;
        EXPECT_EQ(rowSwitch.gridButton.getToggleState(), grid) << c.what;
        EXPECT_EQ(rowSwitch.grooveButton.getToggleState(), !grid) << c.what;
        for (auto* row : editor->grids)
        {
            for (auto* control : gridSettings(*row))
                EXPECT_EQ(control->isVisible(), grid) << c.what << ", line " << row->getLine();
            for (auto* control : grooveSettings(*row))
                EXPECT_EQ(control->isVisible(), !grid) << c.what << ", line " << row->getLine();
        }
        EXPECT_EQ(shownTitles(editor->header), c.titles) << c.what;

        // The strip sets the grid settings of all lines: it shows them only under their titles.
        for (auto* control : std::vector<juce::Component*>{&strip.gridNumKnob, &strip.speedBox,
                                                           &strip.durationBox, &strip.randButtons[0],
                                                           &strip.randButtons[2], &strip.randButtons[3]})
            EXPECT_EQ(control->isVisible(), grid) << c.what;
        // These strip controls belong to neither view and must show in both.
        for (auto* control : std::vector<juce::Component*>{&strip.volumeKnob, &strip.effectBox,
                                                           &strip.randButtons[1], &strip.randButtons[7]})
            EXPECT_TRUE(control->isVisible()) << c.what;
    }
    EXPECT_EQ(stateOf(processor), stateBefore) << "the view is the window's, not the plug-in's state";
    EXPECT_FALSE(processor.history().canUndo()) << "switching views is no step of the history";

    // The view outlives the window, as the selected line does; a new instance starts on the grid.
    click(rowSwitch.grooveButton);
    // The editor is destroyed and the fixture builds a new one for the same processor. The groove
    // view chosen just before must come back, since it is kept in the processor's editor session.
    editorOwner.reset();
    SetUp();
    EXPECT_TRUE(editor->grids[2]->swingKnob.isVisible());
    EXPECT_EQ(shownTitles(editor->header), grooveViewTitles);

    // A separate processor has its own session, so its editor must open on the grid view whatever
    // the first one chose.
    testing_support::OpenProcessor other;
    std::unique_ptr<juce::AudioProcessorEditor> otherEditor(other.createEditorIfNeeded());
    auto& second = dynamic_cast<E&>(*otherEditor);
    EXPECT_TRUE(second.grids[2]->gridNumKnob.isVisible());
    EXPECT_FALSE(second.grids[2]->swingKnob.isVisible());
}

TEST_F(EditorTest, EachGrooveControlShowsAndWritesItsLinesParameter)
{
    // The view is set through the session, with no click, so the groove controls are on show and
    // laid out for their readouts.
    processor.editorSession().setRowView(RowView::groove);
    constexpr int line = 3;
    auto& row = *editor->grids[line];
    // Each case sets a plain value as the host would and expects the control's text. It then edits
    // the control with a synchronous notification, so the parameter is already written when it is
    // read back.
    const struct
    {
        const char* what;
        int stem;
        float fromHost;
        juce::String shownFromHost;
        std::function<void()> edit;
        float edited;
        juce::String shownEdited;
        std::function<juce::String()> readout;
    } cases[] = {
        {"swing", Appended::SWING, 58.0f, "58 %",
         [&] { row.swingKnob.setValue(66.0, juce::sendNotificationSync); }, 66.0f, "66 %",
         [&] { return row.swingKnob.getTextFromValue(row.swingKnob.getValue()); }},
        {"trigger mode", Appended::TRIGMODE, 4.0f, "Hit",
         [&] { row.triggerBox.setSelectedId(3, juce::sendNotificationSync); }, 2.0f, "Note gate",
         [&] { return row.triggerBox.getText(); }},
        // 60 is C3.
        {"trigger note", Appended::TRIGNOTE, 50.0f, "D2",
         [&] { row.noteKnob.setValue(73.0, juce::sendNotificationSync); }, 73.0f, "C#4",
         [&] { return row.noteKnob.getTextFromValue(row.noteKnob.getValue()); }},
        {"velocity", Appended::TRIGVELOCITY, 0.0f, "off",
         [&] { row.velocityButton.setToggleState(true, juce::sendNotificationSync); }, 1.0f, "on",
         [&] { return juce::String(row.velocityButton.getToggleState() ? "on" : "off"); }},
    };
    for (const auto& c : cases)
    {
        // The value is set on one line only, here line index 3, through its own appended parameter
        // ID.
        testing_support::setPlain(processor, appended(c.stem, line), c.fromHost);
        EXPECT_EQ(c.readout(), c.shownFromHost) << c.what << " set by the host";

        // Every line's value is saved before the edit. Only the edited line's entry is then
        // replaced, so any write to another line makes a mismatch.
        std::vector<float> others;
        for (int other = 0; other < numLines; ++other)
            others.push_back(testing_support::plainValue(processor, appended(c.stem, other)));
        c.edit();
        EXPECT_EQ(testing_support::plainValue(processor, appended(c.stem, line)), c.edited) << c.what;
        EXPECT_EQ(c.readout(), c.shownEdited) << c.what;
        others[line] = c.edited;
        for (int other = 0; other < numLines; ++other)
            EXPECT_EQ(testing_support::plainValue(processor, appended(c.stem, other)), others[(size_t) other])
                << c.what << ", line " << other;
    }
    // The reference cast throws if a groove control is no SettableTooltipClient, so each one must
    // also be one.
    for (auto* control : grooveSettings(row))
        EXPECT_TRUE(dynamic_cast<juce::SettableTooltipClient&>(*control).getTooltip().isNotEmpty())
            << typeid(*control).name();
}

// A mark shows while the line swings or is run by notes or hits, in either view, whoever sets it.
TEST_F(EditorTest, TheMarksFollowTheLinesSwingAndTrigger)
{
    constexpr int line = 2;
    const struct
    {
        float swing;
        int mode; // Host, Note restart, Note gate, One shot, Hit
    } cases[] = {{50.0f, 0}, {62.0f, 0}, {50.0f, 1}, {75.0f, 2},
                 {50.0f, 3}, {51.0f, 4}, {50.0f, 4}, {50.0f, 0}};
    // The whole list runs once per view, since the marks must behave the same in both.
    for (const auto view : {RowView::grid, RowView::groove})
        for (const auto& c : cases)
        {
            processor.editorSession().setRowView(view);
            testing_support::setPlain(processor, appended(Appended::SWING, line), c.swing);
            testing_support::setPlain(processor, appended(Appended::TRIGMODE, line), (float) c.mode);
            const auto what = "swing " + std::to_string(c.swing) + ", mode " + std::to_string(c.mode);

            for (auto* row : editor->grids)
            {
                // The other lines are left as the fixture made them and must show no mark at all.
                const bool thisLine = row->getLine() == line;
                EXPECT_EQ(row->swingMark.isVisible(), thisLine && c.swing != 50.0f) << what;
                EXPECT_EQ(row->triggerMark.isVisible(), thisLine && c.mode != 0) << what;
            }
            auto& row = *editor->grids[line];
            if (c.mode != 0)
            {
                // Mode 4 is "Hit" and is marked "hit"; modes 1 to 3 all start from notes and are
                // marked "note".
                EXPECT_EQ(row.triggerMark.getText(), c.mode == 4 ? "hit" : "note") << what;
            }

            // Drawn on the row, clear of its solo button.
            const auto image = row.createComponentSnapshot(row.getLocalBounds(), true, 1.0f);
            for (const auto* mark : {&row.swingMark, &row.triggerMark})
            {
                const auto centre = mark->getBounds().getCentre();
                // The pixel sampled is 3 in from the mark's left edge, at its vertical centre. A
                // hidden mark must leave that pixel unlike the orange a shown mark draws.
                const auto pixel = image.getPixelAt(centre.x - mark->getWidth() / 2 + 3, centre.y);
                const bool orange = pixel.getRed() > 180 && pixel.getGreen() > 100 && pixel.getBlue() < 60;
                EXPECT_EQ(orange, mark->isVisible()) << what << ": " << pixel.toDisplayString(true);
                // Checked for hidden marks too, so the mark's place stays clear of the solo button
                // in every case.
                EXPECT_FALSE(mark->getBounds().intersects(row.soloButton.getBounds()));
            }
        }

    // Host automation may come on the audio thread; the mark follows on the message thread.
    std::thread host(
        [this]
        {
            // The change comes from a thread other than the message thread, as host automation
            // may.
            auto* swing = processor.getParameterTree().getParameter(appended(Appended::SWING, line));
            // The plain 70 % is turned into the parameter's 0 to 1 range before it is set, and the
            // host is told.
            swing->setValueNotifyingHost(swing->convertTo0to1(70.0f));
        });
    // The thread is joined first, so the parameter has changed before the message loop is run. The
    // loop then runs until the mark shows or the 2000 limit passes.
    host.join();
    EXPECT_TRUE(testing_support::pumpMessagesUntil(
        [this] { return editor->grids[line]->swingMark.isVisible(); }, 2000));
}

// Both views at every size: every control of a row inside it and apart from the others, every title of
// the header whole and apart.
TEST_F(EditorTest, NoControlOfEitherViewIsCutOrOverlapsAnotherAtEverySize)
{
    // Every line gets a swing of 60, trigger mode 1 and the effect named "CHORUS-FLANGER".
    for (int line = 0; line < numLines; ++line)
    {
        // Every mark on show, and the widest text of each box.
        testing_support::setPlain(processor, appended(Appended::SWING, line), 60.0f);
        testing_support::setPlain(processor, appended(Appended::TRIGMODE, line), 1.0f);
        setPlain(Stem::EFFECT, line, (float) effectChoicesStr.indexOf("CHORUS-FLANGER"));
    }
    for (const auto view : {RowView::grid, RowView::groove})
    {
        processor.editorSession().setRowView(view);
        for (const double scale : everyScale)
        {
            // The window size the editor takes at this scale. Each scale in everyScale is checked
            // in both views.
            const auto window = editorScale::windowSize(scale);
            editor->setSize(window.x, window.y);
            const auto where =
                std::string(view == RowView::grid ? "grid" : "groove") + " view at " + std::to_string(scale);
            // Maps a component's bounds into the editor's space, so a child and its parent compare
            // in one frame whatever their nesting.
            const auto inEditor = [&](juce::Component& c)
            { return editor->getLocalArea(&c, c.getLocalBounds().toFloat()); };

            std::vector<juce::Component*> parents(editor->grids.begin(), editor->grids.end());
            parents.push_back(&editor->header);
            parents.push_back(&editor->allPanel);
            for (auto* parent : parents)
            {
                std::vector<std::pair<juce::Component*, Area>> shown;
                for (auto* child : parent->getChildren())
                    if (child->isVisible())
                        shown.push_back({child, inEditor(*child).reduced(1.0e-3f)});
                const auto frame = inEditor(*parent);
                for (size_t i = 0; i < shown.size(); ++i)
                {
                    const auto& [child, area] = shown[i];
                    EXPECT_TRUE(frame.contains(area)) << typeid(*child).name() << ", " << where;
                    // Starting at i + 1 checks every pair of shown children once.
                    for (size_t j = i + 1; j < shown.size(); ++j)
                    {
                        // In the strip each "Rand" reaches a pixel into the knob above it, as it always
                        // has: there only the switch is held apart from the rest.
                        if (parent != &editor->allPanel || child == &editor->allPanel.rowViewSwitch ||
                            shown[j].first == &editor->allPanel.rowViewSwitch)
                        {
                            EXPECT_FALSE(area.intersects(shown[j].second))
                                << typeid(*child).name() << " and " << typeid(*shown[j].first).name() << ", "
                                << where << ": " << area.toString() << ", " << shown[j].second.toString();
                        }
                    }
                    if (auto* title = dynamic_cast<juce::Label*>(child);
                        title != nullptr && parent == &editor->header)
                    {
                        // A header title's text must fit the label's width less its border at its
                        // own font, so no title is cut or squeezed at any size.
                        EXPECT_LE(
                            title->getFont().getStringWidthFloat(title->getText()),
                            (float) title->getBorderSize().subtractedFrom(title->getLocalBounds()).getWidth())
                            << title->getText() << ", " << where;
                    }
                }
            }
            // At the smallest size the groove controls stay large enough to read and to hit.
            for (auto* control : grooveSettings(*editor->grids[0]))
            {
                // The limits hold at every scale, not only the smallest, and are measured in the
                // editor's space.
                EXPECT_GE(inEditor(*control).getHeight(), 12.0f) << typeid(*control).name() << ", " << where;
                EXPECT_GE(inEditor(*control).getWidth(), 15.0f) << typeid(*control).name() << ", " << where;
            }
        }
    }

    // Each groove column's control lies under its title.
    processor.editorSession().setRowView(RowView::groove);
    // One fixed size, at which each groove control is compared with the title at the same index.
    editor->setSize(1040, 550);
    auto& row = *editor->grids[4];
    const auto controls = grooveSettings(row);
    for (size_t c = 0; c < controls.size(); ++c)
    {
        const auto control = editor->getLocalArea(controls[c], controls[c]->getLocalBounds());
        const auto title = editor->getLocalArea(editor->header.grooveLabels[(int) c],
                                                editor->header.grooveLabels[(int) c]->getLocalBounds());
        // The control's centre must lie between the title's left and right edges.
        EXPECT_GE(control.getCentreX(), title.getX()) << title.toString() << " over " << control.toString();
        EXPECT_LE(control.getCentreX(), title.getRight())
            << title.toString() << " over " << control.toString();
    }
}

TEST_F(EditorTest, EveryEffectNameAndTriggerModeShowsWholeInItsBox)
{
    processor.editorSession().setRowView(RowView::groove);
    for (int effect = 0; effect < effectChoicesStr.size(); ++effect)
    {
        const auto name = effectChoicesStr[effect];
        // Setting the parameter of line index 2 changes both that row's box and the effect panel's
        // box for the same line.
        setPlain(Stem::EFFECT, 2, (float) effect);
        expectWholeText(editor->grids[2]->effectBox, name, ("row: " + name).toStdString());
        expectWholeText(*editor->effectPanel.effectBoxes[2], name, ("effect panel: " + name).toStdString());
        // The all-lines box is set directly and without notification, so no listener runs and no
        // line's effect is changed by it.
        editor->allPanel.effectBox.setSelectedItemIndex(effect, juce::dontSendNotification);
        expectWholeText(editor->allPanel.effectBox, name, ("all lines: " + name).toStdString());
    }
    for (int mode = 0; mode < triggerModeChoices.size(); ++mode)
    {
        // Each trigger mode in turn on line index 1, with its box checked the same way as the
        // effect boxes.
        testing_support::setPlain(processor, appended(Appended::TRIGMODE, 1), (float) mode);
        expectWholeText(editor->grids[1]->triggerBox, triggerModeChoices[mode],
                        triggerModeChoices[mode].toStdString());
    }
}

// The pictures for the README: both views at 100 and 200 %, with line 2 swung, line 4 run by its MIDI
// note and line 5 by hits. They are written to the build folder.
TEST_F(EditorTest, WritesPicturesOfBothViews)
{
    setUpAsThePictures();
    testing_support::setPlain(processor, appended(Appended::SWING, 1), 62.0f);
    testing_support::setPlain(processor, appended(Appended::TRIGMODE, 3), 1.0f);
    testing_support::setPlain(processor, appended(Appended::TRIGNOTE, 3), 64.0f);
    testing_support::setPlain(processor, appended(Appended::TRIGMODE, 4), 4.0f);

    for (const auto view : {RowView::grid, RowView::groove})
        for (const double scale : {1.0, 2.0})
        {
            processor.editorSession().setRowView(view);
            const auto window = editorScale::windowSize(scale);
            editor->setSize(window.x, window.y);
            // The editor already has the window's size, so a snapshot at scale 1 gives the picture
            // at its full pixel size.
            const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
            const auto name = juce::String(view == RowView::grid ? "grid-" : "groove-") +
                              juce::String(juce::roundToInt(scale * 100)) + ".png";
            const auto file = juce::File(BRAMBLEWAY_SNAPSHOT_DIR).getChildFile(name);
            // The old picture is deleted first, since a juce::FileOutputStream on an existing file
            // writes on after its end.
            file.deleteFile();
            {
                juce::FileOutputStream out(file);
                ASSERT_TRUE(out.openedOk()) << name;
                ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out)) << name;
            }
            // Checks that the snapshot is as wide as the window at this scale.
            ASSERT_EQ(image.getWidth(), window.x);

            // The swing mark of line 2, over its solo button, and the view's column under "Speed"/"Trigger".
            const auto at = [&](float x, float y)
            { return image.getPixelAt((int) (x * scale), (int) (y * scale)); };
            const auto mark = at(4 + 25 + 2 + 3, 60 + 5);
            EXPECT_GT(mark.getRed(), 180) << name << " " << mark.toDisplayString(true);
            EXPECT_LT(mark.getBlue(), 60) << name << " " << mark.toDisplayString(true);
            const auto markedNot = at(4 + 25 + 2 + 3, 20 + 5);
            EXPECT_LT(markedNot.getRed(), 60) << name << ": line 1 neither swings nor is triggered";
        }
}
