#include "FilterEnvelope.h"

#include <algorithm>

namespace engine
{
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
    for (int i = 0; i < count; ++i)
    {
        envelopeValue += step;
        if (reached(envelopeValue))
        {
            envelopeValue = endValue;
            goToNextState();
            values[i] = envelopeValue;
            return i + 1;
        }
        values[i] = envelopeValue;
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
