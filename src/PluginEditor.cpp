/*
 * Builds the plugin's window. It holds a header of column titles, one grid row per line, an
 * all-lines strip, an effect panel, and a modulation screen that covers the rows while it is open.
 * All of these sit on a canvas laid out once at the base size; resizing only scales that canvas,
 * and the scale is stored in the processor so the next editor opens at it. The header and the
 * strip follow the session's row view, hiding grid-setting controls in the groove view. The editor
 * also routes undo and redo keys to the processor's history, and holds a step on that history from
 * each mouse press to its release.
 */
#include "PluginEditor.h"

#include "editor/EditorScale.h"
#include "editor/ValueReadout.h"

#include <algorithm>

namespace
{
constexpr int editorWidth = editorScale::baseWidth;
constexpr int editorHeight = editorScale::baseHeight;
constexpr int sizeGripSize = 16;
// Top to bottom: the header, the five grid rows, the all-lines strip; the effect panel takes the rest. The
// header and the rows keep a margin on either side, which the strip's controls keep as well.
constexpr int headerHeight = 20;
// These heights are in canvas units before scaling: 20 + 200 + 60 leaves the effect panel the
// canvas height minus 280.
constexpr int gridRowsHeight = 200;
constexpr int allLinesStripHeight = 60;
constexpr int sideMargin = 4;

// The strip's slots left of its control columns and the "Rand" buttons' inset under each control.
constexpr int allEditLabelWidth = 90;
constexpr int lineButtonWidth = 40;
constexpr int lineButtonInset = 3;
constexpr int randomizeLabelWidth = 70;
constexpr int randButtonInset = 7;
constexpr int rowViewSwitchWidth = 100;
constexpr int rowViewSwitchInset = 3;

const juce::Colour allPanelFill{0xFF101010};
const juce::Colour titleText{0xFF00FFFF};
} // namespace

//==============================================================================
HeaderPanel::HeaderPanel(BramblewayAudioProcessor& processor, EditorSession& sessionToUse)
    : patternBar(processor, sessionToUse), session(sessionToUse)
{
    for (const auto& entry : topLabel)
        addTitle(labels, entry);
    for (const auto* entry : grooveTitles)
        addTitle(grooveLabels, entry);
    addAndMakeVisible(patternBar);
    // The first call sets the visibility for the session's current view before the panel starts
    // listening for changes.
    rowViewChanged(session.rowView());
    session.addListener(*this);
}

HeaderPanel::~HeaderPanel()
{
    // The session belongs to the processor and can outlive this panel, so the listener must be
    // removed here.
    session.removeListener(*this);
}

juce::Label* HeaderPanel::addTitle(juce::OwnedArray<juce::Label>& titles, const juce::String& text)
{
    auto* label = titles.add(new juce::Label(text, text));
    label->setColour(juce::Label::textColourId, juce::Colours::orange);
    label->setJustificationType(juce::Justification::centred);
    addAndMakeVisible(label);
    return label;
}

void HeaderPanel::rowViewChanged(RowView view)
{
    const bool groove = view == RowView::groove;
    int title = 0;
    // Labels hold only titled columns, in column order, so a separate counter maps each titled
    // column to its label. In the groove view, the titles from gridNumColumn through
    // durationColumn are hidden and the groove labels show in their place.
    for (int column = 0; column < numGridColumns && title < labels.size(); ++column)
        if (gridColumns[(size_t) column].titled)
            labels[title++]->setVisible(!groove || column < gridNumColumn || column > durationColumn);
    for (auto* label : grooveLabels)
        label->setVisible(groove);
}

void HeaderPanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void HeaderPanel::resized()
{
    // The titles take at most the header height and never more than the panel's own height.
    auto row = getLocalBounds().withHeight(juce::jmin(getHeight(), headerHeight));
    int title = 0;
    for (size_t i = 0; i < gridColumns.size(); ++i)
    {
        if (i == gridNumColumn)
        {
            // The groove titles share the span of the grid settings' titles.
            auto span = row;
            for (size_t groove = 0; groove < grooveColumns.size(); ++groove)
                grooveLabels[(int) groove]->setBounds(span.removeFromLeft(grooveColumns[groove].headerWidth));
        }
        const auto& column = gridColumns[i];
        // A column marked restOfWidth takes whatever is left of the row without consuming it.
        const auto area = column.headerWidth == restOfWidth ? row : row.removeFromLeft(column.headerWidth);
        if (i == blocksColumn)
            patternBar.setBounds(area);
        else if (column.titled && title < labels.size())
            labels[title++]->setBounds(area);
    }
}

//==============================================================================
namespace
{
juce::String allLinesTooltip(int stem)
{
    return describeStem(stem) + ", set for all five lines at once";
}
} // namespace

GolabalAllPanel::GolabalAllPanel(BramblewayAudioProcessor& processorToUse, EditorSession& sessionToUse)
    : processor(processorToUse), session(sessionToUse), rowViewSwitch(sessionToUse)
{
    // Left to right along the strip; the "Rand" buttons take the same order.
    setUpKnob(gridNumKnob, 1.0, 32.0, 1.0, Stem::GridNum);
    setUpKnob(volumeKnob, -100.0, 6.0, 0.01, Stem::LineVolume);
    setUpBox(speedBox, myNotetUnitSA, Stem::Speed);
    setUpBox(durationBox, myNotetUnitSA, Stem::Dur);
    setUpBox(effectBox, effectChoicesStr, Stem::EFFECT);
    setUpKnob(panKnob, -1.0, 1.0, 0.01, Stem::LINEPAN);
    setUpKnob(attackKnob, 0.0, 1.0, 0.01, Stem::LINEVOLATTACK);
    setUpKnob(decayKnob, 0.0, 1.0, 0.01, Stem::LINEVOLDECAY);

    // Each randomise button belongs to the control set up at the same index, and its lambda
    // captures that control's stem.
    jassert(stemControls.size() == randButtons.size());
    for (size_t i = 0; i < randButtons.size(); ++i)
    {
        makePropRandButton(randButtons[i]);
        randButtons[i].onClick = [this, stem = stemControls[i].stem] { randomiseStem(stem); };
        randButtons[i].setTooltip("Give every line its own random value of the setting above");
        addAndMakeVisible(randButtons[i]);
    }

    for (int line = 0; line < numLines; ++line)
    {
        auto& button = lineButtons[(size_t) line];
        makePropRandButton(button);
        button.setButtonText(juce::String(line + 1));
        // The line's colour is forced opaque, so the number reads the same whatever alpha the
        // colour table holds.
        button.setColour(juce::TextButton::textColourOffId, colourarray[line].withAlpha(1.0f));
        button.onClick = [this, line] { clearOrFillLine(line); };
        button.setTooltip(
            "Clear the steps of line " + juce::String(line + 1) +
            ", or fill it at random when empty; right-click to copy, paste, swap or clear the line");
        // Right-click opens the line menu through LineNumberButton's onMenu, while a left-click
        // runs onClick.
        button.onMenu = [this, line, &button] { lineMenu::show(processor, session, line, button); };
        addAndMakeVisible(button);
    }

    randomizeLabel.setText("Randomize", juce::dontSendNotification);
    randomizeLabel.setFont(juce::Font(15.0f));
    randomizeLabel.setColour(juce::Label::textColourId, juce::Colours::white.withAlpha(0.6f));
    addAndMakeVisible(randomizeLabel);

    allEditLabel.setText("ALL Edit ! ->", juce::dontSendNotification);
    allEditLabel.setFont(juce::Font(15.0f));
    allEditLabel.setColour(juce::Label::textColourId, juce::Colours::white.withAlpha(0.8f));
    allEditLabel.setJustificationType(juce::Justification::right);
    addAndMakeVisible(allEditLabel);

    addAndMakeVisible(rowViewSwitch);
    // The initial visibility comes from the session's current view, and later views arrive through
    // the listener.
    rowViewChanged(session.rowView());
    session.addListener(*this);
}

GolabalAllPanel::~GolabalAllPanel()
{
    session.removeListener(*this);
}

void GolabalAllPanel::rowViewChanged(RowView view)
{
    // The strip sets no groove settings: under the groove columns it leaves its grid settings out.
    const bool grid = view == RowView::grid;
    // In the groove view, the grid number, speed and duration controls hide together with their
    // randomise buttons. Volume, pan, effect, attack and decay stay visible in both views.
    for (size_t i = 0; i < stemControls.size(); ++i)
    {
        const int stem = stemControls[i].stem;
        const bool gridSetting = stem == Stem::GridNum || stem == Stem::Speed || stem == Stem::Dur;
        stemControls[i].control->setVisible(grid || !gridSetting);
        randButtons[i].setVisible(grid || !gridSetting);
    }
}

void GolabalAllPanel::setUpKnob(CustomRoratySlider& knob, double minimum, double maximum, double step,
                                int stem)
{
    // The strip follows no line: a knob starts at the legal value nearest 0.
    knob.setRange(minimum, maximum, step);
    // A change goes to the processor as a float, with the stem telling it which per-line setting
    // to write for every line.
    knob.onValueChange = [this, &knob, stem] { processor.setGalobalValue(stem, (float) knob.getValue()); };
    knob.setReadoutStem(stem);
    knob.setTooltip(allLinesTooltip(stem));
    addAndMakeVisible(knob);
    stemControls.push_back({&knob, stem});
}

void GolabalAllPanel::setUpBox(juce::ComboBox& box, const juce::StringArray& items, int stem)
{
    box.setColour(juce::ComboBox::textColourId, myComboBoxColour);
    // Item IDs start at 1, but the processor is sent the zero-based selected index.
    box.addItemList(items, 1);
    box.onChange = [this, &box, stem]
    { processor.setGalobalValue(stem, (float) box.getSelectedItemIndex()); };
    box.setTooltip(allLinesTooltip(stem));
    addAndMakeVisible(box);
    stemControls.push_back({&box, stem});
}

void GolabalAllPanel::randomiseStem(int stem)
{
    auto& random = juce::Random::getSystemRandom();
    for (int line = 0; line < numLines; ++line)
    {
        // Each line draws its own value, spread evenly over the plain range and then normalised.
        // For a linear pan range of -1 to 1, a draw of 0.25 gives -0.5, which is written as 0.25.
        auto& parameter = *processor.getParameterTree().getParameter(lineParameterID(stem, line));
        const auto& range = parameter.getNormalisableRange();
        const float value = range.start + (range.end - range.start) * random.nextFloat();
        writeParameter(parameter, parameter.convertTo0to1(value), Gesture::wrapped);
    }
}

void GolabalAllPanel::clearOrFillLine(int line)
{
    auto& tree = processor.getParameterTree();
    std::array<juce::RangedAudioParameter*, numBlocks> blocks{};
    for (int block = 0; block < numBlocks; ++block)
        blocks[(size_t) block] = tree.getParameter(blockParameterID(line, block));

    // A block counts as on only when its normalised value is exactly 1. If any block is on, every
    // block is cleared; otherwise each block gets 0 or 1 with even odds.
    const bool anyOn =
        std::any_of(blocks.begin(), blocks.end(), [](auto* b) { return b->getValue() == 1.0f; });
    auto& random = juce::Random::getSystemRandom();
    for (auto* block : blocks)
        writeParameter(*block, anyOn ? 0.0f : (float) random.nextInt(2), Gesture::wrapped);
}

void GolabalAllPanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(allPanelFill);

    g.setColour(juce::Colours::white.darker(0.4f));
    g.drawLine(0.0f, 0.0f, (float) w, 0.0f, 1.0f);
    g.drawLine(1.0f, (float) h, (float) w - 1.0f, (float) h, 1.0f);
    g.drawLine(1.0f, 0.0f, 1.0f, (float) h, 1.0f);
    g.drawLine((float) w - 1.0f, 0.0f, (float) w - 1.0f, (float) h, 1.0f);
    g.drawRoundedRectangle(4.0f, 1.0f, (float) juce::jmax(w - 8, 0), (float) juce::jmax(h - 2, 0), 3.0f,
                           0.3f);

    g.setColour(titleText);
    g.drawText("B r a m b l e w a y   V 3", 0, 0, titleWidth, h, juce::Justification::centred, true);
}

void GolabalAllPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The controls take the top two thirds of the strip. At the strip's 60-unit height, topH is
    // 40; the "ALL Edit" label sits at y 14 with height 36; quarter is 9; so the line-button band
    // runs from y 23 with height 18.
    const int topH = juce::jmin(2 * h / 3, h);

    juce::Rectangle<int> top(sideMargin, 0, juce::jmax(w - 2 * sideMargin, 0), topH);
    layOutControlColumns(top,
                         {&gridNumKnob, &speedBox, &durationBox, nullptr, &volumeKnob, &panKnob, &effectBox,
                          &attackKnob, &decayKnob},
                         ColumnsOf::allLinesStrip);
    allEditLabel.setBounds(top.removeFromRight(allEditLabelWidth).withY(h / 5 + 2).withHeight(topH - 4));

    const int quarter = (topH - 4) / 4;
    auto lower = top.withY(h / 5 + 2 + quarter).withHeight(topH - 4 - 2 * quarter);
    // The buttons are cut from the right starting with the last line, so they read 1 to numLines
    // from left to right.
    for (int line = numLines - 1; line >= 0; --line)
        lineButtons[(size_t) line].setBounds(
            lower.removeFromRight(lineButtonWidth).reduced(lineButtonInset, 0));
    randomizeLabel.setBounds(lower.removeFromRight(randomizeLabelWidth));
    // Whatever is left of the band is the width paint centres the title in, so paint uses the
    // width from the last layout.
    titleWidth = lower.getWidth();
    // Over the line buttons, in the room the title leaves.
    rowViewSwitch.setBounds(randomizeLabel.getX() + rowViewSwitchInset, rowViewSwitchInset,
                            rowViewSwitchWidth, juce::jmax(lower.getY() - 2 * rowViewSwitchInset, 0));

    // This follows the set-up order, not the column order above, because randButtons[i] belongs to
    // stemControls[i]. Each button sits in the lower half under its control, inset by 7 units; at
    // height 60, that is y 37 and height 16.
    const juce::Component* controls[] = {&gridNumKnob, &volumeKnob, &speedBox,   &durationBox,
                                         &effectBox,   &panKnob,    &attackKnob, &decayKnob};
    for (size_t i = 0; i < randButtons.size(); ++i)
    {
        const auto control = controls[i]->getBounds();
        randButtons[i].setBounds(control.getX() + randButtonInset, h / 2 + randButtonInset,
                                 juce::jmax(control.getWidth() - 2 * randButtonInset, 0),
                                 juce::jmax(h / 2 - 2 * randButtonInset, 0));
    }
}

//==============================================================================
void EditorCanvas::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    g.setColour(juce::Colours::grey);
    g.drawRect(getLocalBounds());
}

SizeGrip::SizeGrip(juce::Component& editor, juce::ComponentBoundsConstrainer& limits)
    : juce::ResizableCornerComponent(&editor, &limits)
{
    // The grip is drawn only while hovered or dragged, so it must repaint whenever the mouse
    // enters or leaves.
    setRepaintsOnMouseActivity(true);
}

void SizeGrip::paint(juce::Graphics& g)
{
    // When the mouse is elsewhere the grip paints nothing, yet it still takes drags.
    if (isMouseOverOrDragging())
        juce::ResizableCornerComponent::paint(g);
}

//==============================================================================
BramblewayAudioProcessorEditor::BramblewayAudioProcessorEditor(BramblewayAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor(processorToUse), audioProcessor(processorToUse),
      session(processorToUse.editorSession()), effectPanel(processorToUse, session),
      modulationPanel(processorToUse, session), header(processorToUse, session),
      allPanel(processorToUse, session)
{
    for (int line = 0; line < numLines; ++line)
    {
        auto* row = grids.add(new Grids(audioProcessor, session, line));
        row->onSoloChanged = [this, line](bool soloed) { setSoloFlag(line, soloed); };
        canvas.addAndMakeVisible(row);
    }
    modulationPanel.closeButton.onClick = [this] { closeModulationScreen(); };
    canvas.addAndMakeVisible(effectPanel);
    canvas.addAndMakeVisible(header);
    canvas.addAndMakeVisible(allPanel);
    // The modulation screen starts hidden, and showModulationScreen makes it visible.
    canvas.addChildComponent(modulationPanel);
    // The canvas keeps the base size for good. Only its transform changes, so the layout below
    // runs once, in base units.
    canvas.setBounds(0, 0, editorWidth, editorHeight);
    layOutCanvas();
    addAndMakeVisible(canvas);

    // Sized before the limits are set, which would otherwise first squeeze the window to its smallest.
    const auto size = editorScale::windowSize(audioProcessor.getEditorScale());
    setSize(size.x, size.y);

    const auto smallest = editorScale::windowSize(editorScale::smallest);
    const auto largest = editorScale::windowSize(editorScale::largest);
    setResizeLimits(smallest.x, smallest.y, largest.x, largest.y);
    getConstrainer()->setFixedAspectRatio((double) editorWidth / editorHeight);
    // The host may resize it; the corner is our own grip, drawn only under the mouse.
    setResizable(true, false);
    // The grip works through the editor's own constrainer, so dragging it keeps the same limits
    // and aspect ratio as host resizing.
    sizeGrip = std::make_unique<SizeGrip>(*this, *getConstrainer());
    addAndMakeVisible(*sizeGrip);
    sizeGrip->setAlwaysOnTop(true);
    // The setSize call above already ran resized before the grip existed, so resized runs again to
    // place the grip.
    resized();
    setWantsKeyboardFocus(true);
    // Listening to all children lets a press anywhere in the editor reach mouseDown and mouseUp.
    addMouseListener(this, true);
    session.addListener(*this);
}

BramblewayAudioProcessorEditor::~BramblewayAudioProcessorEditor()
{
    session.removeListener(*this);
}

bool BramblewayAudioProcessorEditor::keyPressed(const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    auto& history = audioProcessor.history();
    // Taken even with nothing to undo: the host's own undo would surprise a user working in this window.
    if (key == juce::KeyPress('z', command, 0))
        history.undo();
    else if (key == juce::KeyPress('z', command | shift, 0) || key == juce::KeyPress('y', command, 0))
        history.redo();
    else
        return false;
    // Returning true consumes the key, while unmatched keys return false and pass on to other
    // handlers.
    return true;
}

void BramblewayAudioProcessorEditor::mouseDown(const juce::MouseEvent&)
{
    // A release lost to another window must not hold the step open for good.
    pressStep.reset();
    pressStep.emplace(audioProcessor.history());
}

void BramblewayAudioProcessorEditor::mouseUp(const juce::MouseEvent&)
{
    pressStep.reset();
}

void BramblewayAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Only shows where a host's window is not quite in the editor's proportions.
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void BramblewayAudioProcessorEditor::resized()
{
    // The scale is the fit of the window to the base size, and it is stored so that the next
    // editor's constructor opens at it.
    const double scale = editorScale::fitting(getWidth(), getHeight());
    canvas.setTransform(juce::AffineTransform::scale((float) scale));
    // Resized already runs from setSize in the constructor before the grip is made, so the grip
    // may still be null here.
    if (sizeGrip != nullptr)
        sizeGrip->setBounds(getLocalBounds().removeFromRight(sizeGripSize).removeFromBottom(sizeGripSize));
    audioProcessor.setEditorScale(scale);
}

void BramblewayAudioProcessorEditor::layOutCanvas()
{
    auto area = canvas.getLocalBounds();
    modulationPanel.setBounds(area);
    header.setBounds(area.removeFromTop(headerHeight).reduced(sideMargin, 0));

    auto gridArea = area.removeFromTop(gridRowsHeight);
    // The five rows share the 200 units evenly, giving 40 each when numLines is 5. The strip and
    // the effect panel span the full width, while the header and rows keep the side margins.
    const int rowHeight = gridArea.getHeight() / numLines;
    for (auto* row : grids)
        row->setBounds(gridArea.removeFromTop(rowHeight).reduced(sideMargin, 0));

    allPanel.setBounds(area.removeFromTop(allLinesStripHeight));
    effectPanel.setBounds(area);
}

void BramblewayAudioProcessorEditor::setSoloFlag(int line, bool soloed)
{
    soloFlags[(size_t) line] = soloed;
    // The audio thread recomputes these from the solo parameters at its next block.
    audioProcessor.setSoloGains(soloFlags);
}

void BramblewayAudioProcessorEditor::modulationScreenRequested(int effectType, int line)
{
    showModulationScreen(effectType, line);
}

void BramblewayAudioProcessorEditor::showModulationScreen(int effectType, int line)
{
    // A request while the screen is already open is ignored, so the screen shown first stays until
    // it is closed.
    if (modulationPanel.isVisible())
        return;
    modulationPanel.setVisible(true);
    setGridRowsVisible(false);
    modulationPanel.setScreen(effectType, line);
}

void BramblewayAudioProcessorEditor::closeModulationScreen()
{
    // The rows come back before the screen hides, reversing the order of showModulationScreen.
    setGridRowsVisible(true);
    modulationPanel.setVisible(false);
    modulationPanel.closeScreen();
}

void BramblewayAudioProcessorEditor::setGridRowsVisible(bool visible)
{
    for (auto* row : grids)
        row->setVisible(visible);
}
