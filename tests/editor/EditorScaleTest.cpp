// The editor at other sizes: its 100 % layout scaled as a whole, resized by its corner within its limits
// and proportions, the size kept in the processor's state, and button texts that fit at every size.

#include "EditorFixture.h"
#include "EngineDisplay.h"
#include "editor/EditorScale.h"

#include <functional>
#include <map>

namespace
{
using Area = juce::Rectangle<float>;
using E = BramblewayAudioProcessorEditor;

struct ScaleCase
{
    double scale;
    juce::Point<int> window;
    const char* snapshot;
};
const ScaleCase scales[] = {
    {0.7, {728, 385}, "editor-70.png"},
    {1.5, {1560, 825}, "editor-150.png"},
    {2.0, {2080, 1100}, "editor-200.png"},
    {1.0, {1040, 550}, "editor-100.png"},
};

// Every component on the editor's canvas, by where it lies in the editor.
std::map<const juce::Component*, Area> areasInEditor(E& editor)
{
    std::map<const juce::Component*, Area> areas;
    std::function<void(juce::Component&)> visit = [&](juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            areas[child] = editor.getLocalArea(child, child->getLocalBounds().toFloat());
            visit(*child);
        }
    };
    visit(editor.canvas);
    return areas;
}

testing::AssertionResult sameArea(const Area& actual, const Area& expected)
{
    const float tolerance = 1.0e-3f;
    if (std::abs(actual.getX() - expected.getX()) <= tolerance &&
        std::abs(actual.getY() - expected.getY()) <= tolerance &&
        std::abs(actual.getWidth() - expected.getWidth()) <= tolerance &&
        std::abs(actual.getHeight() - expected.getHeight()) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.toString() << " instead of " << expected.toString();
}

void writeSnapshot(const juce::Image& image, const char* name)
{
    const auto file = juce::File(BRAMBLEWAY_SNAPSHOT_DIR).getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk()) << name;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out)) << name;
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor(BramblewayAudioProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditorIfNeeded());
}

juce::Point<int> sizeOf(const juce::Component& component)
{
    return {component.getWidth(), component.getHeight()};
}

juce::MemoryBlock stateOf(BramblewayAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}
} // namespace

TEST_F(EditorTest, ScalesTheWholeLayoutFrom70To200Percent)
{
    // The panels' places in the layout table at 100 %.
    const std::pair<juce::Component*, Area> panels[] = {
        {&editor->modulationPanel, {0, 0, 1040, 550}}, {&editor->header, {4, 0, 1032, 20}},
        {editor->grids[0], {4, 20, 1032, 40}},         {editor->grids[4], {4, 180, 1032, 40}},
        {&editor->allPanel, {0, 220, 1040, 60}},       {&editor->effectPanel, {0, 280, 1040, 270}},
    };
    const auto atBaseSize = areasInEditor(*editor);
    ASSERT_GT(atBaseSize.size(), 350u) << "every control of every panel on show";

    for (const auto& s : scales)
    {
        editor->setSize(s.window.x, s.window.y);
        EXPECT_EQ(processor.getEditorScale(), s.scale);
        const auto scaling = juce::AffineTransform::scale((float) s.scale);
        for (const auto& [panel, area] : panels)
            EXPECT_TRUE(sameArea(editor->getLocalArea(panel, panel->getLocalBounds().toFloat()),
                                 area.transformedBy(scaling)))
                << panel->getName() << " at " << s.scale;

        int misplaced = 0;
        for (const auto& [component, area] : areasInEditor(*editor))
            if (!sameArea(area, atBaseSize.at(component).transformedBy(scaling)))
                ADD_FAILURE() << "component " << ++misplaced << " (" << typeid(*component).name() << ") at "
                              << s.scale << ": "
                              << sameArea(area, atBaseSize.at(component).transformedBy(scaling)).message();
    }
}

TEST_F(EditorTest, PaintsItsLayoutScaledAndWritesASnapshotPerSize)
{
    // As the 100 % picture shows it.
    setUpAsThePictures();
    for (const auto& s : scales)
    {
        editor->setSize(s.window.x, s.window.y);
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        writeSnapshot(image, s.snapshot);
        ASSERT_EQ(image.getWidth(), s.window.x);
        ASSERT_EQ(image.getHeight(), s.window.y);

        // Points of the 100 % layout (block 0 of row 0 on, row 1 selected, the strip's fill, the pattern
        // bar) found again
        // where the scale puts them.
        struct Probe
        {
            const char* what;
            float x, y;
            juce::Colour expected;
        };
        const Probe probes[] = {
            {"block on", 4 + 67 + 1 + 14, 20 + 26,
             juce::Colour(0xFF222222).overlaidWith(colourarray[0].withMultipliedSaturation(0.9f))},
            {"selected row", 4 + 30, 60 + 5, juce::Colour(0xFF181818)},
            {"block off", 4 + 67 + 1 + 4 * 30 + 14, 20 + 26, buttonsDefaultColours},
            {"all-lines strip", 600, 220 + 55, juce::Colour(0xFF101010)},
            // The pattern buttons, 26 wide from x 136, filled right of their numbers.
            {"playing pattern 1", 136 + 21, 10, juce::Colour(0xFFFFA500)},
            {"pattern 2 with steps", 136 + 26 + 21, 10, juce::Colour(0xFF4A4A4A)},
            {"empty pattern 6", 136 + 5 * 26 + 21, 10, juce::Colour(0xFF262626)},
        };
        for (const auto& p : probes)
        {
            const auto at = juce::Point<float>(p.x, p.y) * (float) s.scale;
            const auto actual = image.getPixelAt((int) at.x, (int) at.y);
            EXPECT_LE(std::abs(actual.getRed() - p.expected.getRed()) +
                          std::abs(actual.getGreen() - p.expected.getGreen()) +
                          std::abs(actual.getBlue() - p.expected.getBlue()),
                      6)
                << p.what << " at " << s.scale << ": " << actual.toDisplayString(true);
        }

        // The window's grey frame is one layout pixel wide: across the 4-pixel margin left of the rows it
        // covers as many pixels as the scale, part-covered ones counting in part.
        const auto background =
            editor->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
        const auto grey = juce::Colours::grey;
        double covered = 0.0;
        for (int x = 0; x < (int) (4 * s.scale); ++x)
        {
            const auto pixel = image.getPixelAt(x, s.window.y / 3);
            covered +=
                ((pixel.getRed() - background.getRed()) / (double) (grey.getRed() - background.getRed()) +
                 (pixel.getGreen() - background.getGreen()) /
                     (double) (grey.getGreen() - background.getGreen()) +
                 (pixel.getBlue() - background.getBlue()) /
                     (double) (grey.getBlue() - background.getBlue())) /
                3.0;
        }
        EXPECT_NEAR(covered, s.scale, 0.1) << "frame at " << s.scale;
    }
}

// The clock's note is the one child the global panel shows only at times: with it shown, every child lies
// apart from the others and inside the panel's frame at every size. The bar counter lies inside the restart
// knob by design; the title spans the top edge.
TEST_F(EditorTest, TheGlobalPanelsChildrenStayApartAndInsideItsFrameAtEverySize)
{
    auto& panel = editor->effectPanel.globalPanel;
    testing_support::setPlain(processor, appendedParameterID(Appended::CLOCK, 0), 1.0f);
    engineDisplay(processor).hostGivesSongPosition = false;
    panel.timerCallback();
    ASSERT_TRUE(panel.clockNote.isVisible());

    const auto designedOverlap = [&](const juce::Component* a, const juce::Component* b)
    {
        const std::pair<const juce::Component*, const juce::Component*> pair{&panel.barLabel,
                                                                             &panel.resyncKnob};
        return std::pair{a, b} == pair || std::pair{b, a} == pair;
    };
    for (const auto& s : scales)
    {
        editor->setSize(s.window.x, s.window.y);
        const auto inEditor = [&](juce::Component& component, juce::Rectangle<int> area)
        { return editor->getLocalArea(&component, area.toFloat()); };
        // Inside the rounded border's line, and clear of rounding at the edges.
        const auto frame = inEditor(panel, panel.getLocalBounds().reduced(3));
        std::vector<std::pair<const juce::Component*, Area>> shown;
        for (auto* child : panel.getChildren())
            if (child->isVisible())
                shown.push_back({child, inEditor(*child, child->getLocalBounds()).reduced(1.0e-3f)});

        for (size_t i = 0; i < shown.size(); ++i)
        {
            const auto& [child, area] = shown[i];
            if (child != &panel.titleLabel)
            {
                EXPECT_TRUE(frame.contains(area)) << typeid(*child).name() << " at " << s.scale;
            }
            for (size_t j = i + 1; j < shown.size(); ++j)
            {
                if (!designedOverlap(child, shown[j].first))
                {
                    EXPECT_FALSE(area.intersects(shown[j].second))
                        << typeid(*child).name() << " and " << typeid(*shown[j].first).name() << " at "
                        << s.scale << ": " << area.toString() << ", " << shown[j].second.toString();
                }
            }
        }
    }
}

TEST_F(EditorTest, CornerResizesWithinTheLimitsInTheEditorsProportions)
{
    putOnDesktop();
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto send = [&](juce::Point<float> at, juce::ModifierKeys buttons)
    {
        clock += 10;
        peer->handleMouseEvent(mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, clock);
    };

    // Drags of the grip from the current size; the result keeps 1040:550 and stays within 70 to 200 %.
    struct Drag
    {
        int dx, dy;
        juce::Point<int> window;
    };
    const Drag drags[] = {
        {520, 275, {1560, 825}},   // 150 %, in proportion
        {520, 0, {2080, 1100}},    // wider only: the height follows
        {400, 400, {2080, 1100}},  // past the largest size
        {-1700, -900, {728, 385}}, // past the smallest
        {312, 165, {1040, 550}},
    };
    for (const auto& d : drags)
    {
        auto& grip = *editor->getChildComponent(1);
        ASSERT_TRUE(grip.isShowing());
        const auto from = editor->getLocalPoint(&grip, grip.getLocalBounds().getCentre()).toFloat();
        send(from, juce::ModifierKeys::leftButtonModifier);
        send(from + juce::Point<float>((float) d.dx / 2, (float) d.dy / 2),
             juce::ModifierKeys::leftButtonModifier);
        send(from + juce::Point<float>((float) d.dx, (float) d.dy), juce::ModifierKeys::leftButtonModifier);
        send(from + juce::Point<float>((float) d.dx, (float) d.dy), juce::ModifierKeys());
        EXPECT_EQ(sizeOf(*editor), d.window) << "drag by " << d.dx << ", " << d.dy;
        EXPECT_EQ(processor.getEditorScale(), (double) d.window.x / 1040)
            << "drag by " << d.dx << ", " << d.dy;
        clock += 1000;
    }
}

TEST_F(EditorTest, TheStateKeepsTheSizeAndOlderStatesOpenAt100Percent)
{
    const auto fresh = stateOf(processor);
    editor->setSize(1040, 550);
    editorOwner.reset();
    EXPECT_EQ(stateOf(processor), fresh) << "opened at 100 % and never resized, the state is as it was";

    editorOwner = openEditor(processor);
    editorOwner->setSize(1560, 825);
    const auto at150 = stateOf(processor);
    editorOwner.reset();

    // What the state holds, and the window a new instance opens from it.
    const auto withScale = [&fresh](const juce::String& scale)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary(fresh.getData(), (int) fresh.getSize());
        xml->setAttribute(editorScale::property, scale);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
        return block;
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock state;
        juce::Point<int> window;
    };
    const Case cases[] = {
        {"saved at 150 %", at150, {1560, 825}},
        {"saved before the editor could be resized", fresh, {1040, 550}},
        {"125 %", withScale("1.25"), {1300, 688}},
        {"below the smallest size", withScale("0.3"), {728, 385}},
        {"above the largest size", withScale("7"), {2080, 1100}},
        {"zero", withScale("0"), {1040, 550}},
        {"negative", withScale("-1.5"), {1040, 550}},
        {"not a number", withScale("large"), {1040, 550}},
    };
    for (const auto& c : cases)
    {
        // The instance was last shown at 200 %: what it restores decides, not what it had.
        testing_support::OpenProcessor restored;
        openEditor(restored)->setSize(2080, 1100);
        restored.setStateInformation(c.state.getData(), (int) c.state.getSize());
        EXPECT_EQ(sizeOf(*openEditor(restored)), c.window) << c.what;
    }

    // Set back to 100 %, the size stays in the state beside everything else, which is as it always was.
    testing_support::OpenProcessor restored;
    restored.setStateInformation(at150.getData(), (int) at150.getSize());
    openEditor(restored)->setSize(1040, 550);
    const auto now = stateOf(restored);
    auto xml = juce::AudioProcessor::getXmlFromBinary(now.getData(), (int) now.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute(editorScale::property).getDoubleValue(), 1.0);
    xml->removeAttribute(editorScale::property);
    const auto before = juce::AudioProcessor::getXmlFromBinary(fresh.getData(), (int) fresh.getSize());
    EXPECT_TRUE(xml->isEquivalentTo(before.get(), false));
}

// "Reset All", the "Rand" buttons under the two envelope knobs and "Clear Automation" would not fit their
// buttons at the framework's text size: they keep their whole text, words unbroken, on one line or two,
// in a font that stays readable.
TEST_F(EditorTest, ButtonTextsFitWholeAtEverySize)
{
    editor->showModulationScreen(1, 0);
    ASSERT_NE(editor->modulationPanel.gridPanel, nullptr);
    std::vector<juce::TextButton*> buttons{&editor->modulationPanel.gridPanel->clearAutomation,
                                           &editor->effectPanel.globalPanel.resetButton};
    for (auto& button : editor->allPanel.randButtons)
        buttons.push_back(&button);
    // The groove view's velocity switches are narrower than their word.
    processor.editorSession().setRowView(RowView::groove);
    for (auto* row : editor->grids)
        buttons.push_back(&row->velocityButton);

    for (auto* button : buttons)
    {
        const auto text = button->getButtonText();
        auto* look = dynamic_cast<FittedButtonLookAndFeel*>(&button->getLookAndFeel());
        ASSERT_NE(look, nullptr) << text;

        int linesOfText = 1;
        // The text is set whole, broken only between words and without an ellipsis, inside the button.
        if (!look->fitsFrameworkLayout(*button))
        {
            const auto fitted = FittedButtonLookAndFeel::fittedText(*button);
            linesOfText = fitted.numLines;
            EXPECT_EQ(fitted.lines.replaceCharacter('\n', ' '), text);
            juce::GlyphArrangement glyphs;
            glyphs.addFittedText(fitted.font, fitted.lines, (float) fitted.area.getX(),
                                 (float) fitted.area.getY(), (float) fitted.area.getWidth(),
                                 (float) fitted.area.getHeight(), juce::Justification::centred,
                                 fitted.numLines, 1.0f);
            juce::String shown;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                shown += glyphs.getGlyph(i).getCharacter();
            EXPECT_EQ(shown.removeCharacters(" \n"), text.removeCharacters(" ")) << text;
            const auto inked = glyphs.getBoundingBox(0, -1, false);
            EXPECT_GE(inked.getX(), (float) fitted.area.getX()) << text;
            EXPECT_LE(inked.getRight(), (float) fitted.area.getRight()) << text;
            EXPECT_GE(fitted.font.getHeight(), 8.0f) << text;
        }

        // Drawn at 100 % and 200 %, the letters make as many bands of rows as the text has lines.
        for (const float scale : {1.0f, 2.0f})
        {
            const auto image = button->createComponentSnapshot(button->getLocalBounds(), true, scale);
            const int inset = juce::roundToInt(3 * scale); // clear of the outline
            int bands = 0;
            bool inkAbove = false;
            for (int y = inset; y < image.getHeight() - inset; ++y)
            {
                bool ink = false;
                for (int x = inset; x < image.getWidth() - inset && !ink; ++x)
                    ink = image.getPixelAt(x, y).getAlpha() > 96;
                bands += ink && !inkAbove ? 1 : 0;
                inkAbove = ink;
            }
            EXPECT_EQ(bands, linesOfText) << text << " at " << scale;
        }
    }
}
