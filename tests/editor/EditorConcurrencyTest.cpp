// Stress for ThreadSanitizer: the whole editor open and repainting, every effect panel shown in turn and
// the automation-line screen opened for each, while another thread runs the audio callback under host
// automation with a moving transport, switching patterns and writing blocks, while the user edits the
// patterns. Run alone with --gtest_filter='Concurrency.*'.

#include "AudioThread.h"
#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

using testing_support::AudioThread;
using testing_support::EngineRig;

namespace
{
// Host automation as a VST3 host delivers it: on the audio thread, the listeners told at once.
void automate(BramblewayAudioProcessor& processor, const juce::String& id, float normalised)
{
    auto* parameter = processor.getParameterTree().getParameter(id);
    parameter->setValue(normalised);
    parameter->sendValueChangedMessageToListeners(normalised);
}
// What a user does to the patterns meanwhile: toggles blocks, sets values, copies, clears and pins.
void editPatterns(BramblewayAudioProcessor& processor, int round)
{
    const int line = round % numLines, step = round % numBlocks,
              pattern = round % engine::PatternStore::numPatterns;
    const EditHistory::Step edit(processor.history());
    testing_support::setPlain(processor, blockParameterID(line, step), (float) (round % 2));
    processor.setStepValueAndTellHost(line, step, {round % 101, 100 - round % 50, 1 + round % 4});
    processor.editPatternsAndTellHost(
        [&](engine::PatternStore& store)
        {
            if (round % 3 == 0)
                store.copyPattern(processor.editingPattern(), pattern);
            else if (round % 3 == 1)
                store.clearPattern(pattern);
        });
    processor.pinEditingPattern(round % 4 == 0 ? std::optional<int>(pattern) : std::nullopt);
}
} // namespace

TEST(Concurrency, EditorOpenAndRepaintingWhileAudioRuns)
{
    EngineRig rig(48000.0, AudioThread::blockSize);
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < 16; block += 2)
            rig.set(blockParameterID(line, block), 1.0f);
    std::unique_ptr<juce::AudioProcessorEditor> owner(rig.processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<BramblewayAudioProcessorEditor&>(*owner);

    // What the filter graphs, the envelope strips, the grid rows and the meters draw.
    const int automated[] = {Stem::CutOff,        Stem::Q,       Stem::FILTERTYPE, Stem::ATTACKNAME,
                             Stem::LINEVOLATTACK, Stem::GridNum, Stem::LineVolume, Stem::ENVNAME};
    juce::Random audioRandom(17);
    AudioThread audio(rig,
                      [&](long block, juce::MidiBuffer& midi)
                      {
                          const auto line = (int) (block % numLines);
                          const int stem = automated[block / numLines % (long) std::size(automated)];
                          automate(rig.processor, lineParameterID(stem, line), audioRandom.nextFloat());
                          if (block % 7 == 0)
                              automate(rig.processor, "PATTERN", audioRandom.nextFloat());
                          if (block % 5 == 0)
                              automate(rig.processor, "PATTERNQUANT", audioRandom.nextFloat());
                          automate(rig.processor, blockParameterID(line, (int) (block % numBlocks)),
                                   audioRandom.nextBool() ? 1.0f : 0.0f);
                          if (block % 3 == 0)
                              automate(rig.processor, appendedParameterID(Appended::TRIGMODE, line),
                                       audioRandom.nextFloat());
                          // Notes for the lines and the patterns, which the editor's light and pattern bar
                          // show.
                          midi.addEvent(juce::MidiMessage::noteOn(1, 36 + audioRandom.nextInt(30), 0.8f),
                                        audioRandom.nextInt(AudioThread::blockSize));
                          rig.playHead.samplePosition += AudioThread::blockSize;
                      });

    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const auto repaintAll = [&]
    {
        juce::Graphics g(image);
        editor.paintEntireComponent(g, true);
        testing_support::pumpMessages(1);
    };

    const auto until = juce::Time::getMillisecondCounter() + 2000;
    for (int round = 0; round < numEffectTypes * numLines || juce::Time::getMillisecondCounter() < until ||
                        audio.blocks() < 100;
         ++round)
    {
        // Line and effect move together, so every line shows every effect within numEffectTypes * numLines
        // rounds.
        const int line = round % numLines;
        const int choice = round % numEffectTypes;
        rig.set(lineParameterID(Stem::EFFECT, line), (float) choice);
        rig.processor.editorSession().selectLine(line);
        editPatterns(rig.processor, round);
        EXPECT_TRUE(editor.effectPanel.effectPanel(line).isVisible()) << line << ", " << choice;
        repaintAll();

        rig.processor.editorSession().setEffectModulationScreen(choice, line);
        EXPECT_EQ(editor.modulationPanel.getEffectType(), choice);
        repaintAll();
        editor.closeModulationScreen();
    }
    EXPECT_GE(audio.stop(), 100);
}
