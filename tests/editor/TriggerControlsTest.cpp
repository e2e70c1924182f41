// The trigger controls: each line's mode, note and velocity switch on its automation screen, the global
// pattern note and hit settings, and the light that shows notes and hits arriving.

#include "EditorFixture.h"
#include "EngineRig.h"
#include "editor/EditorScale.h"
#include "editor/EffectModulationPanel.h"
#include "editor/GlobalPanel.h"

namespace
{
juce::String id(int stem, int line = 0)
{
    return appendedParameterID(stem, line);
}

// The face of a knob, as it is drawn.
juce::String faceText(juce::Slider& knob)
{
    // The qualified call skips virtual dispatch, so this is the base Slider's text for the value,
    // whatever the knob's class overrides; the tests compare it with the knob's own
    // getTextFromValue to show that both give the same name.
    return knob.juce::Slider::getTextFromValue(knob.getValue());
}

// Reads the plain value of one stem on every line but the given one, in line order, so numLines -
// 1 values; comparing them before and after a move catches a move that also changed another line.
std::vector<float> otherLines(BramblewayAudioProcessor& processor, int stem, int line)
{
    std::vector<float> values;
    for (int other = 0; other < numLines; ++other)
        if (other != line)
            values.push_back(testing_support::plainValue(processor, id(stem, other)));
    return values;
}

} // namespace

TEST(TriggerControls, EachLinesControlsShowAndMoveItsOwnParameters)
{
    BramblewayAudioProcessor processor;
    constexpr int line = 2;
    // The plain values are set before the panel is built, so the checks below also show that the
    // panel reads its parameters when it is created.
    testing_support::setPlain(processor, id(Appended::TRIGMODE, line), 3.0f);
    testing_support::setPlain(processor, id(Appended::TRIGNOTE, line), 62.0f);
    testing_support::setPlain(processor, id(Appended::TRIGVELOCITY, line), 0.0f);
    EffectModulationGridParampPanel panel(processor, processor.editorSession(), line);

    // Plain mode 3 shows as "One shot" among five items.
    EXPECT_EQ(panel.triggerBox.getText(), "One shot");
    EXPECT_EQ(panel.triggerBox.getNumItems(), 5);
    EXPECT_EQ(panel.noteKnob.getValue(), 62.0);
    // Note names put octave n at 12 * (n + 2): 62 = 12 * 5 + 2 is D in octave 3, so "D3".
    EXPECT_EQ(faceText(panel.noteKnob), "D3");
    EXPECT_EQ(panel.noteKnob.getTextFromValue(panel.noteKnob.getValue()), "D3");
    EXPECT_FALSE(panel.velocityButton.getToggleState());
    EXPECT_EQ(panel.velocityButton.getButtonText(), "Vel");
    for (auto* control : std::initializer_list<juce::SettableTooltipClient*>{
             &panel.triggerBox, &panel.noteKnob, &panel.velocityButton})
        EXPECT_TRUE(control->getTooltip().isNotEmpty());

    // Each move sends its notification synchronously, so the parameter has changed by the time the
    // check after it runs.
    const struct
    {
        int stem;
        float after;
        std::function<void()> move;
    } moves[] = {
        {Appended::TRIGMODE, 4.0f, [&] { panel.triggerBox.setSelectedId(5, juce::sendNotificationSync); }},
        {Appended::TRIGNOTE, 48.0f, [&] { panel.noteKnob.setValue(48.0, juce::sendNotificationSync); }},
        {Appended::TRIGVELOCITY, 1.0f,
         [&] { panel.velocityButton.setToggleState(true, juce::sendNotificationSync); }},
    };
    for (const auto& m : moves)
    {
        // Taken before the move so the comparison after it sees only what the move did to other
        // lines.
        const auto othersBefore = otherLines(processor, m.stem, line);
        m.move();
        EXPECT_EQ(testing_support::plainValue(processor, id(m.stem, line)), m.after) << id(m.stem, line);
        EXPECT_EQ(otherLines(processor, m.stem, line), othersBefore) << id(m.stem, line);
    }
}

// getValueFromText parses the name and onTypedValue applies it as typing does. Names work in lower
// case too, and "c-2" is the lowest note, 0.
TEST(TriggerControls, TheNoteKnobTakesATypedNoteNameOrNumber)
{
    BramblewayAudioProcessor processor;
    EffectModulationGridParampPanel panel(processor, processor.editorSession(), 0);
    const std::pair<const char*, float> typed[] = {{"A#2", 58.0f}, {"72", 72.0f}, {"c-2", 0.0f}};
    for (const auto& [text, note] : typed)
    {
        panel.noteKnob.onTypedValue(panel.noteKnob.getValueFromText(text));
        EXPECT_EQ(testing_support::plainValue(processor, id(Appended::TRIGNOTE)), note) << text;
    }
}

TEST(TriggerControls, GlobalKnobsShowAndMoveTheirParameters)
{
    BramblewayAudioProcessor processor;
    GlobalPanel panel(processor);
    // With nothing set, the knob shows 36, which is 12 * (1 + 2), so "C1".
    EXPECT_EQ(faceText(panel.patternNoteKnob), "C1") << "36 by default";

    const struct
    {
        BoundKnob& knob;
        int stem;
        float shown, moved;
        const char* bubble;
    } knobs[] = {
        {panel.patternNoteKnob, Appended::PATTERNNOTE, 48.0f, 60.0f, "C3"},
        {panel.hitThresholdKnob, Appended::HITTHRESHOLD, -30.0f, -12.0f, "-12 dB"},
        {panel.hitHoldKnob, Appended::HITHOLD, 250.0f, 40.0f, "40.0 ms"},
    };
    for (const auto& k : knobs)
    {
        // Setting the parameter must move the knob, and the knob's move below must set the
        // parameter, so each knob is checked in both directions.
        testing_support::setPlain(processor, id(k.stem), k.shown);
        EXPECT_NEAR(k.knob.getValue(), k.shown, 1e-3) << id(k.stem);

        k.knob.setValue(k.moved, juce::sendNotificationSync);
        EXPECT_NEAR(testing_support::plainValue(processor, id(k.stem)), k.moved, 1e-3) << id(k.stem);
        // The text checked is for the moved value, as in "-12 dB" and "40.0 ms".
        EXPECT_EQ(k.knob.getTextFromValue(k.knob.getValue()), k.bubble);
        EXPECT_TRUE(k.knob.getTooltip().isNotEmpty()) << id(k.stem);
    }
}

TEST(TriggerLight, FlashesForNotesAndHitsThenGoesDark)
{
    testing_support::EngineRig rig;
    rig.set(id(Appended::TRIGMODE, 0), 4.0f); // a line listening for hits
    TriggerLight light(rig.processor.display());
    // Before any note arrives, the note text is "-".
    EXPECT_EQ(light.noteText(), "-");

    // A note (on any channel) and, a block later, a loud hit after silence.
    rig.queueMidi(100, juce::MidiMessage::noteOn(7, 62, (juce::uint8) 100));
    // One 512-sample block of silence with a note-on at sample 100: channel 7, note 62.
    rig.run(512, [](int, juce::int64) { return 0.0f; });
    // Calling the callback directly stands in for one tick of the light's timer, so each call is
    // one poll.
    light.timerCallback();
    EXPECT_TRUE(light.noteLit());
    EXPECT_FALSE(light.hitLit());
    EXPECT_EQ(light.noteText(), "D3");

    // The next block is silent up to sample 200 and at 0.9 after it, a loud hit after silence for
    // the line listening for hits.
    rig.run(512, [](int, juce::int64 sample) { return sample >= 200 ? 0.9f : 0.0f; });
    // Each flash lasts its polls from the change that lit it, then the light goes dark.
    const struct
    {
        bool note, hit;
    } expected[] = {{true, true}, {true, true}, {false, true}, {false, false}, {false, false}};
    // Counting the poll above, the note stays lit for three polls and the hit, which arrived a
    // block later, for polls 0 to 2 of this table.
    for (size_t poll = 0; poll < std::size(expected); ++poll)
    {
        light.timerCallback();
        EXPECT_EQ(light.noteLit(), expected[poll].note) << "poll " << poll;
        EXPECT_EQ(light.hitLit(), expected[poll].hit) << "poll " << poll;
    }
    EXPECT_EQ(light.noteText(), "D3") << "the last note stays named";
}

// The new controls keep clear of each other and inside their panels; the editor scales as a whole, so
// the smallest size only asks that they stay large enough to read.
TEST_F(EditorTest, TriggerControlsFitTheirPanelsAtEverySize)
{
    // Opening a line's modulation screen creates the grid panel whose trigger controls are checked
    // here.
    editor->showModulationScreen(1, 2);
    ASSERT_NE(editor->modulationPanel.gridPanel, nullptr);
    auto& grid = *editor->modulationPanel.gridPanel;
    auto& global = editor->effectPanel.globalPanel;
    const std::vector<juce::Component*> controls{
        &grid.triggerBox,         &grid.noteKnob,      &grid.velocityButton,
        &grid.triggerLabel,       &grid.noteLabel,     &global.patternNoteKnob,
        &global.hitThresholdKnob, &global.hitHoldKnob, &global.triggerLight};
    for (const double scale : {0.7, 1.0, 1.5, 2.0})
    {
        // Each scale gets its window size from editorScale, so the layout is checked at each size
        // a user can pick.
        const auto window = editorScale::windowSize(scale);
        editor->setSize(window.x, window.y);
        for (auto* control : controls)
        {
            auto* parent = control->getParentComponent();
            ASSERT_NE(parent, nullptr);
            EXPECT_TRUE(parent->getLocalBounds().contains(control->getBounds())) << typeid(*control).name();
            // Only visible siblings count; the bar label is left out of the overlap check.
            for (auto* sibling : parent->getChildren())
                if (sibling != control && sibling->isVisible() && sibling != &global.barLabel)
                {
                    EXPECT_FALSE(sibling->getBounds().intersects(control->getBounds()))
                        << typeid(*control).name() << " over " << typeid(*sibling).name();
                }
            // Converting to editor space takes in any scaling applied to the control, so the
            // minimum of 12 by 20 px is measured as drawn.
            const auto shown = editor->getLocalArea(control, control->getLocalBounds());
            EXPECT_GE(shown.getHeight(), 12) << typeid(*control).name() << " at " << scale;
            EXPECT_GE(shown.getWidth(), 20) << typeid(*control).name() << " at " << scale;
        }
    }
}
