#include "ValueReadout.h"

#include "../state/ParameterLayout.h"

#include <cmath>
#include <cstring>

namespace
{
using U = UnitKind;

// One table row: the stem, how its value is shown and typed, and its tooltip text.
struct StemReadout
{
    int stem;
    UnitKind kind;
    const char* description;
};

// clang-format off
const StemReadout readouts[] = {
    {Stem::block, U::onOff, "A step of the line: when it is on, the line lets the input through for one Duration from here"},
    {Stem::Speed, U::noteLength, "How long each step of the line lasts"},
    {Stem::Dur, U::noteLength, "How long the line stays open after each step that is on"},
    {Stem::GridNum, U::steps, "How many steps the line plays before it starts again"},
    {Stem::LineVolume, U::decibels, "Level of the line in the mix"},
    {Stem::EFFECT, U::choice, "The effect this line runs its audio through"},
    {Stem::GlobalRestncBar, U::bars, "Every this many bars the lines are pulled back into step with each other"},
    {Stem::CutOff, U::frequency, "Cutoff frequency of the line's filter"},
    {Stem::Q, U::percent, "Resonance of the line's filter: higher values ring at the cutoff"},
    {Stem::ATTACKNAME, U::seconds, "How fast the filter envelope rises when a step starts"},
    {Stem::DECAYNAME, U::seconds, "How fast the filter envelope falls to its sustain level"},
    {Stem::SUSTAINNAME, U::percent, "Level the filter envelope holds while the step sounds"},
    {Stem::RELEASENAME, U::seconds, "How fast the filter envelope falls after the step ends"},
    {Stem::ENVNAME, U::percent, "How far the envelope moves the filter's cutoff"},
    {Stem::FILTERTYPE, U::choice, "Filter type of the line, or no filter"},
    {Stem::CHORUSRATE, U::frequency, "Speed of the chorus sweep"},
    {Stem::CHORUSDEPTH, U::percent, "How far the chorus sweeps"},
    {Stem::CHORUSDELAY, U::milliseconds, "Delay the chorus sweeps around: short for flanging, longer for chorus"},
    {Stem::CHORUSFEEDBACK, U::percent, "How much of the chorus output goes back in: more gives a metallic sound"},
    {Stem::CHORUSMIX, U::percent, "Balance between dry and chorused sound"},
    {Stem::REVERBROOMSIZE, U::percent, "Size of the room: larger rooms ring longer"},
    {Stem::REVERBDAMPING, U::percent, "How much the reverb's highs die away"},
    {Stem::REVERBWETLEVEL, U::percent, "Level of the reverb"},
    {Stem::REVERBDRYLEVEL, U::percent, "Level of the sound without reverb"},
    {Stem::REVERBWIDTH, U::percent, "Stereo width of the reverb"},
    {Stem::REVERBINST, U::onOff, "Cut the reverb tail when the step ends"},
    {Stem::DELAYDREYWETDELAY, U::percent, "Balance between dry sound and echoes"},
    {Stem::DELAYTIMEDELAY, U::seconds, "Time between echoes"},
    {Stem::DELAYTIMEDELAYSYNC, U::noteLength, "Time between echoes as a note value of the host's tempo"},
    {Stem::DELAYFEEDBACKDELAY, U::percent, "How much each echo feeds the next: more gives more repeats"},
    {Stem::DELAYSYNC, U::onOff, "Lock the echo time to the host's tempo"},
    {Stem::PHASERDEPTH, U::percent, "How far the phaser sweeps"},
    {Stem::PHASERPEEDBAC, U::percent, "How much of the phaser output goes back in: more gives sharper notches"},
    {Stem::PHASERMIX, U::percent, "Balance between dry and phased sound"},
    {Stem::PHASERDECAY, U::frequency, "Centre frequency the phaser sweeps around"},
    {Stem::PHASERRATE, U::frequency, "Speed of the phaser sweep"},
    {Stem::DISTMODE, U::choice, "Shape of the distortion"},
    {Stem::DISTDRIVE, U::multiplier, "How hard the sound is driven into the distortion"},
    {Stem::DISTMIX, U::percent, "Balance between clean and distorted sound"},
    {Stem::DISTTRESHOLD, U::percent, "Level at which the distortion starts to bite"},
    {Stem::PITCHVALUE, U::octaveShift, "Pitch shift, up or down"},
    {Stem::RATEDECIMATOR, U::multiplier, "Sample-rate reduction: each sample is held this many times"},
    {Stem::BITDECIMATOR, U::bits, "Bit depth: fewer bits sound grittier"},
    {Stem::COBFILTERDELAY, U::milliseconds, "Delay of the comb filter: sets the pitch of its ringing"},
    {Stem::REPEATERDIVIDE, U::division, "Length of the repeated slice as a fraction of a whole note"},
    {Stem::PITCHSLIDEVALUE, U::octaveShift, "Pitch slide while a step sounds: up or down, and how fast"},
    {Stem::GLOBALMIXVOLUME, U::decibels, "Output level of the plug-in"},
    {Stem::LINEPAN, U::pan, "Position of the line between left and right"},
    {Stem::SOLOSELECT, U::onOff, "Hear only the soloed lines"},
    {Stem::LFOFREQ, U::frequency, "Speed of the LFO that moves the filter's cutoff"},
    {Stem::LFODEPTH, U::number, "How far the LFO moves the filter's cutoff"},
    {Stem::LFOWAVETYPE, U::choice, "Wave shape of the filter LFO"},
    {Stem::LFOSYNC, U::onOff, "Lock the filter LFO to the host's tempo"},
    {Stem::LFOSYNCFREQ, U::noteLength, "Cycle of the filter LFO as a note value of the host's tempo"},
    {Stem::REPEATEFADOUT, U::number, "How fast the repeats fade away: 0 keeps them at full level"},
    {Stem::FILTERAPPLYEFFECT, U::onOff, "Filter after the effect instead of before it"},
    {Stem::LINEVOLATTACK, U::percent, "Fade-in of each step, as a share of its Duration"},
    {Stem::LINEVOLDECAY, U::percent, "Fade-out of each step, as a share of its Duration"},
    {Stem::TREMOLOFWAVE, U::choice, "Wave shape of the tremolo"},
    {Stem::TREMOLOFREQ, U::frequency, "Speed of the tremolo"},
    {Stem::TREMOLODEPTH, U::percent, "How deep the tremolo cuts the level"},
    {Stem::RINGLOFWAVE, U::choice, "Wave shape of the ring modulator's carrier"},
    {Stem::RINGLOFREQ, U::frequency, "Frequency of the ring modulator's carrier"},
    {Stem::RINGODEPTH, U::percent, "Amount of ring modulation"},
    {Stem::VIBRATOWIDTH, U::percent, "How far the vibrato bends the pitch"},
    {Stem::VIBRATOLFOFREQ, U::frequency, "Speed of the vibrato"},
    {Stem::VIBRATOLFOWAVE, U::choice, "Wave shape of the vibrato"},
    {Stem::VIBRATOINTERPOLATION, U::choice, "Smoothness of the vibrato's delay reading"},
    {Stem::TREMOLOSYNC, U::onOff, "Lock the tremolo to the host's tempo"},
    {Stem::TREMOLOFREQSYNC, U::noteLength, "Cycle of the tremolo as a note value of the host's tempo"},
    {Stem::GLOBALDRYWET, U::percent, "Balance between the input and the lines"},
    {Stem::RINGMUSICALSET, U::onOff, "Tune the carrier to a note instead of a frequency"},
    {Stem::RINGMUSICALNOTE, U::choice, "Note the carrier is tuned to"},
    {Stem::RINGMUSICALOCTAVE, U::octaveNumber, "Octave of the carrier's note"},
    {Stem::RINGMUSICALFINE, U::cents, "Fine tuning of the carrier's note"},
    {Stem::PITCHMUSICALSET, U::onOff, "Shift by octaves and semitones instead of freely"},
    {Stem::PITCHMUSICALOCTAVE, U::octaves, "Pitch shift in whole octaves"},
    {Stem::PITCHMUSICALFINE, U::semitones, "Pitch shift in semitones"},
    {Stem::DISTMODE2, U::choice, "Shape of the distortion"},
    {Stem::DISTDRIVE2, U::multiplier, "How hard the sound is driven into the distortion"},
    {Stem::DISTMIX2, U::percent, "Balance between clean and distorted sound"},
    {Stem::DISTTRESHOLD2, U::percent, "Clipping level, or output level for the shaping modes"},
    {Stem::DISTCUTOFF2, U::frequency, "Low-pass filter after the distortion, to tame harsh highs"},
    {Stem::CUTOFFDECIMATOR, U::frequency, "Low-pass filter after the decimator, to tame harsh highs"},
    {Stem::COMBFILTEROFWAVE, U::choice, "Wave shape of the comb filter's sweep"},
    {Stem::COMBFILTERDEPTH, U::percent, "How far the comb filter sweeps"},
    {Stem::COMBFILTEROFFREQ, U::frequency, "Speed of the comb filter's sweep"},
    {Stem::COMBFILTEROFFREQSYNC, U::noteLength, "Cycle of the comb filter's sweep as a note value of the host's tempo"},
    {Stem::COMBFILTERSYNC, U::onOff, "Lock the comb filter's sweep to the host's tempo"},
    {Stem::REPEATERTYPE, U::choice, "How the repeater loops its slice"},
    {Stem::REPEATERWINDOW, U::percent, "Length of the fade window around each repeat, as a share of the slice"},
    {readoutStemOfAppended(Appended::SWING), U::wholePercent, "How late the second step of each pair starts: 50 % is straight, 75 % the most swung"},
    {readoutStemOfAppended(Appended::PATTERN), U::number, "The pattern that plays; a change lands as PATTERNQUANT says"},
    {readoutStemOfAppended(Appended::PATTERNQUANT), U::choice, "When a change of pattern lands: at once, on each line's next step, the next beat, the next bar, or each line's next cycle"},
    {readoutStemOfAppended(Appended::PATTERNNOTE), U::noteName, "The MIDI note that selects pattern 1; the fifteen notes above it select patterns 2 to 16"},
    {readoutStemOfAppended(Appended::TRIGMODE), U::choice, "What runs the line's cycle: the host's clock, its MIDI note (restart, gate while held, one cycle per note) or hits in the audio"},
    {readoutStemOfAppended(Appended::TRIGNOTE), U::noteName, "The MIDI note that triggers the line"},
    {readoutStemOfAppended(Appended::TRIGVELOCITY), U::onOff, "The note's velocity scales the level of what it starts"},
    {readoutStemOfAppended(Appended::HITTHRESHOLD), U::decibels, "How loud a transient must be to count as a hit"},
    {readoutStemOfAppended(Appended::HITHOLD), U::milliseconds, "How long after a hit the next one can come"},
    {readoutStemOfAppended(Appended::CLOCK), U::choice, "What the lines count their steps from. Play start: step 1 lands where you start playing, as in older projects. Song: the lines follow the song's own bars and beats from bar 1, so wherever you start, every loop pass and every bounce sound the same"},
};
// clang-format on

const StemReadout* findReadout(int stem)
{
    // A linear search; stems missing from the table give nullptr.
    for (const auto& r : readouts)
        if (r.stem == stem)
            return &r;
    return nullptr;
}

// Every line's parameter of a stem has the same spec: line 0's stands for them all.
const ParameterSpec& specOf(int stem)
{
    // Stems from numStems up stand for appended parameters, counted from numStems; the block has
    // its own ID and spec.
    if (stem >= numStems)
        return describedParameter(appendedParameterID(stem - numStems, 0))->spec;
    if (stem == Stem::block)
        return describedParameter(blockParameterID(0, 0))->spec;
    return describedStem(stem, 0).spec;
}

// The framework reads 0 decimals as "as many as it takes".
juce::String fixed(double value, int decimals)
{
    // With 0 decimals the value is rounded to a whole number instead: 2.6 gives "3".
    return decimals > 0 ? juce::String(value, decimals) : juce::String(juce::roundToInt(value));
}

// Up to the given decimals, without trailing zeros.
juce::String trimmed(double value, int decimals)
{
    auto text = fixed(value, decimals);
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    // A rounded "-0" is shown as "0".
    return text == "-0" ? juce::String("0") : text;
}

juce::String signedTrimmed(double value, int decimals)
{
    const auto text = trimmed(value, decimals);
    // A plus sign only for positives that do not round to zero: 3 gives "+3", 0.04 at one decimal
    // gives "0".
    return value > 0.0 && text != "0" ? "+" + text : text;
}

// Fewer decimals as the number grows, so a readout keeps three digits; the bounds are where rounding
// would add a fourth.
juce::String threeDigits(double magnitude)
{
    // 9.994 gives "9.99". 9.995 would round to "10.00", so it gets one decimal, "10.0". From 99.95
    // there are no decimals: 123.4 gives "123".
    return fixed(magnitude, magnitude < 9.995 ? 2 : (magnitude < 99.95 ? 1 : 0));
}

juce::String formatFrequency(double hz)
{
    // From 999.5 Hz the readout would round to 1000, so it switches to kHz: 1500 gives "1.50 kHz".
    if (hz >= 999.5)
        return threeDigits(hz / 1000.0) + " kHz";
    return threeDigits(hz) + " Hz";
}

juce::String formatTime(double seconds)
{
    // From 0.9995 s, which would show as 1000 ms, seconds are shown with two decimals; 0.25 gives
    // "250 ms".
    if (seconds >= 0.9995)
        return juce::String(seconds, 2) + " s";
    return threeDigits(seconds * 1000.0) + " ms";
}

// Note lengths in whole notes.
constexpr double noteFactors[3] = {1.5, 1.0, 2.0 / 3.0};

double noteLengthOfChoice(int stem, int index)
{
    // The sync list reads lengths from syncValues, with the index held to 0..11. Other lists run
    // dotted, straight, triplet from a whole note, halving every three. Index 7 is 1.0 / 4, a
    // quarter, and index 3 is 1.5 / 2, a dotted half.
    if (specOf(stem).choices == &syncValuesString)
        return syncValues[juce::jlimit(0, 11, index)];
    return noteFactors[index % 3] / (double) (1 << (index / 3));
}

juce::String formatNoteLength(double wholeNotes)
{
    static const char* const suffixes[3] = {" dotted", "", " triplet"};
    for (int i = 0; i < 3; ++i)
    {
        // Each factor is tried in turn for a power-of-two denominator. 0.25 gives 6, then 4, so
        // "1/4". 0.375 gives 4 with the dotted factor, so "1/4 dotted". Lengths no factor fits
        // show as a number with four decimals.
        const double denominator = noteFactors[i] / wholeNotes;
        const double rounded = std::round(denominator);
        if (rounded >= 1.0 && std::abs(denominator - rounded) < 1e-6 && juce::isPowerOfTwo((int) rounded))
            return "1/" + juce::String((int) rounded) + suffixes[i];
    }
    return juce::String(wholeNotes, 4);
}

juce::String plural(int count, const char* unit)
{
    return juce::String(count) + " " + unit + (count == 1 ? "" : "s");
}

juce::String formatPan(double pan)
{
    // Shown as a rounded percent of the side: -0.5 gives "50L", and anything that rounds to 0 %
    // gives "C".
    const double percent = std::round(std::abs(pan) * 100.0);
    if (percent == 0.0)
        return "C";
    return juce::String((int) percent) + (pan < 0.0 ? "L" : "R");
}

// A typed number and what follows it, the rest lower-cased and without spaces.
struct TypedNumber
{
    double value;
    juce::String unit;
};

std::optional<TypedNumber> readNumber(const juce::String& text)
{
    // The number is an optional sign, then digits and dots: "-12.5 dB" reads as -12.5 with unit
    // "db", and ".5" reads as 0.5.
    const auto t = text.trim().toLowerCase().removeCharacters(" ");
    int end = 0;
    if (end < t.length() && (t[end] == '+' || t[end] == '-'))
        ++end;
    const int digitsStart = end;
    while (end < t.length() && (juce::CharacterFunctions::isDigit(t[end]) || t[end] == '.'))
        ++end;
    const auto digits = t.substring(digitsStart, end);
    // Refuses text with no digit, such as "-" or "db", and numbers with two dots.
    if (digits.removeCharacters(".").isEmpty() || digits.indexOfChar('.') != digits.lastIndexOfChar('.'))
        return std::nullopt;
    // Everything after the digits is the unit, so "1e3" reads as 1 with unit "e3" and fails any
    // unit list.
    return TypedNumber{t.substring(0, end).getDoubleValue(), t.substring(end)};
}

// The number scaled by the factor its unit names; nothing for an unknown unit.
struct UnitFactor
{
    const char* unit;
    double factor;
};
std::optional<double> scaled(const juce::String& text, std::initializer_list<UnitFactor> units)
{
    const auto typed = readNumber(text);
    if (!typed)
        return std::nullopt;
    for (const auto& u : units)
        if (typed->unit == u.unit)
            return typed->value * u.factor;
    return std::nullopt;
}

std::optional<double> parsePan(const juce::String& text)
{
    const auto t = text.trim().toLowerCase().removeCharacters(" ");
    // Accepted forms: a centre word; a side letter before or after the amount ("L30" gives -0.3,
    // "30%r" gives 0.3); or a signed bare amount ("-30" gives -0.3).
    if (t == "c" || t == "center" || t == "centre")
        return 0.0;
    for (const auto side : {'l', 'r'})
    {
        const double sign = side == 'l' ? -1.0 : 1.0;
        const bool prefixed = t.startsWithChar(side);
        const bool suffixed = t.endsWithChar(side);
        if (prefixed || suffixed)
        {
            const auto number = prefixed ? t.substring(1) : t.dropLastCharacters(1);
            const auto magnitude = scaled(number, {{"", 0.01}, {"%", 0.01}});
            // A sign next to a side letter, as in "L-30", is refused, so the side alone sets the
            // direction.
            if (!magnitude || number.startsWithChar('-') || number.startsWithChar('+'))
                return std::nullopt;
            return sign * *magnitude;
        }
    }
    return scaled(t, {{"", 0.01}, {"%", 0.01}});
}

// "1/16 dotted", "1/8t", "16nd", "3/4", "1": a length in whole notes.
std::optional<double> parseNoteLength(const juce::String& text)
{
    auto t = text.trim().toLowerCase().removeCharacters(" ");
    double factor = 1.0;
    // Suffixes are tried in this order and the first match wins, so "nd" and "nt" come before "n",
    // and "dotted" before "d". "1/8t" gives 1/8 times 2/3, which is 1/12.
    for (const auto& [suffix, f] : {std::pair{"dotted", 1.5}, std::pair{"triplet", 2.0 / 3.0},
                                    std::pair{"nd", 1.5}, std::pair{"nt", 2.0 / 3.0}, std::pair{"n", 1.0},
                                    std::pair{"d", 1.5}, std::pair{".", 1.5}, std::pair{"t", 2.0 / 3.0}})
    {
        if (t.endsWith(suffix))
        {
            t = t.dropLastCharacters((int) std::strlen(suffix));
            factor = f;
            const bool bareDenominator = juce::String(suffix).startsWithChar('n');
            // A suffix starting with n means a bare denominator: "16nd" becomes "1/16" with factor
            // 1.5, which is 3/32 of a whole note.
            if (bareDenominator)
                t = "1/" + t;
            break;
        }
    }
    const auto numerator = t.upToFirstOccurrenceOf("/", false, false);
    const auto denominator = t.fromFirstOccurrenceOf("/", false, false);
    const auto isCount = [](const juce::String& s)
    { return s.isNotEmpty() && s.containsOnly("0123456789") && s.getIntValue() > 0; };
    // Both parts must be whole numbers above zero, so "0/4" and "1/" fail; "3/4" gives 0.75 and
    // "1" gives a whole note.
    if (!isCount(numerator) || (t.containsChar('/') && !isCount(denominator)))
        return std::nullopt;
    const double length =
        numerator.getDoubleValue() / (t.containsChar('/') ? denominator.getDoubleValue() : 1.0);
    return length * factor;
}

std::optional<double> parseChoiceIndex(int stem, const juce::String& text)
{
    const auto* choices = specOf(stem).choices;
    // A choice's own name matches first, ignoring case.
    const int index = choices->indexOf(text.trim(), true);
    if (index >= 0)
        return (double) index;
    // Only note-length kinds go on to read a typed length such as "1/8 dotted"; other choices need
    // their exact name.
    if (unitKindOf(stem) != U::noteLength)
        return std::nullopt;
    const auto length = parseNoteLength(text);
    if (!length)
        return std::nullopt;
    for (int i = 0; i < choices->size(); ++i)
        if (std::abs(noteLengthOfChoice(stem, i) / *length - 1.0) < 1e-6)
            return (double) i;
    return std::nullopt;
}

std::optional<double> parseOnOff(const juce::String& text)
{
    // Words are matched whole after trimming and lower-casing; anything else is refused rather
    // than read as a number.
    const auto t = text.trim().toLowerCase();
    if (t == "on" || t == "yes" || t == "true" || t == "1")
        return 1.0;
    if (t == "off" || t == "no" || t == "false" || t == "0")
        return 0.0;
    return std::nullopt;
}

// Counted values: "16 steps", "4 bars", "16 bit", "Octave 4", or the bare number.
std::optional<double> parseCount(const juce::String& text, std::initializer_list<const char*> words)
{
    auto t = text.trim().toLowerCase().removeCharacters(" ");
    // Each word is removed once, from the start or else the end: "16 steps" loses "steps", and
    // "Octave 4" loses "octave", leaving a bare number.
    for (const auto* word : words)
    {
        const juce::String w(word);
        if (t.startsWith(w))
            t = t.substring(w.length());
        else if (t.endsWith(w))
            t = t.dropLastCharacters(w.length());
    }
    return scaled(t, {{"", 1.0}});
}

const char* const pitchClasses[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Note 60 is C3, so the octave of note 0 is -2.
constexpr int lowestOctave = -2;

// "C3", "d#2", "Eb-1", or the note's number.
std::optional<double> parseNoteName(const juce::String& text)
{
    const auto t = text.trim().toLowerCase().removeCharacters(" ");
    // The spaces put each letter at its semitone above C: c 0, d 2, e 4, f 5, g 7, a 9, b 11. Text
    // that does not start with a note letter is read as a note number.
    const int letter = juce::String("c d ef g a b").indexOfChar(t[0]);
    if (letter < 0)
        return scaled(t, {{"", 1.0}});
    int semitone = letter;
    int rest = 1;
    // A b after the letter is a flat only when more follows, so "b3" is B but "bb3" is B flat.
    if (t[1] == '#' || (t[1] == 'b' && t.length() > 2))
        semitone += t[rest++] == '#' ? 1 : -1;
    const auto octave = t.substring(rest);
    const auto digits = octave.trimCharactersAtStart("-");
    if (digits.isEmpty() || !digits.containsOnly("0123456789") || octave.length() - digits.length() > 1)
        return std::nullopt;
    // C3 gives (3 + 2) * 12 = 60, and Eb-1 gives (-1 + 2) * 12 + 3 = 15.
    return (double) ((octave.getIntValue() - lowestOctave) * 12 + semitone);
}

std::optional<double> parseUnclamped(int stem, const juce::String& text)
{
    // Each kind's units scale into the value the parameter stores. Seconds kinds read "250" as 250
    // ms, which is 0.25. Percent kinds read "50" as 0.5. Octave shifts read "7" as seven
    // semitones, 7/12 of an octave.
    switch (unitKindOf(stem))
    {
    case U::frequency:
        return scaled(text, {{"", 1.0}, {"hz", 1.0}, {"k", 1000.0}, {"khz", 1000.0}});
    case U::decibels:
        if (text.trim().toLowerCase().removeCharacters(" ").startsWith("-inf"))
            return (double) specOf(stem).minimum;
        return scaled(text, {{"", 1.0}, {"db", 1.0}});
    case U::seconds:
        return scaled(text, {{"", 0.001}, {"ms", 0.001}, {"s", 1.0}});
    case U::milliseconds:
        return scaled(text, {{"", 1.0}, {"ms", 1.0}, {"s", 1000.0}});
    case U::percent:
        return scaled(text, {{"", 0.01}, {"%", 0.01}});
    case U::wholePercent:
        return scaled(text, {{"", 1.0}, {"%", 1.0}});
    case U::pan:
        return parsePan(text);
    case U::octaveShift:
        return scaled(text, {{"", 1.0 / 12.0},
                             {"st", 1.0 / 12.0},
                             {"semi", 1.0 / 12.0},
                             {"ct", 1.0 / 1200.0},
                             {"cents", 1.0 / 1200.0},
                             {"oct", 1.0}});
    case U::semitones:
        return scaled(text, {{"", 1.0}, {"st", 1.0}, {"semi", 1.0}, {"oct", 12.0}});
    case U::octaves:
        return scaled(text, {{"", 1.0}, {"oct", 1.0}});
    case U::cents:
        return scaled(text, {{"", 1.0}, {"ct", 1.0}, {"cents", 1.0}, {"c", 1.0}});
    case U::noteLength:
    case U::choice:
        return parseChoiceIndex(stem, text);
    case U::onOff:
        return parseOnOff(text);
    case U::steps:
        return parseCount(text, {"steps", "step"});
    case U::bars:
        return parseCount(text, {"bars", "bar"});
    case U::bits:
        return parseCount(text, {"bits", "bit"});
    case U::division:
        // "1/16" drops its "1/" and gives 16; a bare 16 gives the same.
        return parseCount(text, {"1/"});
    case U::multiplier:
        // A leading x is also accepted, so "x2" and "2x" both give 2.
        return scaled(text.trim().trimCharactersAtStart("xX"), {{"", 1.0}, {"x", 1.0}});
    case U::octaveNumber:
        return parseCount(text, {"octave", "oct"});
    case U::noteName:
        return parseNoteName(text);
    case U::number:
        return scaled(text, {{"", 1.0}});
    }
    return std::nullopt;
}
} // namespace

UnitKind unitKindOf(int stem)
{
    const auto* readout = findReadout(stem);
    // A stem missing from the table stops a debug build here; otherwise it reads as a plain
    // number.
    jassert(readout != nullptr);
    return readout != nullptr ? readout->kind : U::number;
}

juce::String describeStem(int stem)
{
    const auto* readout = findReadout(stem);
    // Stems missing from the table have an empty description.
    return readout != nullptr ? juce::String(readout->description) : juce::String();
}

juce::String formatReadout(int stem, double value)
{
    // Count, choice, length and note kinds use the value rounded to a whole number.
    const int whole = juce::roundToInt(value);
    switch (unitKindOf(stem))
    {
    case U::frequency:
        return formatFrequency(value);
    case U::decibels:
        // -100 dB and below show as "-inf dB"; 3 gives "+3 dB", and -6.04 gives "-6 dB".
        return value <= -100.0 ? juce::String("-inf dB") : signedTrimmed(value, 1) + " dB";
    case U::seconds:
        return formatTime(value);
    case U::milliseconds:
        return formatTime(value / 1000.0);
    case U::percent:
        // Percent kinds store fractions, so 0.255 shows as "25.5%". Whole percents store the
        // percent itself and put a space before the sign.
        return trimmed(value * 100.0, 1) + "%";
    case U::wholePercent:
        return trimmed(value, 1) + " %";
    case U::pan:
        return formatPan(value);
    case U::octaveShift:
        // The value is in octaves but shown as semitones: 0.5 gives "+6 st".
        return signedTrimmed(value * 12.0, 2) + " st";
    case U::semitones:
        // Semitone and octave counts are rounded and signed: 3 gives "+3 st".
        return signedTrimmed(whole, 0) + " st";
    case U::octaves:
        return signedTrimmed(whole, 0) + " oct";
    case U::cents:
        return signedTrimmed(value, 2) + " ct";
    case U::noteLength:
        // The rounded index picks the length, so index 7 of a non-sync list shows "1/4".
        return formatNoteLength(noteLengthOfChoice(stem, whole));
    case U::choice:
        return (*specOf(stem).choices)[whole];
    case U::onOff:
        return value >= 0.5 ? "On" : "Off";
    case U::steps:
        // Steps and bars take a plural s except for one: "1 bar", "4 bars".
        return plural(whole, "step");
    case U::bars:
        return plural(whole, "bar");
    case U::bits:
        return juce::String(whole) + " bit";
    case U::division:
        return "1/" + juce::String(whole);
    case U::multiplier:
        // Multipliers show two decimals: 2 gives "2.00x".
        return juce::String(value, 2) + "x";
    case U::octaveNumber:
        return "Octave " + juce::String(whole);
    case U::noteName:
        return noteName(whole);
    case U::number:
        return juce::String(value, 2);
    }
    return juce::String(value);
}

std::optional<double> parseReadout(int stem, const juce::String& text)
{
    const auto value = parseUnclamped(stem, text);
    // A unit the kind does not list, such as "5 ms" typed for a frequency, gives no value.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    const auto& spec = specOf(stem);
    // Numbers outside the spec's range are clamped, not refused: a value above the maximum becomes
    // the maximum.
    return juce::jlimit((double) spec.minimum, (double) spec.maximum, *value);
}

juce::String noteName(int note)
{
    // Out-of-range notes are clamped first: 0 gives "C-2", 60 gives "C3", and 127 gives "G8".
    note = juce::jlimit(0, 127, note);
    return juce::String(pitchClasses[note % 12]) + juce::String(note / 12 + lowestOctave);
}

int stemOfParameterID(const juce::String& parameterID)
{
    const auto* parameter = describedParameter(parameterID);
    // Unknown IDs give -1.
    if (parameter == nullptr)
        return -1;
    // The specs of the first set carry their stem, the block's too; an appended one's stem is its index.
    return parameter->position < numFirstParameters ? parameter->spec.stem
                                                    : readoutStemOfAppended(parameter->index);
}
