#pragma once

// A line's gate: whether one of its blocks sounds, how far into it, the volume envelope that opens and
// closes it, the level of the step that started it and the repeats still to start within that step.

#include "StepClock.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace engine
{
class Gate
{
public:
    // This block's Duration in samples and the shares of the gate given to its rise and fall; the gate is
    // shaped anew for the step that started it, of startStepLength samples.
    void setTiming(int durationLength, float attackShare, float decayShare, int startStepLength) noexcept;

    bool isSounding() const noexcept { return position != notSounding; }
    // Position in the sounding block, 1 .. blockLength - 1; -1 when none sounds, as the editor sees it.
    int blockSampleCounter() const noexcept { return position; }
    // -1 until the first block has been timed, as the editor sees it.
    int blockLength() const noexcept { return length; }
    int blockStartStep() const noexcept { return startStep; }
    // The sounding step's repeats and the Duration its block was last shaped by.
    int stepRepeats() const noexcept { return repeatCount; }
    int duration() const noexcept { return durationLength; }
    juce::int64 attackSamples() const noexcept { return attackLength; }
    juce::int64 decayStartSample() const noexcept { return decayStart; }

    // Following the song, the block about to begin belongs to the step that begins at stepStart on the
    // song (quarter notes) and lasts durationLength samples from the step's first sample.
    void placeOnSong(double stepStart, int durationLength) noexcept;
    double songStepStart() const noexcept { return songStart; }

    // A block starts at step, sounding repeats times within it.
    void begin(int step, int repeats, const StepTiming& timing) noexcept;
    // The next repeat of the sounding step starts.
    void repeat(const StepTiming& timing) noexcept;
    bool isRepeatDue(int stepSampleCounter) const noexcept
    {
        return repeatsLeft > 0 && stepSampleCounter == nextRepeatAt;
    }
    void dropRepeats() noexcept { repeatsLeft = 0; }
    // The sounding block falls from where its envelope stands over the decay, and its repeats are dropped.
    void release() noexcept;

    // A jump of the song cuts the sounding block: what it sounded fades out over fadeSamples.
    void cut(int fadeSamples) noexcept;
    // After a jump, the step that would be sounding here sounds as if it had begun intoStep + 1 samples
    // before (intoStep: the step's sample counter at the sample before), unless its gate (or that of its
    // repeat) would be over; true when it sounds.
    bool enterAt(int step, int repeats, const StepTiming& timing, int intoStep) noexcept;
    void fadeIn(int fadeSamples) noexcept;
    bool isFading() const noexcept { return fadeLeft > 0; }
    // Applies what is left of the jump's fades to the gate of the next samples.
    void applyJumpFades(float* gains, int count) noexcept
    {
        if (fadeLeft > 0)
            fade(gains, count);
    }

    // The calls below run once or twice per line and block, so they are inline.

    // Counts one sample of the sounding block; true when the block ends on it.
    bool countSample() noexcept
    {
        if (!isSounding())
            return false;
        position = wrapIncrement(position, length);
        if (position != 0)
            return false;
        position = notSounding;
        return true;
    }
    // The samples that only count before the block ends or its next repeat starts, from stepSampleCounter.
    int samplesBeforeBoundary(int stepSampleCounter, int limit) const noexcept
    {
        int count = limit;
        if (isSounding())
            count = juce::jmin(count, length - 1 - position);
        if (repeatsLeft > 0 && nextRepeatAt > stepSampleCounter)
            count = juce::jmin(count, nextRepeatAt - 1 - stepSampleCounter);
        return count;
    }
    float nextEnvelopeValue() noexcept
    {
        if (!isSounding())
            return envelope = 0.0f;

        float value = envelope;
        if (position < attackLength)
            value += attackIncrement;
        if (position > decayStart)
            value -= decayIncrement;
        if (value >= 1.0f)
            value = 1.0f;
        else if (value <= 0.0f)
            value = 0.0f;
        return envelope = value;
    }
    // countSample and nextEnvelopeValue over samples on which no boundary falls.
    void runStretch(float* gains, int count) noexcept;
    void close() noexcept { envelope = 0.0f; }

    // The sounding step's level scales the gate; it glides to a new step's level only where the gate is
    // already open, so an accent never clicks.
    void setLevel(float level) noexcept;
    void applyLevel(float* gains, int count) noexcept
    {
        // At full level and at rest the gate stays as it is, bit for bit.
        if (levelGlide > 0 || level != 1.0f)
            scaleByLevel(gains, count);
    }

private:
    static constexpr int notSounding = -1;

    void fade(float* gains, int count) noexcept;
    void scaleByLevel(float* gains, int count) noexcept;

    void shape(int startStepLength) noexcept;
    void scheduleNextRepeat(const StepTiming& timing) noexcept;

    int position = notSounding;
    int length = -1;
    int startStep = 0;
    double songStart = 0.0;

    // The gate's shape: from one Duration, or for a step with repeats from its share of the step.
    int durationLength = 1;
    float attackShare = 0.0f;
    float decayShare = 0.0f;
    int repeatCount = 1;
    // Repeats of the sounding step still to start, and the step sample at which the next one starts.
    int repeatsLeft = 0;
    int nextRepeatAt = 0;

    // What the gate was last shaped from: a shape depends on nothing else, and most blocks ask for the
    // one they already have.
    struct ShapedFrom
    {
        int duration = 0;
        float attackShare = std::numeric_limits<float>::quiet_NaN();
        float decayShare = 0.0f;
        int repeats = 0;
        int stepLength = 0;
        bool operator==(const ShapedFrom& other) const noexcept
        {
            return duration == other.duration && attackShare == other.attackShare &&
                   decayShare == other.decayShare && repeats == other.repeats &&
                   stepLength == other.stepLength;
        }
    };
    ShapedFrom shapedFrom;

    float envelope = 0.0f;
    juce::int64 attackLength = 0;
    juce::int64 decayStart = 0;
    float attackIncrement = 0.0f;
    float decayIncrement = 0.0f;

    // The jump's fades: the cut block's last gain going out while the one found comes in.
    float cutGain = 0.0f;
    bool fadingIn = false;
    int fadeLeft = 0;
    int fadeLength = 1;

    float level = 1.0f;
    float levelTarget = 1.0f;
    float levelIncrement = 0.0f;
    int levelGlide = 0;
};
} // namespace engine
