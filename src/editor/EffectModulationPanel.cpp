/*
 * Builds and runs the automation-line screen for one effect type on one line.
 * EffectModulationPanel holds that effect's parameter panel from panelFactories, a play-position
 * strip, a panel of grid and groove settings, and one row per automated parameter plus Pan. Each
 * row draws its breakpoint curve from the processor's automation lines and changes it only through
 * editLineAutomationAndTellHost. A drag moves a breakpoint. A double-click deletes a breakpoint,
 * inserts one on the curve or toggles the grid block beneath, tried in that order. The rows are
 * rebuilt whenever myReCreateLineChangeListener fires while the screen is open.
 */
#include "EffectModulationPanel.h"
#include "EffectPanelCatalogue.h"
#include "../state/ParameterLayout.h"

#include <cmath>
#include <functional>

namespace
{
const juce::Colour curveColour = juce::Colours::navajowhite.darker(0.4f);
const juce::Colour gridLineColour{0x4C808080};
const juce::Colour centreLineColour = juce::Colours::grey.brighter(0.4f).withAlpha(0.2f);
const juce::Colour blockColour{0x26ADD8E6};
const juce::Colour glowColour{0xB2FFFF00};
const juce::Colour stripStart{0xFF555555};

// A press picks a breakpoint when both distances, truncated to whole pixels, come within 9 pixels
// of it.
constexpr int hitRadius = 9;
// A double-click closer than 10 pixels to the curve adds a breakpoint there instead of toggling a
// block.
constexpr double insertDistance = 10.0;

// Type 0 is the line filter: NO EFFECT has no settings of its own.
const AutomationRows& rowsOf(int effectType)
{
    // Type 0 never reads the catalogue; any other type must be a valid catalogue index.
    return effectType == 0 ? lineFilterAutomationRows : effectCatalogue[(size_t) effectType].automationRows;
}

// The effect panels of the catalogue, with the line filter's panel as "type 0" in place of "NO EFFECT".
constexpr std::array<PanelFactory, numEffectTypes> panelFactories = []
{
    // Copies the catalogue's factories at compile time and replaces only slot 0.
    auto factories = effectPanelFactories;
    factories[0] = makePanel<FilterPanel>;
    return factories;
}();

int gridCount(const BramblewayAudioProcessor& processor, int line)
{
    // The live value is truncated, so the count is always a whole number of blocks.
    return (int) processor.liveValue(Stem::GridNum, line);
}

double distance(juce::Point<double> a, juce::Point<double> b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The point of segment a-b nearest to m; an end point when the perpendicular falls outside.
juce::Point<double> nearestOnSegment(juce::Point<double> a, juce::Point<double> b, juce::Point<double> m)
{
    // Projects m onto the line through a and b. For example, with a (0,0), b (10,0) and m (4,3), t
    // is 0.4 and the result is (4,0). With m (12,1), t is 1.2, which lies outside the segment, so
    // the nearer end b is returned. A segment of zero length also returns b.
    const auto ab = b - a;
    const double lengthSquared = ab.x * ab.x + ab.y * ab.y;
    if (lengthSquared > 0.0)
    {
        const double t = (ab.x * (m.x - a.x) + ab.y * (m.y - a.y)) / lengthSquared;
        if (t >= 0.0 && t <= 1.0)
            return a + ab * t;
    }
    return distance(a, m) < distance(b, m) ? a : b;
}
} // namespace

std::vector<ModulationRow> modulationRows(int effectType, bool toggleOn)
{
    const auto& choice = rowsOf(effectType);
    std::vector<ModulationRow> rows;
    // The off rows are used only when the effect has a toggle and that toggle is off.
    for (const auto& row : choice.toggle >= 0 && !toggleOn ? choice.off : choice.on)
        rows.push_back({row.label, row.stem});
    // Pan is always appended last, so every screen has at least one row.
    rows.push_back({"Pan", Stem::LINEPAN});
    return rows;
}

int modulationRowToggle(int effectType)
{
    // A negative value means the effect's rows don't depend on any toggle.
    return rowsOf(effectType).toggle;
}

//==============================================================================
EffectModulationLinePanel::EffectModulationLinePanel(BramblewayAudioProcessor& processorToUse,
                                                     EditorSession& sessionToUse, int lineToUse,
                                                     int paramIndexToUse, const juce::String& nameToUse)
    : paramIndex(paramIndexToUse), name(nameToUse), processor(processorToUse), session(sessionToUse),
      line(lineToUse), gridListener(processorToUse, lineToUse, {Stem::GridNum, Stem::Speed, Stem::Dur},
                                    [this] { repaintPending = true; })
{
    // Registered here and removed in the destructor, so the broadcaster never holds a destroyed
    // row.
    session.myGridChangeListener.addChangeListener(this);
    // The grid listener only sets a flag when the grid count, speed or duration changes. This
    // timer turns that flag into at most one repaint every 50 ms.
    startTimer(50);
}

EffectModulationLinePanel::~EffectModulationLinePanel()
{
    session.myGridChangeListener.removeChangeListener(this);
    stopTimer();
}

const AutomationLine& EffectModulationLinePanel::automationLine() const
{
    return processor.automationLines(line)[(size_t) paramIndex];
}

template <typename Edit> void EffectModulationLinePanel::edit(Edit&& change)
{
    // The processor hands over the whole automation set, and the lambda picks this row's curve by
    // line and parameter index.
    processor.editLineAutomationAndTellHost([&](auto& automation)
                                            { change(automation[(size_t) line][(size_t) paramIndex]); });
}

juce::Point<float> EffectModulationLinePanel::pixels(juce::Point<float> breakpoint) const
{
    // Breakpoints are stored as 0..1 on both axes. For example, (0.5, 0.25) on a 400 by 80 row
    // lands at (200, 20), with y counted down from the top.
    return {breakpoint.x * (float) getWidth(), breakpoint.y * (float) getHeight()};
}

void EffectModulationLinePanel::timerCallback()
{
    if (repaintPending.exchange(false))
        repaint();
}

int EffectModulationLinePanel::hitBreakpoint(juce::Point<int> position) const
{
    const auto& points = automationLine();
    // Scans in curve order, so where breakpoints overlap the earlier one wins; returns -1 when
    // none is in reach.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto at = pixels(points[i]);
        const auto dx = (double) ((int) at.x - position.x);
        const auto dy = (double) ((int) at.y - position.y);
        if ((int) std::hypot(dx, dy) <= hitRadius)
            return (int) i;
    }
    return -1;
}

void EffectModulationLinePanel::mouseDown(const juce::MouseEvent& event)
{
    // A press away from every breakpoint clears the selection, so the following drag does nothing.
    selected = hitBreakpoint(event.getPosition());
    if (selected >= 0)
        lastDrag = event.getPosition();
}

void EffectModulationLinePanel::mouseDrag(const juce::MouseEvent& event)
{
    // The selection may point past the end of a curve that has been shortened since the press.
    if (selected < 0 || (size_t) selected >= automationLine().size())
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto i = (size_t) selected;
    // The first and last breakpoints can move only vertically.
    const bool inner = i > 0 && i + 1 < automationLine().size();
    const auto mouse = event.getPosition();
    edit(
        [&](AutomationLine& points)
        {
            // Moves the point by the mouse's change since the last event, clamped to the row's
            // height. For example, with h 100, a point at 0.3 (30 px) and the mouse 10 px higher,
            // ny is 20 and y becomes 0.2.
            const float ny = juce::jlimit(0.0f, h, points[i].y * h - (float) (lastDrag.y - mouse.y));
            points[i].y = ny / h;
            // The ends stay at 0 and 1, and no breakpoint passes a neighbour, so x never decreases.
            if (inner)
            {
                const float nx = juce::jlimit(points[i - 1].x * w, points[i + 1].x * w,
                                              points[i].x * w - (float) (lastDrag.x - mouse.x));
                // Pixels back to 0..1 can round past a neighbour by a hair.
                points[i].x = juce::jlimit(points[i - 1].x, points[i + 1].x, nx / w);
            }
        });
    // lastDrag follows the mouse even when a clamp held the point back, so the point picks up
    // later movement from where it stopped rather than catching up.
    lastDrag.y = mouse.y;
    if (inner)
        lastDrag.x = mouse.x;
    repaint();
}

void EffectModulationLinePanel::mouseDoubleClick(const juce::MouseEvent& event)
{
    // Comes after the release that closed the press's step.
    const EditHistory::Step step(processor.history());
    const auto mouse = event.getPosition();
    const int hit = hitBreakpoint(mouse);
    if (hit >= 0)
    {
        // The end breakpoints can't be deleted, and a double-click on one does nothing at all: no
        // insert and no toggle either.
        if (hit == 0 || (size_t) hit + 1 == automationLine().size())
            return;
        edit([hit](AutomationLine& points) { points.erase(points.begin() + hit); });
        // The old index may now name a different breakpoint or lie past the end.
        selected = -1;
        repaint();
        return;
    }
    // Only a double-click that is neither on a breakpoint nor near the curve toggles a block.
    if (insertOnCurve(mouse))
        return;
    toggleBlockAt(mouse.x);
}

bool EffectModulationLinePanel::insertOnCurve(juce::Point<int> mouse)
{
    const auto& points = automationLine();
    const auto m = mouse.toDouble();
    // Tries the segments left to right and inserts after point i on the first one within reach,
    // which keeps the curve ordered by x.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto nearest =
            nearestOnSegment(pixels(points[i]).toDouble(), pixels(points[i + 1]).toDouble(), m);
        if (distance(nearest, m) < insertDistance)
        {
            // x is clamped between the segment's ends and y to 0..1, so pixel rounding can't push
            // the new point out of order.
            const juce::Point<float> added{
                juce::jlimit(points[i].x, points[i + 1].x, (float) (nearest.x / getWidth())),
                juce::jlimit(0.0f, 1.0f, (float) (nearest.y / getHeight()))};
            edit([i, added](AutomationLine& curve) { curve.insert(curve.begin() + (long) i + 1, added); });
            selected = -1;
            repaint();
            return true;
        }
    }
    return false;
}

void EffectModulationLinePanel::toggleBlockAt(int mouseX)
{
    const int n = gridCount(processor, line);
    const int w = getWidth();
    for (int k = 0; k < n; ++k)
    {
        // Block k spans w*k/n to w*(k+1)/n in integer pixels. For example, with w 400 and n 4, x
        // 150 falls in block 1 (100..200). A click exactly on a boundary, or any click when n is
        // 0, toggles nothing.
        if (w * k / n < mouseX && mouseX < w * (k + 1) / n)
        {
            auto* block = processor.getParameterTree().getParameter(blockParameterID(line, k));
            // Truncates the normalised value, adds one and takes it modulo 2, so 0 becomes 1 and
            // anything at or above 1 becomes 0.
            const auto value = (float) (((int) block->getValue() + 1) % 2);
            writeParameter(*block, value, Gesture::none);
            processor.tellHostStateChanged();
            repaint();
            // Lets the other rows know that a block switched.
            session.myGridChangeListener.sendChangeMessage();
            return;
        }
    }
}

void EffectModulationLinePanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto fw = (float) w;
    const auto fh = (float) h;
    const int n = gridCount(processor, line);

    g.fillAll(backgroundColor);
    g.setColour(juce::Colours::black);
    g.drawRect(0, 0, w, h, 2);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x1A000000), fw / 2, 0.0f, juce::Colour(0x1A1A1A1A),
                                           fw / 2, fh, false));
    g.fillAll();

    g.setColour(gridLineColour);
    for (int k = 0; k < n; ++k)
        g.fillRect(juce::Rectangle<float>((float) k * fw / (float) n, 0.0f, 1.0f, fh));
    for (const float level : {0.25f, 0.5f, 0.75f})
        g.fillRect(juce::Rectangle<float>(0.0f, fh * level, fw, 1.0f));

    g.setColour(centreLineColour);
    g.drawLine(0.0f, fh / 2, fw, fh / 2);

    const auto& display = processor.display();
    const int lineLength = display.lineLengthSamples[(size_t) line].load(std::memory_order_relaxed);
    // The share of the line one block covers. For example, 12000 of 48000 samples gives 0.25,
    // which on a 400 px row is 100 px per shaded block. A line length of 0 shades nothing.
    const double blockShare =
        lineLength == 0
            ? 0.0
            : display.blockLengthSamples[(size_t) line].load(std::memory_order_relaxed) / (double) lineLength;
    g.setColour(blockColour);
    for (int k = 0; k < n; ++k)
        if ((int) processor.blockValue(line, k) == 1)
            g.fillRect(k * w / n, 0, (int) (blockShare * w), h);

    juce::Path path;
    // The path starts and ends 10 px outside the row at mid-height, so the stroke runs off both
    // edges and joins the first and last breakpoints.
    path.startNewSubPath(-10.0f, (float) (h / 2));
    g.setColour(curveColour);
    for (const auto& point : automationLine())
    {
        const auto at = pixels(point);
        g.fillEllipse(at.x - 3.0f, at.y - 3.0f, 6.0f, 6.0f);
        path.lineTo(at);
    }
    path.lineTo(fw + 10.0f, (float) (h / 2));
    g.strokePath(path, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.drawText(name, w - 200, h / 2 - 20, 180, 20, juce::Justification::topRight, true);
    juce::DropShadow(curveColour.withAlpha(0.1f), 1, {0, 1}).drawForPath(g, path);
}

//==============================================================================
EffectModulationLineTopPanel::EffectModulationLineTopPanel(BramblewayAudioProcessor& processorToUse,
                                                           int lineToUse)
    : processor(processorToUse), line(lineToUse)
{
    startTimer(33);
}

float EffectModulationLineTopPanel::playPosition() const
{
    const auto& display = processor.display();
    const int length = display.lineLengthSamples[(size_t) line].load(std::memory_order_relaxed);
    // Stopped playback or an unknown length shows no progress.
    if (length == 0 || !display.wasPlaying.load(std::memory_order_relaxed))
        return 0.0f;
    // For example, a counter of 24000 in a 48000-sample line gives 0.5.
    return (float) ((double) display.lineSampleCounter[(size_t) line].load(std::memory_order_relaxed) /
                    (double) length);
}

void EffectModulationLineTopPanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // The glow starts a third of the way down, is half the height tall, and grows in width with
    // the play position.
    const juce::Rectangle<int> glow(0, (int) (h / 3.0), (int) (w * playPosition()), (int) (h * 0.5));
    // A shadow of an empty rectangle still leaves a speck.
    if (glow.isEmpty())
        return;
    juce::DropShadow(glowColour, 7, {0, 0}).drawForRectangle(g, glow);
}

//==============================================================================
EffectModulationGridParampPanel::EffectModulationGridParampPanel(BramblewayAudioProcessor& processorToUse,
                                                                 EditorSession& sessionToUse, int lineToUse)
    : processor(processorToUse), session(sessionToUse), line(lineToUse)
{
    // Listed in the order of the settings rows 1 to 6 in resized.
    const std::pair<juce::Label*, const char*> labels[] = {
        {&gridLabel, "Num of Grid:"}, {&speedLabel, "Speed:"},     {&durationLabel, "Duration:"},
        {&swingLabel, "Swing:"},      {&triggerLabel, "Trigger:"}, {&noteLabel, "Note:"}};
    for (auto [label, text] : labels)
    {
        label->setText(text, juce::sendNotification);
        label->setColour(juce::Label::textColourId, juce::Colours::orange);
        label->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(*label);
    }

    solo.setButtonText("Solo");
    velocityButton.setButtonText("Vel");
    // Solo and Vel toggle when clicked, while Clear Automation stays a plain push button.
    for (juce::TextButton* button : std::initializer_list<juce::TextButton*>{&solo, &velocityButton})
        button->setClickingTogglesState(true);
    for (juce::TextButton* button :
         std::initializer_list<juce::TextButton*>{&solo, &velocityButton, &clearAutomation})
    {
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::orange);
        button->setColour(juce::TextButton::textColourOnId, juce::Colours::black);
        button->setColour(juce::TextButton::buttonColourId, myButtonColour);
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);
        addAndMakeVisible(*button);
    }
    clearAutomation.setButtonText("Clear Automation");
    clearAutomation.setTooltip("Make every automation line on this screen flat again");
    clearAutomation.onClick = [this]
    {
        processor.initLineAutomationAndTellHost(line);
        // Has the screen rebuild its rows after the line's curves are reset.
        session.myReCreateLineChangeListener.sendChangeMessage();
    };

    for (auto* box : {&speedBox, &durBox})
    {
        // Item ids start at 1, because a JUCE combo box reserves 0 for no selection.
        box->addItemList(myNotetUnitSA, 1);
        box->setColour(juce::ComboBox::textColourId, myComboBoxColour);
        addAndMakeVisible(*box);
    }
    triggerBox.addItemList(triggerModeChoices, 1);
    triggerBox.setColour(juce::ComboBox::textColourId, myComboBoxColour);
    addAndMakeVisible(triggerBox);
    addAndMakeVisible(gridKnob);
    addAndMakeVisible(swingKnob);
    addAndMakeVisible(noteKnob);

    auto& tree = processor.getParameterTree();
    solo.attach(tree, lineParameterID(Stem::SOLOSELECT, line));
    gridKnob.attach(tree, lineParameterID(Stem::GridNum, line));
    speedBox.attach(tree, lineParameterID(Stem::Speed, line));
    durBox.attach(tree, lineParameterID(Stem::Dur, line));
    swingKnob.attach(tree, appendedParameterID(Appended::SWING, line));
    triggerBox.attach(tree, appendedParameterID(Appended::TRIGMODE, line));
    noteKnob.attach(tree, appendedParameterID(Appended::TRIGNOTE, line));
    velocityButton.attach(tree, appendedParameterID(Appended::TRIGVELOCITY, line));
}

void EffectModulationGridParampPanel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
    g.setColour(myBorderColour);
    g.drawRoundedRectangle(2.0f, 2.0f, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f, 3.0f, 1.0f);
}

void EffectModulationGridParampPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Seven rows of h/7 each, and rowHeight clips a row to whatever is left of h. For example, h
    // 140 gives r 20, and row 6 spans 120..140.
    const int r = h / 7;
    const auto rowHeight = [&](int row) { return juce::jmin(r, juce::jmax(h - row * r, 0)); };
    const int x2 = w / 2;
    const int w2 = w - x2;

    // The two buttons share the top row, so that the settings below keep their full rows.
    solo.setBounds(10, 4, juce::jmax(x2 - 15, 0), juce::jmax(rowHeight(0) - 8, 0));
    clearAutomation.setBounds(x2 + 5, 4, juce::jmax(w2 - 15, 0), juce::jmax(rowHeight(0) - 8, 0));

    gridKnob.setBounds(x2, r, w2, rowHeight(1));
    speedBox.setBounds(x2 + 5, 2 * r + 5, juce::jmax(w2 - 10, 0), juce::jmax(rowHeight(2) - 10, 0));
    durBox.setBounds(x2 + 5, 3 * r + 5, juce::jmax(w2 - 10, 0), juce::jmax(rowHeight(3) - 10, 0));
    swingKnob.setBounds(x2, 4 * r, w2, rowHeight(4));
    triggerBox.setBounds(x2 + 5, 5 * r + 5, juce::jmax(w2 - 10, 0), juce::jmax(rowHeight(5) - 10, 0));
    // The note and its velocity switch share the last row: both say how the note plays the line.
    const int noteW = w2 * 3 / 5;
    noteKnob.setBounds(x2, 6 * r, noteW, rowHeight(6));
    velocityButton.setBounds(x2 + noteW, 6 * r + 5, juce::jmax(w2 - noteW - 5, 0),
                             juce::jmax(rowHeight(6) - 10, 0));

    juce::Label* labels[] = {&gridLabel, &speedLabel, &durationLabel, &swingLabel, &triggerLabel, &noteLabel};
    // Label i sits in the left half, beside the control of row i+1.
    for (int i = 0; i < 6; ++i)
        labels[i]->setBounds(5, (i + 1) * r, juce::jmax(x2 - 10, 0), rowHeight(i + 1));
}

//==============================================================================
EffectModulationPanel::EffectModulationPanel(BramblewayAudioProcessor& processorToUse,
                                             EditorSession& sessionToUse)
    : processor(processorToUse), session(sessionToUse)
{
    closeButton.setButtonText("Close Window");
    closeButton.setTooltip("Back to the grid");
    closeButton.setColour(juce::TextButton::textColourOffId, juce::Colours::orange);
    closeButton.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
    closeButton.setColour(juce::TextButton::buttonColourId, myButtonColour);
    closeButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);

    title.setColour(juce::Label::textColourId, juce::Colours::orange);
    title.setJustificationType(juce::Justification::centred);

    addAndMakeVisible(closeButton);
    addAndMakeVisible(title);
    session.myReCreateLineChangeListener.addChangeListener(this);
}

EffectModulationPanel::~EffectModulationPanel()
{
    session.myReCreateLineChangeListener.removeChangeListener(this);
}

void EffectModulationPanel::setScreen(int effectTypeToShow, int lineToShow)
{
    // A new parameter panel is built only when none exists or the type or line differs; asking for
    // the same screen again keeps the panel and its controls.
    if (panelOnShow == nullptr || effectTypeToShow != effectType || lineToShow != line)
    {
        panelOnShow.reset();
        panelOnShow = panelFactories[(size_t) effectTypeToShow](processor, lineToShow);
        // Behind the buttons and rows, where a panel built up front would be.
        addAndMakeVisible(*panelOnShow, 0);
    }
    line = lineToShow;
    effectType = effectTypeToShow;
    // Rows, the top strip and the grid panel are built only when no rows exist, as on the first
    // call after closeScreen. Later calls leave them as they are.
    if (!rows.isEmpty())
        return;

    // Relies on line and effectType being set above, because the rows are built with the member
    // line.
    setEffectModulationLineScreen(effectType, line);
    topPanel = std::make_unique<EffectModulationLineTopPanel>(processor, line);
    addAndMakeVisible(*topPanel);
    gridPanel = std::make_unique<EffectModulationGridParampPanel>(processor, session, line);
    addAndMakeVisible(*gridPanel);
    resized();
}

void EffectModulationPanel::closeScreen()
{
    // Leaves rows empty and panelOnShow null, which lets the next setScreen build everything
    // again.
    removeRows();
    topPanel.reset();
    gridPanel.reset();
    panelOnShow.reset();
}

void EffectModulationPanel::removeRows()
{
    for (auto* row : rows)
        removeChildComponent(row);
    rows.clear();
}

void EffectModulationPanel::setEffectModulationLineScreen(int effectTypeToShow, int lineToShow)
{
    const int toggle = modulationRowToggle(effectTypeToShow);
    // The rows follow the toggle's live value at build time, so a later switch shows only after a
    // rebuild.
    const bool toggleOn = toggle >= 0 && processor.liveValue(toggle, lineToShow) != 0.0f;
    for (const auto& row : modulationRows(effectTypeToShow, toggleOn))
        addAndMakeVisible(
            rows.add(new EffectModulationLinePanel(processor, session, line, row.paramIndex, row.label)));
}

void EffectModulationPanel::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // Ignored while the screen is closed, which is when rows is empty.
    if (source != &session.myReCreateLineChangeListener || rows.isEmpty())
        return;
    removeRows();
    setEffectModulationLineScreen(effectType, line);
    resized();
}

void EffectModulationPanel::paintStrip(juce::Graphics& g, juce::Rectangle<int> strip, bool vertical)
{
    const auto from = strip.getPosition().toFloat();
    // The gradient fades from stripStart to black across margin pixels, running horizontally or
    // vertically.
    const auto to = vertical ? from.translated((float) margin, 0.0f) : from.translated(0.0f, (float) margin);
    g.setGradientFill(juce::ColourGradient(stripStart, from, juce::Colours::black, to, false));
    g.fillRect(strip);
}

void EffectModulationPanel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
    const int h = getHeight();
    paintStrip(g, {0, 0, margin, h}, true);
    if (rows.isEmpty())
        return;

    // The second vertical strip runs along the right edge of the rows.
    paintStrip(g, {rows[0]->getRight(), 0, margin, h}, true);
    if (!isVisible())
        return;
    const auto first = rows[0]->getBounds();
    paintStrip(g, {first.getX(), first.getY() - 4, first.getWidth(), 4}, false);
    for (auto* row : rows)
    {
        const auto r = row->getBounds();
        paintStrip(g, {r.getX(), r.getBottom(), r.getWidth(), 4}, false);
    }
}

void EffectModulationPanel::resized()
{
    // With a negative line, no screen has been set, so nothing is laid out.
    if (line < 0)
        return;

    const int w = getWidth();
    const int h = getHeight();
    // The filter's panel is wider than the effects' panels.
    const double share = effectType == 0 ? 3.4 / 5.0 : 4.2 / 5.0;
    const int leftW = juce::jmin(w, (int) (w * share));
    const int half = h / 2;

    const auto name = effectType == 0 ? juce::String("FILTER") : effectChoicesStr[effectType];
    title.setText(name + " (" + juce::String(line + 1) + ")", juce::sendNotification);
    title.setColour(juce::Label::textColourId, colourarray[line].brighter(0.4f));
    const int th = juce::jmin(20, h - half);
    title.setBounds(leftW, 0, w - leftW, th);

    if (panelOnShow != nullptr)
        panelOnShow->setBounds(leftW, th, w - leftW, h - half - th);

    const int c = juce::jmin(half, 70);
    // For example, with h 550: half is 275 and c is 70, so the button spans 495..535. A height
    // under 60 leaves it no height.
    closeButton.setBounds(leftW + 20, h - c + 15, juce::jmax(w - leftW - 40, 0), juce::jmax(c, 30) - 30);

    // The top strip and grid panel exist only while a screen is open.
    if (!isVisible() || topPanel == nullptr)
        return;
    juce::Rectangle<int> left(0, 0, leftW, h);
    topPanel->setBounds(left.removeFromTop(juce::jmin(20, left.getHeight())));
    gridPanel->setBounds(leftW, h - half, w - leftW, half - c);
    if (rows.isEmpty())
        return;

    // Integer division leaves any spare pixels below the last row. For example, 530 px over 5 rows
    // gives 106 px each.
    const int rowH = left.getHeight() / rows.size();
    for (auto* row : rows)
    {
        const int r = juce::jmin(rowH, left.getHeight());
        const auto area = left.removeFromTop(r);
        // Each row is inset by half the margin and loses 4 px to the strips between rows; a row
        // under 5 px gets no height.
        row->setBounds(area.getX() + margin / 2, area.getY() + 2, juce::jmax(leftW - margin, 0),
                       r < 5 ? 0 : r - 4);
        row->repaint();
    }
}
