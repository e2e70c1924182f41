/*
 * Each step lives in one 32-bit atomic word: pack puts the clamped values and the on flag into it,
 * unpack takes them back out, and every reader and writer goes through word() with relaxed
 * ordering. setOn and setValue each change only their own bits with an atomic read-modify-write,
 * so writes from two threads do not undo each other. chancePlays hashes the seed, line, step and
 * cycle into a roll, so the same inputs always give the same answer.
 */
#include "StepValues.h"

#include <juce_core/juce_core.h>

namespace engine
{
namespace
{
// A bijective mix of 64 bits whose outputs pass the usual tests of randomness even for consecutive inputs.
std::uint64_t mix(std::uint64_t x) noexcept
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
} // namespace

StepValue StepValue::clamped() const noexcept
{
    // The clamp keeps level and chance within 0..100 and repeats within 1..4, so each fits the 8
    // bits pack gives it.
    return {juce::jlimit(0, 100, level), juce::jlimit(0, 100, chance), juce::jlimit(1, maxRepeats, repeats)};
}

namespace
{
constexpr std::uint32_t onBit = 1u << 24;
} // namespace

PatternStore::PatternStore()
{
    for (auto& pattern : words)
        for (auto& line : pattern)
            for (auto& step : line)
                step.store(pack({}), std::memory_order_relaxed);
    for (auto& pattern : playing)
        pattern.store(0, std::memory_order_relaxed);
}

std::uint32_t PatternStore::pack(PatternStep step) noexcept
{
    // Bits 0-7 hold level, 8-15 chance, 16-23 repeats, and bit 24 is the on flag. For example,
    // level 50, chance 25, repeats 2 and on pack to 50 + 25·256 + 2·65536 + 16777216 = 16914738.
    const auto v = step.value.clamped();
    return (std::uint32_t) v.level | (std::uint32_t) v.chance << 8 | (std::uint32_t) v.repeats << 16 |
           (step.on ? onBit : 0u);
}

PatternStep PatternStore::unpack(std::uint32_t word) noexcept
{
    return {(word & onBit) != 0, {(int) (word & 0xFF), (int) (word >> 8 & 0xFF), (int) (word >> 16 & 0xFF)}};
}

std::atomic<std::uint32_t>& PatternStore::word(int pattern, int line, int step) noexcept
{
    return words[(size_t) pattern][(size_t) line][(size_t) step];
}

const std::atomic<std::uint32_t>& PatternStore::word(int pattern, int line, int step) const noexcept
{
    return words[(size_t) pattern][(size_t) line][(size_t) step];
}

PatternStep PatternStore::step(int pattern, int line, int step) const noexcept
{
    return unpack(word(pattern, line, step).load(std::memory_order_relaxed));
}

void PatternStore::setOn(int pattern, int line, int step, bool on) noexcept
{
    auto& target = word(pattern, line, step);
    // fetch_or and fetch_and touch only the on bit, so a setValue running at the same moment keeps
    // its values.
    if (on)
        target.fetch_or(onBit, std::memory_order_relaxed);
    else
        target.fetch_and(~onBit, std::memory_order_relaxed);
}

void PatternStore::setValue(int pattern, int line, int step, StepValue value) noexcept
{
    // The word is packed with on false, so only the value bits come from it; the loop then keeps
    // whatever on bit the word holds at the moment of the swap.
    const auto packed = pack({false, value});
    auto& target = word(pattern, line, step);
    auto expected = target.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads expected with the current word, so a setOn that
    // lands between the load and the swap is kept.
    while (!target.compare_exchange_weak(expected, (expected & onBit) | packed, std::memory_order_relaxed))
    {
    }
}

void PatternStore::setStep(int pattern, int line, int step, PatternStep value) noexcept
{
    word(pattern, line, step).store(pack(value), std::memory_order_relaxed);
}

PatternStore::Contents PatternStore::contents() const noexcept
{
    Contents all;
    // Each step is loaded on its own: every step is read whole, but the result is not one snapshot
    // across all steps if writers are active.
    for (int pattern = 0; pattern < numPatterns; ++pattern)
        for (int line = 0; line < numLines; ++line)
            for (int step = 0; step < numBlocks; ++step)
                all[(size_t) pattern][(size_t) line][(size_t) step] = this->step(pattern, line, step);
    return all;
}

void PatternStore::setContents(const Contents& all) noexcept
{
    for (int pattern = 0; pattern < numPatterns; ++pattern)
        for (int line = 0; line < numLines; ++line)
            for (int step = 0; step < numBlocks; ++step)
                setStep(pattern, line, step, all[(size_t) pattern][(size_t) line][(size_t) step]);
}

void PatternStore::setPlayingPattern(int line, int pattern) noexcept
{
    playing[(size_t) line].store(juce::jlimit(0, numPatterns - 1, pattern), std::memory_order_relaxed);
}

void PatternStore::setCurrentPattern(int pattern) noexcept
{
    current.store(juce::jlimit(0, numPatterns - 1, pattern), std::memory_order_relaxed);
}

void PatternStore::setEditingPattern(int pattern) noexcept
{
    editing.store(juce::jlimit(0, numPatterns - 1, pattern), std::memory_order_relaxed);
}

void PatternStore::copyPattern(int from, int to) noexcept
{
    // Raw words are copied, so the on bits and values go across exactly as stored, with no unpack
    // and repack.
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
            word(to, line, step)
                .store(word(from, line, step).load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void PatternStore::clearPattern(int pattern) noexcept
{
    for (auto& line : words[(size_t) pattern])
        for (auto& step : line)
            step.store(pack({}), std::memory_order_relaxed);
}

bool PatternStore::isEmpty(int pattern) const noexcept
{
    // An empty step is the packed default: off, level 100, chance 100, repeats 1.
    for (const auto& line : words[(size_t) pattern])
        for (const auto& step : line)
            if (step.load(std::memory_order_relaxed) != pack({}))
                return false;
    return true;
}

bool chancePlays(std::uint64_t seed, int line, int step, std::uint64_t cycle, int chance) noexcept
{
    // Chance at the ends of the range is settled without hashing: 100 or more always plays, 0 or
    // less never does.
    if (chance >= 100)
        return true;
    if (chance <= 0)
        return false;
    // line * numBlocks + step gives each step of each line its own index, and the cycle is mixed
    // in last, so one step's rolls differ from cycle to cycle.
    const auto key = mix(mix(mix(seed) ^ (std::uint64_t)(line * numBlocks + step)) ^ cycle);
    // The top 53 bits as a fraction of 1, against the chance as a fraction of 1.
    const double roll = (double) (key >> 11) * 0x1.0p-53;
    // A roll in [0, 1) times 100 is compared with the chance: with chance 30, the step plays when
    // the roll is below 0.3.
    return roll * 100.0 < (double) chance;
}
} // namespace engine
