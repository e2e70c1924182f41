/*
 * Tracks a peak level that decays every sample and reports a hit when the level reaches the
 * threshold while armed and past the hold-off. Falling back below the threshold re-arms it.
 */
#include "Triggers.h"

#include <cmath>
#include <limits>

namespace engine
{
namespace
{
// The level falls by 60 dB in this time.
constexpr double releaseSeconds = 0.01;
} // namespace

void HitDetector::prepare(double sampleRate)
{
    // With N the samples in 10 ms, release is 0.001 to the power 1/N, so the level falls to 0.001
    // (60 dB down) after N samples, which is 480 samples at 48 kHz.
    release = (float) std::pow(0.001, 1.0 / std::max(1.0, releaseSeconds * sampleRate));
    reset();
}

void HitDetector::reset() noexcept
{
    level = 0.0f;
    armed = true;
    // Starting at the maximum lets the first hit pass any hold-off. The increment stops there, so
    // the count never wraps.
    sinceHit = std::numeric_limits<int>::max();
}

bool HitDetector::step(float peak, float thresholdGain, int holdSamples) noexcept
{
    level = std::max(peak, level * release);
    if (sinceHit < std::numeric_limits<int>::max())
        ++sinceHit;
    if (level < thresholdGain)
    {
        armed = true;
        return false;
    }
    if (!armed || sinceHit < holdSamples)
        return false;
    armed = false;
    sinceHit = 0;
    return true;
}
} // namespace engine
