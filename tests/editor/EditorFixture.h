#pragma once

// An editor on its processor, as the host opens it. Tests that click put it on the desktop (a virtual
// display under xvfb-run) and press through its window, so a press travels the same path as a user's.

#include "EngineDisplay.h"
#include "OpenProcessor.h"
#include "PluginEditor.h"
#include "ProcessorHarness.h"
#include "QuietXErrors.h"
#include "state/ParameterLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The global panel shows the seed: one seed draws the same pictures on every run.
        processor.setSeedAndTellHost(0x5EED);
        editorOwner.reset(processor.createEditorIfNeeded());
        editor = dynamic_cast<BramblewayAudioProcessorEditor*>(editorOwner.get());
        ASSERT_NE(editor, nullptr);
    }

    void TearDown() override { editorOwner.reset(); }

    void putOnDesktop()
    {
        testing_support::installQuietXErrorHandler();
        editor->addToDesktop(0);
        editor->setVisible(true);
    }

    // A left press and release at a point of a component. Presses are spaced apart in time so that two
    // of them are never taken for a double-click, unless asked.
    void click(juce::Component& target, juce::Point<int> local, int repeats = 1)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE(peer, nullptr) << "putOnDesktop first";
        const auto position = editor->getLocalPoint(&target, local).toFloat();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        for (int i = 0; i < repeats; ++i)
        {
            clock += repeats > 1 ? 50 : 1000;
            peer->handleMouseEvent(mouse, position, juce::ModifierKeys::leftButtonModifier,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, clock);
            clock += 10;
            peer->handleMouseEvent(mouse, position, juce::ModifierKeys(),
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, clock);
        }
    }

    void click(juce::Component& target) { click(target, target.getLocalBounds().getCentre()); }

    // One mouse event at a point of a component, with the buttons then held (none for a release).
    void mouse(juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttons)
    {
        const auto position = editor->getLocalPoint(&target, local).toFloat();
        clock += 20;
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, clock);
    }

    // A press, moves in small steps, and a release, with keys (Shift) held throughout. Mouse events
    // take the keys from the framework's record of them, which the system's key events keep; whether the
    // mouse is over a component while it drags is asked of the system's pointer, which follows along.
    void drag(juce::Component& target, juce::Point<int> from, juce::Point<int> to,
              juce::ModifierKeys keys = {}, const std::function<void()>& beforeRelease = {})
    {
        const auto keysBefore = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = keys;
        clock += 1000;
        const auto left = juce::ModifierKeys::leftButtonModifier;
        const auto pointTo = [&](juce::Point<int> local)
        { juce::Desktop::setMousePosition(target.localPointToGlobal(local)); };
        pointTo(from);
        mouse(target, from, left);
        for (int i = 1; i <= 8; ++i)
        {
            pointTo(from + (to - from) * i / 8);
            mouse(target, from + (to - from) * i / 8, left);
        }
        if (beforeRelease)
            beforeRelease();
        mouse(target, to, {});
        juce::ModifierKeys::currentModifiers = keysBefore;
    }

    void rightClick(juce::Component& target)
    {
        clock += 1000;
        mouse(target, target.getLocalBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
        mouse(target, target.getLocalBounds().getCentre(), {});
    }

    // The pattern bar as the pictures show it: patterns 1 (with what the grid shows), 2, 3 and 5 hold
    // steps, 1 plays and is in the grid, 3 waits to play.
    void showPatternsInTheBar()
    {
        for (int pattern : {1, 2, 4})
            processor.patternStore().setStep(pattern, pattern % numLines, 2 * pattern, {true, {}});
        testing_support::setPlain(processor, appendedParameterID(Appended::PATTERN, 0), 3.0f);
        editor->header.patternBar.refresh();
    }

    // The editor as its pictures show it: line 1 with two steps on and a duration of two steps, line 2
    // selected, line 5's left meter full, the pattern bar as above.
    void setUpAsThePictures()
    {
        setBlock(0, 0, true);
        setBlock(0, 3, true);
        setPlain(Stem::Dur, 0, (float) myNotetUnitSA.indexOf("8n"));
        processor.editorSession().selectLine(1);
        engineDisplay(processor).meterLevels[4][0] = 6.0f;
        showPatternsInTheBar();
    }

    float plain(int stem, int line)
    {
        return testing_support::plainValue(processor, lineParameterID(stem, line));
    }
    float block(int line, int step)
    {
        return testing_support::plainValue(processor, blockParameterID(line, step));
    }
    void setPlain(int stem, int line, float value)
    {
        testing_support::setPlain(processor, lineParameterID(stem, line), value);
    }
    void setBlock(int line, int step, bool on)
    {
        testing_support::setPlain(processor, blockParameterID(line, step), on ? 1.0f : 0.0f);
    }

    testing_support::OpenProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editorOwner;
    BramblewayAudioProcessorEditor* editor = nullptr;
    juce::int64 clock = juce::Time::currentTimeMillis();
};
