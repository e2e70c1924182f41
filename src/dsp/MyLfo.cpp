#include "MyLfo.h"

#include "Binade.h"
#include "BlockLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Each generator takes x = phase - pi, which runs from -pi up to pi over a period.
float sine(float x)
{
    return std::sin(x);
}
float square(float x)
{
    return x < 0.0f ? -1.0f : 1.0f;
}
float sawUp(float x)
{
    return (float) ((double) x / pi);
}
float sawDown(float x)
{
    return (float) ((double) x / -pi);
}

// processSample adds its input, 0, to the generator's output: that turns a -0 into +0.
template <float (*generator)(float)> void generateStretch(float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = 0.0f + generator(values[i]);
}

// Steps of a constant increment that stay below both ends land on the phase's own grid of ulps: every
// addition rounds the increment to the same whole number of ulps, so a run of them is one product.
struct PhaseGrid
{
    double ulp = 0.0, inverseUlp = 0.0;
    juce::int64 start = 0; // the phase, in ulps
    juce::int64 step = 0;  // the rounded increment, in ulps

    // False where the rounding depends on more than the increment: a phase of 0 or a tie.
    bool set(float phase, float increment)
    {
        if (!(phase >= std::numeric_limits<float>::min() && phase <= std::numeric_limits<float>::max()) ||
            !(increment > 0.0f))
            return false;
        const Binade binade(phase);
        ulp = binade.ulp;
        inverseUlp = binade.inverseUlp;
        std::int64_t rounded = 0;
        if (!Binade::roundUlps((double) increment * inverseUlp, rounded))
            return false;
        start = (juce::int64)((double) phase * inverseUlp);
        step = rounded;
        return true;
    }

    // Steps whose sums stay below the binade's end (short of it by more than a rounding) and below 2 pi.
    juce::int64 stepsBelowEnds() const
    {
        const double wrap = (double) juce::MathConstants<float>::twoPi * inverseUlp;
        auto limit = binadeEnd() - 2;
        if (wrap < (double) binadeEnd())
        {
            auto wrapUlps = (juce::int64) wrap;
            if ((double) wrapUlps < wrap)
                ++wrapUlps;
            limit = std::min(limit, wrapUlps - 1);
        }
        return limit > start ? (limit - start) / step : 0;
    }

    // The phase's binade ends here, in its ulps.
    static constexpr juce::int64 binadeEnd() { return Binade::endUlps; }
};

// The phases of a run of steps on the grid, less pi. Each is exact in double precision and on the float grid,
// so the loop runs in vector lanes and still gives the sums' very values.
BRAMBLEWAY_BLOCK_LOOP void writeGridPhases(float* out, int count, double first, double stride)
{
    for (int k = 0; k < count; ++k)
        out[k] = (float) (first + (double) k * stride) - juce::MathConstants<float>::pi;
}

// Exactly what as many phase.advance(increment) calls do, each call's result less pi written to out unless
// out is null.
void advanceSteadily(juce::dsp::Phase<float>& phase, float increment, float* out, int samples) noexcept
{
    const bool ordinary = increment > 0.0f && std::isfinite(increment);
    while (samples > 0)
    {
        PhaseGrid grid;
        if (ordinary && grid.set(phase.phase, increment))
        {
            // An increment below half an ulp leaves the phase where it is for good.
            const auto steps = grid.step == 0 ? (juce::int64) samples
                                              : std::min((juce::int64) samples, grid.stepsBelowEnds());
            if (steps > 0)
            {
                if (out != nullptr)
                {
                    writeGridPhases(out, (int) steps, (double) grid.start * grid.ulp,
                                    (double) grid.step * grid.ulp);
                    out += steps;
                }
                phase.phase = (float) ((double) (grid.start + steps * grid.step) * grid.ulp);
                samples -= (int) steps;
                continue;
            }
        }
        const float last = phase.advance(increment);
        if (out != nullptr)
            *out++ = last - juce::MathConstants<float>::pi;
        --samples;
    }
}
} // namespace

void LfoOscillator::prepare(const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = (float) spec.sampleRate;
    phase.reset();
    onSong = false;
    if (sampleRate > 0.0f)
        frequency.reset((double) sampleRate, 0.05);
}

void LfoOscillator::setFrequency(float newFrequency) noexcept
{
    if (onSong)
    {
        phase.phase = songPhaseAt(songSample);
        onSong = false;
    }
    frequency.setTargetValue(newFrequency);
}

void LfoOscillator::followSong(float newFrequency, double songSamples, double periodsPerSample) noexcept
{
    frequency.setCurrentAndTargetValue(newFrequency);
    onSong = true;
    // Each block's place on the song carries the host's rounding: kept to 1/65536 of a sample, the same
    // place reached in blocks of other sizes is the same number, and every sample's phase with it. The sum
    // with a sample count stays exact, and the periods countable, for a month of samples; a place further
    // out (or none) starts a period.
    constexpr double grid = 65536.0, periodLimit = 1073741824.0;
    songPeriodsPerSample = periodsPerSample > 0.0 && periodsPerSample < 1.0 ? periodsPerSample : 0.0;
    songOrigin = std::round(songSamples * grid) / grid;
    if (!(std::abs(songOrigin * songPeriodsPerSample) < periodLimit &&
          std::abs(songOrigin) < periodLimit * 64.0))
        songOrigin = 0.0;
    songSample = 0;
}

void LfoOscillator::fill(float* out, int samples) noexcept
{
    constexpr float halfTurn = juce::MathConstants<float>::pi;
    int i = 0;
    if (onSong)
    {
        // In locals, so that the loop runs in vector lanes.
        const double origin = songOrigin, perSample = songPeriodsPerSample;
        const int first = songSample;
        for (; i < samples; ++i)
            out[i] = phaseOnSong(origin, perSample, first + i) - halfTurn;
        songSample += samples;
        stretchGenerator(out, samples);
        return;
    }
    for (; i < samples && frequency.isSmoothing(); ++i)
        out[i] = phase.advance(nextIncrement()) - halfTurn;
    // Past the glide every sample gets the same increment.
    if (i < samples)
        advanceSteadily(phase, nextIncrement(), out + i, samples - i);
    stretchGenerator(out, samples);
}

void LfoOscillator::skip(int samples) noexcept
{
    if (onSong)
    {
        // An oscillator nobody plays for hours stops there; the next block of the song places it anew.
        songSample = (int) std::min<juce::int64>((juce::int64) songSample + samples, 1 << 30);
        return;
    }
    for (; samples > 0 && frequency.isSmoothing(); --samples)
        phase.advance(nextIncrement());
    if (samples > 0)
        skipSteadily(nextIncrement(), samples);
}

void LfoOscillator::skipSteadily(float increment, int samples) noexcept
{
    if (increment != 0.0f)
        advanceSteadily(phase, increment, nullptr, samples);
}

void MyLfo::setParamaters(juce::dsp::ProcessSpec spec)
{
    const std::array<LfoOscillator::Generator, numWaves> generators{sine, square, sawUp, sawDown};
    const std::array<LfoOscillator::StretchGenerator, numWaves> stretchGenerators{
        generateStretch<sine>, generateStretch<square>, generateStretch<sawUp>, generateStretch<sawDown>};
    for (size_t wave = 0; wave < (size_t) numWaves; ++wave)
    {
        oscillators[wave].initialise(generators[wave], stretchGenerators[wave]);
        oscillators[wave].prepare(spec);
    }
}

void MyLfo::update(float frequency, int newWaveType) noexcept
{
    oscillators[(size_t) waveType].setFrequency(frequency);
    waveType = juce::jlimit(0, numWaves - 1, newWaveType);
}

void MyLfo::followSong(float frequency, int newWaveType, SongPlace place, double periodQuarters) noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.followSong(frequency, place.quarters / place.quartersPerSample,
                              place.quartersPerSample / periodQuarters);
    waveType = juce::jlimit(0, numWaves - 1, newWaveType);
}
