#pragma once

// How many samples each audio block of a render holds: one size throughout, or sizes that change from block
// to block as a host's do under a changing load, with an empty block now and then, as hosts send them to
// pass on parameter changes. The sizes come from a generator with a seed, so a render repeats.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace brambleway
{
class BlockSizes
{
public:
    // The largest size drawn, and what the plug-in is prepared for then.
    static constexpr int mostDrawn = 2048;
    // Seed of the sizes drawn when none is given.
    static constexpr std::uint64_t defaultSeed = 20240917;

    // One size throughout, or drawn sizes with a seed.
    BlockSizes(int fixedSize, std::optional<std::uint64_t> seed) : fixed(fixedSize)
    {
        // juce::Random keeps 48 bits of its seed: the upper ones are folded in, so that every bit counts.
        if (seed.has_value())
            random.emplace((juce::int64)(*seed ^ (*seed >> 48)));
    }

    int largest() const { return random.has_value() ? mostDrawn : fixed; }

    // The next block's size; 0 for an empty one. Drawn sizes spread over every power of two up to the
    // largest, so that blocks of a few samples come as often as long ones.
    int next()
    {
        if (!random.has_value())
            return fixed;
        if (random->nextInt(emptyOneIn) == 0)
            return 0;
        return 1 + random->nextInt(1 << random->nextInt(powersOfTwoDrawn));
    }

private:
    static constexpr int emptyOneIn = 16;
    // Sizes from 1 to 1, 1 to 2, 1 to 4 ... up to 1 to mostDrawn, each range as often.
    static constexpr int powersOfTwoDrawn = 12;
    static_assert(1 << (powersOfTwoDrawn - 1) == mostDrawn);

    int fixed;
    std::optional<juce::Random> random;
};
} // namespace brambleway
