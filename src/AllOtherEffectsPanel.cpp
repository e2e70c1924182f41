/*
 * Builds the control panels for each effect of a line and the global panel. An effect panel
 * registers its knobs, boxes and toggles with their stems through addKnob, addBox and addToggle,
 * then calls attachAll once, which binds every registered control to the parameter tree under
 * lineParameterID(stem, line). Each resized starts with layOutFrame, which places the two frame
 * buttons and returns a fresh PanelGrid. The grid hands out rows from top to bottom, each nextRow
 * using up height, and turns a row and a slot shape into a rectangle. GlobalPanel binds the global
 * knobs, polls the processor's display state on a timer to show the bar counter, and keeps the
 * preset box in step with the processor's preset list, using item ids of position plus one.
 */
#include "AllOtherEffectsPanel.h"
#include "EffectPanelCatalogue.h"
#include "EffectsPanel.h"
#include "ParameterLayout.h"

void randomiseKnob(juce::Slider& knob)
{
    float r = juce::Random::getSystemRandom().nextFloat();
    // r is kept below 1, so the value stays under the maximum.
    if (r >= 1.0f)
        r = 0.9999999f;
    const double start = knob.getMinimum();
    // jmax turns a range whose maximum is below its minimum into a zero span, so the value is then
    // the minimum. The async notification lets the slider's listeners pass the value on later,
    // from the message loop.
    knob.setValue(start + (juce::jmax(knob.getMaximum(), start) - start) * r, juce::sendNotificationAsync);
}

void randomiseBox(juce::ComboBox& box)
{
    // nextInt(n) yields 0 to n − 1, and adding one matches the 1-based ids that addBox gives its
    // items.
    box.setSelectedId(juce::Random::getSystemRandom().nextInt(box.getNumItems()) + 1,
                      juce::sendNotificationAsync);
}

// Turns a text button into a toggle: orange text on the plain button when off, black text on
// orange when on.
void styleToggle(juce::TextButton& toggle, const juce::String& text)
{
    toggle.setButtonText(text);
    toggle.setClickingTogglesState(true);
    toggle.setColour(juce::TextButton::textColourOffId, juce::Colours::orange);
    toggle.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
    toggle.setColour(juce::TextButton::buttonColourId, myButtonColour);
    toggle.setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);
}

juce::Rectangle<int> clampedRect(int x, int y, int w, int h)
{
    // A negative width or height becomes zero, so a panel too small for its margins gets empty
    // rectangles, never inverted ones. Example: w = −4 gives a width of 0.
    return {x, y, juce::jmax(w, 0), juce::jmax(h, 0)};
}

//==============================================================================
PanelGrid::PanelGrid(int width, int height)
    : w(width), h(height), iw(juce::jmax(width - 20, 0)), half(iw / 2), th(juce::jmin(height, 30)),
      q((height - th) / 4), rowY(th), left(height - th)
{
}

// Rows are q tall until the height runs out, and then they shrink to whatever is left, never below
// zero. Example: height 230 gives th = 30 and q = 50. Rows then start at 30, 80, 130 and 180, and
// a fifth row gets height 0.
PanelGrid::Row PanelGrid::nextRow()
{
    const Row row{rowY, juce::jmax(juce::jmin(q, left), 0)};
    rowY += row.h;
    left -= row.h;
    return row;
}

// Later rows start at y, and the height left is measured from y to the bottom of the panel. Each
// row is still at most q tall.
void PanelGrid::restartRowsAt(int y)
{
    rowY = y;
    left = h - y;
}

// L and R split the inner width into halves, and L0 and R0 do the same without the 3-pixel top and
// bottom inset. F takes the middle three fifths, Q the middle half, and a 3 suffix adds the inset.
// B spans the full width with a 13-pixel inset. Example: w = 200 gives iw = 180 and half = 90. L
// is then x 13, width 84, and R is x 103, width 84. F is x 46, width 108.
juce::Rectangle<int> PanelGrid::slot(Slot shape, Row row) const
{
    const int y = row.y;
    const int rh = row.h;
    switch (shape)
    {
    case Slot::L:
        return clampedRect(13, y + 3, half - 6, rh - 6);
    case Slot::R:
        return clampedRect(13 + half, y + 3, iw - half - 6, rh - 6);
    case Slot::L0:
        return clampedRect(13, y, half - 6, rh);
    case Slot::R0:
        return clampedRect(13 + half, y, iw - half - 6, rh);
    case Slot::F:
        return clampedRect(10 + iw / 5, y, iw - 2 * (iw / 5), rh);
    case Slot::F3:
        return clampedRect(10 + iw / 5, y + 3, iw - 2 * (iw / 5), rh - 6);
    case Slot::Q:
        return clampedRect(10 + iw / 4, y, iw - 2 * (iw / 4), rh);
    case Slot::Q3:
        return clampedRect(10 + iw / 4, y + 3, iw - 2 * (iw / 4), rh - 6);
    case Slot::B:
        return clampedRect(10, y + 13, iw, rh - 26);
    case Slot::M:
    {
        // M's vertical inset comes from q, not from the row. Example: q = 50 gives d = 16, so the
        // slot is 32 pixels shorter than the row, and it is narrowed by a seventh of the full
        // width on each side.
        const int d = (int) (q * 1.6 / 5.0);
        return clampedRect(10 + w / 7, y + d, iw - 2 * (w / 7), rh - 2 * d);
    }
    }
    // A shape the switch does not name gets an empty rectangle.
    return {};
}

juce::Rectangle<int> PanelGrid::automationButton() const
{
    // Spans the title strip from 10 pixels down to its bottom, across the inner width.
    return clampedRect(13, 10, iw - 6, th - 10);
}

juce::Rectangle<int> PanelGrid::randButton() const
{
    // The height is three fifths of a quarter of the panel, capped at the panel height. It sits at
    // the bottom with a 7-pixel margin. Example: h = 230 gives 57 × 0.6 = 34, so y = 203 and the
    // height is 20. It is centred across the middle half of the width.
    const int hb = juce::jmin(h, (int) ((h / 4) * 3.0 / 5.0));
    return clampedRect(w / 4, h - hb + 7, w - 2 * (w / 4), hb - 14);
}

//==============================================================================
EffectParameterPanel::EffectParameterPanel(BramblewayAudioProcessor& processorToUse, int lineToUse,
                                           int effectTypeToUse)
    : processor(processorToUse), line(lineToUse), effectType(effectTypeToUse)
{
    // Colours the popup menus of the boxes that addBox gives this look and feel.
    myLookAndFeel.setColour(juce::PopupMenu::backgroundColourId, myPopupColour);
    addAndMakeVisible(randButton);
    addAndMakeVisible(modLineButton);
    makePropRandButton(randButton);
    makePropModLineButton(modLineButton);
    // Opens the modulation screen for this panel's effect type on this line.
    modLineButton.onClick = [this] { processor.setEffectModulationScreen(effectType, line); };
    randButton.onClick = [this] { randomise(); };
}

// Only records the binding; attaching waits for attachAll. A knob added with randomised true also
// takes part in randomise.
void EffectParameterPanel::addKnob(BoundKnob& knob, int stem, const juce::String& caption, bool randomised)
{
    addAndMakeVisible(knob);
    knob.caption = caption;
    bindings.push_back({&knob, stem});
    if (randomised)
        randomKnobs.push_back(&knob);
}

void EffectParameterPanel::addBox(BoundBox& box, int stem, const juce::StringArray& items, bool randomised)
{
    addAndMakeVisible(box);
    // Item ids start at 1, so item index i has id i + 1, which randomiseBox relies on.
    box.addItemList(items, 1);
    box.setLookAndFeel(&myLookAndFeel);
    bindings.push_back({&box, stem});
    if (randomised)
        randomBoxes.push_back(&box);
}

// With announces, a click re-lays out the panel, since several panels choose visible controls from
// a toggle's state. It also sends a change message through the processor's line-recreation
// broadcaster.
void EffectParameterPanel::addToggle(BoundToggle& toggle, int stem, const juce::String& text, bool announces)
{
    addAndMakeVisible(toggle);
    styleToggle(toggle, text);
    if (announces)
        toggle.onClick = [this]
        {
            resized();
            processor.myReCreateLineChangeListener.sendChangeMessage();
        };
    bindings.push_back({&toggle, stem});
}

// Runs once every control has been added. A control added later would be laid out but never
// attached.
void EffectParameterPanel::attachAll()
{
    // The second argument also routes mouse events from all child controls to this panel, so a
    // click anywhere reaches mouseDown.
    addMouseListener(this, true);
    auto& tree = processor.getParameterTree();
    for (const auto& [control, stem] : bindings)
        control->attach(tree, lineParameterID(stem, line));
}

// Touches only the controls registered with randomised true. Every other control keeps its value.
void EffectParameterPanel::randomise()
{
    for (auto* knob : randomKnobs)
        randomiseKnob(*knob);
    for (auto* box : randomBoxes)
        randomiseBox(*box);
}

void EffectParameterPanel::mouseDown(const juce::MouseEvent& event)
{
    // The cast to the parent fails when the panel sits in some other component, and then no filter
    // panel is switched.
    if (auto* host = dynamic_cast<EffectPanel*>(getParentComponent()))
        host->setFilterPanel(line);
    // Because child events arrive here as well, eventComponent may be a child button. Only text
    // buttons that are direct children of this panel are pressed down.
    if (auto* button = dynamic_cast<juce::TextButton*>(event.eventComponent);
        button != nullptr && button->getParentComponent() == this)
        button->setState(juce::Button::buttonDown);
    // Marks this line as the one being edited, which paint then highlights.
    processor.editLine = line;
}

void EffectParameterPanel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
    // The line being edited is drawn darker than the other panels.
    if (processor.editLine == line)
        g.fillAll(backgroundColor.darker(0.4f));
    g.setColour(myBorderColour);
    g.drawRoundedRectangle(clampedRect(2, 2, getWidth() - 4, getHeight() - 4).toFloat(), 3.0f, 1.0f);
}

// Each resized starts here, so its rows always begin under the title strip and never continue from
// a previous layout.
PanelGrid EffectParameterPanel::layOutFrame()
{
    PanelGrid grid(getWidth(), getHeight());
    modLineButton.setBounds(grid.automationButton());
    randButton.setBounds(grid.randButton());
    return grid;
}

void EffectParameterPanel::place(const PanelGrid& grid, PanelGrid::Row row,
                                 std::initializer_list<Placement> slots)
{
    // Every component in the list gets its shape within the same row.
    for (const auto& [shape, component] : slots)
        component->setBounds(grid.slot(shape, row));
}

// Two controls take turns in one rectangle. The first must already be placed, because the second
// copies its bounds.
void EffectParameterPanel::share(bool showFirst, juce::Component& first, juce::Component& second)
{
    second.setBounds(first.getBounds());
    first.setVisible(showFirst);
    second.setVisible(!showFirst);
}

//==============================================================================
NoEffectPanel::NoEffectPanel(BramblewayAudioProcessor& processorToUse, int lineToUse)
    : processor(processorToUse), line(lineToUse)
{
}

void NoEffectPanel::paint(juce::Graphics& g)
{
    // No controls; the panel only fills its background.
    g.fillAll(backgroundColor);
}

//==============================================================================
ReverbePanel::ReverbePanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<ReverbePanel>())
{
    addKnob(room, Stem::REVERBROOMSIZE, "Room", true);
    addKnob(damp, Stem::REVERBDAMPING, "Damp", true);
    addKnob(wet, Stem::REVERBWETLEVEL, "Wet", true);
    addKnob(dry, Stem::REVERBDRYLEVEL, "Dry", true);
    addKnob(width, Stem::REVERBWIDTH, "Width", true);
    // Neither randomised nor re-laying the panel out on a click.
    addToggle(noTail, Stem::REVERBINST, "No Tail", false);
    attachAll();
}

void ReverbePanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::L, &room}, {Slot::R, &damp}});
    place(grid, grid.nextRow(), {{Slot::L, &wet}, {Slot::R, &dry}});
    place(grid, grid.nextRow(), {{Slot::F, &width}});
    // Hangs below the width knob, so the width knob must be placed first.
    noTail.setBounds(width.getX(), width.getBottom() + 5, width.getWidth(), 20);
}

DelayPanel::DelayPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<DelayPanel>())
{
    addKnob(dryWet, Stem::DELAYDREYWETDELAY, "DryWet", true);
    addKnob(delay, Stem::DELAYTIMEDELAY, "Delay", true);
    addKnob(syncKnob, Stem::DELAYTIMEDELAYSYNC, "Sync", true);
    addKnob(feedback, Stem::DELAYFEEDBACKDELAY, "FeedB", true);
    addToggle(sync, Stem::DELAYSYNC, "Sync");
    attachAll();
}

void DelayPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::L, &dryWet}, {Slot::R, &feedback}});
    const auto row2 = grid.nextRow();
    place(grid, row2, {{Slot::F, &delay}});
    // The free delay time knob and the synced one share a slot, and the Sync toggle decides which
    // is shown.
    share(!sync.getToggleState(), delay, syncKnob);
    // Centred on the middle third, 13 pixels below row 2. Example: iw = 180 gives x 70 and width
    // 60.
    sync.setBounds(clampedRect(10 + grid.iw / 3, row2.bottom() + 13, grid.iw - 2 * (grid.iw / 3), 20));
}

ChorusPanel::ChorusPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<ChorusPanel>())
{
    addKnob(rate, Stem::CHORUSRATE, "Rate", true);
    addKnob(depth, Stem::CHORUSDEPTH, "Depth", true);
    addKnob(chorusDelay, Stem::CHORUSDELAY, "CDelay", true);
    addKnob(feedback, Stem::CHORUSFEEDBACK, "FeedBack", true);
    addKnob(mix, Stem::CHORUSMIX, "Mix", true);
    attachAll();
}

void ChorusPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::L, &rate}, {Slot::R, &depth}});
    place(grid, grid.nextRow(), {{Slot::L, &chorusDelay}, {Slot::R, &feedback}});
    place(grid, grid.nextRow(), {{Slot::F, &mix}});
}

DecimatorPanel::DecimatorPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<DecimatorPanel>())
{
    addKnob(rate, Stem::RATEDECIMATOR, "Rate", true);
    addKnob(bit, Stem::BITDECIMATOR, "Bit", true);
    // The cutoff is left out of randomise.
    addKnob(cutOff, Stem::CUTOFFDECIMATOR, "CutOff", false);
    attachAll();
}

void DecimatorPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::Q3, &rate}});
    place(grid, grid.nextRow(), {{Slot::Q3, &bit}});
    place(grid, grid.nextRow(), {{Slot::Q, &cutOff}});
}

DistortionPanel::DistortionPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<DistortionPanel>())
{
    addKnob(drive, Stem::DISTDRIVE, "Drive", true);
    addKnob(mix, Stem::DISTMIX, "Mix", true);
    addKnob(treshold, Stem::DISTTRESHOLD, "Tresh", true);
    addBox(mode, Stem::DISTMODE, distChoicesStr, true);
    attachAll();
}

void DistortionPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::B, &mode}});
    place(grid, grid.nextRow(), {{Slot::L, &drive}, {Slot::R, &mix}});
    place(grid, grid.nextRow(), {{Slot::F, &treshold}});
}

PhaserPanel::PhaserPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<PhaserPanel>())
{
    addKnob(depth, Stem::PHASERDEPTH, "Depth", true);
    addKnob(feedback, Stem::PHASERPEEDBAC, "FeedBack", true);
    addKnob(mix, Stem::PHASERMIX, "Mix", true);
    addKnob(center, Stem::PHASERDECAY, "Center", true);
    addKnob(rate, Stem::PHASERRATE, "Rate", true);
    attachAll();
}

void PhaserPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::L, &depth}, {Slot::R, &feedback}});
    place(grid, grid.nextRow(), {{Slot::L, &rate}, {Slot::R, &center}});
    place(grid, grid.nextRow(), {{Slot::F, &mix}});
}

PitchShifterPanel::PitchShifterPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<PitchShifterPanel>())
{
    addKnob(pitch, Stem::PITCHVALUE, "Pitch", true);
    addKnob(slide, Stem::PITCHSLIDEVALUE, "Down/Up", true);
    addKnob(octave, Stem::PITCHMUSICALOCTAVE, "Octave", true);
    addKnob(semi, Stem::PITCHMUSICALFINE, "Semi", true);
    addToggle(musical, Stem::PITCHMUSICALSET, "Musical");
    attachAll();
}

void PitchShifterPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::M, &musical}});
    const auto row2 = grid.nextRow();
    // Pitch, octave and semitone all get row 2's slots. The Musical toggle then shows either pitch
    // alone in the centre or the octave and semitone pair.
    place(grid, row2, {{Slot::F3, &pitch}, {Slot::L, &octave}, {Slot::R, &semi}});
    const bool on = musical.getToggleState();
    pitch.setVisible(!on);
    octave.setVisible(on);
    semi.setVisible(on);
    place(grid, grid.nextRow(), {{Slot::F3, &slide}});
}

CombFilterPanel::CombFilterPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<CombFilterPanel>())
{
    // The delay knob has no caption.
    addKnob(delay, Stem::COBFILTERDELAY, {}, true);
    addKnob(depth, Stem::COMBFILTERDEPTH, "Depth", false);
    addKnob(freq, Stem::COMBFILTEROFFREQ, "Freq", false);
    addKnob(syncFreq, Stem::COMBFILTEROFFREQSYNC, "SyncFreq", false);
    addToggle(sync, Stem::COMBFILTERSYNC, "Sync");
    addBox(wave, Stem::COMBFILTEROFWAVE, LFOWaveName, false);
    attachAll();
}

void CombFilterPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::Q, &delay}});
    const auto row2 = grid.nextRow();
    // The wave box fills row 2's width but leaves 30 pixels of the row free.
    wave.setBounds(clampedRect(14, row2.y, grid.iw - 8, row2.h - 30));
    const auto row3 = grid.nextRow();
    // Row 3's knobs are moved 15 pixels up, into the space the wave box left.
    const int y = row3.y - 15;
    freq.setBounds(clampedRect(13, y, grid.half - 6, row3.h));
    depth.setBounds(clampedRect(13 + grid.half, y, grid.iw - grid.half - 6, row3.h));
    share(!sync.getToggleState(), freq, syncFreq);
    // The toggle sits just above row 3's bottom edge, 5 pixels into the row.
    sync.setBounds(clampedRect(23, row3.bottom() - 5, grid.iw - 26, 20));
}

RepeaterPanel::RepeaterPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<RepeaterPanel>())
{
    addKnob(repeate, Stem::REPEATERDIVIDE, "Repeate", true);
    addKnob(fadeOut, Stem::REPEATEFADOUT, "FadeOut", true);
    addKnob(windowLength, Stem::REPEATERWINDOW, "WindLen", false);
    addBox(type, Stem::REPEATERTYPE, repeaterTypeString, false);
    // Changing the algorithm re-lays out the panel, because the window length knob is only shown
    // for the first one.
    type.onChange = [this] { resized(); };
    attachAll();
}

void RepeaterPanel::resized()
{
    auto grid = layOutFrame();
    const auto row1 = grid.nextRow();
    // The box, not the raw value: the box hears of a host change before the raw value is updated.
    const bool firstAlgorithm = type.getSelectedItemIndex() == 0;
    // The first algorithm puts repeat and window length side by side, and any other centres repeat
    // alone.
    if (firstAlgorithm)
        place(grid, row1, {{Slot::L, &repeate}, {Slot::R, &windowLength}});
    else
        place(grid, row1, {{Slot::F3, &repeate}});
    windowLength.setVisible(firstAlgorithm);
    place(grid, grid.nextRow(), {{Slot::F3, &fadeOut}});
    const auto row3 = grid.nextRow();
    // The box fills row 3 with a 13-pixel inset at top and bottom.
    type.setBounds(clampedRect(13, row3.y + 13, grid.iw - 6, row3.h - 26));
}

VibratoPanel::VibratoPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<VibratoPanel>())
{
    addKnob(width, Stem::VIBRATOWIDTH, "Width", true);
    addKnob(freq, Stem::VIBRATOLFOFREQ, "Freq", true);
    addBox(wave, Stem::VIBRATOLFOWAVE, LFOWaveName, false);
    addBox(interpolation, Stem::VIBRATOINTERPOLATION, interpolationItemsUI, false);
    attachAll();
}

void VibratoPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::F3, &width}});
    place(grid, grid.nextRow(), {{Slot::F3, &freq}});
}

TremoloPanel::TremoloPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<TremoloPanel>())
{
    addKnob(depth, Stem::TREMOLODEPTH, "Depth", true);
    addKnob(freq, Stem::TREMOLOFREQ, "Freq", true);
    addKnob(syncFreq, Stem::TREMOLOFREQSYNC, {}, true);
    addBox(wave, Stem::TREMOLOFWAVE, LFOWaveName, true);
    addToggle(sync, Stem::TREMOLOSYNC, "Sync");
    attachAll();
}

void TremoloPanel::resized()
{
    auto grid = layOutFrame();
    const auto row1 = grid.nextRow();
    // The wave box fills row 1 with a 15-pixel inset at top and bottom.
    wave.setBounds(clampedRect(14, row1.y + 15, grid.iw - 8, row1.h - 30));
    const auto row2 = grid.nextRow();
    place(grid, row2, {{Slot::L, &freq}, {Slot::R, &depth}});
    // The synced frequency knob takes the free one's place whenever Sync is on.
    share(!sync.getToggleState(), freq, syncFreq);
    sync.setBounds(clampedRect(23, row2.bottom() + 10, grid.iw - 26, 20));
}

RingModulatorPanel::RingModulatorPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<RingModulatorPanel>())
{
    addKnob(depth, Stem::RINGODEPTH, "Depth", true);
    addKnob(freq, Stem::RINGLOFREQ, "Freq", true);
    addKnob(note, Stem::RINGMUSICALNOTE, "Note", true);
    addKnob(octave, Stem::RINGMUSICALOCTAVE, "Octave", true);
    addKnob(cent, Stem::RINGMUSICALFINE, "Cent", true);
    addBox(wave, Stem::RINGLOFWAVE, LFOWaveName, true);
    addToggle(musical, Stem::RINGMUSICALSET, "Musical");
    attachAll();
}

void RingModulatorPanel::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::M, &musical}});
    const auto toggle = musical.getBounds();
    // The wave box has the toggle's size and sits 10 pixels below it.
    wave.setBounds(toggle.withY(toggle.getBottom() + 10));
    // The knob rows start under the wave box, not on the grid's row boundary.
    grid.restartRowsAt(wave.getBottom());
    place(grid, grid.nextRow(), {{Slot::L, &freq}, {Slot::R, &depth}});
    place(grid, grid.nextRow(), {{Slot::L, &octave}, {Slot::R, &cent}});
    const bool on = musical.getToggleState();
    // Musical mode swaps the frequency knob for the note knob and shows octave and cent.
    share(!on, freq, note);
    octave.setVisible(on);
    cent.setVisible(on);
}

DistortionPanel2::DistortionPanel2(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<DistortionPanel2>())
{
    addKnob(drive, Stem::DISTDRIVE2, "Drive", true);
    addKnob(mix, Stem::DISTMIX2, "Dry/Wet", true);
    addKnob(treshold, Stem::DISTTRESHOLD2, "Trhs/Vol", true);
    addKnob(cutOff, Stem::DISTCUTOFF2, "CutOff", false);
    addBox(mode, Stem::DISTMODE2, dist2ChoicesStr, true);
    attachAll();
}

void DistortionPanel2::resized()
{
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::B, &mode}});
    // L0 and R0 give these knob pairs the full row height, without the vertical inset.
    place(grid, grid.nextRow(), {{Slot::L0, &drive}, {Slot::R0, &mix}});
    place(grid, grid.nextRow(), {{Slot::L0, &treshold}, {Slot::R0, &cutOff}});
}

//==============================================================================
namespace
{
const juce::Colour barColour{0xFF00FFFF};
const juce::Colour buttonOutline{0x4CFFA500};

// Transparent body, with orange text and fill in the on state.
void styleGlobalButton(juce::TextButton& button, const juce::String& text)
{
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::orange);
    button.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);
    button.setColour(juce::ComboBox::outlineColourId, buttonOutline);
    button.setButtonText(text);
}
} // namespace

GlobalPanel::GlobalPanel(BramblewayAudioProcessor& processorToUse) : processor(processorToUse)
{
    addAndMakeVisible(titleLabel);
    titleLabel.setText("GLOBAL ", juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    // Every 100 ms, timerCallback updates the bar counter.
    startTimer(100);

    presetsLabel.setText("Presets", juce::dontSendNotification);
    presetsLabel.setJustificationType(juce::Justification::centred);
    presetsLabel.setColour(juce::Label::textColourId, juce::Colours::orange);

    for (auto* child : std::initializer_list<juce::Component*>{&volumeKnob, &resyncKnob, &resetButton,
                                                               &saveButton, &deleteButton, &presetBox,
                                                               &dryWetKnob, &barLabel, &presetsLabel})
        addAndMakeVisible(child);
    myLookAndFeel.setColour(juce::PopupMenu::backgroundColourId, myPopupColour);

    auto& tree = processor.getParameterTree();
    // Global stems are looked up by their plain names, not by line parameter IDs.
    volumeKnob.attach(tree, valueTreeNames[Stem::GLOBALMIXVOLUME]);
    resyncKnob.attach(tree, valueTreeNames[Stem::GlobalRestncBar]);
    dryWetKnob.attach(tree, valueTreeNames[Stem::GLOBALDRYWET]);
    volumeKnob.caption = "Volume";
    resyncKnob.caption = "ReSyBar";
    dryWetKnob.caption = "Dry/Wet";

    barLabel.setText("1", juce::dontSendNotification);
    styleGlobalButton(resetButton, "Reset All");
    styleGlobalButton(saveButton, "Save");
    styleGlobalButton(deleteButton, "Del.");

    barLabel.setColour(juce::Label::textColourId, barColour);
    // Moves the label behind its siblings, so the resync knob it overlaps stays on top.
    barLabel.toBack();
    barLabel.setFont(11.0f);
    barLabel.setJustificationType(juce::Justification::centred);

    presetBox.setLookAndFeel(&myLookAndFeel);
    resetButton.onClick = [this] { resetAll(); };
    saveButton.onClick = [this] { openNameDialog(); };

    // The box is filled and its selection restored before onChange is set, and without
    // notification, so building the panel does not load a preset.
    refillPresetBox();
    // Each time the menu opens, the list is read again from the processor.
    presetBox.onOpening = [this] { refillPresetBox(); };
    // The stored number is used only when it lies from 0 to the count shown. A 0 selects nothing.
    if (juce::isPositiveAndNotGreaterThan((int) processor.savedPresetNo, storedPresets()))
        presetBox.setSelectedId(processor.savedPresetNo, juce::dontSendNotification);
    presetBox.onChange = [this] { loadSelectedPreset(); };
    deleteButton.onClick = [this] { deletePresetMenu(); };

    // Colours the confirmation box that deletePresetMenu opens against this anchor.
    dialogAnchor.getLookAndFeel().setColour(juce::AlertWindow::backgroundColourId, juce::Colours::black);
    dialogAnchor.getLookAndFeel().setColour(juce::AlertWindow::textColourId, juce::Colours::orange);
}

GlobalPanel::~GlobalPanel()
{
    // Detaches the look and feel before the member that owns it is destroyed with the panel.
    presetBox.setLookAndFeel(nullptr);
}

int GlobalPanel::storedPresets()
{
    // Counts the list last shown in the box, not the presets stored now.
    return (int) listed.size();
}

void GlobalPanel::refillPresetBox()
{
    showPresets(processor.readPresets());
}

void GlobalPanel::showPresets(const std::vector<presets::Listed>& now)
{
    const auto* shown = selectedPreset();
    // The shown preset is found again in the new list. When nothing was shown, keep is −1, and the
    // id 0 that follows clears the selection.
    const int keep = shown != nullptr ? presets::locate(now, *shown) : -1;
    listed = now;
    presetBox.clear(juce::dontSendNotification);
    for (const auto& preset : listed)
        // A combo box drops items with empty text, which would shift the selection off the preset.
        presetBox.addItem(preset.name.isEmpty() ? "(no name)" : preset.name, preset.position + 1);
    presetBox.setSelectedId(keep + 1, juce::dontSendNotification);
}

const presets::Listed* GlobalPanel::selectedPreset() const
{
    // Id 0, meaning nothing is selected, becomes index −1 and yields null, as does any id past the
    // list.
    const int index = presetBox.getSelectedId() - 1;
    return juce::isPositiveAndBelow(index, (int) listed.size()) ? &listed[(size_t) index] : nullptr;
}

void GlobalPanel::resized()
{
    // Uses the same frame as PanelGrid, worked out by hand. Example: w 200 and h 230 give t 30, wi
    // 180, h1 200, q 50 and left = right = 90. The rows then start at 30 and 80. Row three has r3
    // = 45 and v = 11, so the save button is at y 141 and 23 tall. The label sits at 175 and the
    // box at 200.
    const int w = getWidth();
    const int h = getHeight();
    const int t = juce::jmin(h, 30);
    titleLabel.setBounds(clampedRect(0, 0, w, t));

    const int wi = juce::jmax(w - 20, 0);
    const int h1 = h - t;
    const int q = h1 / 4;
    const int left = wi / 2;
    const int right = wi - left;

    const int y1 = t;
    const int r1 = juce::jmin(q, h1);
    dryWetKnob.setBounds(clampedRect(13, y1 + 3, left - 6, r1 - 6));
    volumeKnob.setBounds(clampedRect(left + 13, y1 + 3, right - 6, r1 - 6));

    const int y2 = y1 + r1;
    const int r2 = juce::jmin(q, h1 - r1);
    resyncKnob.setBounds(clampedRect(13, y2 + 3, left - 6, r2 - 6));
    const auto knob = resyncKnob.getBounds();
    // The bar number covers the top half of the resync knob, across its middle half.
    barLabel.setBounds(clampedRect(knob.getX() + knob.getWidth() / 4, knob.getY(),
                                   knob.getWidth() - 2 * (knob.getWidth() / 4), knob.getHeight() / 2));
    // Inset vertically by a twentieth of the body height, which is 10 pixels in the example above.
    resetButton.setBounds(clampedRect(left + 15, y2 + h1 / 20, right - 10, r2 - 2 * (h1 / 20)));

    const int y3 = y2 + r2;
    // The third row is nine tenths of a quarter tall, leaving room under it for the label and the
    // box.
    const int r3 = juce::jmin(h1 - r1 - r2, (int) (0.9 * q));
    const int v = (2 * q) / 9;
    saveButton.setBounds(clampedRect(13, y3 + v, left - 6, r3 - 2 * v));
    deleteButton.setBounds(clampedRect(left + 13, y3 + v, right - 6, r3 - 2 * v));

    const int y4 = y3 + r3;
    presetsLabel.setBounds(clampedRect(13, y4, wi - 6, 20));
    presetBox.setBounds(clampedRect(13, y4 + 25, wi - 6, 24));
}

void GlobalPanel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
    g.setColour(myBorderColour);
    g.drawRoundedRectangle(clampedRect(2, 2, getWidth() - 4, getHeight() - 4).toFloat(), 3.0f, 1.0f);

    const auto knob = resyncKnob.getBounds();
    const int glowHeight = juce::jmax(knob.getHeight() - 10, 0);
    const juce::Rectangle<int> glow(knob.getX(), knob.getY() + 5, knob.getWidth(), glowHeight);
    const auto edge = dryWetKnob.findColour(juce::Label::backgroundColourId);
    // The flash state is read from the label colour that timerCallback sets. While white, a yellow
    // radial glow is drawn behind the resync knob, and otherwise a flat fill in the dry/wet knob's
    // label background colour.
    if (barLabel.findColour(juce::Label::textColourId) == juce::Colours::white)
    {
        const juce::Point<float> centre((float) (knob.getX() + knob.getWidth() / 2),
                                        (float) (knob.getY() + 5 + glowHeight / 2));
        g.setGradientFill(
            juce::ColourGradient(juce::Colours::yellow, centre, edge, glow.getTopLeft().toFloat(), true));
    }
    else
    {
        g.setColour(edge);
    }
    g.fillRect(glow);
}

void GlobalPanel::timerCallback()
{
    const auto& display = processor.display();
    // The relaxed atomic loads only read the display values the processor publishes. The bar is
    // shown counting from 1, and 1 whenever playback has stopped.
    const int n = display.wasPlaying.load(std::memory_order_relaxed)
                      ? display.barCounter.load(std::memory_order_relaxed) + 1
                      : 1;
    barLabel.setText(juce::String(n), juce::dontSendNotification);
    // The counter flashes for one tick whenever it falls back to the first bar.
    const bool flash = lastBar != 1 && n == 1;
    barLabel.setColour(juce::Label::textColourId, flash ? juce::Colours::white : barColour);
    barLabel.setFont(flash ? 13.0f : 11.0f);
    // Repaints only the resync knob's area, where the glow is drawn.
    repaint(resyncKnob.getBounds());
    lastBar = n;
}

void GlobalPanel::resetAll()
{
    auto& tree = processor.getParameterTree();
    // Writes each default as a plain change, with no gesture sent to the host.
    const auto toDefault = [](juce::RangedAudioParameter& parameter)
    { writeParameter(parameter, parameter.getDefaultValue(), Gesture::none); };

    // Every stem is reset: a global stem once, the block stem for each line and block, and any
    // other stem once per line.
    for (int k = 0; k < numStems; ++k)
    {
        if (presets::isGlobalStem(k))
            toDefault(*tree.getParameter(valueTreeNames[k]));
        else if (k == Stem::block)
            // Through the parameter, not the tree's value: the tree catches up with a host's change only
            // on its timer, and a value already equal to the default there would never reach the block.
            for (int line = 0; line < numLines; ++line)
                for (int block = 0; block < numBlocks; ++block)
                    toDefault(*tree.getParameter(blockParameterID(line, block)));
        else
            for (int line = 0; line < numLines; ++line)
                toDefault(*tree.getParameter(lineParameterID(k, line)));
    }
    // Only after all parameters are at their defaults is each line's automation set up again and
    // the host told.
    for (int line = 0; line < numLines; ++line)
        processor.initLineAutomationAndTellHost(line);
}

void GlobalPanel::openNameDialog()
{
    // The third argument of enterModalState makes the window delete itself once it is dismissed,
    // after the callback.
    auto* dialog = new juce::AlertWindow("Add Preset", "Please enter your preset name",
                                         juce::MessageBoxIconType::NoIcon);
    nameDialog = dialog;
    dialog->addTextEditor("Preset", "Preset ?", {}, false);
    dialog->setColour(juce::AlertWindow::textColourId, juce::Colours::orange);
    dialog->setColour(juce::AlertWindow::backgroundColourId, myBorderColour);
    dialog->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    // The editor may close before the user answers: the dialog then stores nothing.
    dialog->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [panel = SafePointer<GlobalPanel>(this), dialog](int result)
                                {
                                    // Result 0 is Cancel or Escape. A panel destroyed meanwhile
                                    // turns the SafePointer null.
                                    if (result == 0 || panel == nullptr)
                                        return;
                                    auto* editor = dialog->getTextEditor("Preset");
                                    // Without the text editor, the preset is saved under an empty
                                    // name.
                                    panel->saveAs(editor != nullptr ? editor->getText() : juce::String());
                                }),
                            true);
}

void GlobalPanel::saveAs(const juce::String& name)
{
    const auto saved = processor.saveProgram(name);
    // The list is refreshed before selecting, so the new preset's id exists in the box. A negative
    // position means nothing was saved, and then only the refreshed list is shown.
    showPresets(processor.listedPresets());
    if (saved.position < 0)
        return;
    processor.choosePreset(saved);
    // The async notification later runs onChange, that is loadSelectedPreset, on the same preset.
    presetBox.setSelectedId(saved.position + 1, juce::sendNotificationAsync);
}

void GlobalPanel::loadSelectedPreset()
{
    // A preset gone from the file since the box listed it is dropped from the box.
    if (const auto* preset = selectedPreset(); preset != nullptr && !processor.choosePreset(*preset))
        showPresets(processor.listedPresets());
}

void GlobalPanel::deletePresetMenu()
{
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "The preset will be deleted.",
                                       "Are you sure to delete it?", "Yes", "Cancel", &dialogAnchor,
                                       juce::ModalCallbackFunction::create(
                                           [panel = SafePointer<GlobalPanel>(this)](int result)
                                           {
                                               // Result 1 is the Yes button. The SafePointer skips
                                               // deleting when the panel is already gone.
                                               if (result == 1 && panel != nullptr)
                                                   panel->deleteCurrentPreset();
                                           }));
}

void GlobalPanel::deleteCurrentPreset()
{
    // Without a current preset, or with only one left in the file, nothing is erased.
    const int position = processor.deleteProgram(processor.currentPreset());
    // The box is rebuilt from the list after the deletion.
    showPresets(processor.listedPresets());
    if (position < 0 || listed.empty())
        return;

    // Its successor, or the one before when it was the last.
    const auto& next = listed[(size_t) juce::jmin(position, (int) listed.size() - 1)];
    // Example: deleting position 4 of five leaves four entries, and jmin(4, 3) picks the one
    // before it. Deleting position 1 picks the entry that moved into index 1.
    presetBox.setSelectedId(next.position + 1, juce::sendNotificationAsync);
    // The processor loads the chosen preset directly, in addition to the async box change.
    processor.choosePreset(next);
}
