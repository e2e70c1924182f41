/*
 * Builds the editor panels for each line's effects. Each constructor registers its knobs, toggles
 * and boxes against parameter stems for the one line it was given, with a label where one is
 * passed, and calls attachAll only after all of them are added. Each resized takes the frame from
 * layOutFrame and fills it row by row, in the order nextRow hands the rows out. Several layouts
 * read a toggle or a box while laying out, so which controls show, and where, follows that control
 * as of the last resized call. NoEffectPanel only paints a plain background.
 */
#include "AllOtherEffectsPanel.h"
#include "EffectPanelCatalogue.h"
#include "../state/ParameterLayout.h"

//==============================================================================
NoEffectPanel::NoEffectPanel(BramblewayAudioProcessor& processorToUse, int lineToUse)
    : processor(processorToUse), line(lineToUse)
{
}

// Draws nothing but backgroundColor over the whole panel.
void NoEffectPanel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
}

//==============================================================================
ReverbePanel::ReverbePanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<ReverbePanel>())
{
    // Every control is added before attachAll, which comes last here as in each constructor below.
    addKnob(room, Stem::REVERBROOMSIZE, "Room", true);
    addKnob(damp, Stem::REVERBDAMPING, "Damp", true);
    addKnob(wet, Stem::REVERBWETLEVEL, "Wet", true);
    addKnob(dry, Stem::REVERBDRYLEVEL, "Dry", true);
    addKnob(width, Stem::REVERBWIDTH, "Width", true);
    addToggle(noTail, Stem::REVERBINST, "No Tail", false);
    attachAll();
}

void ReverbePanel::resized()
{
    // Rows come in order: room and damp, then wet and dry, then width alone in the F slot.
    auto grid = layOutFrame();
    place(grid, grid.nextRow(), {{Slot::L, &room}, {Slot::R, &damp}});
    place(grid, grid.nextRow(), {{Slot::L, &wet}, {Slot::R, &dry}});
    place(grid, grid.nextRow(), {{Slot::F, &width}});
    // noTail is set from width's bounds, so width must be placed first: same x and width, 5 px
    // under width's bottom, PanelGrid::toggleHeight tall. With width at x 20, bottom 200 and 80
    // wide, the toggle lands at x 20, y 205, 80 wide.
    noTail.setBounds(width.getX(), width.getBottom() + 5, width.getWidth(), PanelGrid::toggleHeight);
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
    // The second row is kept so that the sync toggle can be put under it once the delay knobs are
    // placed.
    const auto row2 = grid.nextRow();
    place(grid, row2, {{Slot::F, &delay}});
    // Only delay is placed; syncKnob gets no slot of its own and is handed to share with it. The
    // toggle state is read here, at layout time, so a later flip of sync changes this arrangement
    // only once resized runs again.
    share(!sync.getToggleState(), delay, syncKnob);
    sync.setBounds(grid.middleToggleUnder(row2));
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
    // Five knobs in three rows: two pairs, then mix alone.
    place(grid, grid.nextRow(), {{Slot::L, &rate}, {Slot::R, &depth}});
    place(grid, grid.nextRow(), {{Slot::L, &chorusDelay}, {Slot::R, &feedback}});
    place(grid, grid.nextRow(), {{Slot::F, &mix}});
}

DecimatorPanel::DecimatorPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<DecimatorPanel>())
{
    addKnob(rate, Stem::RATEDECIMATOR, "Rate", true);
    addKnob(bit, Stem::BITDECIMATOR, "Bit", true);
    addKnob(cutOff, Stem::CUTOFFDECIMATOR, "CutOff", false);
    attachAll();
}

void DecimatorPanel::resized()
{
    // One knob per row, in the order rate, bit, cutOff; cutOff takes the Q slot where the other
    // two take Q3.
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
    // The mode box takes the first row, above the drive and mix pair and the treshold knob.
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
    // rate goes left and center right, though center was added after rate's row partner.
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
    // The musical toggle takes the first row alone.
    place(grid, grid.nextRow(), {{Slot::M, &musical}});
    const auto row2 = grid.nextRow();
    // pitch and the octave and semi pair are placed in the same row; the visibility below shows
    // either pitch alone or the pair, never both, by the toggle as read now.
    place(grid, row2, {{Slot::F3, &pitch}, {Slot::L, &octave}, {Slot::R, &semi}});
    const bool on = musical.getToggleState();
    pitch.setVisible(!on);
    octave.setVisible(on);
    semi.setVisible(on);
    // slide takes the third row whichever way the toggle stands.
    place(grid, grid.nextRow(), {{Slot::F3, &slide}});
}

CombFilterPanel::CombFilterPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<CombFilterPanel>())
{
    // delay is added without a label.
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
    // The wave box and the LFO knobs sit higher than their rows, leaving room for the toggle.
    constexpr int raise = 15;
    place(grid, grid.nextRow().raised(raise), {{Slot::W, &wave}});
    const auto row3 = grid.nextRow().raised(raise);
    // Only freq is placed in the left slot; syncFreq is handed to share with it, by the sync
    // toggle as read now.
    place(grid, row3, {{Slot::L0, &freq}, {Slot::R0, &depth}});
    share(!sync.getToggleState(), freq, syncFreq);
    // The toggle goes under the raised third row, so it moves with the raise as well.
    sync.setBounds(grid.toggleUnder(row3));
}

RepeaterPanel::RepeaterPanel(BramblewayAudioProcessor& p, int l)
    : EffectParameterPanel(p, l, effectNumber<RepeaterPanel>())
{
    addKnob(repeate, Stem::REPEATERDIVIDE, "Repeate", true);
    addKnob(fadeOut, Stem::REPEATEFADOUT, "FadeOut", true);
    addKnob(windowLength, Stem::REPEATERWINDOW, "WindLen", false);
    addBox(type, Stem::REPEATERTYPE, repeaterTypeString, false);
    // Re-running the layout on every change of the box shows or hides windowLength as soon as the
    // algorithm switches.
    type.onChange = [this] { resized(); };
    attachAll();
}

void RepeaterPanel::resized()
{
    auto grid = layOutFrame();
    const auto row1 = grid.nextRow();
    // The box, not the raw value: the box hears of a host change before the raw value is updated.
    const bool firstAlgorithm = type.getSelectedItemIndex() == 0;
    if (firstAlgorithm)
        place(grid, row1, {{Slot::L, &repeate}, {Slot::R, &windowLength}});
    else
        place(grid, row1, {{Slot::F3, &repeate}});
    // Hidden with any other algorithm, where repeate spans the row alone; with the first, the two
    // knobs share the row, left and right.
    windowLength.setVisible(firstAlgorithm);
    // fadeOut and the type box follow in rows of their own whichever branch ran.
    place(grid, grid.nextRow(), {{Slot::F3, &fadeOut}});
    place(grid, grid.nextRow(), {{Slot::B3, &type}});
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
    // Only width and freq are placed, one per row.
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
    // The wave box comes first; the freq and depth pair follows, with the sync toggle under that
    // row.
    place(grid, grid.nextRow(), {{Slot::W, &wave}});
    const auto row2 = grid.nextRow();
    place(grid, row2, {{Slot::L, &freq}, {Slot::R, &depth}});
    // freq and syncFreq are handed to share with the inverse of the sync toggle, read at layout
    // time.
    share(!sync.getToggleState(), freq, syncFreq);
    sync.setBounds(grid.toggleUnder(row2));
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
    // musical must be placed first: the wave box copies the toggle's bounds, moved to 10 px below
    // the toggle's bottom, keeping its x, width and height. With the toggle at y 10 and 20 tall,
    // the box lands at y 40.
    const auto toggle = musical.getBounds();
    wave.setBounds(toggle.withY(toggle.getBottom() + 10));
    // Rows restart at the box's bottom, so the knob rows that follow sit under the box and not
    // under the toggle's row.
    grid.restartRowsAt(wave.getBottom());
    place(grid, grid.nextRow(), {{Slot::L, &freq}, {Slot::R, &depth}});
    place(grid, grid.nextRow(), {{Slot::L, &octave}, {Slot::R, &cent}});
    const bool on = musical.getToggleState();
    // freq and note are handed to share with the inverse of the toggle; octave and cent show only
    // in musical mode.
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
    // As in the first distortion panel, mode comes first; here the lower rows pair drive with mix
    // and treshold with cutOff, in the L0 and R0 slots.
    place(grid, grid.nextRow(), {{Slot::B, &mode}});
    place(grid, grid.nextRow(), {{Slot::L0, &drive}, {Slot::R0, &mix}});
    place(grid, grid.nextRow(), {{Slot::L0, &treshold}, {Slot::R0, &cutOff}});
}
