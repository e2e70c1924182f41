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
    return {juce::jlimit(0, 100, level), juce::jlimit(0, 100, chance), juce::jlimit(1, maxRepeats, repeats)};
}

StepValueStore::StepValueStore()
{
    reset();
}

std::uint32_t StepValueStore::pack(StepValue value) noexcept
{
    const auto v = value.clamped();
    return (std::uint32_t) v.level | (std::uint32_t) v.chance << 8 | (std::uint32_t) v.repeats << 16;
}

StepValue StepValueStore::unpack(std::uint32_t word) noexcept
{
    return {(int) (word & 0xFF), (int) (word >> 8 & 0xFF), (int) (word >> 16 & 0xFF)};
}

StepValue StepValueStore::get(int line, int step) const noexcept
{
    return unpack(words[(size_t) line][(size_t) step].load(std::memory_order_relaxed));
}

void StepValueStore::set(int line, int step, StepValue value) noexcept
{
    words[(size_t) line][(size_t) step].store(pack(value), std::memory_order_relaxed);
}

void StepValueStore::reset() noexcept
{
    for (auto& line : words)
        for (auto& word : line)
            word.store(pack({}), std::memory_order_relaxed);
}

bool chancePlays(std::uint64_t seed, int line, int step, std::uint64_t cycle, int chance) noexcept
{
    if (chance >= 100)
        return true;
    if (chance <= 0)
        return false;
    const auto key = mix(mix(mix(seed) ^ (std::uint64_t)(line * numBlocks + step)) ^ cycle);
    // The top 53 bits as a fraction of 1, against the chance as a fraction of 1.
    const double roll = (double) (key >> 11) * 0x1.0p-53;
    return roll * 100.0 < (double) chance;
}
} // namespace engine
