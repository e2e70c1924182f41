// The block parameters written into the pattern selected for editing, from every thread and by every
// way a project arrives.

#include "OpenProcessor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace
{
using testing_support::OpenProcessor;
using OnBits = std::array<std::array<bool, numBlocks>, numLines>;

class PatternMirror : public testing_support::PresetsFolderTest
{
protected:
    std::unique_ptr<OpenProcessor> makeOpen() { return std::make_unique<OpenProcessor>(presetsFile); }

    static void setBlock(BramblewayAudioProcessor& processor, int line, int block, float normalised)
    {
        processor.getParameterTree()
            .getParameter(blockParameterID(line, block))
            ->setValueNotifyingHost(normalised);
    }

    static OnBits onBits(const BramblewayAudioProcessor& processor, int pattern)
    {
        OnBits bits{};
        for (int line = 0; line < numLines; ++line)
            for (int block = 0; block < numBlocks; ++block)
                bits[(size_t) line][(size_t) block] = processor.stepStore().step(pattern, line, block).on;
        return bits;
    }

    static OnBits parameterBits(const BramblewayAudioProcessor& processor)
    {
        OnBits bits{};
        for (int line = 0; line < numLines; ++line)
            for (int block = 0; block < numBlocks; ++block)
                bits[(size_t) line][(size_t) block] = processor.blockValue(line, block) == 1.0f;
        return bits;
    }
};

struct BlockWrite
{
    int line, block;
    float normalised;
    bool on;
};

// In order, on one instance: on, off again, the corners, and values between that a host may send.
const BlockWrite writes[] = {
    {0, 0, 1.0f, true},   {4, numBlocks - 1, 1.0f, true},
    {2, 5, 1.0f, true},   {2, 5, 0.0f, false},
    {1, 7, 0.7f, true},   {3, 12, 1.0f, true},
    {3, 12, 0.3f, false}, {0, 31, 1.0f, true},
};

// Applies the writes on whichever thread calls it, checking after each against what they should have
// made of the pattern so far.
void applyWrites(BramblewayAudioProcessor& processor, int pattern, std::vector<std::string>& faults)
{
    OnBits expected{};
    for (const auto& w : writes)
    {
        processor.getParameterTree()
            .getParameter(blockParameterID(w.line, w.block))
            ->setValueNotifyingHost(w.normalised);
        expected[(size_t) w.line][(size_t) w.block] = w.on;
        for (int line = 0; line < numLines; ++line)
            for (int block = 0; block < numBlocks; ++block)
                if (processor.stepStore().step(pattern, line, block).on !=
                    expected[(size_t) line][(size_t) block])
                    faults.push_back("after block " + std::to_string(w.line) + "/" + std::to_string(w.block) +
                                     ", step " + std::to_string(line) + "/" + std::to_string(block));
    }
}
} // namespace

TEST_F(PatternMirror, AFreshInstanceStartsWithThePatternsOnBitsAllOff)
{
    auto processor = makeOpen();
    for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
        EXPECT_EQ(onBits(*processor, pattern), OnBits{}) << pattern;
    EXPECT_EQ(parameterBits(*processor), OnBits{});
}

TEST_F(PatternMirror, BlockChangesReachTheEditingPatternFromTheMessageThreadAndFromAnother)
{
    for (const bool otherThread : {false, true})
        for (const int editing : {0, 6})
        {
            auto processor = makeOpen();
            processor->patternStore().setEditingPattern(editing);
            std::vector<std::string> faults;
            if (otherThread)
                std::thread([&] { applyWrites(*processor, editing, faults); }).join();
            else
                applyWrites(*processor, editing, faults);
            EXPECT_TRUE(faults.empty())
                << "other thread " << otherThread << ", pattern " << editing << ": " << faults.front();
            for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
                if (pattern != editing)
                {
                    EXPECT_EQ(onBits(*processor, pattern), OnBits{}) << "pattern " << pattern << " untouched";
                }
        }
}

TEST_F(PatternMirror, WhileAThreadMirrorsThePatternIntoTheParametersOnlyItsOwnChangesStayOut)
{
    auto processor = makeOpen();
    {
        const OpenProcessor::MirroringGuard guard(*processor);
        setBlock(*processor, 1, 3, 1.0f);
        EXPECT_FALSE(processor->stepStore().step(0, 1, 3).on) << "the guarded thread's change";
        std::thread([&] { setBlock(*processor, 2, 4, 1.0f); }).join();
        EXPECT_TRUE(processor->stepStore().step(0, 2, 4).on) << "another thread's change";
    }
    setBlock(*processor, 3, 5, 1.0f);
    EXPECT_TRUE(processor->stepStore().step(0, 3, 5).on) << "after the guard";
}

TEST_F(PatternMirror, ARestoredStateAndAnAppliedPresetLeaveThePatternEqualToTheParameters)
{
    auto source = makeOpen();
    for (const auto& [line, block] : {std::pair{0, 0}, {1, 9}, {4, 31}, {2, 16}})
        setBlock(*source, line, block, 1.0f);
    source->saveProgram("Source");
    juce::MemoryBlock state;
    source->getStateInformation(state);

    using Arrive = void (*)(BramblewayAudioProcessor&, const juce::MemoryBlock&);
    const std::pair<const char*, Arrive> ways[] = {
        {"state", [](BramblewayAudioProcessor& p, const juce::MemoryBlock& b)
         { p.setStateInformation(b.getData(), (int) b.getSize()); }},
        {"preset", [](BramblewayAudioProcessor& p, const juce::MemoryBlock&) { p.setCurrentProgram(1); }},
    };
    for (const auto& [what, arrive] : ways)
    {
        auto processor = makeOpen();
        // Blocks the source has off, and one it has on, so that every kind of change is made.
        for (const auto& [line, block] : {std::pair{0, 1}, {3, 3}, {1, 9}})
            setBlock(*processor, line, block, 1.0f);
        arrive(*processor, state);
        EXPECT_EQ(parameterBits(*processor), parameterBits(*source)) << what;
        EXPECT_EQ(onBits(*processor, 0), parameterBits(*processor)) << what;
    }
}

// A host may restore a state on a thread of its own and read the parameters at once, while the timer shows
// patterns on the message thread.
TEST_F(PatternMirror, AStateRestoredOnAnotherThreadShowsItsPatternAtOnceAndChangesNoPattern)
{
    auto source = makeOpen();
    setBlock(*source, 0, 0, 1.0f);
    source->patternStore().setOn(2, 1, 9, true);
    source->patternStore().setOn(2, 4, 31, true);
    testing_support::setPlain(*source, "PATTERN", 3.0f);
    juce::MemoryBlock state;
    source->getStateInformation(state);
    const auto patternThree = onBits(*source, 2);
    ASSERT_NE(onBits(*source, 0), patternThree);

    auto processor = makeOpen();
    setBlock(*processor, 3, 3, 1.0f);
    std::thread([&] { processor->setStateInformation(state.getData(), (int) state.getSize()); }).join();
    EXPECT_EQ(processor->editingPattern(), 2);
    EXPECT_EQ(parameterBits(*processor), patternThree);
    EXPECT_TRUE(processor->stepStore().contents() == source->stepStore().contents()) << "no pattern changed";
}
