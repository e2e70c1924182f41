#include "PitchShifter.h"
#include "RingReader.h"

#include <cmath>
#include <limits>

namespace
{
// One turn of the phase as the effect lays it down; at very low sample rates a steep ratio can move it
// by more than a turn per sample, and the phase must still stay a fraction of the window.
double wrapPhase(double phase)
{
    if (phase > 1.0)
        phase -= 1.0;
    else if (phase < 0.0)
        phase += 1.0;
    if (phase < 0.0 || phase > 1.0)
        phase -= std::floor(phase);
    return phase;
}

// The phase step of a tap for a pitch in octaves: each tap's delay changes by 1 - ratio samples per
// sample, so it reads the input at ratio times its speed. Worked out again only when the pitch moves; the
// two taps glide together, so while a slide moves the pitch one exponential serves both.
struct PitchStep
{
    explicit PitchStep(float stepSampleRate) : sampleRate(stepSampleRate) {}

    double at(double octaves)
    {
        if (octaves != lastOctaves)
        {
            lastOctaves = octaves;
            const double ratio = std::exp2(octaves);
            step = (double) ((float) ((1.0 - ratio) * 1000.0 / PitchShifterEffect::windowMs) / sampleRate);
        }
        return step;
    }

    float sampleRate;
    double lastOctaves = std::numeric_limits<double>::quiet_NaN();
    double step = 0.0;
};

// The triangular window: 0 at the ends of the tap's sweep, 1 in the middle.
double tapGain(double phase)
{
    return phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase);
}
} // namespace

void PitchShifterEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    phases = {0.0, 0.5};
    sampleRate = (float) spec.sampleRate;
    for (auto& slide : slides)
        slide.reset(spec.sampleRate, 1000.0);
}

void PitchShifterEffect::startSlide(float slide, double lineSampleRate)
{
    // A block that starts while the previous one still sounds glides on from where that one got to.
    const int glideSamples = (int) std::floor((1.0 / ((double) (slide * slide) + 0.01)) * lineSampleRate);
    for (auto& ramp : slides)
    {
        ramp.reset(glideSamples);
        ramp.setTargetValue(2.0f * slide);
    }
}

void PitchShifterEffect::stopSlide()
{
    for (auto& ramp : slides)
        ramp.setCurrentAndTargetValue(0.0f);
}

void PitchShifterEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    const int numSamples = context.numSamples;
    const int numChannels = context.numChannels;
    const float shift = settings.modulated(Stem::PITCHVALUE, 3.0f, -3.0f, 3.0f);
    const float octave =
        juce::jlimit(-3.0f, 3.0f,
                     std::nearbyint(3.0f * settings.automation(Stem::PITCHMUSICALOCTAVE).first) +
                         settings.live(Stem::PITCHMUSICALOCTAVE));
    const float fine = settings.modulated(Stem::PITCHMUSICALFINE, 12.0f, -12.0f, 12.0f);
    // Not fine / 12: an octave at 12 semitones, but half an octave down at -12.
    const double semitoneOctaves = std::pow(tempo::semitoneRatio, (double) fine) - 1.0;

    context.markHoldingData();
    auto& ring = context.ring;
    if (!ring.isReady(numChannels))
        return;
    const int start = ring.moveBlockIn(context.buffer, numChannels, numSamples);

    float* const* out = context.buffer.getArrayOfWritePointers();
    PitchStep pitchStep{sampleRate};
    // Local copies, so the stores to the output need not be assumed to move them.
    auto tapPhases = phases;
    auto tapSlides = slides;
    // Hosts set parameters between blocks: one reading serves the block.
    const bool musical = settings.live(Stem::PITCHMUSICALSET) != 0.0f;
    // Both taps in one pass: each output sample still gets tap 0 first, then tap 1.
    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t tap = 0; tap < 2; ++tap)
        {
            const float slideOctaves = tapSlides[tap].getNextValue();
            const double octaves =
                musical ? semitoneOctaves + octave + slideOctaves : (double) (slideOctaves + shift);
            const double phase = tapPhases[tap] = wrapPhase(tapPhases[tap] + pitchStep.at(octaves));
            const auto position =
                (float) ((double) (start + i) - context.sampleRate * phase * windowMs / 1000.0);
            const auto read = ring_reader::locate(position, ring.size);
            const double gain = tapGain(phase);
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const float* stored = ring.channels[(size_t) channel].data();
                out[channel][i] +=
                    (float) ((stored[read.i1] * read.frac + stored[read.i0] * (1.0f - read.frac)) * gain);
            }
        }
    }
    phases = tapPhases;
    slides = tapSlides;
}
