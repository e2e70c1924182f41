#include "FilterEnvelope.h"

#include "../dsp/Binade.h"
#include "../dsp/BlockLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine
{
namespace
{
// The values after one, two, ... steps of a run on the grid: exact in double precision and on the float grid,
// so the loop runs in vector lanes and still gives the sums' very values.
BRAMBLEWAY_BLOCK_LOOP void writeGridSums(float* out, int count, double first, double stride)
{
    for (int k = 0; k < count; ++k)
        out[k] = (float) (first + (double) (k + 1) * stride);
}

// How many of the next steps (at most limit) from value stay on its binade's grid and short of end, which a
// rising stage reaches at or above it and a falling one at or below it; 0 where the grid does not hold. The
// run starts at first and moves by stride.
int stepsOnGrid(float value, float step, float end, int limit, double& first, double& stride) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    if (!(value >= std::numeric_limits<float>::min() && value <= largest) ||
        !(std::abs(step) > 0.0f && std::abs(step) <= largest))
        return 0;
    const Binade binade(value);
    std::int64_t stepUlps = 0;
    if (!Binade::roundUlps((double) std::abs(step) * binade.inverseUlp, stepUlps) || stepUlps == 0)
        return 0;
    const auto start = (std::int64_t)((double) value * binade.inverseUlp);
    const bool rising = step > 0.0f;
    // Short of the binade's ends by more than a rounding.
    const auto room = rising ? Binade::endUlps - 2 - start : start - (Binade::startUlps + 1);
    auto steps = std::min<std::int64_t>(limit, room > 0 ? room / stepUlps : 0);
    first = (double) start * binade.ulp;
    stride = (rising ? 1.0 : -1.0) * (double) stepUlps * binade.ulp;
    // The end's distance in steps, up to a rounding; the values themselves then say where it is reached.
    const double toEnd = (rising ? (double) end * binade.inverseUlp - (double) start
                                 : (double) start - (double) end * binade.inverseUlp) /
                         (double) stepUlps;
    if (!(toEnd > 0.0))
        return 0;
    if (toEnd <= (double) steps)
        steps = (std::int64_t) toEnd;
    const auto reached = [&](std::int64_t k)
    {
        const auto reachedValue = (float) (first + (double) k * stride);
        return rising ? reachedValue >= end : reachedValue <= end;
    };
    while (steps > 0 && reached(steps))
        --steps;
    return (int) steps;
}
} // namespace

void FilterEnvelope::noteOn() noexcept
{
    if (attackRate > 0.0f)
    {
        state = State::attack;
    }
    else if (decayRate > 0.0f)
    {
        envelopeValue = 1.0f;
        state = State::decay;
    }
    else
    {
        envelopeValue = parameters.sustain;
        state = State::sustain;
    }
}

void FilterEnvelope::noteOff() noexcept
{
    if (state == State::idle)
        return;
    if (parameters.release > 0.0f)
    {
        releaseRate = (float) (envelopeValue / (parameters.release * sampleRate));
        state = State::release;
    }
    else
    {
        reset();
    }
}

float FilterEnvelope::getNextSample() noexcept
{
    float value = 0.0f;
    fill(&value, 1);
    return value;
}

void FilterEnvelope::fill(float* values, int count) noexcept
{
    for (int done = 0; done < count;)
    {
        if (state == State::idle)
        {
            std::fill(values + done, values + count, 0.0f);
            return;
        }
        if (state == State::sustain)
        {
            envelopeValue = parameters.sustain;
            std::fill(values + done, values + count, envelopeValue);
            return;
        }
        done += fillStretchOfStage(values + done, count - done);
    }
}

// Steps the value (x - rate is x + -rate, bit for bit) until the stage's end is reached on a sample; that
// sample takes the end's value and the next stage begins.
template <typename Reached>
int FilterEnvelope::fillStage(float* values, int count, float step, Reached reached, float endValue) noexcept
{
    for (int i = 0; i < count;)
    {
        // The stage's end value is also where it ends.
        double first = 0.0, stride = 0.0;
        if (const int run = stepsOnGrid(envelopeValue, step, endValue, count - i, first, stride); run > 0)
        {
            writeGridSums(values + i, run, first, stride);
            i += run;
            envelopeValue = values[i - 1];
            continue;
        }
        envelopeValue += step;
        if (reached(envelopeValue))
        {
            envelopeValue = endValue;
            goToNextState();
            values[i] = envelopeValue;
            return i + 1;
        }
        values[i++] = envelopeValue;
    }
    return count;
}

int FilterEnvelope::fillStretchOfStage(float* values, int count) noexcept
{
    const float sustain = parameters.sustain;
    switch (state)
    {
    case State::attack:
        return fillStage(
            values, count, attackRate, [](float value) { return value >= 1.0f; }, 1.0f);
    case State::decay:
        return fillStage(
            values, count, -decayRate, [sustain](float value) { return value <= sustain; }, sustain);
    case State::release:
        // Leaving the release resets the value to 0 whatever it reached.
        return fillStage(
            values, count, -releaseRate, [](float value) { return value <= 0.0f; }, 0.0f);
    case State::idle:
    case State::sustain:
        break;
    }
    return 0;
}

void FilterEnvelope::recalculateRates() noexcept
{
    const auto rate = [this](float distance, float seconds)
    { return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f; };
    attackRate = rate(1.0f, parameters.attack);
    decayRate = rate(1.0f - parameters.sustain, parameters.decay);
    releaseRate = rate(parameters.sustain, parameters.release);

    if ((state == State::attack && attackRate <= 0.0f) ||
        (state == State::decay && (decayRate <= 0.0f || envelopeValue <= parameters.sustain)) ||
        (state == State::release && releaseRate <= 0.0f))
        goToNextState();
}

void FilterEnvelope::goToNextState() noexcept
{
    switch (state)
    {
    case State::attack:
        state = decayRate > 0.0f ? State::decay : State::sustain;
        break;
    case State::decay:
        state = State::sustain;
        break;
    case State::release:
        reset();
        break;
    case State::idle:
    case State::sustain:
        break;
    }
}
} // namespace engine
