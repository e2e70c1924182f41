// What a session of hours does to an instance that a test of seconds would not show.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

// Hours of host automation must not grow the instance: none of it may enter the user's undo history, which
// is kept for as long as the instance lives.
TEST(LongSession, HostAutomationNeverPilesUpInTheUndoHistory)
{
    juce::TemporaryFile presets;
    BramblewayAudioProcessor processor(presets.getFile());
    ASSERT_EQ(processor.getParameterTree().undoManager, nullptr) << "the tree would record every move";
    const auto& parameters = processor.getParameters();
    juce::Random random(5);

    constexpr int rounds = 40, movesPerRound = 200;
    for (int round = 0; round < rounds; ++round)
    {
        for (int move = 0; move < movesPerRound; ++move)
            parameters[random.nextInt(parameters.size())]->setValueNotifyingHost(random.nextFloat());
        testing_support::pumpMessages(30);
    }

    EXPECT_FALSE(processor.history().canUndo());
}
