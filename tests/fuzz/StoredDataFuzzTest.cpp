// Mutated state blocks and presets files, fed to the readers for a bounded time. Built with
// AddressSanitizer and UndefinedBehaviorSanitizer, so any out-of-bounds access or overflow fails it.

#include "Mutations.h"
#include "PluginProcessor.h"
#include "state/PresetFunctions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Builds a valid state block that mutations start from. It fills curves, step values, the seed and
// entries in every pattern, so random damage can land in each part the reader parses instead of
// mostly in defaults.
juce::MemoryBlock drawnState()
{
    BramblewayAudioProcessor processor(juce::File{});
    processor.editLineAutomation(
        [](auto& lines)
        {
            // Twelve breakpoints on one curve and three on another. The test later holds every
            // restored curve to at most presets::maxBreakpoints.
            lines[2][Stem::DISTMODE] = {{0.0f, 0.2f}, {0.1f, 0.4f}, {0.2f, 0.6f},  {0.3f, 0.8f},
                                        {0.4f, 0.2f}, {0.5f, 0.4f}, {0.6f, 0.1f},  {0.7f, 0.3f},
                                        {0.8f, 0.5f}, {0.9f, 0.7f}, {0.95f, 0.9f}, {1.0f, 0.5f}};
            lines[0][Stem::CutOff] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
        });
    // Every fifth step, each on line step % numLines. For example, step 10 gets {30, 70, 3}, so
    // the values vary along the grid rather than repeating.
    for (int step = 0; step < numBlocks; step += 5)
        processor.setStepValueAndTellHost(step % numLines, step, {step * 3, 100 - step * 3, 1 + step % 4});
    // The largest 64-bit value sets every bit of the seed, so a mutated digit anywhere in it still
    // reaches the seed reader.
    processor.setSeedAndTellHost(0xFFFFFFFFFFFFFFFFull);
    // Entries in every pattern, so the damage reaches the patterns' child as often as the rest.
    processor.editPatternsAndTellHost(
        [](engine::PatternStore& store)
        {
            // Pattern p fills steps p % 3, p % 3 + 3, and so on. For example, pattern 4 starts at
            // step 1. Even steps are on and odd ones off, so both flag values occur.
            for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
                for (int step = pattern % 3; step < numBlocks; step += 3)
                    store.setStep(pattern, step % numLines, step,
                                  {step % 2 == 0, {step * 3, 100 - pattern, 1 + step % 4}});
        });
    // The returned block is the untouched starting point for every round of the test.
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// ASSERT in a void helper returns from the helper only, but gtest still records the fatal failure
// for the test.
void expectBoundedCurves(BramblewayAudioProcessor& processor)
{
    for (const auto& line : processor.automationCurves())
        for (const auto& curve : line)
            ASSERT_LE(curve.size(), (size_t) presets::maxBreakpoints);
}

// A step that equals its own clamped() copy is in range. Any value the reader let through out of
// range would compare unequal.
void expectStepsInRange(const stepRecords::Grid& steps)
{
    for (const auto& line : steps)
        for (const auto& step : line)
            ASSERT_EQ(step, step.clamped());
}

// Only each entry's value is checked against its clamped copy; the on flag can hold either value.
void expectPatternsInRange(const stepRecords::Patterns& patterns)
{
    for (const auto& pattern : patterns)
        for (const auto& line : pattern)
            for (const auto& step : line)
                ASSERT_EQ(step.value, step.value.clamped());
}
} // namespace

// Each round restores a damaged block and then runs audio through the processor, so a restored
// value that breaks the DSP shows up as a non-finite sample.
TEST(Fuzz, MutatedStateBlocksNeverBreakTheProcessor)
{
    // Built once. Each round mutates this valid block afresh rather than the previous mutant, so
    // damage never piles up across rounds.
    const auto valid = drawnState();
    BramblewayAudioProcessor processor(juce::File{});
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> audio(2, 256);
    juce::MidiBuffer midi;
    // A fixed seed makes the sequence of mutations repeatable. Only how many rounds fit into the
    // time limit varies.
    juce::Random random(1);

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) fuzz::seconds() * 1000;
    int rounds = 0;
    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto block = fuzz::mutate(valid, random, fuzz::numberTokens());
        // The mutated block may be malformed in any way; restoring it must leave curves and steps
        // bounded, as the next two checks require.
        processor.setStateInformation(block.getData(), (int) block.getSize());
        expectBoundedCurves(processor);
        expectStepsInRange(stepRecords::gridOf(processor.stepStore()));

        // The comma operator fills both channels in one statement with noise in [-0.5, 0.5).
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(0, i, random.nextFloat() - 0.5f),
                audio.setSample(1, i, random.nextFloat() - 0.5f);
        // Any NaN or infinite sample fails the test, and the round number is printed so the
        // failing mutation can be found again.
        processor.processBlock(audio, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(audio.getSample(ch, i))) << "round " << rounds;
        ++rounds;
    }
    // The run must have done more than ten rounds, so a time limit too short to fuzz anything
    // fails instead of passing empty.
    EXPECT_GT(rounds, 10);
}

TEST(Fuzz, MutatedPresetsFilesNeverBreakTheReader)
{
    BramblewayProgram program("Fuzz");
    program.automation[2][Stem::DISTMODE] = {{0.0f, 0.5f}, {0.5f, 0.25f}, {1.0f, 0.5f}};
    program.steps[1][7] = {40, 60, 3};
    program.steps[4][31] = {0, 0, 4};
    // The same all-ones seed as the state block, so the presets reader sees the widest seed text.
    program.seed = 0xFFFFFFFFFFFFFFFFull;
    program.patterns[0][1][7] = {true, {40, 60, 3}};
    // An entry whose flag is false, so the file holds both flag values.
    program.patterns[15][4][31] = {false, {0, 0, 4}};
    // Two programs make the file a list of several records. The false gives multi-line text, and
    // 15 is the maximum number of decimal places for floats.
    const auto text = juce::JSON::toString(presets::toJson({program, BramblewayProgram("Two")}), false, 15);
    // The bytes of the UTF-8 text, without a terminating zero.
    const juce::MemoryBlock valid(text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::Random random(2);

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) fuzz::seconds() * 1000;
    int rounds = 0;
    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto data = fuzz::mutate(valid, random, fuzz::numberTokens());
        // Heavily damaged text makes JSON::parse return a void var. fromJson gets it regardless
        // and must return only bounded programs.
        const auto programs = presets::fromJson(juce::JSON::parse(data.toString()));
        for (const auto& p : programs)
            for (const auto& line : p.automation)
                for (const auto& curve : line)
                    ASSERT_LE(curve.size(), (size_t) presets::maxBreakpoints);
        for (const auto& p : programs)
        {
            expectStepsInRange(p.steps);
            expectPatternsInRange(p.patterns);
        }
        ++rounds;
    }
    EXPECT_GT(rounds, 10);
}
