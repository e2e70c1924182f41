#pragma once

// Within one binade of floats (from a power of two up to the next), a run of sums of one constant step lands
// on the binade's grid of ulps: every addition rounds the step to the same whole number of ulps, unless it
// is a tie, so a run of them is one product, worked out exactly in double precision.

#include <cstdint>
#include <cstring>

struct Binade
{
    // A positive normal float's binade.
    explicit Binade(float value) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // The ulp is 2 to the biased exponent less 150. Powers of two scale exactly, so a block's first
        // samples need no call into the maths library.
        const int power = (int) (bits >> 23) - 150;
        ulp = powerOfTwo(power);
        inverseUlp = powerOfTwo(-power);
    }

    // The binade's floats are 2^23 up to 2^24 of its ulps.
    static constexpr std::int64_t startUlps = (std::int64_t) 1 << 23;
    static constexpr std::int64_t endUlps = (std::int64_t) 1 << 24;

    double ulp = 0.0, inverseUlp = 0.0;

    // A step of that many ulps (0 up to the binade's width) as every addition rounds it; false for a tie,
    // which rounds to even and so depends on where it lands.
    static bool roundUlps(double ulps, std::int64_t& rounded) noexcept
    {
        if (!(ulps >= 0.0 && ulps < (double) endUlps))
            return false;
        const auto whole = (std::int64_t) ulps;
        const double fraction = ulps - (double) whole;
        rounded = whole + (fraction > 0.5 ? 1 : 0);
        return fraction != 0.5;
    }

private:
    static double powerOfTwo(int power) noexcept
    {
        const auto bits = (std::uint64_t)(power + 1023) << 52;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};
