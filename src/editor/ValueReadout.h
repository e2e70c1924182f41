#pragma once

// The editor's own way of showing and typing parameter values: with units and a sensible precision. Hosts
// keep seeing the parameters' plain text; this is only what a producer reads over a knob and types into it.

#include "../SharedTables.h"

#include <optional>

enum class UnitKind
{
    frequency,    // Hz, kHz from 1000 Hz
    decibels,     // dB, silence at or below -100 dB
    seconds,      // a time held in seconds, shown in ms below one second
    milliseconds, // a time held in milliseconds, shown the same way
    percent,      // a fraction 0..1 (or -1..1) shown in per cent
    wholePercent, // a value held in per cent
    pan,          // -1 left .. +1 right
    octaveShift,  // a pitch held in octaves, shown in semitones
    semitones,
    octaves,
    cents,
    noteLength, // a choice of note values: "1/16 dotted", "1/8 triplet"
    choice,     // the choice's own text
    onOff,
    steps,
    bars,
    bits,
    division,     // 1/n of a whole note
    multiplier,   // a factor such as drive
    octaveNumber, // the octave a note sits in
    noteName,     // a MIDI note: "C3" is 60
    number        // a plain amount without a unit; stays last, so the kinds can be walked up to it
};

UnitKind unitKindOf(int stem);

// What the control of the stem does, in a producer's words.
juce::String describeStem(int stem);

// The readout of a plain (denormalised) parameter value.
juce::String formatReadout(int stem, double plainValue);

// A typed value in the stem's units, clamped to its range; nothing when the text makes no sense.
std::optional<double> parseReadout(int stem, const juce::String& text);

// The name of a MIDI note, "C3" for 60, "C-2" for 0.
juce::String noteName(int note);

// The stem of a parameter ID ("CutOff3", "block27", "GLOBALDRYWET", "SWING2"), or -1.
int stemOfParameterID(const juce::String& parameterID);

// Appended parameters have readout stems after the table's: numStems + their appended stem.
constexpr int readoutStemOfAppended(int appendedStem)
{
    return numStems + appendedStem;
}
