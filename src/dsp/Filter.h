#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

// The resonant four-pole filter of the line filter, the decimator and the second distortion. One object
// filters one channel; all arithmetic is in double precision. The per-sample calls are inline: they run
// twice per sample and line, and the two channels' chains overlap only when the compiler sees both.
class Filter
{
public:
    // The cutoff as the filter takes it, a fraction of 20 kHz, from a cutoff setting in hertz. In single
    // precision, as the settings are: the decimator and the second distortion add automation to it there.
    static float cutoffFraction(float hertz) { return hertz / 20000.0f; }

    // A value at or below 0.001 keeps the previous cutoff.
    void setCutoff(double newCutoff);
    void setResonance(double newResonance);
    // Both, as setCutoff then setResonance leave the filter, with one division instead of two. The feedback
    // follows from cutoff, resonance and modulation alone, so settings that stand, bit for bit, need no
    // work: the line filter sets them every block, and they rarely move.
    void setCutoffAndResonance(double newCutoff, double newResonance)
    {
        const double cutoffToBe = newCutoff > 0.001 ? newCutoff : cutoff;
        if (sameBits(cutoffToBe, cutoff) && sameBits(newResonance, resonance))
            return;
        cutoff = cutoffToBe;
        resonance = newResonance;
        calculateFeedbackAmount();
    }
    // Silences the stages; the settings stay.
    void reset() noexcept { stage0 = stage1 = stage2 = stage3 = 0.0; }
    // Under flush-to-zero a dying stage halts a hair above zero, where its update underflows. Stages that
    // small cannot move a float output, and a sound that comes later absorbs them exactly, so they are
    // zeroed: the filter then rests at exact silence.
    void settle() noexcept
    {
        constexpr double inaudible = 1.0e-300;
        if (std::abs(stage0) < inaudible && std::abs(stage1) < inaudible && std::abs(stage2) < inaudible &&
            std::abs(stage3) < inaudible)
            reset();
    }

    void setCutoffMod(double newCutoffMod)
    {
        cutoffMod = newCutoffMod;
        calculateFeedbackAmount();
    }

    double process(double input)
    {
        const double c = getEffectiveCutoff();
        stage0 += c * ((input - stage0) + feedbackAmount * (stage0 - stage1));
        stage1 += c * (stage0 - stage1);
        stage2 += c * (stage1 - stage2);
        stage3 += c * (stage2 - stage3);

        // At high resonance a cutoff that jumps between its limits makes the stages diverge; as they are
        // never reset otherwise, the filter would put out NaN for ever. A non-finite stage spreads to the
        // later ones within the sample, so their sum tells.
        if (!std::isfinite(stage0 + stage1 + stage2 + stage3))
            stage0 = stage1 = stage2 = stage3 = 0.0;

        switch (mode)
        {
        case 0:
            return stage3;
        case 1:
            return stage0 - stage3;
        case 2:
            return input - stage3;
        default:
            return input;
        }
    }

    double getCutoff() const noexcept { return cutoff; }
    double getResonance() const noexcept { return resonance; }
    double getCutoffMod() const noexcept { return cutoffMod; }
    double getFeedbackAmount() const noexcept { return feedbackAmount; }
    // Kept inside 0.01..0.99 so that the feedback term 1 - c never reaches 0.
    double getEffectiveCutoff() const noexcept { return std::clamp(cutoff + cutoffMod, 0.01, 0.99); }

    // 0 low-pass, 1 band-pass, 2 high-pass, anything else passes the input through.
    int mode = 0;

private:
    // Runs many filters at once on their state, with the arithmetic of process.
    friend class FilterLanePair;
    friend class FilterLaneQuad;

    void calculateFeedbackAmount() { feedbackAmount = resonance + resonance / (1.0 - getEffectiveCutoff()); }
    static bool sameBits(double a, double b) noexcept { return std::memcmp(&a, &b, sizeof a) == 0; }

    double cutoff = 0.99;
    double resonance = 0.3;
    double cutoffMod = 0.0;
    double feedbackAmount = 0.3 + 0.3 / (1.0 - 0.99);
    double stage0 = 0.0, stage1 = 0.0, stage2 = 0.0, stage3 = 0.0;
};
