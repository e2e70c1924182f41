#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>

// Where the song stands at a block's first sample and how far it moves in a sample, in quarter notes.
struct SongPlace
{
    double quarters = 0.0;
    double quartersPerSample = 0.0;
};

// The framework oscillator's per-sample arithmetic (a gliding frequency, a phase that wraps at 2 pi, a
// generator called with phase - pi), bit for bit, with the members in reach: a silent line advances its
// LFO without calling the generator.
class LfoOscillator
{
public:
    using Generator = float (*)(float);
    // The generator over a stretch of phases less pi, in place.
    using StretchGenerator = void (*)(float*, int);

    void initialise(Generator newGenerator, StretchGenerator newStretchGenerator) noexcept
    {
        generator = newGenerator;
        stretchGenerator = newStretchGenerator;
    }
    // Also leaves the song, from the phase it has reached.
    void setFrequency(float newFrequency) noexcept;
    float getFrequency() const noexcept { return frequency.getTargetValue(); }

    // From the next sample on, every sample's phase is the song's: the next sample lies songSamples
    // samples of this tempo from the song's start, where every wave's period begins, and each sample adds
    // periodsPerSample periods. The frequency is set at once, for when the song is left.
    void followSong(float newFrequency, double songSamples, double periodsPerSample) noexcept;

    // Phase 0, the frequency gliding over 0.05 s from here on.
    void prepare(const juce::dsp::ProcessSpec& spec) noexcept;

    float processSample(float input) noexcept
    {
        const float current = onSong ? songPhaseAt(songSample++) : phase.advance(nextIncrement());
        return input + generator(current - juce::MathConstants<float>::pi);
    }

    // The outputs of as many processSample(0) calls: the phases first, one add after the other, then the
    // generator over all of them, in a loop of its own that can run in vector lanes.
    void fill(float* out, int samples) noexcept;

    // Exactly what as many processSample calls would leave behind, without their outputs.
    void skip(int samples) noexcept;

private:
    float nextIncrement() noexcept
    {
        return juce::MathConstants<float>::twoPi * frequency.getNextValue() / sampleRate;
    }
    void skipSteadily(float increment, int samples) noexcept;
    // The phase of the sample that many after the song was last given, a function of the sample's place on
    // the song alone: whole periods drop out exactly, and the phase is rounded once, to single precision.
    float songPhaseAt(int sample) const noexcept
    {
        return phaseOnSong(songOrigin, songPeriodsPerSample, sample);
    }
    static float phaseOnSong(double origin, double periodsPerSample, int sample) noexcept
    {
        const double periods = (origin + (double) sample) * periodsPerSample;
        // Less the whole periods, within a period either side of 0 (before the song's start too); one more,
        // and less the whole periods again, 0 up to a period: no branch, so the loops run in vector lanes.
        const double part = periods - (double) (int) periods + 1.0;
        // A hair short of a whole period may round to 2 pi, which every wave takes as the period's end.
        return (float) ((part - (double) (int) part) * juce::MathConstants<double>::twoPi);
    }

    Generator generator = nullptr;
    StretchGenerator stretchGenerator = nullptr;
    juce::SmoothedValue<float> frequency{440.0f};
    float sampleRate = 48000.0f;
    juce::dsp::Phase<float> phase;

    // Following the song, each sample's phase is worked out from its place on the song in double precision,
    // never summed from the one before, so that a sample sounds the same whichever block it falls in: the
    // place of the sample the song was last given for, in samples from the song's start, then the periods
    // a sample adds and the samples since.
    bool onSong = false;
    double songOrigin = 0.0;
    double songPeriodsPerSample = 0.0;
    int songSample = 0;
};

// A low-frequency oscillator with one oscillator per wave ("SIN", "SQR", "SAW", "INV"). Each keeps its
// own frequency and phase, so switching the wave switches to another running oscillator.
class MyLfo
{
public:
    static constexpr int numWaves = 4;

    // Installs the four generators, then prepares each oscillator: phase 0, frequency gliding over 0.05 s.
    void setParamaters(juce::dsp::ProcessSpec spec);

    // The next output of the oscillator selected by waveType, -1..+1; the others do not advance.
    float processSample() noexcept { return oscillators[(size_t) waveType].processSample(0.0f); }

    // The next outputs of the selected oscillator, as many processSample calls would give them.
    void fill(float* out, int samples) noexcept { oscillators[(size_t) waveType].fill(out, samples); }

    // Calls use(i, value) for the next samples i = 0.. with the selected oscillator's outputs, filled a
    // stretch at a time into a buffer on the stack: the audio thread's effects need no scratch space.
    template <typename Use> void forEachValue(int samples, Use&& use) noexcept
    {
        constexpr int stretch = 64;
        float values[stretch];
        for (int start = 0; start < samples; start += stretch)
        {
            const int count = std::min(stretch, samples - start);
            fill(values, count);
            for (int k = 0; k < count; ++k)
                use(start + k, values[k]);
        }
    }

    // Advances the selected oscillator as processSample would, for a line that needs no output.
    void skip(int samples) noexcept { oscillators[(size_t) waveType].skip(samples); }

    // Gives the selected oscillator a new target frequency, then selects the wave: a new wave sounds in
    // this block, but its oscillator gets the new frequency only from the next update on.
    void update(float frequency, int newWaveType) noexcept;

    // Gives every oscillator the frequency at once and, from the next sample on, the phase the song reaches
    // at each sample, then selects the wave: the wave is then a function of the song position alone,
    // whichever wave was selected before or is selected later. Phase 0 lies at the song's start, where a
    // freshly prepared oscillator starts too, and a period lasts periodQuarters quarter notes.
    void followSong(float frequency, int newWaveType, SongPlace place, double periodQuarters) noexcept;

    std::array<LfoOscillator, numWaves> oscillators;
    int waveType = 0;
};
