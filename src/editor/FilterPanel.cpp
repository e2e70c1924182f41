/*
 * Builds the line filter's editor: knobs, boxes and toggles bound to the line's filter parameters,
 * plus two draggable graphs, one drawing the frequency response and one the ADSR envelope. Both
 * graphs derive from FilterGraph, which watches some of the line's parameters through
 * LineParameterListener and repaints from a 50 ms timer once any of them has changed, as the
 * change callback may come on the audio thread. Dragging in a graph writes normalised parameter
 * values directly. A second listener tells the processor when an envelope setting or the filter
 * type changes.
 */
#include "FilterPanel.h"
#include "AllOtherEffectsPanel.h"
#include "../dsp/Filter.h"
#include "../state/ParameterLayout.h"

#include <cmath>

namespace
{
const juce::Colour hoverColour{0x807FFFD4};
const juce::Colour gridColour{0x40FFFFFF};
const juce::Colour graphOutline{0x99FFA500};
// Columns of the response grid, fixed whatever the width.
const int responseGridColumns[] = {41, 71, 93, 110, 123, 133, 140, 145, 149, 152};

// The four-pole ladder's magnitude at a normalised frequency.
double ladderMagnitude(float w, double resonance)
{
    // At w = 0 the result is 1 / |1 + 4 * resonance|, so zero resonance gives magnitude 1, which
    // is 0 dB.
    const double w2 = (double) w * w;
    const auto a = (float) ((1.0 - w2) * (1.0 - w2) - 4.0 * w2 + 4.0 * resonance);
    const double b = 4.0 * w * (1.0 - w2);
    return 1.0 / std::sqrt((double) a * a + b * b);
}
} // namespace

//==============================================================================
LineParameterListener::LineParameterListener(BramblewayAudioProcessor& processor, int line,
                                             std::initializer_list<int> stems,
                                             std::function<void()> onChangeToUse)
    : onChange(std::move(onChangeToUse))
{
    // Stems with no parameter on this line are skipped, and only parameters actually listened to
    // are stored, so the destructor removes exactly the listeners added here.
    for (int stem : stems)
        if (auto* parameter = processor.getParameterTree().getParameter(lineParameterID(stem, line)))
        {
            parameter->addListener(this);
            parameters.push_back(parameter);
        }
}

LineParameterListener::~LineParameterListener()
{
    for (auto* parameter : parameters)
        parameter->removeListener(this);
}

//==============================================================================
FilterGraph::FilterGraph(BramblewayAudioProcessor& processorToUse, int lineToUse,
                         std::initializer_list<int> stems)
    : processor(processorToUse), line(lineToUse),
      listener(processorToUse, lineToUse, stems, [this] { repaintPending = true; })
{
    // The listener only raises repaintPending; this timer turns the flag into a repaint on the
    // message thread at most once every 50 ms.
    startTimer(50);
}

void FilterGraph::setNormalised(int stem, float value)
{
    // Writes the normalised value straight to the line's parameter, so a graph drag moves the same
    // setting the panel's knobs show.
    writeParameter(*processor.getParameterTree().getParameter(lineParameterID(stem, line)), value,
                   Gesture::none);
}

float FilterGraph::normalised(int stem) const
{
    return processor.getParameterTree().getParameter(lineParameterID(stem, line))->getValue();
}

void FilterGraph::timerCallback()
{
    // exchange reads and clears the flag in one step, so a change arriving during this repaint
    // raises it again for the next tick instead of being lost.
    if (repaintPending.exchange(false))
        repaint();
}

void FilterGraph::mouseEnter(const juce::MouseEvent&)
{
    // No repaint here; the next mouseMove repaints with the hover ring.
    hover = true;
}

void FilterGraph::mouseExit(const juce::MouseEvent&)
{
    hover = false;
    // Leaving the graph ends the drag, so coming back with the button still held does not move the
    // value by the distance travelled outside.
    dragging = false;
    repaint();
}

void FilterGraph::mouseMove(const juce::MouseEvent& event)
{
    mouse = event.getPosition();
    repaint();
}

void FilterGraph::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void FilterGraph::startDrag(juce::Point<int> position)
{
    lastDrag = position;
    dragging = true;
}

void FilterGraph::mouseDrag(const juce::MouseEvent& event)
{
    mouse = event.getPosition();
    if (dragging)
        dragBy(mouse - lastDrag);
    // lastDrag follows the mouse even when no drag is active, so each delta is measured from the
    // previous event.
    lastDrag = mouse;
    repaint();
}

float FilterGraph::dragLimit(float value)
{
    // Clamps a normalised value to 0 to 0.99: 1.2 becomes 0.99 and -0.1 becomes 0.
    return value >= 0.99f ? 0.99f : (value <= 0.0f ? 0.0f : value);
}

void FilterGraph::drawBackground(juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // A radial gradient centred at the top middle, reaching black at a distance equal to the
    // height.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x33666666), w / 2.0f, 0.0f, juce::Colours::black,
                                           w / 2.0f, h, true));
    g.fillAll();
}

void FilterGraph::drawCurve(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    g.setColour(myAmoothGraphicColour);
    g.strokePath(path, stroke);
    juce::DropShadow(juce::Colour(0x1AFFFF00), 1, {0, 1}).drawForPath(g, path);
}

void FilterGraph::drawHover(juce::Graphics& g)
{
    if (!hover)
        return;
    g.setColour(hoverColour);
    // A 10 px ring centred on the last mouse position.
    g.drawEllipse((float) mouse.x - 5.0f, (float) mouse.y - 5.0f, 10.0f, 10.0f, 2.0f);
}

//==============================================================================
FreqResPanel::FreqResPanel(BramblewayAudioProcessor& p, int l) : FilterGraph(p, l, {Stem::CutOff, Stem::Q}) {}

double FreqResPanel::responseDb(double frequency, double cutoff, double resonance, int mode)
{
    // w is the frequency relative to the cutoff, which is a fraction of 22 kHz: 1100 Hz against a
    // cutoff of 0.05 gives w = 1.
    const auto w = (float) ((frequency / 22000.0) / cutoff);
    double magnitude = 0.0;
    // Mode 0 uses the ladder response as is, mode 2 mirrors it with 1 / w, and mode 1 takes the
    // geometric mean of the two; any other mode leaves the magnitude at 0 and so draws the floor.
    if (mode == 0)
        magnitude = ladderMagnitude(w, resonance);
    else if (mode == 1)
        magnitude = std::sqrt(ladderMagnitude(w, resonance) * ladderMagnitude(1.0f / w, resonance));
    else if (mode == 2)
        magnitude = ladderMagnitude(1.0f / w, resonance);
    // Floors the level at -100 dB, which also covers a zero magnitude whose logarithm would be
    // minus infinity.
    return magnitude > 0.0 ? juce::jmax(20.0 * std::log10(magnitude), -100.0) : -100.0;
}

void FreqResPanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    drawBackground(g);
    g.setColour(graphOutline);
    g.drawRoundedRectangle(1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 2.0f, 1.0f);

    g.setColour(gridColour);
    for (int x : responseGridColumns)
        g.drawLine((float) x, 1.0f, (float) x, (float) h - 1.0f, 0.5f);
    for (int k = 0; k < 5; ++k)
    {
        // Rows are spaced by the integer part of (h - 2) / 5: h = 102 gives lines at y = 1, 21,
        // 41, 61 and 81.
        const float y = 1.0f + (float) (k * ((h - 2) / 5));
        g.drawLine(1.0f, y, (float) w - 1.0f, y, 0.5f);
    }

    // One level per interior pixel column; a graph two pixels wide or less draws no curve.
    const int n = juce::jmax(w - 2, 0);
    if (n > 0)
    {
        // The settings, not the audio thread's filter objects: those change while this paints.
        const auto cutoff = Filter::cutoffFraction(processor.liveValue(Stem::CutOff, line));
        const auto resonance = (double) processor.liveValue(Stem::Q, line);
        // The cast truncates the filter type setting to a whole mode number for responseDb.
        const auto mode = (int) processor.liveValue(Stem::FILTERTYPE, line);
        std::vector<double> levels((size_t) n);
        for (int k = 0; k < n; ++k)
            levels[(size_t) k] = responseDb(20.0 * std::pow(10.0, 3.0 * k / n), cutoff, resonance, mode);

        // Maps +24 dB to the top and -24 dB to the bottom: with h = 102, 0 dB lands at y = 101 -
        // 24 * 100 / 48 = 51.
        const auto yOf = [h](double db) { return (float) ((h - 1) - (db + 24.0) * (h - 2) / 48.0); };
        juce::Path path;
        const float firstY = yOf(levels[0]);
        // When the first level is above the bottom row, the path starts 20 px left of the graph on
        // the bottom row, so the curve enters from the lower left instead of starting mid-height
        // at the edge.
        if (firstY < (float) (h - 1))
            path.startNewSubPath(-20.0f, (float) (h - 1));
        else
            path.startNewSubPath(0.0f, firstY);
        for (int k = 0; k < n; ++k)
            path.lineTo((float) (k + 1), yOf(levels[(size_t) k]));
        // The tail ends 10 px past the last level near the bottom, beyond the right edge.
        path.lineTo((float) (n + 10), (float) (h - 2));
        drawCurve(g, path, {1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded});
    }
    drawHover(g);
}

void FreqResPanel::mouseDown(const juce::MouseEvent& event)
{
    startDrag(event.getPosition());
    repaint();
}

void FreqResPanel::dragBy(juce::Point<int> delta)
{
    // Dragging up raises Q and dragging right raises the cutoff; a drag over the full height moves
    // Q by 1.0 of its normalised range before clamping.
    setNormalised(Stem::Q, dragLimit(normalised(Stem::Q) - (float) delta.y / (float) getHeight()));
    setNormalised(Stem::CutOff, dragLimit(normalised(Stem::CutOff) + (float) delta.x / (float) getWidth()));
}

//==============================================================================
CurvePanel::CurvePanel(BramblewayAudioProcessor& p, int l)
    : FilterGraph(p, l, {Stem::ATTACKNAME, Stem::DECAYNAME, Stem::SUSTAINNAME, Stem::RELEASENAME})
{
}

void CurvePanel::paint(juce::Graphics& g)
{
    // Read on every paint; the handle positions derived below are kept in members because
    // mouseDown uses them to choose what a drag moves.
    attack = processor.liveValue(Stem::ATTACKNAME, line);
    decay = processor.liveValue(Stem::DECAYNAME, line);
    sustain = processor.liveValue(Stem::SUSTAINNAME, line);
    release = processor.liveValue(Stem::RELEASENAME, line);

    const int w = getWidth();
    const int h = getHeight();
    const float fw = (float) w;
    const float fh = (float) h;
    drawBackground(g);
    g.setColour(juce::Colours::black);
    g.drawRect(0.0f, 0.0f, fw, fh, 2.0f);

    g.setColour(gridColour);
    for (int k = 0; k < 10; ++k)
        g.drawLine((float) (k * (w / 10)), 0.0f, (float) (k * (w / 10)), fh, 0.5f);
    for (int k = 0; k < 5; ++k)
        g.drawLine(0.0f, (float) (k * (h / 5)), fw, (float) (k * (h / 5)), 0.5f);

    const int peakY = h / 5;
    // Attack spans up to a quarter of the width and decay up to half more after it; sustain sets a
    // level between the peak at h / 5 and the bottom. With w = 200, h = 100, attack 0.5, decay 0.4
    // and sustain 0.5: attackX = 25, decayX = 65, sustainY = 20 + 40 = 60.
    attackX = (int) (fw * attack * 0.25f);
    decayX = (int) ((float) attackX + fw * decay * 0.5f);
    sustainY = (int) ((float) peakY + fh * (1.0f - sustain) * 4.0f / 5.0f);

    g.setColour(myAmoothGraphicColour);
    // Vertical markers under the attack peak and the sustain point show where the drag handles
    // are.
    if (peakY < h)
        g.fillRect(attackX, peakY, 1, h - peakY);
    if (sustainY < h)
        g.fillRect(decayX, sustainY, 1, h - sustainY);

    // The path is a member reused on each paint, so it must be cleared first.
    path.clear();
    path.startNewSubPath(0.0f, fh);
    // Two quadratic segments: a rise from the bottom-left to the peak, then a fall to the sustain
    // level, which holds to the right edge.
    path.quadraticTo((float) attackX / 2.0f, fh, (float) attackX, (float) peakY);
    path.quadraticTo((float) (attackX + decayX) / 2.0f, (float) sustainY, (float) decayX, (float) sustainY);
    path.lineTo(fw, (float) sustainY);
    path.lineTo(fw, fh);
    drawCurve(g, path, {1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt});

    g.setColour(graphOutline);
    g.drawRoundedRectangle(0.0f, 0.0f, fw, fh, 2.0f, 1.0f);
    drawHover(g);
}

void CurvePanel::mouseDown(const juce::MouseEvent& event)
{
    startDrag(event.getPosition());
    // A press exactly halfway between the handles goes to decay.
    dragTarget =
        std::abs(attackX - mouse.x) < std::abs(decayX - mouse.x) ? Stem::ATTACKNAME : Stem::DECAYNAME;
    repaint();
}

void CurvePanel::dragBy(juce::Point<int> delta)
{
    // Horizontal drags move the chosen stage three times faster than vertical drags move sustain:
    // a third of the width moves it by a full 1.0 before clamping.
    setNormalised(dragTarget,
                  dragLimit(normalised(dragTarget) + 3.0f * (float) delta.x / (float) getWidth()));
    setNormalised(Stem::SUSTAINNAME,
                  dragLimit(normalised(Stem::SUSTAINNAME) - (float) delta.y / (float) getHeight()));
}

//==============================================================================
FilterPanel::FilterPanel(BramblewayAudioProcessor& processorToUse, int lineToUse)
    : processor(processorToUse), line(lineToUse), freqRes(processorToUse, lineToUse),
      curve(processorToUse, lineToUse),
      envelopeListener(
          processorToUse, lineToUse,
          {Stem::ATTACKNAME, Stem::DECAYNAME, Stem::SUSTAINNAME, Stem::RELEASENAME, Stem::FILTERTYPE},
          [this] { processor.setAdsrUpdate(line); })
{
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &cutOff, &q, &attack, &decay, &sustain, &release, &env, &filterType, &lfoFreq, &lfoDepth,
             &afterEffect, &randButton, &modLineButton, &freqRes, &curve, &lfoWave, &sync, &syncFreq, &title})
        addAndMakeVisible(child);

    makePropModLineButton(modLineButton);
    modLineButton.onClick = [this] { processor.editorSession().setEffectModulationScreen(0, line); };
    modLineButton.setTooltip("Draw how the filter's cutoff, resonance and LFO move over the line's cycle");

    title.setText("F I L T E R   " + juce::String(line + 1), juce::dontSendNotification);
    title.setColour(juce::Label::textColourId, colourarray[line].brighter(0.4f));
    title.setJustificationType(juce::Justification::centred);
    title.setFont(juce::Font(16.0f, juce::Font::bold));

    const std::pair<CustomRoratySlider*, const char*> captions[] = {
        {&lfoFreq, "LFO Freq"}, {&lfoDepth, "LFO Depth"}, {&cutOff, "Cutoff"},   {&q, "Q"},
        {&attack, "Attack"},    {&decay, "Decay"},        {&sustain, "Sustain"}, {&env, "Env"},
        {&syncFreq, "LFO Freq"}};
    for (const auto& [knob, caption] : captions)
        knob->caption = caption;

    // Sync decides which of the two LFO frequency knobs shows in their shared spot, so toggling it
    // lays the panel out again.
    sync.onClick = [this] { resized(); };
    styleToggle(sync, "Sync");
    styleToggle(afterEffect, "After Effect");

    filterType.setColour(juce::ComboBox::textColourId, myComboBoxColour);
    lfoWave.setColour(juce::ComboBox::textColourId, myComboBoxColour);
    filterType.addItemList(filterChoicesStr, 1);
    lfoWave.addItemList(LFOWaveName, 1);
    // The attachment writes FILTERTYPE, which the audio thread reads at its next block.
    filterType.onChange = [this] { repaint(); };

    attachControls();

    cutOff.setRange(20.0, 20000.0, 2.0);
    // 1000 Hz at the middle of the knob's travel.
    cutOff.setSkewFactor(std::log(0.5) / std::log((1000.0 - 20.0) / (20000.0 - 20.0)));

    makePropRandButton(randButton);
    // Orange where the effect panels' outline is magenta.
    randButton.setColour(juce::ComboBox::outlineColourId, juce::Colour(0x4CFFA500));
    randButton.onClick = [this] { randomise(); };
    randButton.setTooltip("Give the filter's settings random values");
}

void FilterPanel::attachControls()
{
    // Each pair binds one control to this line's parameter for that stem.
    const std::pair<int, Attachable*> controls[] = {
        {Stem::CutOff, &cutOff},        {Stem::Q, &q},
        {Stem::ATTACKNAME, &attack},    {Stem::DECAYNAME, &decay},
        {Stem::SUSTAINNAME, &sustain},  {Stem::RELEASENAME, &release},
        {Stem::ENVNAME, &env},          {Stem::FILTERTYPE, &filterType},
        {Stem::LFOFREQ, &lfoFreq},      {Stem::LFODEPTH, &lfoDepth},
        {Stem::LFOWAVETYPE, &lfoWave},  {Stem::LFOSYNC, &sync},
        {Stem::LFOSYNCFREQ, &syncFreq}, {Stem::FILTERAPPLYEFFECT, &afterEffect}};
    auto& tree = processor.getParameterTree();
    for (const auto& [stem, control] : controls)
        control->attach(tree, lineParameterID(stem, line));
}

void FilterPanel::randomise()
{
    // Release, Sync and After Effect keep their values; only these knobs and the two boxes are
    // drawn at random.
    for (auto* knob : {&lfoFreq, &lfoDepth, &attack, &cutOff, &q, &decay, &sustain, &env, &syncFreq})
        randomiseKnob(*knob);
    randomiseBox(filterType);
    randomiseBox(lfoWave);
}

void FilterPanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(backgroundColor);
    g.setColour(myBorderColour);
    g.drawRoundedRectangle(clampedRect(2, 2, w - 4, h - 4).toFloat(), 3.0f, 1.0f);

    const auto t = title.getBounds();
    g.setColour(juce::Colours::white);
    g.drawRoundedRectangle(
        clampedRect(t.getX() + 4, t.getY() + 2, t.getWidth() - 8, t.getHeight() - 4).toFloat(), 1.0f, 0.3f);
    // A faint dark fill inside the title's white frame, inset 2 px further than the frame.
    g.setColour(juce::Colour(0x1A000000));
    g.fillRect(clampedRect(t.getX() + 6, t.getY() + 4, t.getWidth() - 12, t.getHeight() - 8));
}

void FilterPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The title and the automation button strip take up to 30 px each; the remaining height r is
    // split into quarters and the width into sixths, the right sixth holding the LFO.
    const int t = juce::jmin(30, h);
    title.setBounds(0, 0, w, t);
    const int b = juce::jmin(30, h - t);
    modLineButton.setBounds(clampedRect(20, t + 5, w - 40, b - 10));

    const int y0 = t + b;
    const int r = h - t - b;
    const int quarter = r / 4;
    const int c = w / 6;
    const int xr = w - c;

    // Right column: the LFO.
    const int h1 = juce::jmin(quarter, r);
    lfoFreq.setBounds(clampedRect(xr, y0 + 4, c - 8, h1 - 8));
    syncFreq.setBounds(lfoFreq.getBounds());
    // Only one of the two LFO frequency knobs shows, matching the Sync toggle.
    syncFreq.setVisible(sync.getToggleState());
    lfoFreq.setVisible(!sync.getToggleState());
    const int y1 = y0 + h1;
    const int h2 = juce::jmin(quarter, r - h1);
    lfoDepth.setBounds(clampedRect(xr, y1 + 4, c - 8, h2 - 8));
    // s is half of what the right column has left after two knob rows and 20 px, shared by the
    // wave box and the Sync button.
    const int s = juce::jmax(r - h1 - h2 - 20, 0) / 2;
    lfoWave.setBounds(clampedRect(xr + 1, y1 + h2 + 19, c - 10, s - 18));
    sync.setBounds(clampedRect(xr + 6, y1 + h2 + s + 10, c - 20, 20));
    randButton.setBounds(sync.getBounds().withY(sync.getBottom() + 8));

    // Middle: the two graphs.
    const int l = w - c;
    // The graphs take three fifths of the width left of the LFO column: w = 340 gives c = 56, l =
    // 284, g = 170, leaving l2 = 114 for the knob columns.
    const int g = juce::jmin(3 * l / 5, l);
    const int l2 = l - g;
    // The response graph gets up to half of the remaining height and the envelope graph the rest.
    const int gh = juce::jmin(2 * quarter, r);
    freqRes.setBounds(clampedRect(l2 + 5, y0 + 7, g - 10, gh - 14));
    curve.setBounds(clampedRect(l2 + 5, y0 + gh + 7, g - 10, r - gh - 14));

    // Left column: filter and envelope.
    const int c1 = l2 / 2;
    const int c2 = l2 - c1;
    const int e = r / 8;
    cutOff.setBounds(clampedRect(4, y0 + 4, c1 - 8, h1 - 8));
    q.setBounds(clampedRect(c1 + 4, y0 + 4, c2 - 8, h1 - 8));
    // left counts the height still free below the first knob row, so each later row takes the
    // smaller of its share and left and the column never runs past the bottom.
    int left = r - h1;
    const int ra = juce::jmin(e, left);
    left -= ra;
    filterType.setBounds(clampedRect(10, y1 + 2, l2 - 20, 25));
    const int rb = juce::jmin(e, left);
    left -= rb;
    afterEffect.setBounds(clampedRect(10, y1 + ra + 3, l2 - 20, rb - 6));
    const int yc = y1 + ra + rb;
    const int rc = juce::jmin(quarter, left);
    left -= rc;
    attack.setBounds(clampedRect(4, yc + 4, c1 - 8, rc - 8));
    decay.setBounds(clampedRect(c1 + 4, yc + 4, c2 - 8, rc - 8));
    const int rd = juce::jmin(quarter, left);
    sustain.setBounds(clampedRect(4, yc + rc + 4, c1 - 8, rd - 8));
    // The Env knob's width is capped at half the left column.
    env.setBounds(clampedRect(c1 + 4, yc + rc + 4, juce::jmin(c2, l2 / 2) - 8, rd - 8));
}
