#pragma once

// Every pattern in use, each differently, for tests that must see what an action leaves alone.

#include "PluginProcessor.h"

namespace testing_support
{
// Through the one way the editor edits patterns, so the block parameters show the editing one after.
inline void drawPatterns(BramblewayAudioProcessor& processor, int seed)
{
    juce::Random random(seed);
    processor.editPatternsAndTellHost(
        [&random](engine::PatternStore& store)
        {
            for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
                for (int line = 0; line < numLines; ++line)
                    for (int step = 0; step < numBlocks; ++step)
                        store.setStep(pattern, line, step,
                                      random.nextInt(3) > 0
                                          ? engine::PatternStep{}
                                          : engine::PatternStep{random.nextBool(),
                                                                {random.nextInt(101), random.nextInt(101),
                                                                 1 + random.nextInt(4)}});
        });
}
} // namespace testing_support
