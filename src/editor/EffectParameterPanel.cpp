/*
 * Shared behaviour of the effect parameter panels, plus the random-value and toggle-styling
 * helpers they use. A derived panel's constructor registers its controls through addKnob, addBox
 * and addToggle, which record each control with its stem, and then calls attachAll, which binds
 * every recorded control to that stem's parameter on the panel's line. The Rand button draws new
 * values only for controls registered as randomised. The automation-line button asks the session
 * to open the modulation screen for this panel's effect type and line. A session listener repaints
 * the panel when the selected line changes.
 */
#include "EffectParameterPanel.h"
#include "../state/ParameterLayout.h"

void randomiseKnob(juce::Slider& knob)
{
    float r = juce::Random::getSystemRandom().nextFloat();
    // Holds the draw below 1, so start + span * r stays short of the knob's maximum; with a range
    // of 0 to 10 and r = 0.25 the knob is set to 2.5.
    if (r >= 1.0f)
        r = 0.9999999f;
    const double start = knob.getMinimum();
    // jmax keeps the span at zero rather than negative when the maximum sits below the minimum.
    knob.setValue(start + (juce::jmax(knob.getMaximum(), start) - start) * r, juce::sendNotificationAsync);
}

void randomiseBox(juce::ComboBox& box)
{
    // nextInt(n) gives 0 to n - 1 and the boxes number their items from 1, so a box with three
    // items gets id 1, 2 or 3.
    box.setSelectedId(juce::Random::getSystemRandom().nextInt(box.getNumItems()) + 1,
                      juce::sendNotificationAsync);
}

void styleToggle(juce::TextButton& toggle, const juce::String& text)
{
    toggle.setButtonText(text);
    toggle.setClickingTogglesState(true);
    toggle.setColour(juce::TextButton::textColourOffId, juce::Colours::orange);
    toggle.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
    toggle.setColour(juce::TextButton::buttonColourId, myButtonColour);
    toggle.setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);
}

EffectParameterPanel::EffectParameterPanel(BramblewayAudioProcessor& processorToUse, int lineToUse,
                                           int effectTypeToUse)
    : processor(processorToUse), session(processorToUse.editorSession()), line(lineToUse),
      effectType(effectTypeToUse)
{
    addAndMakeVisible(randButton);
    addAndMakeVisible(modLineButton);
    makePropRandButton(randButton);
    makePropModLineButton(modLineButton);
    modLineButton.onClick = [this] { session.setEffectModulationScreen(effectType, line); };
    randButton.onClick = [this] { randomise(); };
    randButton.setTooltip("Give this effect's settings random values");
    modLineButton.setTooltip("Draw how this effect's settings move over the line's cycle");
    // Registering is what makes lineSelected repaint this panel; the destructor unregisters it
    // before the panel goes away.
    session.addListener(*this);
}

EffectParameterPanel::~EffectParameterPanel()
{
    session.removeListener(*this);
}

void EffectParameterPanel::addKnob(BoundKnob& knob, int stem, const juce::String& caption, bool randomised)
{
    addAndMakeVisible(knob);
    knob.caption = caption;
    // Recorded only here; nothing is attached until attachAll runs after the derived constructor
    // has registered every control.
    bindings.push_back({&knob, stem});
    if (randomised)
        randomKnobs.push_back(&knob);
}

void EffectParameterPanel::addBox(BoundBox& box, int stem, const juce::StringArray& items, bool randomised)
{
    addAndMakeVisible(box);
    // Item ids start at 1, which randomiseBox relies on when it picks an id.
    box.addItemList(items, 1);
    bindings.push_back({&box, stem});
    if (randomised)
        randomBoxes.push_back(&box);
}

void EffectParameterPanel::addToggle(BoundToggle& toggle, int stem, const juce::String& text, bool announces)
{
    addAndMakeVisible(toggle);
    styleToggle(toggle, text);
    if (announces)
        toggle.onClick = [this]
        {
            // The toggle changes which knobs show, so the panel lays itself out again before the
            // change message announces that the line's automation rows may differ.
            resized();
            session.myReCreateLineChangeListener.sendChangeMessage();
        };
    bindings.push_back({&toggle, stem});
}

void EffectParameterPanel::attachAll()
{
    // Listening to every nested child as well means a press on any control also reaches mouseDown
    // and selects the line.
    addMouseListener(this, true);
    auto& tree = processor.getParameterTree();
    for (const auto& [control, stem] : bindings)
        control->attach(tree, lineParameterID(stem, line));
}

void EffectParameterPanel::randomise()
{
    for (auto* knob : randomKnobs)
        randomiseKnob(*knob);
    for (auto* box : randomBoxes)
        randomiseBox(*box);
}

void EffectParameterPanel::mouseDown(const juce::MouseEvent& event)
{
    // Presses on children arrive here too; a TextButton that is a direct child of this panel is
    // additionally put into its pressed state.
    session.selectLine(line);
    if (auto* button = dynamic_cast<juce::TextButton*>(event.eventComponent);
        button != nullptr && button->getParentComponent() == this)
        button->setState(juce::Button::buttonDown);
}

void EffectParameterPanel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
    // A second fill over the first darkens the background while this panel's line is the selected
    // one.
    if (session.selectedLine() == line)
        g.fillAll(backgroundColor.darker(0.4f));
    g.setColour(myBorderColour);
    g.drawRoundedRectangle(clampedRect(2, 2, getWidth() - 4, getHeight() - 4).toFloat(), 3.0f, 1.0f);
}

PanelGrid EffectParameterPanel::layOutFrame()
{
    PanelGrid grid(getWidth(), getHeight());
    // Places the two shared buttons and hands the grid back, so the derived layout can place its
    // own controls in the remaining slots.
    modLineButton.setBounds(grid.automationButton());
    randButton.setBounds(grid.randButton());
    return grid;
}

void EffectParameterPanel::place(const PanelGrid& grid, PanelGrid::Row row,
                                 std::initializer_list<Placement> slots)
{
    for (const auto& [shape, component] : slots)
        component->setBounds(grid.slot(shape, row));
}

void EffectParameterPanel::share(bool showFirst, juce::Component& first, juce::Component& second)
{
    // Both occupy one rectangle, so swapping which one shows needs no extra layout work.
    second.setBounds(first.getBounds());
    first.setVisible(showFirst);
    second.setVisible(!showFirst);
}
