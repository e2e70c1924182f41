#pragma once

// The values a step carries beside its on/off block (level, chance, repeats), the patterns that hold
// them with the blocks' on/off, and the instance's seed for chance.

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

// A step as a pattern holds it: whether its block is on, and its values.
struct PatternStep
{
    bool on = false;
    StepValue value;

    bool operator==(const PatternStep& other) const noexcept
    {
        return on == other.on && value == other.value;
    }
    bool operator!=(const PatternStep& other) const noexcept { return !(*this == other); }
};

// When a change of the playing pattern lands: at the next sample, each line's next step, the next beat or
// bar of the bar clock, or each line's next cycle. PATTERNQUANT's choices, in order.
enum class PatternQuantisation : int
{
    atOnce,
    step,
    beat,
    bar,
    cycle
};

// Sixteen patterns of the steps of all five lines, and the seed, which every pattern shares. Each step is
// one atomic word holding its on bit beside its values, so the audio thread reads a step whole and never
// half-written. Each line plays one pattern; the editor works on one. Lock-free, allocation-free.
class PatternStore
{
public:
    static constexpr int numPatterns = 16;

    PatternStore();

    // Clamps the values it packs; unpack(pack(step)) is the step clamped.
    static std::uint32_t pack(PatternStep step) noexcept;
    static PatternStep unpack(std::uint32_t word) noexcept;

    PatternStep step(int pattern, int line, int step) const noexcept;
    // Each changes only its own part of the word: the on bit and the values may be written from
    // different threads at once.
    void setOn(int pattern, int line, int step, bool on) noexcept;
    void setValue(int pattern, int line, int step, StepValue value) noexcept;
    void setStep(int pattern, int line, int step, PatternStep value) noexcept;

    // Every step of every pattern, [pattern][line][step].
    using Contents = std::array<std::array<std::array<PatternStep, numBlocks>, numLines>, numPatterns>;
    Contents contents() const noexcept;
    void setContents(const Contents& all) noexcept;

    int playingPattern(int line) const noexcept
    {
        return playing[(size_t) line].load(std::memory_order_relaxed);
    }
    void setPlayingPattern(int line, int pattern) noexcept;
    // The instance's playing pattern: the one the latest switch landed on, on one line or on all.
    int currentPattern() const noexcept { return current.load(std::memory_order_relaxed); }
    void setCurrentPattern(int pattern) noexcept;
    int editingPattern() const noexcept { return editing.load(std::memory_order_relaxed); }
    void setEditingPattern(int pattern) noexcept;

    // The step values of the pattern selected for editing; the on bits follow the block parameters.
    StepValue get(int line, int step) const noexcept
    {
        return this->step(editingPattern(), line, step).value;
    }
    void set(int line, int step, StepValue value) noexcept { setValue(editingPattern(), line, step, value); }

    // Whole patterns and one line of one, on and values together.
    void copyPattern(int from, int to) noexcept;
    void clearPattern(int pattern) noexcept;
    // Every block off and every value at its default.
    bool isEmpty(int pattern) const noexcept;

    std::uint64_t seed() const noexcept { return seedValue.load(std::memory_order_relaxed); }
    void setSeed(std::uint64_t seed) noexcept { seedValue.store(seed, std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t>& word(int pattern, int line, int step) noexcept;
    const std::atomic<std::uint32_t>& word(int pattern, int line, int step) const noexcept;

    using LineWords = std::array<std::atomic<std::uint32_t>, numBlocks>;
    std::array<std::array<LineWords, numLines>, numPatterns> words;
    std::array<std::atomic<int>, numLines> playing;
    std::atomic<int> current{0};
    std::atomic<int> editing{0};
    std::atomic<std::uint64_t> seedValue{0};
};

// Whether an occurrence of a step with this chance plays: decided by the seed, the line, the step and the
// number of cycles the line has begun, and by nothing else, so every render of a project agrees.
bool chancePlays(std::uint64_t seed, int line, int step, std::uint64_t cycle, int chance) noexcept;
} // namespace engine
