#pragma once

// Where a song's bars and beats lie in samples, from its definitions alone, for checking a host's
// transport: a meter of N beats of a 1/D note a bar, whole-number tempos in quarter notes a minute, each
// from its position on, and a sample rate. Sample 0 is the start of bar 1; a position lies on the sample
// nearest its exact time (halves up); a tempo is in force from that sample on. Exact fractions throughout,
// so a time halfway between two samples is known to be one.

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace testing_support
{
class SongGrid
{
public:
    // A whole number over a positive one, in lowest terms.
    struct Fraction
    {
        __int128 numerator = 0, denominator = 1;

        Fraction(__int128 n = 0, __int128 d = 1) : numerator(n), denominator(d)
        {
            if (denominator < 0)
                numerator = -numerator, denominator = -denominator;
            const auto common = gcd(numerator < 0 ? -numerator : numerator, denominator);
            numerator /= common;
            denominator /= common;
        }

        friend Fraction operator+(Fraction a, Fraction b)
        {
            return {a.numerator * b.denominator + b.numerator * a.denominator, a.denominator * b.denominator};
        }
        friend Fraction operator-(Fraction a, Fraction b)
        {
            return a + Fraction(-b.numerator, b.denominator);
        }
        friend Fraction operator*(Fraction a, Fraction b)
        {
            return {a.numerator * b.numerator, a.denominator * b.denominator};
        }
        friend Fraction operator/(Fraction a, Fraction b)
        {
            return {a.numerator * b.denominator, a.denominator * b.numerator};
        }
        friend bool operator<(Fraction a, Fraction b)
        {
            return a.numerator * b.denominator < b.numerator * a.denominator;
        }
        friend bool operator<=(Fraction a, Fraction b) { return !(b < a); }
        friend bool operator==(Fraction a, Fraction b)
        {
            return a.numerator == b.numerator && a.denominator == b.denominator;
        }

        __int128 floor() const
        {
            const auto quotient = numerator / denominator;
            return quotient * denominator > numerator ? quotient - 1 : quotient;
        }
        double toDouble() const { return (double) numerator / (double) denominator; }

    private:
        static __int128 gcd(__int128 a, __int128 b)
        {
            while (b != 0)
                a = std::exchange(b, a % b);
            return a == 0 ? 1 : a;
        }
    };

    struct Tempo
    {
        int bar = 1, beat = 1, bpm = 120;
    };

    // The tempos in song order, the first at bar 1.
    SongGrid(int numeratorToUse, int denominatorToUse, std::vector<Tempo> temposToUse, int sampleRateToUse)
        : numerator(numeratorToUse), denominator(denominatorToUse), tempos(std::move(temposToUse)),
          sampleRate(sampleRateToUse)
    {
    }

    Fraction quartersPerBar() const { return {4 * numerator, denominator}; }
    Fraction quartersAt(int bar, int beat) const
    {
        return Fraction(bar - 1) * quartersPerBar() + Fraction(4 * (beat - 1), denominator);
    }

    // The exact time of a position, in samples: each tempo's stretch up to it, added up.
    Fraction exactSampleAt(Fraction quarters) const
    {
        Fraction samples;
        for (size_t i = 0; i < tempos.size(); ++i)
        {
            const auto from = quartersOf(tempos[i]);
            if (quarters <= from && i > 0)
                break;
            const auto to = i + 1 < tempos.size() && quartersOf(tempos[i + 1]) < quarters
                                ? quartersOf(tempos[i + 1])
                                : quarters;
            samples = samples + (to - from) * Fraction(60 * (__int128) sampleRate, tempos[i].bpm);
        }
        return samples;
    }

    juce::int64 sampleAt(Fraction quarters) const
    {
        return (juce::int64)(exactSampleAt(quarters) + Fraction(1, 2)).floor();
    }
    juce::int64 sampleAt(int bar, int beat = 1) const { return sampleAt(quartersAt(bar, beat)); }
    juce::int64 sampleAtTick(int tick, int ticksPerQuarter) const
    {
        return sampleAt(Fraction(tick, ticksPerQuarter));
    }

    // The exact position of a sample: the last tempo that started at or before its time, carried on.
    Fraction quartersAtSample(juce::int64 sample) const
    {
        size_t i = 0;
        while (i + 1 < tempos.size() && exactSampleAt(quartersOf(tempos[i + 1])) <= Fraction(sample))
            ++i;
        const auto from = quartersOf(tempos[i]);
        return from + (Fraction(sample) - exactSampleAt(from)) * Fraction(tempos[i].bpm, 60 * sampleRate);
    }

    int bpmAtSample(juce::int64 sample) const
    {
        int bpm = tempos.front().bpm;
        for (const auto& tempo : tempos)
            if (sampleAt(quartersOf(tempo)) <= sample)
                bpm = tempo.bpm;
        return bpm;
    }

    // The samples on which a tempo other than the first comes in.
    std::vector<juce::int64> changeSamples() const
    {
        std::vector<juce::int64> samples;
        for (size_t i = 1; i < tempos.size(); ++i)
            samples.push_back(sampleAt(quartersOf(tempos[i])));
        return samples;
    }

    juce::int64 barCountAt(juce::int64 sample) const
    {
        return (juce::int64)(quartersAtSample(sample) / quartersPerBar()).floor();
    }

    const int numerator, denominator;

private:
    Fraction quartersOf(const Tempo& tempo) const { return quartersAt(tempo.bar, tempo.beat); }

    std::vector<Tempo> tempos;
    int sampleRate;
};
} // namespace testing_support
