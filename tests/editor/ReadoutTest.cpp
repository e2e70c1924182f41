// What a producer reads and types at the knobs, and the tooltips on every control.

#include "EditorFixture.h"
#include "HostSpy.h"
#include "editor/ValueReadout.h"

#include <functional>

namespace
{
using Mods = juce::ModifierKeys;

class ReadoutTest : public EditorTest
{
protected:
    // Putting the editor on the desktop gives it a peer, which mouseAt sends its events through.
    void SetUp() override
    {
        EditorTest::SetUp();
        putOnDesktop();
    }

    // Each event is timestamped 100 later than the previous one, and the point is converted into
    // the editor's coordinates, where the peer expects it.
    void mouseAt(juce::Component& target, juce::Point<int> local, Mods mods)
    {
        clock += 100;
        editor->getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, editor->getLocalPoint(&target, local).toFloat(),
            mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
    }
    // The framework asks the display where a resting mouse is, so the pointer really moves there.
    void hover(juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre();
        juce::Desktop::setMousePosition(target.localPointToGlobal(centre));
        mouseAt(target, centre, {});
    }
    // Keyboard modifiers reach a mouse event through the framework's current state, not the event.
    void press(juce::Component& target, int modifiers)
    {
        const juce::ScopedValueSetter<Mods> held(Mods::currentModifiers, Mods(modifiers));
        const auto centre = target.getLocalBounds().getCentre();
        // Button down, a drag 15 pixels up, then release; a plain press this way moves the knob,
        // which the modifier cases check does not happen.
        mouseAt(target, centre, Mods(Mods::leftButtonModifier | modifiers));
        mouseAt(target, centre + juce::Point<int>(0, -15), Mods(Mods::leftButtonModifier | modifiers));
        mouseAt(target, centre + juce::Point<int>(0, -15), Mods(modifiers));
    }

    // Types into the knob's open entry box and ends with Return or Escape.
    void type(CustomRoratySlider& knob, const juce::String& text, int endKey = juce::KeyPress::returnKey)
    {
        auto* entry = knob.getValueEntry();
        ASSERT_NE(entry, nullptr);
        entry->setText(text, juce::dontSendNotification);
        // The end key goes straight to the entry box, then messages are pumped so the box can
        // close and write its value.
        entry->keyPressed(juce::KeyPress(endKey));
        testing_support::pumpMessages(20);
    }

    CustomRoratySlider& rowVolume(int line) { return editor->grids[line]->volumeKnob; }
};

// Every control a producer can see on screen, with where it is.
void forEachVisibleControl(juce::Component& component, const juce::String& path,
                           const std::function<void(juce::Component&, const juce::String&)>& visit)
{
    for (auto* child : component.getChildren())
    {
        // Hidden components are skipped with everything inside them, so only what is on screen is
        // visited.
        if (!child->isVisible())
            continue;
        const auto* button = dynamic_cast<juce::Button*>(child);
        // The label in the path falls back from the component's name to a button's text to the C++
        // type name.
        const auto name = child->getName().isNotEmpty() ? child->getName()
                          : button != nullptr           ? "button \"" + button->getButtonText() + "\""
                                                        : juce::String(typeid(*child).name());
        const auto where = path + "/" + name;
        // Only buttons, sliders and combo boxes are visited, but the walk still continues into
        // their children.
        if (dynamic_cast<juce::Button*>(child) != nullptr || dynamic_cast<juce::Slider*>(child) != nullptr ||
            dynamic_cast<juce::ComboBox*>(child) != nullptr)
            visit(*child, where);
        forEachVisibleControl(*child, where, visit);
    }
}
} // namespace

TEST_F(ReadoutTest, EveryVisibleControlHasATooltipOnEveryPanelAndScreen)
{
    // Counting the controls keeps the test from passing on a tree where nothing was visited.
    int controlsSeen = 0;
    const auto check = [&](const juce::String& situation)
    {
        forEachVisibleControl(*editor, situation,
                              [&](juce::Component& control, const juce::String& where)
                              {
                                  ++controlsSeen;
                                  auto* client = dynamic_cast<juce::SettableTooltipClient*>(&control);
                                  ASSERT_NE(client, nullptr) << where;
                                  EXPECT_TRUE(client->getTooltip().isNotEmpty()) << where;
                              });
    };

    // Every effect panel in turn on the selected line, then the automation screen of each effect.
    for (int effect = 0; effect < numEffectTypes; ++effect)
    {
        setPlain(Stem::EFFECT, 0, (float) effect);
        check("effect " + juce::String(effect));
    }
    for (int effect = 0; effect < numEffectTypes; ++effect)
    {
        setPlain(Stem::EFFECT, 1, (float) effect);
        // Each automation screen is closed after its check, so the next effect is checked from the
        // main view.
        editor->showModulationScreen(effect, 1);
        check("automation screen " + juce::String(effect));
        editor->closeModulationScreen();
    }
    EXPECT_GT(controlsSeen, 0);
}

TEST_F(ReadoutTest, TheTooltipWindowServesOnlyItsOwnEditor)
{
    // Tips are only given while the plug-in's window is in front.
    editor->toFront(true);
    // The test waits until the process is in front, because tips are given only then.
    ASSERT_TRUE(testing_support::pumpMessagesUntil([] { return juce::Process::isForegroundProcess(); }));
    EditorTooltipWindow tips(*editor);
    auto& knob = editor->effectPanel.filterPanel().cutOff;
    EXPECT_EQ(tips.getTipFor(knob), describeStem(Stem::CutOff));

    // A knob outside the editor gets no tip even though one is set on it.
    CustomRoratySlider elsewhere;
    elsewhere.setTooltip("another window's knob");
    EXPECT_TRUE(tips.getTipFor(elsewhere).isEmpty());
}

TEST_F(ReadoutTest, HoveringOrDraggingAKnobShowsItsValueWithItsUnitInABubble)
{
    auto& knob = rowVolume(2);
    EXPECT_EQ(knob.getCurrentPopupDisplay(), nullptr);

    hover(knob);
    auto* bubble = knob.getCurrentPopupDisplay();
    ASSERT_NE(bubble, nullptr);
    // The bubble for this row volume knob reads -3 dB.
    EXPECT_EQ(bubble->getParentComponent(), &editor->canvas)
        << "drawn over the panels on the scaled canvas, not clipped by the row";
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), "-3 dB");

    // Hovering the header moves the real pointer off the knob.
    hover(editor->header);
    EXPECT_EQ(knob.getCurrentPopupDisplay(), nullptr) << "gone once the mouse leaves";

    // The readout follows the parameter, in the units of the knob it belongs to.
    setPlain(Stem::CutOff, 0, 2500.0f);
    auto& cutOff = editor->effectPanel.filterPanel().cutOff;
    EXPECT_EQ(cutOff.getTextFromValue(cutOff.getValue()), "2.50 kHz");
    // The mouse goes down on the centre and comes back up there without moving.
    mouseAt(cutOff, cutOff.getLocalBounds().getCentre(), Mods(Mods::leftButtonModifier));
    EXPECT_NE(cutOff.getCurrentPopupDisplay(), nullptr) << "shown while dragging";
    mouseAt(cutOff, cutOff.getLocalBounds().getCentre(), {});
}

TEST_F(ReadoutTest, AModifierClickOpensABoxWhoseValueIsWrittenInOneGesture)
{
    // A written value is expected to add two to the host's gesture count, and a rejected or
    // cancelled entry nothing: +20 dB is clamped to 6 and -inf becomes -100.
    const struct
    {
        const char* what;
        int modifier;
        const char* typed;
        int endKey;
        float expected;
        int gestureEnds;
    } cases[] = {
        {"Alt-click, in dB", Mods::altModifier, "-6 dB", juce::KeyPress::returnKey, -6.0f, 1},
        {"Ctrl-click, bare number", Mods::commandModifier, "-12.5", juce::KeyPress::returnKey, -12.5f, 1},
        {"out of range is clamped", Mods::altModifier, "+20 dB", juce::KeyPress::returnKey, 6.0f, 1},
        {"silence", Mods::altModifier, "-inf", juce::KeyPress::returnKey, -100.0f, 1},
        {"unreadable text changes nothing", Mods::altModifier, "loud", juce::KeyPress::returnKey, -3.0f, 0},
        {"Escape changes nothing", Mods::altModifier, "-20 dB", juce::KeyPress::escapeKey, -3.0f, 0},
    };
    for (const auto& c : cases)
    {
        setPlain(Stem::LineVolume, 1, -3.0f);
        auto& knob = rowVolume(1);
        press(knob, c.modifier);

        auto* entry = knob.getValueEntry();
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(entry->getParentComponent(), editor) << c.what;
        EXPECT_EQ(entry->getText(), "-3 dB") << c.what << ": opens on the current value";
        EXPECT_EQ(plain(Stem::LineVolume, 1), -3.0f) << c.what << ": the press did not drag the knob";
        EXPECT_FALSE(editor->modulationPanel.isVisible()) << c.what;

        // The spy is attached after the press, so only gestures from typing and closing the box
        // are counted.
        testing_support::HostSpy host(processor);
        type(knob, c.typed, c.endKey);
        EXPECT_EQ(knob.getValueEntry(), nullptr) << c.what << ": closed";
        EXPECT_FLOAT_EQ(plain(Stem::LineVolume, 1), c.expected) << c.what;
        EXPECT_EQ(host.gestures, 2 * c.gestureEnds) << c.what;
    }

    // A press anywhere else takes what was typed, even on a control that takes no keyboard focus.
    setPlain(Stem::LineVolume, 1, -3.0f);
    press(rowVolume(1), Mods::altModifier);
    rowVolume(1).getValueEntry()->setText("-9 dB", juce::dontSendNotification);
    click(editor->header);
    EXPECT_EQ(rowVolume(1).getValueEntry(), nullptr);
    EXPECT_FLOAT_EQ(plain(Stem::LineVolume, 1), -9.0f);

    // A plain press keeps dragging the knob as before.
    press(rowVolume(1), 0);
    EXPECT_EQ(rowVolume(1).getValueEntry(), nullptr);
}

TEST_F(ReadoutTest, TypedValuesAreReadInTheUnitsOfEachKnob)
{
    auto& filter = editor->effectPanel.filterPanel();
    // The groove view's knobs are typed into where the rows show them.
    const auto groove = [this](BoundKnob Grids::*knob, int line) -> CustomRoratySlider&
    {
        processor.editorSession().setRowView(RowView::groove);
        return editor->grids[line]->*knob;
    };
    const struct
    {
        std::function<CustomRoratySlider&()> knob;
        const char* typed;
        juce::String parameterID;
        float expected;
    } cases[] = {
        {[&]() -> CustomRoratySlider& { return filter.cutOff; }, "2.5k", lineParameterID(Stem::CutOff, 0),
         2500.0f},
        {[&]() -> CustomRoratySlider& { return filter.decay; }, "300 ms", lineParameterID(Stem::DECAYNAME, 0),
         0.301f}, // the nearest of its steps 0.001 + 0.01 k
        {[&]() -> CustomRoratySlider& { return editor->grids[0]->panKnob; }, "25L",
         lineParameterID(Stem::LINEPAN, 0), -0.25f},
        {[&]() -> CustomRoratySlider& { return editor->grids[0]->attackKnob; }, "50%",
         lineParameterID(Stem::LINEVOLATTACK, 0), 0.5f},
        {[&]() -> CustomRoratySlider& { return editor->grids[0]->gridNumKnob; }, "12 steps",
         lineParameterID(Stem::GridNum, 0), 12.0f},
        {[&]() -> CustomRoratySlider& { return groove(&Grids::swingKnob, 1); }, "58 %",
         appendedParameterID(Appended::SWING, 1), 58.0f},
        {[&]() -> CustomRoratySlider& { return groove(&Grids::noteKnob, 4); }, "A#2",
         appendedParameterID(Appended::TRIGNOTE, 4), 58.0f},
        {[&]() -> CustomRoratySlider& { return groove(&Grids::noteKnob, 3); }, "72",
         appendedParameterID(Appended::TRIGNOTE, 3), 72.0f},
    };
    for (const auto& c : cases)
    {
        // c.knob() is called again for each step, so a groove case switches the view before both
        // the press and the typing.
        press(c.knob(), Mods::altModifier);
        type(c.knob(), c.typed);
        // A tolerance of 1e-4 allows for float rounding in the parsed values.
        EXPECT_NEAR(testing_support::plainValue(processor, c.parameterID), c.expected, 1e-4)
            << c.parameterID << " \"" << c.typed << "\"";
    }
}

TEST_F(ReadoutTest, TheAllLinesStripTakesATypedValueForEveryLine)
{
    // One value typed into the all-lines volume knob must land on every line and show on that
    // knob.
    auto& knob = editor->allPanel.volumeKnob;
    press(knob, Mods::altModifier);
    type(knob, "-12 dB");
    for (int line = 0; line < numLines; ++line)
        EXPECT_FLOAT_EQ(plain(Stem::LineVolume, line), -12.0f) << "line " << line;
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), "-12 dB");
}

TEST_F(ReadoutTest, ClosingTheEditorWithABoxOpenAppliesNothing)
{
    // The window is brought forward and messages pumped, so the entry box can take keyboard focus,
    // which the test asserts.
    editor->toFront(true);
    testing_support::pumpMessages(50);
    setPlain(Stem::LineVolume, 3, -3.0f);
    press(rowVolume(3), Mods::altModifier);
    auto* entry = rowVolume(3).getValueEntry();
    ASSERT_NE(entry, nullptr);
    entry->setText("-30 dB", juce::dontSendNotification);
    ASSERT_TRUE(entry->hasKeyboardFocus(false));

    // Destroying the editor while the box has focus must not write the typed -30 dB.
    editorOwner.reset();
    testing_support::pumpMessages(20);
    EXPECT_EQ(plain(Stem::LineVolume, 3), -3.0f);
}
