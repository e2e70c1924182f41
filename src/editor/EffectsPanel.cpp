/*
 * Hosts the selected line's filter panel on the left, a header cell per line with a solo button
 * and an effect box, a column under each header holding the panel of the effect that line
 * currently plays, and the global panel in whatever width remains. showPanels builds panels on
 * demand: the filter panel only for the selected line, and each effect panel from the catalogue
 * factory for the line's EFFECT choice, rebuilt only when that choice differs from the one it was
 * built for. resized calls showPanels first, so a relayout is where a changed effect choice gets
 * its panel, and a selection change triggers both.
 */
#include "EffectsPanel.h"
#include "EffectPanelCatalogue.h"

namespace
{
constexpr int filterWidth = 340;
constexpr int headerHeight = 25;
constexpr int columnWidth = 115;
constexpr int soloWidth = 15;
constexpr int effectBoxSlot = 100;

juce::Colour lineColour(int line, bool current)
{
    // The selected line's text is drawn fully opaque; the other lines keep the palette colour's
    // own alpha.
    return current ? colourarray[line].withAlpha(1.0f) : colourarray[line];
}
} // namespace

EffectPanel::EffectPanel(BramblewayAudioProcessor& processorToUse, EditorSession& sessionToUse)
    : processor(processorToUse), session(sessionToUse), globalPanel(processorToUse)
{
    auto& tree = processor.getParameterTree();

    for (int line = 0; line < numLines; ++line)
    {
        auto* box = effectBoxes.add(new BoundBox());
        box->setColour(juce::ComboBox::textColourId, colourarray[line]);
        box->addItemList(effectChoicesStr, 1);
        addAndMakeVisible(box);

        auto* solo = soloButtons.add(new BoundToggle(juce::String(line + 1)));
        solo->setColour(juce::TextButton::textColourOffId, juce::Colours::black);
        solo->setColour(juce::TextButton::textColourOnId, juce::Colours::black);
        solo->setClickingTogglesState(true);
        solo->setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        solo->setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);
        solo->setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        addAndMakeVisible(solo);
        solo->attach(tree, lineParameterID(Stem::SOLOSELECT, line));

        // Cached so currentChoice can read the line's EFFECT choice without a tree lookup on every
        // layout.
        effectParameters[(size_t) line] = tree.getParameter(lineParameterID(Stem::EFFECT, line));
        // The attachment selects the line's effect; the grid row, not this box, reacts to changes.
        box->attach(tree, lineParameterID(Stem::EFFECT, line));
    }
    addAndMakeVisible(globalPanel);
    // Builds the first panels before any layout, because resized dereferences shownFilter and
    // every line's effect panel.
    showPanels();
    session.addListener(*this);
}

EffectPanel::~EffectPanel()
{
    session.removeListener(*this);
}

int EffectPanel::currentChoice(int line) const
{
    // The parameter itself, not its tree value: its attachments, the grid row's among them, hear a change
    // before the tree's copy follows.
    const auto* parameter = effectParameters[(size_t) line];
    // The normalised value is converted back to a choice index, rounded and clamped to the factory
    // table: with N effect types, a converted 3.4 gives 3 and anything outside the range gives 0
    // or N - 1.
    return juce::jlimit(0, numEffectTypes - 1,
                        juce::roundToInt(parameter->convertFrom0to1(parameter->getValue())));
}

void EffectPanel::lineSelected(int)
{
    // Both the filter panel and the header colours depend on the selected line, so the layout is
    // redone, not just the painting.
    resized();
    repaint();
}

void EffectPanel::showPanels()
{
    // A line's panels go just below its header's box, filter panel first, where panels built up front
    // would lie: at scales where neighbours share an edge pixel, the order decides what it shows.
    const auto below = [this](juce::Component& panel, juce::Component* above, int line)
    { addAndMakeVisible(panel, getIndexOfChildComponent(above != nullptr ? above : effectBoxes[line])); };
    const int line = session.selectedLine();
    if (shownFilter == nullptr || shownFilter->getLine() != line)
    {
        // The old filter panel is destroyed before the new one is built, so two never exist at
        // once.
        shownFilter.reset();
        shownFilter = std::make_unique<FilterPanel>(processor, line);
        // On the first call the line has no effect panel yet, so the filter panel is inserted at
        // its effect box's index instead.
        below(*shownFilter, shownEffects[(size_t) line].panel.get(), line);
    }
    for (int l = 0; l < numLines; ++l)
    {
        auto& shown = shownEffects[(size_t) l];
        const int choice = currentChoice(l);
        // An unchanged choice keeps its panel and that panel's state; a line switching from choice
        // 2 to 5 drops the choice-2 panel and builds a choice-5 one.
        if (shown.choice == choice)
            continue;
        shown.panel.reset();
        // currentChoice is clamped to the table's range, so this index always names a factory.
        shown.panel = effectPanelFactories[(size_t) choice](processor, l);
        shown.choice = choice;
        below(*shown.panel, nullptr, l);
    }
}

void EffectPanel::resized()
{
    showPanels();
    const int w = getWidth();
    const int h = getHeight();

    // The filter takes up to 340 px; every later width is taken from what remains, so a narrow
    // editor shrinks the sections at the right.
    const int fw = juce::jmin(w, filterWidth);
    const int currentLine = session.selectedLine();
    shownFilter->setBounds(0, 0, fw, h);

    const int hh = juce::jmin(h, headerHeight);
    int headerX = fw, columnX = fw;
    int headerLeft = w - fw, columnLeft = w - fw;
    // Headers and columns use separate cursors. With room to spare both advance 115 px per line,
    // 15 for the solo button plus 100 for the box above a 115 px column, so each header sits over
    // its column; once the width runs out, later cells shrink.
    for (int line = 0; line < numLines; ++line)
    {
        const int cw = juce::jmin(columnLeft, columnWidth);
        effectPanel(line).setBounds(clampedRect(columnX, hh, cw, h - hh));

        effectBoxes[line]->setColour(juce::ComboBox::textColourId, lineColour(line, line == currentLine));

        // Header cells keep a 2 px margin above and below inside the header height.
        const int cellHeight = juce::jmax(hh - 4, 0);
        const int slot = juce::jmin(headerLeft - soloWidth, effectBoxSlot);
        soloButtons[line]->setBounds(clampedRect(headerX, 2, juce::jmin(headerLeft, soloWidth), cellHeight));
        effectBoxes[line]->setBounds(clampedRect(headerX + soloWidth + 2, 2, slot - 4, cellHeight));
        headerX += soloWidth + slot;
        headerLeft -= soloWidth + slot;

        columnX += cw;
        columnLeft -= cw;
    }
    // The global panel gets the width left after the last column, over the full height.
    globalPanel.setBounds(clampedRect(columnX, 0, columnLeft, h));
}

void EffectPanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    const int currentLine = session.selectedLine();
    for (int line = 0; line < numLines; ++line)
    {
        // Solo buttons have a transparent body, so this rounded fill behind each one shows the
        // line's colour: full alpha for the selected line, half alpha for the others.
        g.setColour(
            colourarray[line].withAlpha(line == currentLine ? (juce::uint8) 0xFF : (juce::uint8) 0x80));
        g.fillRoundedRectangle(soloButtons[line]->getBounds().reduced(1).toFloat(), 2.0f);
    }
}
