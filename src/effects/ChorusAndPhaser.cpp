/*
 * Runs the chorus and the phaser in place on an effect line's buffer. Each block, the effect
 * classes push their parameter and automation values into a processor and call processInPlace,
 * which resets that processor when its output is not finite. The chorus is the framework's
 * processor, with its centre delay gliding toward a target that another thread stores atomically.
 * AllPassPhaser steps a sine LFO every samplesPerUpdate samples to get one coefficient shared by
 * all six stages. It steps its gain ramps every sample and keeps each channel's cascade state
 * between blocks.
 */
#include "ChorusAndPhaser.h"

#include <cmath>
#include <xmmintrin.h>

namespace
{
// Returns false at the first NaN or infinity in any channel; an empty block counts as finite.
bool allFinite(const juce::dsp::AudioBlock<float>& block)
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (!std::isfinite(block.getSample((int) channel, (int) i)))
                return false;
    return true;
}

// Huge samples can overflow in the processors' feedback paths; one that lets a non-finite
// value out starts again from silence rather than hold it for good.
template <typename Processor>
void processInPlace(Processor& processor, juce::AudioBuffer<float>& buffer, int samples)
{
    auto block = juce::dsp::AudioBlock<float>(buffer).getSubBlock(0, (size_t) samples);
    processor.process(juce::dsp::ProcessContextReplacing<float>(block));
    // The check runs after processing, so the reset clears the feedback paths for the blocks that
    // follow.
    if (!allFinite(block))
        processor.reset();
}
} // namespace

void ChorusEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    chorus.prepare(spec);
    chorus.reset();
    // A target the listener set before this preparation holds at once, without a glide.
    centreDelay.reset(spec.sampleRate, 0.1);
    centreDelay.setCurrentAndTargetValue(delayTarget.load(std::memory_order_relaxed));
}

void ChorusEffect::reset()
{
    chorus.reset();
}

void ChorusEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    // The target is read once per block and the ramp skips the whole block, so the one value read
    // below lies one step past the block's end and serves all its samples; at 48 kHz the 0.1 s
    // glide spans 4800 samples.
    centreDelay.setTargetValue(delayTarget.load(std::memory_order_relaxed));
    centreDelay.skip(context.numSamples);

    chorus.setRate(settings.modulated(Stem::CHORUSRATE, 1.0f, 0.0f, 30.0f));
    chorus.setDepth(settings.modulated(Stem::CHORUSDEPTH, 1.0f, 0.0f, 1.0f));
    // The automation line moves the delay by at most a millisecond either way; CHORUSDELAY itself
    // reaches the ramp only through the listener.
    const float delayModulation = settings.automation(Stem::CHORUSDELAY).first;
    // The sum is clamped to 0..50 ms, so a ramp near zero with negative automation gives 0 ms
    // rather than a negative delay.
    chorus.setCentreDelay(juce::jlimit(0.0f, 50.0f, delayModulation + centreDelay.getNextValue()));
    chorus.setFeedback(settings.modulated(Stem::CHORUSFEEDBACK, 1.0f, -0.99f, 0.99f));
    chorus.setMix(settings.modulated(Stem::CHORUSMIX, 1.0f, 0.0f, 1.0f));

    context.markHoldingData();
    processInPlace(chorus, context.buffer, context.numSamples);
}

namespace
{
// One first-order all-pass in topology-preserving form; s is the stage's state.
inline float allPassStage(float x, float g, float& s) noexcept
{
    // v is the step toward the input and y the stage's low-pass output; s takes y + v for the next
    // sample, and 2y − x turns the low-pass into the all-pass; g is the already warped g/(1 + g)
    // from nextCoefficient.
    const float v = g * (x - s);
    const float y = v + s;
    s = y + v;
    return 2 * y - x;
}
} // namespace

void AllPassPhaser::setCentreFrequency(float hz)
{
    // Maps the frequency to 0..1 on the logarithmic sweep range: with 20 Hz..20 kHz, 200 Hz gives
    // (2.301 − 1.301) / 3 ≈ 0.33; it uses logHighest as the latest prepare left it.
    normalisedCentre = (std::log10(hz) - logLowest) / (logHighest - logLowest);
}

void AllPassPhaser::prepare(const juce::dsp::ProcessSpec& spec)
{
    jassert(spec.numChannels <= (juce::uint32) maxChannels);
    sampleRate = spec.sampleRate;
    // At 44.1 kHz, 0.49 × rate is 21609 Hz, so the top stays at 20 kHz; at 32 kHz it drops to
    // 15680 Hz, keeping the sweep below Nyquist.
    logHighest = std::log10((float) juce::jmin(20000.0, 0.49 * sampleRate));
    lfoSampleRate = (float) (sampleRate / samplesPerUpdate);
    update();
    reset();
}

void AllPassPhaser::reset()
{
    channelStates = {};
    lfoPhase = 0.0f;
    lfoHz.reset(lfoSampleRate, 0.05);
    lfoDepth.reset(sampleRate / samplesPerUpdate, 0.05);
    for (auto* ramp : {&feedbackGain, &dryGain, &wetGain})
        ramp->reset(sampleRate, 0.05);
    updateCounter = 0;
}

void AllPassPhaser::setAndUpdate(float& setting, float value)
{
    setting = value;
    update();
}

void AllPassPhaser::update()
{
    lfoHz.setTargetValue(rate);
    // Halved, so the sweep swings ±depth/2 around the centre in the normalised log range; a depth
    // of 0.99 moves it ±0.495.
    lfoDepth.setTargetValue(depth * 0.5f);
    const float wet = juce::jlimit(0.0f, 1.0f, mix);
    dryGain.setTargetValue(1.0f - wet);
    wetGain.setTargetValue(wet);
    feedbackGain.setTargetValue(feedback);
}

// Advances the LFO by one update and returns the all-pass coefficient at the frequency it points to.
float AllPassPhaser::nextCoefficient() noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    // One call covers samplesPerUpdate samples, so the phase steps by 2π·rate / (sampleRate / 4);
    // at 1 Hz and 44.1 kHz that is about 0.00057 rad.
    const float increment = twoPi / lfoSampleRate * lfoHz.getNextValue();
    const float phase = lfoPhase;
    float next = phase + increment;
    while (next >= twoPi)
        next -= twoPi;
    lfoPhase = next;

    // The phase from before the advance is used, and sin(phase − π) = −sin(phase), so after a
    // reset the sweep starts at the centre and moves down first.
    const float swing = std::sin(phase - juce::MathConstants<float>::pi) * lfoDepth.getNextValue();
    const float position = juce::jlimit(0.0f, 1.0f, swing + normalisedCentre);
    const float hz = std::pow(10.0f, position * (logHighest - logLowest) + logLowest);
    // Bilinear prewarp: at hz = sampleRate / 4, tan(π/4) = 1 and the stage coefficient is 1 / 2 =
    // 0.5.
    const auto g = (float) std::tan(juce::MathConstants<double>::pi * hz / sampleRate);
    return g / (1 + g);
}

template <typename Cascade> void AllPassPhaser::forEachSample(int numSamples, Cascade&& cascade) noexcept
{
    // The coefficient and the counter are kept in members so the four-sample grid runs on across
    // blocks: a 6-sample block starting at counter 0 updates at samples 0 and 4 and leaves the
    // counter at 2, so the next block updates at its sample 2.
    float g = coefficient;
    int counter = updateCounter;
    for (int i = 0; i < numSamples; ++i)
    {
        if (counter == 0)
            g = nextCoefficient();
        counter = (counter + 1) % samplesPerUpdate;
        const float feedbackNow = feedbackGain.getNextValue();
        const float wet = wetGain.getNextValue();
        const float dry = dryGain.getNextValue();
        cascade(i, {g, feedbackNow, wet, dry});
    }
    coefficient = g;
    updateCounter = counter;
}

void AllPassPhaser::processMono(float* samples, int numSamples) noexcept
{
    // A local copy, so the cascade stays in registers whatever the sample pointer may alias.
    auto state = channelStates[0];
    forEachSample(numSamples,
                  [&](int i, const SampleSettings& now)
                  {
                      const float x = samples[i];
                      float y = x - state.fedBack;
                      for (float& s : state.stages)
                          y = allPassStage(y, now.coefficient, s);
                      state.fedBack = y * now.feedback;
                      samples[i] = y * now.wet + x * now.dry;
                  });
    channelStates[0] = state;
}

namespace
{
// Lane 0 holds the left channel, lane 1 the right; the upper two lanes idle.
__m128 channelLanes(float left, float right) noexcept
{
    return _mm_setr_ps(left, right, 0.0f, 0.0f);
}

float rightLane(__m128 lanes) noexcept
{
    return _mm_cvtss_f32(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 1, 1, 1)));
}

// allPassStage, lane by lane: the same operations in the same order.
inline __m128 allPassStageLanes(__m128 x, __m128 g, __m128& s) noexcept
{
    const __m128 v = _mm_mul_ps(g, _mm_sub_ps(x, s));
    const __m128 y = _mm_add_ps(v, s);
    s = _mm_add_ps(y, v);
    return _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), y), x);
}
} // namespace

void AllPassPhaser::processStereo(float* left, float* right, int numSamples) noexcept
{
    const auto& [l, r] = channelStates;
    __m128 stages[numStages];
    for (size_t k = 0; k < (size_t) numStages; ++k)
        stages[k] = channelLanes(l.stages[k], r.stages[k]);
    __m128 fedBack = channelLanes(l.fedBack, r.fedBack);
    forEachSample(numSamples,
                  [&](int i, const SampleSettings& now)
                  {
                      const __m128 x = channelLanes(left[i], right[i]);
                      const __m128 g = _mm_set1_ps(now.coefficient);
                      __m128 y = _mm_sub_ps(x, fedBack);
                      for (auto& s : stages)
                          y = allPassStageLanes(y, g, s);
                      fedBack = _mm_mul_ps(y, _mm_set1_ps(now.feedback));
                      const __m128 out = _mm_add_ps(_mm_mul_ps(y, _mm_set1_ps(now.wet)),
                                                    _mm_mul_ps(x, _mm_set1_ps(now.dry)));
                      left[i] = _mm_cvtss_f32(out);
                      right[i] = rightLane(out);
                  });

    for (size_t k = 0; k < (size_t) numStages; ++k)
    {
        channelStates[0].stages[k] = _mm_cvtss_f32(stages[k]);
        channelStates[1].stages[k] = rightLane(stages[k]);
    }
    channelStates[0].fedBack = _mm_cvtss_f32(fedBack);
    channelStates[1].fedBack = rightLane(fedBack);
}

void AllPassPhaser::process(const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto channels = block.getNumChannels();
    jassert(channels <= (size_t) maxChannels);
    // A one-channel block uses channelStates[0]; any block with two or more channels runs the
    // stereo path on its first two channels.
    if (channels == 0)
        return;
    if (channels == 1)
        processMono(block.getChannelPointer(0), (int) block.getNumSamples());
    else
        processStereo(block.getChannelPointer(0), block.getChannelPointer(1), (int) block.getNumSamples());
}

void PhaserEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    phaser.prepare(spec);
    phaser.reset();
}

void PhaserEffect::reset()
{
    phaser.reset();
}

void PhaserEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    // Each setter except setCentreFrequency calls update, so every block renews the ramp targets;
    // setCentreFrequency only remaps the centre.
    phaser.setRate(settings.modulated(Stem::PHASERRATE, 5.0f, 0.0f, 5.0f));
    phaser.setDepth(settings.modulated(Stem::PHASERDEPTH, 1.0f, 0.0f, 0.99f));
    phaser.setFeedback(settings.modulated(Stem::PHASERPEEDBAC, 1.0f, -1.0f, 0.99f));
    phaser.setCentreFrequency(settings.modulated(Stem::PHASERDECAY, 100.0f, 0.0f, 100.0f));
    phaser.setMix(settings.modulated(Stem::PHASERMIX, 1.0f, 0.0f, 1.0f));

    context.markHoldingData();
    processInPlace(phaser, context.buffer, context.numSamples);
}
