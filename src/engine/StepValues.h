#pragma once

// The values a step carries beside its on/off block (level, chance, repeats), and the instance's seed
// for chance. The message thread writes them, the audio thread reads them: each step is one atomic word,
// so a step is never read half-written.

#include "../SharedTables.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace engine
{
struct StepValue
{
    static constexpr int maxRepeats = 4;

    int level = 100;  // percent of the gate
    int chance = 100; // percent
    int repeats = 1;  // starts of the block within the step

    bool isDefault() const noexcept { return *this == StepValue{}; }
    // Within range: level and chance 0 to 100, repeats 1 to maxRepeats.
    StepValue clamped() const noexcept;

    bool operator==(const StepValue& other) const noexcept
    {
        return level == other.level && chance == other.chance && repeats == other.repeats;
    }
    bool operator!=(const StepValue& other) const noexcept { return !(*this == other); }
};

class StepValueStore
{
public:
    StepValueStore();

    StepValue get(int line, int step) const noexcept;
    // Clamps what it stores.
    void set(int line, int step, StepValue value) noexcept;
    // Every step of every line back to its defaults; the seed stays.
    void reset() noexcept;

    std::uint64_t seed() const noexcept { return seedValue.load(std::memory_order_relaxed); }
    void setSeed(std::uint64_t seed) noexcept { seedValue.store(seed, std::memory_order_relaxed); }

private:
    static std::uint32_t pack(StepValue value) noexcept;
    static StepValue unpack(std::uint32_t word) noexcept;

    std::array<std::array<std::atomic<std::uint32_t>, numBlocks>, numLines> words;
    std::atomic<std::uint64_t> seedValue{0};
};

// Whether an occurrence of a step with this chance plays: decided by the seed, the line, the step and the
// number of cycles the line has begun, and by nothing else, so every render of a project agrees.
bool chancePlays(std::uint64_t seed, int line, int step, std::uint64_t cycle, int chance) noexcept;
} // namespace engine
