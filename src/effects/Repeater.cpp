/*
 * Repeats a slice of the line whose length is a whole note divided by REPEATERDIVIDE, under a
 * repeat gain that jumps to 1 and falls to 0 at a speed set by REPEATEFADOUT. REPEATERTYPE 0 runs
 * the first algorithm and any other value runs the second. The first records each slice into its
 * own four-second buffers and loops it under a trapezoid window and an output fade. The second
 * records into the line's shared ring buffer and then copies the slice forward, reading one slice
 * behind the write index. It closes blockLength samples after its start marker.
 */
#include "Repeater.h"

#include <cmath>
#include <limits>

namespace
{
// Width in samples of the repeater's second algorithm's fades; a count, not a time.
constexpr int edgeSamples = 440;

// Samples over which the repeat gain falls to 0: 0 on the knob is about 100 seconds, 10 about 0.2.
int fadeOutSteps(double sampleRate, float fadeOut)
{
    // At 48 kHz a knob at 0 gives 48000 / 0.01 = 4,800,000 steps (100 s), and a knob at 10 gives
    // 48000 / 5.01, about 9580 steps.
    const double steps = std::floor(sampleRate / (double) (fadeOut * 0.5f + 0.01f));
    // The clamp comes before the cast, since a small divisor can give more steps than an int
    // holds.
    return (int) juce::jmin(steps, (double) std::numeric_limits<int>::max());
}

// Jumps to 1 and falls to 0 over the given steps; at once when there are none.
void restartRepeatGain(LinearRamp& gain, int steps)
{
    gain.reset(steps);
    gain.setCurrentAndTargetValue(1.0f);
    gain.setTargetValue(0.0f);
}

// Trapezoid over a slice: rises over the first fraction width, falls over the last.
float sliceWindow(float position, float width)
{
    // With width 0.1, position 0.05 gives 0.5 and 0.97 gives 0.3. A width of 0 never divides,
    // because a position in [0, 1) takes neither branch.
    if (position < width)
        return position / width;
    if (position > 1.0f - width)
        return (1.0f - position) / width;
    return 1.0f;
}

// Rises over the first edgeSamples positions of a slice and falls over the last.
float edgeFade(int position, int length)
{
    // For a 1000-sample slice, positions 0 to 439 rise, 440 to 560 pass at 1, and 561 to 999 fall.
    // A slice shorter than 440 never leaves the rising branch, so a 100-sample one peaks at
    // 99/440.
    if (position <= edgeSamples - 1)
        return (float) position / (float) edgeSamples;
    if (length - edgeSamples < position && position < length)
        return (float) (length - position) / (float) edgeSamples;
    return 1.0f;
}

// A whole note divided by the division, at least one sample.
int sliceSamples(const EffectContext& context, float division)
{
    // At 48 kHz, 120 bpm and division 16, this gives 48000 * 0.5 * 4 / 16 = 6000 samples.
    const double samples = context.sampleRate * 60.0 / (double) context.bpm * 4.0 / (double) division;
    // Crawling tempos would overflow the int; both algorithms cut such slices to their buffers anyway.
    return (int) juce::jlimit(1.0, (double) std::numeric_limits<int>::max(), samples);
}
} // namespace

void RepeaterEffect::prepare(const juce::dsp::ProcessSpec& spec)
{
    const double sampleRate = spec.sampleRate;
    const int fourSeconds = (int) (4.0 * sampleRate);
    for (auto& buffer : one.buffers)
        buffer.resize((size_t) fourSeconds, 0.0f);
    one.writePosition = 0;
    one.readPosition = 0;
    // Playback wraps at sliceLength, so before any slice is recorded it spans the whole buffer.
    one.sliceLength = fourSeconds;
    one.recordRemaining = 0;
    one.repeatGain.reset(sampleRate, 1000.0);
    // Only the repeat gain's length is replaced later, each time a slice starts, while the output
    // fade keeps the ramp set here.
    one.outputFade.reset(sampleRate, 0.01);

    // Idle until a start marker arrives, so nothing records or repeats before then.
    two.recordRemaining = StateTwo::idle;
    two.slicePosition = 0;
    two.repeatGain.reset(sampleRate, 1000.0);
}

// Nothing recorded plays again; a slice starts afresh at the next block.
void RepeaterEffect::reset()
{
    clearChannels(one.buffers);
    one.writePosition = 0;
    one.readPosition = 0;
    one.recordRemaining = 0;
    // A slice still waiting for the previous one to fade out is dropped as well.
    one.pending = false;
    one.outputFade.setCurrentAndTargetValue(0.0f);
    one.repeatGain.setCurrentAndTargetValue(0.0f);

    two.recordRemaining = StateTwo::idle;
    two.slicePosition = 0;
    two.counter = StateTwo::idle;
    two.repeatGain.setCurrentAndTargetValue(0.0f);
}

void RepeaterEffect::process(EffectContext& context)
{
    const auto& settings = context.settings;
    context.markHoldingData();
    const float division = settings.modulated(Stem::REPEATERDIVIDE, 64.0f, 1.0f, 64.0f);
    const int sliceLength = sliceSamples(context, division);
    // The algorithm is chosen afresh each block, and the two keep separate state.
    if (settings.live(Stem::REPEATERTYPE) == 0.0f)
        runOne(context, sliceLength);
    else
        runTwo(context, sliceLength);
}

void RepeaterEffect::runOne(EffectContext& context, int sliceLength)
{
    auto& state = one;
    auto& buffers = state.buffers;
    const int sliceLimit = (int) buffers[0].size();
    // When the transport is stopped, or before prepare has sized the buffers, the block passes
    // through unchanged.
    if (!context.playing || context.numSamples <= 0 || sliceLimit <= 0)
        return;

    auto& markers = context.repeaterMarkers;
    auto& fade = state.outputFade;
    float* channels[maxChannels] = {context.buffer.getWritePointer(0), context.buffer.getWritePointer(1)};

    for (int i = 0; i < context.numSamples; ++i)
    {
        if (i == markers.start)
        {
            // A sounding slice starts to fade out, while one that is already falling or silent is
            // left alone.
            if (fade.getCurrentValue() != 0.0f && fade.getTargetValue() != 0.0f)
                fade.setTargetValue(0.0f);
            state.pending = true;
        }
        // A new slice waits until the previous one has faded out.
        if (state.pending && fade.getCurrentValue() == 0.0f)
        {
            // At 30 bpm with division 1, a slice wants 384000 samples at 48 kHz and is cut to the
            // 192000-sample buffer.
            const int slice = juce::jmin(sliceLength, sliceLimit);
            state.recordRemaining = slice;
            state.writePosition = 0;
            state.readPosition = 0;
            markers = {};
            fade.setTargetValue(1.0f);
            state.pending = false;
            restartRepeatGain(state.repeatGain,
                              fadeOutSteps(context.sampleRate, context.settings.live(Stem::REPEATEFADOUT)));
            state.sliceLength = slice;
        }
        // An end marker fades the slice out unless it is already falling.
        if (i == markers.end && fade.getTargetValue() != 0.0f)
            fade.setTargetValue(0.0f);

        const auto length = (juce::uint64) state.sliceLength;
        // Both positions restart at 0 together, so each recorded sample is written and then read
        // back at the same index. The first pass therefore plays the live input, and later passes
        // repeat it.
        if (state.recordRemaining != 0)
        {
            for (int channel = 0; channel < context.numChannels; ++channel)
                buffers[(size_t) channel][state.writePosition] = channels[channel][i];
            --state.recordRemaining;
            state.writePosition = (state.writePosition + 1) % length;
        }

        // Playback at 3000 of a 6000-sample slice gives position 0.5, where the window is 1.
        const auto position = (float) ((double) state.readPosition / (double) state.sliceLength);
        const float gain = state.repeatGain.getNextValue();
        const float window = sliceWindow(position, context.settings.live(Stem::REPEATERWINDOW));
        const float fadeValue = fade.getNextValue();
        for (int channel = 0; channel < context.numChannels; ++channel)
            channels[channel][i] = buffers[(size_t) channel][state.readPosition] * window * fadeValue * gain;
        state.readPosition = (state.readPosition + 1) % length;
    }
}

void RepeaterEffect::runTwo(EffectContext& context, int sliceLength)
{
    auto& state = two;
    auto& markers = context.stepMarkers;
    auto& ring = context.ring;
    // With no ring to store into, the block passes through unchanged.
    if (ring.size <= 0)
        return;

    const int blockLength = context.blockLength;
    float* channels[maxChannels] = {context.buffer.getWritePointer(0), context.buffer.getWritePointer(1)};
    const auto silence = [&](int i)
    {
        for (int channel = 0; channel < context.numChannels; ++channel)
            channels[channel][i] = 0.0f;
    };
    // Once set, closing holds its last value for the rest of this call.
    float closing = 1.0f;

    for (int i = 0; i < context.numSamples; ++i)
    {
        // A new length takes effect only at a slice boundary, so a tempo change mid-repeat waits
        // for the current slice to end.
        if (state.slicePosition == 0)
            state.sliceLength = sliceLength;
        if (i == markers.start)
        {
            // The marker is cleared in the shared context, so it fires once, and the counter
            // restarts the block's countdown.
            markers.start = -1;
            state.counter = 0;
            state.recordRemaining = sliceLength;
            restartRepeatGain(state.repeatGain,
                              fadeOutSteps(context.sampleRate, context.settings.live(Stem::REPEATEFADOUT)));
        }
        if (state.counter != StateTwo::idle)
            ++state.counter;
        // With blockLength 10000, counters 9561 to 9999 fade out, and 9780 gives 220/440 = 0.5.
        if (blockLength - edgeSamples < state.counter && state.counter < blockLength)
            closing = (float) (blockLength - state.counter) / (float) edgeSamples;

        if (state.counter == blockLength)
        {
            markers.end = -1;
            state.recordRemaining = StateTwo::idle;
            state.repeatGain.setTargetValue(0.0f);
            state.counter = StateTwo::idle;
            silence(i);
            continue;
        }
        // Before any start marker and after the block closes, the line is muted rather than passed
        // through.
        if (state.recordRemaining == StateTwo::idle)
        {
            silence(i);
            continue;
        }

        const float gain = state.repeatGain.getNextValue();
        const int write = ring.writeIndex;
        if (state.recordRemaining != 0)
        {
            // The position counts down from the slice length, so recording runs through edgeFade
            // from the far end.
            const float envelope = edgeFade(state.recordRemaining, state.sliceLength);
            for (int channel = 0; channel < context.numChannels; ++channel)
            {
                const float x = channels[channel][i];
                ring.channels[(size_t) channel][(size_t) write] = x;
                channels[channel][i] = (float) ((double) envelope * (double) x * (double) closing);
            }
            // Holding slicePosition at 0 makes the first repeat start at the slice's first sample.
            state.slicePosition = 0;
            --state.recordRemaining;
        }
        else
        {
            const float fade = edgeFade(state.slicePosition, state.sliceLength);
            // One slice behind the write index; a slice longer than the ring reads from its start.
            int read = write - state.sliceLength;
            if (read < 0)
                read += ring.size;
            if (read < 0)
                read = 0;
            for (int channel = 0; channel < context.numChannels; ++channel)
            {
                auto& stored = ring.channels[(size_t) channel];
                const float x = stored[(size_t) read];
                // Writing the repeated sample back keeps the latest pass one slice behind the
                // write index for the next repeat.
                stored[(size_t) write] = x;
                channels[channel][i] = x * gain * fade * closing;
            }
            state.slicePosition = (state.slicePosition + 1) % state.sliceLength;
        }
        // Only recording or repeating samples advance the write index, since muted samples skip
        // this line with continue.
        ring.writeIndex = (write + 1) % ring.size;
    }
}
