/*
 * Replaces each infinite or NaN sample with zero, in place.
 */
#include "NonFinite.h"

#include "../dsp/BlockLoop.h"

#include <cmath>

BRAMBLEWAY_BLOCK_LOOP void zeroNonFinite(float* samples, int count)
{
    for (int i = 0; i < count; ++i)
        samples[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
}
