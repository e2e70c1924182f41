// What a session of hours does to an instance that a test of seconds would not show.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

// The parameter tree records every change in the processor's undo manager. Undone or not, a history kept
// in one endless transaction is never trimmed, so hours of host automation would grow without bound.
TEST(LongSession, HostAutomationNeverPilesUpInOneUndoTransaction)
{
    juce::TemporaryFile presets;
    BramblewayAudioProcessor processor(presets.getFile());
    auto& undo = *processor.getParameterTree().undoManager;
    const auto& parameters = processor.getParameters();
    juce::Random random(5);

    constexpr int rounds = 40, movesPerRound = 200;
    for (int round = 0; round < rounds; ++round)
    {
        for (int move = 0; move < movesPerRound; ++move)
            parameters[random.nextInt(parameters.size())]->setValueNotifyingHost(random.nextFloat());
        testing_support::pumpMessages(30);
    }

    ASSERT_TRUE(undo.canUndo()) << "the moves reached the tree";
    EXPECT_LT(undo.getNumActionsInCurrentTransaction(), movesPerRound * 2);
}
