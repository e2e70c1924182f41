#pragma once

// Damage of the kinds that real corruption and hostile files bring, done to valid data at random, and the
// clock the fuzzing runs by.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace fuzz
{
// Seconds each input is fuzzed for: BRAMBLEWAY_FUZZ_SECONDS, else ten.
int seconds();

// What a hostile file puts where a value belongs: extreme numbers, stray markup, event bytes.
using Tokens = std::vector<juce::MemoryBlock>;
Tokens textTokens(std::initializer_list<const char*> texts);

// Whole numbers and floats at their extremes, as text.
const Tokens& numberTokens();

// One to eight edits: bits flipped, bytes set, the data cut short, a section removed, a token inserted or
// written over what was there, a slice repeated elsewhere.
juce::MemoryBlock mutate(const juce::MemoryBlock& original, juce::Random& random, const Tokens& tokens);

// A message a user reads on one line: not empty, and no line break of any kind inside.
bool isOneLine(const juce::String& message);

// Calls round(number) over and over for the fuzzing time, or until a check fails; the rounds run.
template <typename Round> int forTheFuzzingTime(Round&& round)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds() * 1000;
    int rounds = 0;
    while (juce::Time::getMillisecondCounter() < end && !testing::Test::HasFailure())
        round(rounds++);
    return rounds;
}

// Gives read(data, what) each seed as it stands, then seeds mutated with the tokens for the fuzzing time;
// read checks what the reader did with the data, which what names in messages, and returns whether it took
// the data. Both must come: damage the reader takes (a value changed within its range) and damage it
// refuses, or the fuzzing missed one of its paths.
template <typename Read>
void fuzzSeeds(const std::vector<juce::MemoryBlock>& seeds, const Tokens& tokens, juce::int64 randomSeed,
               Read&& read)
{
    juce::Random random(randomSeed);
    int taken = 0, refused = 0;
    const auto once = [&](const juce::MemoryBlock& data, const juce::String& what)
    { ++(read(data, what) ? taken : refused); };
    for (size_t s = 0; s < seeds.size() && !testing::Test::HasFailure(); ++s)
        once(seeds[s], "seed " + juce::String((int) s));
    const int rounds = forTheFuzzingTime(
        [&](int round)
        {
            const auto& seed = seeds[(size_t) random.nextInt((int) seeds.size())];
            once(mutate(seed, random, tokens), "round " + juce::String(round));
        });
    EXPECT_GT(rounds, 10);
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}
} // namespace fuzz
