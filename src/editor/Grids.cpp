/*
 * Builds one grid row per line and keeps it drawn from the processor's state. Grids creates the
 * line's step blocks and controls, attaches each to its parameter, and then wires callbacks that
 * relay selection and solo changes to the session and editor. It places the controls through the
 * shared column table, right to left, and flexes the visible blocks into what remains. SubGrids
 * sits above the blocks: it reads the row's blocks and knobs and the audio thread's published
 * counters to draw envelopes and the playhead, repainting every 20 ms. SimpleVueMeter draws the
 * line's levels the same way, and RowMark shows a setting only while it is away from its default.
 */
#include "Grids.h"
#include "LineMenu.h"
#include "../engine/Triggers.h"

#include <cmath>

namespace
{
// The selected row takes the darker fill, and its line label backdrop goes fully opaque with it.
const juce::Colour selectedRowFill{0xFF181818};
const juce::Colour rowFill{0xFF222222};
const juce::Colour meterColour{0xFF32CD32};
// The envelope and playhead strip over the blocks, and the blocks' margin within what is left under it.
constexpr int stripHeight = 13;
constexpr int blocksInset = 2;
// Horizontal margin of the swing and trigger marks within the solo column's slot.
constexpr int markInset = 2;

// Position within a length published by the audio thread; negative when there is nothing to show.
float fraction(const std::atomic<int>& position, const std::atomic<int>& length)
{
    // Position and length are loaded separately, so the pair may come from different audio blocks;
    // the result is only drawn. For example, position 240 of length 960 gives 0.25.
    const int total = length.load(std::memory_order_relaxed);
    return total > 0 ? (float) position.load(std::memory_order_relaxed) / (float) total : -1.0f;
}

// Off blocks take the default colour and on blocks the line's colour. Their text is cleared,
// because the block's state is shown by colour alone.
void styleBlock(juce::TextButton& block, int line)
{
    block.setColour(juce::TextButton::buttonColourId, buttonsDefaultColours);
    block.setColour(juce::TextButton::buttonOnColourId, colourarray[line]);
    block.setColour(juce::ComboBox::outlineColourId, buttonsDefaultColours);
    block.setButtonText({});
}

// The caller has already taken the slot from its area, so a null control still leaves its column
// as a gap. For example, the speed column's 70 px slot loses 5 px each side; a row keeps 8 px
// above and below, while the strip keeps 10.
void placeInColumn(juce::Component* control, juce::Rectangle<int> slot, const GridColumnLayout& column,
                   ColumnsOf reader)
{
    if (control != nullptr)
        control->setBounds(
            slot.reduced(column.insetX, reader == ColumnsOf::gridRow ? column.insetY : column.stripInsetY));
}

// The groove columns cut from the right of what the grid settings' columns are about to take.
void layOutGrooveColumns(juce::Rectangle<int> area,
                         const std::array<juce::Component*, numGrooveColumns>& controls, ColumnsOf reader)
{
    // Runs right to left because each removeFromRight takes from the current right edge. Velocity
    // 26, note 38, trigger 86 and swing 40 sum to 190, the same as grid count 50, speed 70 and
    // duration 70. area is a copy, so the caller's columns still take that same span.
    for (int c = numGrooveColumns - 1; c >= 0; --c)
    {
        const auto& column = grooveColumns[(size_t) c];
        placeInColumn(controls[(size_t) c], area.removeFromRight(column.width), column, reader);
    }
}
} // namespace

void layOutControlColumns(juce::Rectangle<int>& area,
                          const std::array<juce::Component*, numControlColumns>& controls, ColumnsOf reader,
                          const std::array<juce::Component*, numGrooveColumns>& grooveControls)
{
    // Walks from decay down to grid count, so decay sits rightmost. controls is indexed from grid
    // count, hence c - gridNumColumn. Just before duration takes its slot, the groove columns are
    // cut from a copy of area so they overlay the grid settings. What remains in area goes back to
    // the caller.
    for (int c = numGridColumns - 1; c >= gridNumColumn; --c)
    {
        if (c == durationColumn)
            layOutGrooveColumns(area, grooveControls, reader);
        const auto& column = gridColumns[(size_t) c];
        placeInColumn(controls[(size_t) (c - gridNumColumn)], area.removeFromRight(column.width), column,
                      reader);
    }
}

// ID 0, the value for no selection, is treated like ID 1. For example, ID 1 gives 1, ID 2 gives
// 1.5, ID 3 gives 2.25, and ID 5 gives k 4, so 2 × 1.5 = 3. The integer division k / 3 picks the
// power of two.
double noteUnitFactor(int selectedId)
{
    // The list runs dotted, plain, triplet for each power of two: each triple doubles the rate.
    const int k = juce::jmax(0, selectedId - 1);
    return std::pow(2.0, k / 3) * std::pow(1.5, k % 3);
}

//==============================================================================
SubGrids::SubGrids(BramblewayAudioProcessor& processorToUse, Grids& rowToUse, int lineToUse)
    : processor(processorToUse), row(rowToUse), line(lineToUse)
{
    // Repaints about fifty times a second so the playhead moves smoothly.
    startTimer(20);
}

int SubGrids::blockX(int block) const
{
    // The index is clamped, so a published step outside 0 to numBlocks - 1 maps to the first or
    // last block. The blocks are the row's children, like this strip, so subtracting the strip's x
    // gives strip coordinates.
    return row.blocks[juce::jlimit(0, numBlocks - 1, block)]->getX() - getX();
}

void SubGrids::paint(juce::Graphics& g)
{
    g.setColour(buttonsDefaultColours);
    // A 2 px baseline starts under the first block; the step glow is drawn over it.
    g.fillRect(blockX(0), getHeight() - 2, getWidth(), 2);

    const int count = (int) row.gridNumKnob.getValue();
    // The pitch is the distance between block starts, margins included; with fewer than two
    // blocks, the first block's width is used.
    const float pitch = count >= 2 ? (float) (blockX(1) - blockX(0)) : (float) row.blocks[0]->getWidth();
    // The duration unit measured in steps of the speed unit.
    const float envelopeWidth = pitch * (float) (noteUnitFactor(row.speedBox.getSelectedId()) /
                                                 noteUnitFactor(row.durationBox.getSelectedId()));

    // For example, speed ID 2 (1.5) with duration ID 5 (3) gives an envelope half a step wide.
    drawEnvelopes(g, envelopeWidth);
    // The playhead is drawn only while the audio thread reports the transport playing.
    if (processor.display().wasPlaying.load(std::memory_order_relaxed))
        drawPlayPosition(g, pitch, envelopeWidth);
}

void SubGrids::drawEnvelopes(juce::Graphics& g, float envelopeWidth)
{
    // The width is truncated to whole pixels. Each envelope rises over the attack fraction of it,
    // holds, and falls over the last decay fraction.
    const float we = (float) (int) envelopeWidth;
    const float attack = processor.liveValue(Stem::LINEVOLATTACK, line);
    const float decay = processor.liveValue(Stem::LINEVOLDECAY, line);
    const float bottom = (float) getHeight() - 4.0f;
    const double count = row.gridNumKnob.getValue();

    g.setColour(colourarray[line]);
    // Only blocks within the grid count that are toggled on get an envelope.
    for (int i = 0; i < numBlocks && i < count; ++i)
    {
        if (!row.blocks[i]->getToggleState())
            continue;
        const float x = (float) blockX(i);
        // The step's level scales its gate, and so the envelope's height.
        const float top = bottom - (bottom - 3.0f) * (float) processor.stepValue(line, i).level / 100.0f;
        // With a 13 px strip, bottom is 9, so level 100 reaches y 3, level 50 reaches y 6, and
        // level 0 stays flat.
        juce::Path envelope;
        envelope.startNewSubPath(x, bottom);
        envelope.lineTo(x + attack * we, top);
        envelope.lineTo(x + (1.0f - decay) * we, top);
        envelope.lineTo(x + we, bottom);
        envelope.closeSubPath();
        g.fillPath(envelope.createPathWithRoundedCorners(2.0f));
    }
}

void SubGrids::drawPlayPosition(juce::Graphics& g, float pitch, float envelopeWidth)
{
    const auto l = (size_t) line;
    const int h = getHeight();
    const auto& display = processor.display();

    // The orange glow starts at the block where the playing block began and grows with its
    // progress, up to the envelope width. For example, progress 0.5 of 30 px is 15 px.
    const float progress = fraction(display.blockSampleCounter[l], display.blockLengthSamples[l]);
    if (progress >= 0.0f)
    {
        const int start = blockX(display.blockStartStep[l].load(std::memory_order_relaxed));
        const int width = (int) (progress * (float) juce::jmax((int) envelopeWidth, 1));
        juce::DropShadow(juce::Colours::orange, 6, {}).drawForRectangle(g, {start, 2, width, h - 4});
    }

    // The yellow glow runs along the baseline from the first block to the playhead within the
    // current step. For example, step 2 at x 80, pitch 40 and 0.25 through give 10 + 80 + 1 = 91
    // px.
    const int step = display.currentStep[l].load(std::memory_order_relaxed);
    const float inStep = fraction(display.stepSampleCounter[l], display.stepLengthSamples[l]);
    if (inStep >= 0.0f)
    {
        const int width = (int) (inStep * pitch + (float) (blockX(step) - blockX(0)) + 1.0f);
        juce::DropShadow(juce::Colours::yellow.withAlpha(0.7f), 7, {})
            .drawForRectangle(g, {blockX(0), h - 2, width, 2});
    }
}

//==============================================================================
SimpleVueMeter::SimpleVueMeter(BramblewayAudioProcessor& processorToUse, int lineToUse)
    : processor(processorToUse), line(lineToUse)
{
    startTimer(20);
}

void SimpleVueMeter::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(meterColour);
    // Channel n fills a bar half the meter's width wide at x n × (w / 2), rising from the bottom.
    for (int channel = 0; channel < maxChannels; ++channel)
    {
        const float level =
            processor.display().meterLevels[(size_t) line][(size_t) channel].load(std::memory_order_relaxed);
        // -100 dB is empty, +6 dB full; the comparison also refuses a level that is not a number.
        const float filled = std::trunc((level + 100.0f) * (float) (h - 1) / 106.0f);
        // For example, with h 50, 0 dB fills trunc(100 × 49 / 106) = 46 px and -100 dB fills none.
        if (filled >= 0.0f && filled < (float) h)
            g.fillRect(channel * (w / 2), h - (int) filled, w / 2 - 1, (int) filled);
    }
}

//==============================================================================
RowMark::RowMark(juce::RangedAudioParameter& parameter, const juce::String& titleToUse,
                 std::function<juce::String(float)> textForValue)
    : defaultValue(parameter.convertFrom0to1(parameter.getDefaultValue())),
      readoutStem(stemOfParameterID(parameter.getParameterID())), title(titleToUse),
      textFor(std::move(textForValue)), attachment(parameter, [this](float value) { show(value); })
{
    // Runs show once with the current value, so the mark starts out shown or hidden correctly.
    attachment.sendInitialUpdate();
}

void RowMark::show(float plainValue)
{
    // The value is compared exactly with the default's plain value; only a value away from it
    // calls textFor and shows the mark.
    const bool plain = plainValue == defaultValue;
    text = plain ? juce::String() : textFor(plainValue);
    setTooltip(plain ? juce::String() : title + ": " + formatReadout(readoutStem, plainValue));
    setVisible(!plain);
    repaint();
}

void RowMark::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour(juce::Colours::orange.withAlpha(0.85f));
    // A pill with a radius of half the height, and text in a bold font as tall as the mark.
    g.fillRoundedRectangle(area, area.getHeight() / 2.0f);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(area.getHeight(), juce::Font::bold));
    g.drawText(text, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
namespace
{
juce::RangedAudioParameter& appendedParameter(BramblewayAudioProcessor& processor, int stem, int line)
{
    // Finds this line's parameter under the ID that appendedParameterID builds from stem and line.
    return *processor.getParameterTree().getParameter(appendedParameterID(stem, line));
}

juce::String triggerMarkText(float mode)
{
    // The plain mode is rounded to the nearest enum value; hit reads "hit" and any other mode
    // "note".
    return (engine::TriggerMode) juce::roundToInt(mode) == engine::TriggerMode::hit ? "hit" : "note";
}
} // namespace

Grids::Grids(BramblewayAudioProcessor& processorToUse, EditorSession& sessionToUse, int lineToUse)
    : processor(processorToUse), session(sessionToUse), meter(processorToUse, lineToUse),
      swingMark(appendedParameter(processorToUse, Appended::SWING, lineToUse), "Swing",
                [](float) { return juce::String("swing"); }),
      triggerMark(appendedParameter(processorToUse, Appended::TRIGMODE, lineToUse), "Trigger",
                  triggerMarkText),
      line(lineToUse)
{
    for (int i = 0; i < numBlocks; ++i)
    {
        // The OwnedArray owns the blocks. Connected edges draw neighbouring blocks as one strip.
        auto* block = blocks.add(new StepBlock(processor, line, i));
        block->setClickingTogglesState(true);
        block->setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        styleBlock(*block, line);
    }

    for (auto* box : {&speedBox, &durationBox, &effectBox})
        box->setColour(juce::ComboBox::textColourId, myComboBoxColour);
    // Item IDs start at 1, the ID noteUnitFactor reads as the list's first unit.
    speedBox.addItemList(myNotetUnitSA, 1);
    durationBox.addItemList(myNotetUnitSA, 1);
    effectBox.addItemList(effectChoicesStr, 1);
    triggerBox.setColour(juce::ComboBox::textColourId, myComboBoxColour);
    triggerBox.addItemList(triggerModeChoices, 1);
    effectBox.setColour(juce::ComboBox::textColourId, colourarray[line]);

    soloButton.setButtonText("S");
    makeOrangeToggle(soloButton);
    velocityButton.setButtonText("Vel");
    makeOrangeToggle(velocityButton);

    lineLabel.setText(juce::String(line + 1), juce::dontSendNotification);
    lineLabel.setColour(juce::Label::textColourId, juce::Colours::black);
    lineLabel.setJustificationType(juce::Justification::right);
    lineLabel.setTooltip("Right-click to copy, paste, swap or clear line " + juce::String(line + 1));

    // The strip is made once the blocks and knobs exist, since its painting reads them through
    // this row.
    strip = std::make_unique<SubGrids>(processor, *this, line);

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &soloButton, &lineLabel, &gridNumKnob, &speedBox, &durationBox, &volumeKnob, &effectBox, &meter,
             &panKnob, &attackKnob, &decayKnob, strip.get(), &swingKnob, &triggerBox, &noteKnob,
             &velocityButton})
        addAndMakeVisible(child);
    // Each mark shows itself only while its setting is away from its default.
    addChildComponent(swingMark);
    addChildComponent(triggerMark);
    for (auto* block : blocks)
        addAndMakeVisible(block);
    // A press on any child reaches mouseDown too; the press time tells repeats apart.
    addMouseListener(this, true);

    attachControls();
    // Set after the attachments, so their first synchronisation is not taken for a user's change.
    setCallbacks();
    // Brings the colours and the shown view up to date before listening for changes to them.
    showSelection();
    showView();
    // Paired with the removal in the destructor, so the session never calls a destroyed row.
    session.addListener(*this);
    // Polls the step values ten times a second.
    startTimer(100);
}

Grids::~Grids()
{
    session.removeListener(*this);
}

void Grids::attachControls()
{
    auto& tree = processor.getParameterTree();
    for (int i = 0; i < numBlocks; ++i)
        blocks[i]->attach(tree, blockParameterID(line, i));

    // Each control binds to this line's parameter, named by its stem; the groove controls use the
    // appended IDs below.
    const std::pair<int, Attachable*> controls[] = {
        {Stem::GridNum, &gridNumKnob},    {Stem::LineVolume, &volumeKnob},
        {Stem::LINEPAN, &panKnob},        {Stem::LINEVOLATTACK, &attackKnob},
        {Stem::LINEVOLDECAY, &decayKnob}, {Stem::Speed, &speedBox},
        {Stem::Dur, &durationBox},        {Stem::EFFECT, &effectBox},
        {Stem::SOLOSELECT, &soloButton}};
    for (const auto& [stem, control] : controls)
        control->attach(tree, lineParameterID(stem, line));

    const std::pair<int, Attachable*> grooveControls[] = {{Appended::SWING, &swingKnob},
                                                          {Appended::TRIGMODE, &triggerBox},
                                                          {Appended::TRIGNOTE, &noteKnob},
                                                          {Appended::TRIGVELOCITY, &velocityButton}};
    for (const auto& [stem, control] : grooveControls)
        control->attach(tree, appendedParameterID(stem, line));
}

void Grids::setCallbacks()
{
    for (auto* block : blocks)
        block->onClick = [this] { strip->repaint(); };
    // A new grid count changes which blocks show and how wide they are, so the row lays out again.
    gridNumKnob.onValueChange = [this]
    {
        resized();
        strip->repaint();
    };
    effectBox.onChange = [this] { session.selectLine(line); };
    // Repainting the row repaints the strip, whose envelope width follows speed and duration.
    speedBox.onChange = [this] { repaint(); };
    durationBox.onChange = [this] { repaint(); };
    // Selects the line, hands the new solo state to the editor, and redraws.
    soloButton.onClick = [this]
    {
        session.selectLine(line);
        if (onSoloChanged)
            onSoloChanged(soloButton.getToggleState());
        repaint();
    };
}

void Grids::mouseDown(const juce::MouseEvent& event)
{
    // The row hears one press once for itself and once per listening level.
    const auto pressTime = event.mouseDownTime.toMilliseconds();
    // Every copy of one press carries the same press time, so only the first one acts.
    if (pressTime == lastPressTime)
        return;
    lastPressTime = pressTime;
    session.selectLine(line);
    // The event may come from a child, so its position is taken relative to the row before testing
    // it against the label.
    if (event.mods.isPopupMenu() &&
        lineLabel.getBounds().contains(event.getEventRelativeTo(this).getPosition()))
        lineMenu::show(processor, session, line, lineLabel);
}

void Grids::mouseDoubleClick(const juce::MouseEvent&)
{
    // Effect item IDs start at 1, so this passes the effect's 0-based index.
    session.setEffectModulationScreen(effectBox.getSelectedId() - 1, line);
}

void Grids::timerCallback()
{
    for (auto* block : blocks)
        block->refreshValues();
}

void Grids::lineSelected(int)
{
    showSelection();
    repaint();
}

void Grids::rowViewChanged(RowView)
{
    showView();
}

void Grids::showView()
{
    // The groove controls share the grid settings' span, so exactly one of the two sets is shown.
    const bool groove = session.rowView() == RowView::groove;
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&gridNumKnob, &speedBox, &durationBox})
        control->setVisible(!groove);
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&swingKnob, &triggerBox, &noteKnob, &velocityButton})
        control->setVisible(groove);
}

void Grids::showSelection()
{
    // A selected row shows its effect name in the line's colour at full opacity.
    effectBox.setColour(juce::ComboBox::textColourId,
                        isSelected() ? colourarray[line].withAlpha(1.0f) : colourarray[line]);
}

void Grids::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool selected = isSelected();
    g.fillAll(selected ? selectedRowFill : rowFill);

    g.setColour(myBorderColour);
    g.drawLine(0.0f, (float) h, (float) w, (float) h, 1.0f);

    const auto label = lineLabel.getBounds();
    // The label backdrop is inset 7 px left and 10 px top and bottom; its size is clamped at zero
    // so a small row draws nothing.
    g.setColour(colourarray[line].withAlpha(selected ? (juce::uint8) 0xFF : (juce::uint8) 0x80));
    g.fillRoundedRectangle((float) label.getX() + 7.0f, (float) label.getY() + 10.0f,
                           (float) juce::jmax(label.getWidth() - 8, 0),
                           (float) juce::jmax(label.getHeight() - 20, 0), 2.0f);
}

void Grids::resized()
{
    auto area = getLocalBounds();
    // The control columns are taken from the right first, then the line label and solo from the
    // left; the strip tops what is left and the blocks get the rest.
    layOutControlColumns(area,
                         {&gridNumKnob, &speedBox, &durationBox, &meter, &volumeKnob, &panKnob, &effectBox,
                          &attackKnob, &decayKnob},
                         ColumnsOf::gridRow, {&swingKnob, &triggerBox, &noteKnob, &velocityButton});
    lineLabel.setBounds(area.removeFromLeft(gridColumns[lineLabelColumn].width));
    const auto& solo = gridColumns[soloColumn];
    const auto soloSlot = area.removeFromLeft(solo.width);
    soloButton.setBounds(soloSlot.reduced(solo.insetX, solo.insetY));
    // The marks sit over and under the solo button, in the margins of its column.
    swingMark.setBounds(soloSlot.withHeight(solo.insetY).reduced(markInset, 1));
    triggerMark.setBounds(soloSlot.withTrimmedTop(soloSlot.getHeight() - solo.insetY).reduced(markInset, 1));
    strip->setBounds(area.removeFromTop(stripHeight));
    blocksArea = area.reduced(blocksInset);
    layOutBlocks();
}

void Grids::layOutBlocks()
{
    // The count is capped at numBlocks, the number of blocks the row owns.
    const int count = juce::jmin((int) gridNumKnob.getValue(), numBlocks);
    // Before the grid-count knob is attached there is nothing to lay out; blocks keep their state.
    if (count <= 0)
        return;

    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.flexWrap = juce::FlexBox::Wrap::noWrap;
    flex.alignContent = juce::FlexBox::AlignContent::center;
    flex.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    flex.alignItems = juce::FlexBox::AlignItems::stretch;

    for (int i = 0; i < numBlocks; ++i)
    {
        auto* block = blocks[i];
        // Blocks past the count are hidden but keep their state and attachment.
        block->setVisible(i < count);
        if (i >= count)
            continue;
        styleBlock(*block, line);
        // For example, 400 px and 8 blocks give a minimum width of 48 px plus 1 px margins, 50 px
        // each, filling the width exactly.
        flex.items.add(juce::FlexItem(*block)
                           .withMinWidth((float) blocksArea.getWidth() / (float) count - 2.0f)
                           .withMinHeight((float) blocksArea.getHeight() - 2.0f)
                           .withMargin(1.0f));
    }
    flex.performLayout(blocksArea);
}
