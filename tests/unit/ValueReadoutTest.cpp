// The editor's readouts: every parameter shows its value with a unit, and what a producer types in those
// units comes back as the same value.

#include "PluginProcessor.h"
#include "editor/ValueReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// The cast result is dereferenced unchecked, so every parameter passed in must be a
// juce::RangedAudioParameter.
juce::RangedAudioParameter& ranged(juce::AudioProcessorParameter* parameter)
{
    return *dynamic_cast<juce::RangedAudioParameter*>(parameter);
}

// Both kinds are backed by juce::AudioParameterChoice, as the first test checks, so both must read
// back exact step values.
bool isChoiceKind(UnitKind kind)
{
    return kind == UnitKind::choice || kind == UnitKind::noteLength;
}
} // namespace

TEST(ValueReadout, EveryParameterReadsOutInItsUnitsAndReadsBackWhatItShows)
{
    // A real processor is built so the test walks the same parameter list a host sees.
    BramblewayAudioProcessor processor;
    for (auto* p : processor.getParameters())
    {
        auto& parameter = ranged(p);
        const auto id = parameter.getParameterID();
        // A negative stem means the ID matched nothing; the check is fatal so no later call gets a
        // negative stem.
        const int stem = stemOfParameterID(id);
        ASSERT_GE(stem, 0) << id;
        EXPECT_TRUE(describeStem(stem).isNotEmpty()) << id;

        const auto kind = unitKindOf(stem);
        // The kind and the parameter class must agree both ways: a choice kind exactly when the
        // parameter is a choice, and onOff exactly when it is a bool.
        EXPECT_EQ(isChoiceKind(kind), dynamic_cast<juce::AudioParameterChoice*>(p) != nullptr) << id;
        EXPECT_EQ(kind == UnitKind::onOff, dynamic_cast<juce::AudioParameterBool*>(p) != nullptr) << id;

        // Across the whole range: the text typed back gives a value that shows the same text.
        for (int i = 0; i <= 40; ++i)
        {
            // Forty-one samples run from normalised 0 to 1 in steps of 1/40. They are converted
            // through the parameter's own range, so skewed ranges are sampled where a host would
            // put them.
            const double plain = parameter.convertFrom0to1((float) i / 40.0f);
            const auto text = formatReadout(stem, plain);
            const auto parsed = parseReadout(stem, text);
            ASSERT_TRUE(parsed.has_value()) << id << " " << text;
            // Text is compared rather than values because continuous readouts round: a CutOff of
            // 632.46 shows "632 Hz", which parses to 632, and 632 shows "632 Hz" again.
            EXPECT_EQ(formatReadout(stem, *parsed), text) << id << " at " << plain;
            if (isChoiceKind(kind) || kind == UnitKind::onOff)
            {
                // For choices and toggles the parsed value must equal the sampled plain value
                // exactly, not merely show the same text.
                EXPECT_EQ(*parsed, plain) << id << " " << text;
            }
        }
    }
}

TEST(ValueReadout, ShowsValuesWithTheirUnitsAndASensiblePrecision)
{
    using namespace Stem;
    // The cases fix the precision rules. Hertz show whole below 1 kHz and three significant digits
    // above it; 999.6 shows "1.00 kHz", so the unit is picked after rounding. LineVolume -100
    // shows "-inf dB", and GLOBALMIXVOLUME 0 shows "0 dB" without a sign.
    const struct
    {
        // Note-length stems index the dotted/plain/triplet order of the shared tables: Speed 12 is
        // 1 << 4 with the dotted suffix, shown as "1/16 dotted", and 13 is plain "1/16".
        int stem;
        double value;
        // Note numbers show as name and octave with 60 as C3, so the octave is note / 12 - 2: 0 is
        // "C-2" and 127 (10 rem 7) is "G8".
        const char* text;
    } cases[] = {
        {CutOff, 200.0, "200 Hz"},
        {CutOff, 632.46, "632 Hz"},
        {CutOff, 2500.0, "2.50 kHz"},
        {CutOff, 999.6, "1.00 kHz"},
        {RINGLOFREQ, 9996.0, "10.0 kHz"},
        {DELAYTIMEDELAY, 0.09999999, "100 ms"},
        {CutOff, 20000.0, "20.0 kHz"},
        {CHORUSRATE, 0.5, "0.50 Hz"},
        {PHASERDECAY, 90.0, "90.0 Hz"},
        {LineVolume, -3.0, "-3 dB"},
        {LineVolume, 6.0, "+6 dB"},
        {LineVolume, -12.35, "-12.3 dB"},
        {LineVolume, -100.0, "-inf dB"},
        {GLOBALMIXVOLUME, 0.0, "0 dB"},
        {ATTACKNAME, 0.001, "1.00 ms"},
        {ATTACKNAME, 0.011, "11.0 ms"},
        {readoutStemOfAppended(Appended::SWING), 58.0, "58 %"},
        {DECAYNAME, 0.2, "200 ms"},
        {RELEASENAME, 2.5, "2.50 s"},
        {DELAYTIMEDELAY, 0.5, "500 ms"},
        {CHORUSDELAY, 25.0, "25.0 ms"},
        {COBFILTERDELAY, 2.0, "2.00 ms"},
        {CHORUSMIX, 1.0, "100%"},
        {CHORUSFEEDBACK, -0.99, "-99%"},
        {REPEATERWINDOW, 0.001, "0.1%"},
        {LINEVOLATTACK, 0.01, "1%"},
        {LINEPAN, 0.0, "C"},
        {LINEPAN, -0.5, "50L"},
        {LINEPAN, 1.0, "100R"},
        {PITCHVALUE, 1.0, "+12 st"},
        {PITCHVALUE, -0.01, "-0.12 st"},
        {PITCHSLIDEVALUE, 0.0, "0 st"},
        {PITCHMUSICALFINE, 7.0, "+7 st"},
        {PITCHMUSICALOCTAVE, -1.0, "-1 oct"},
        {RINGMUSICALFINE, -12.5, "-12.5 ct"},
        {RINGMUSICALOCTAVE, 4.0, "Octave 4"},
        {Speed, 13.0, "1/16"},
        {Speed, 12.0, "1/16 dotted"},
        {Dur, 11.0, "1/8 triplet"},
        {Dur, 0.0, "1/1 dotted"},
        {Speed, 23.0, "1/128 triplet"},
        {DELAYTIMEDELAYSYNC, 3.0, "1/8 triplet"},
        {LFOSYNCFREQ, 10.0, "1/2 dotted"},
        {TREMOLOFREQSYNC, 11.0, "1/1"},
        {COMBFILTEROFFREQSYNC, 9.0, "1/1 triplet"},
        {FILTERTYPE, 3.0, "NoFilter"},
        {EFFECT, 12.0, "RING MOD."},
        {RINGMUSICALNOTE, 1.0, "C#"},
        {REVERBINST, 1.0, "On"},
        {block, 0.0, "Off"},
        {GridNum, 16.0, "16 steps"},
        {GridNum, 1.0, "1 step"},
        {GlobalRestncBar, 1.0, "1 bar"},
        {GlobalRestncBar, 4.0, "4 bars"},
        {BITDECIMATOR, 8.0, "8 bit"},
        {REPEATERDIVIDE, 16.0, "1/16"},
        {DISTDRIVE2, 15.0, "15.00x"},
        {LFODEPTH, 0.01, "0.01"},
        {readoutStemOfAppended(Appended::TRIGNOTE), 60.0, "C3"},
        {readoutStemOfAppended(Appended::TRIGNOTE), 61.0, "C#3"},
        {readoutStemOfAppended(Appended::TRIGNOTE), 0.0, "C-2"},
        {readoutStemOfAppended(Appended::TRIGNOTE), 11.0, "B-2"},
        {readoutStemOfAppended(Appended::TRIGNOTE), 127.0, "G8"},
        {readoutStemOfAppended(Appended::PATTERNNOTE), 36.0, "C1"},
        {readoutStemOfAppended(Appended::PATTERNNOTE), 46.0, "A#1"},
    };
    // The stem's name and the value are streamed so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(formatReadout(c.stem, c.value), c.text) << valueTreeNames[c.stem] << " " << c.value;
}

TEST(ValueReadout, ReadsTypedValuesInTheUnitsAProducerWouldType)
{
    using namespace Stem;
    // Typed values are clamped and converted into each stem's stored unit. CutOff "50k" gives
    // 20000 and "1" gives 20; "0.02 s" gives 20 for CHORUSDELAY, while "250 ms" gives 0.25 for
    // DECAYNAME. PITCHVALUE takes octaves, so "+7 st" is 7/12 and "1200 ct" is 1. A bare number is
    // read in the unit the readout shows, so DECAYNAME "250" is 0.25 and CHORUSMIX "50" is 0.5.
    const struct
    {
        int stem;
        const char* typed;
        // Note names accept flats and sharps across octaves: "Eb 2" is (2 + 2) * 12 + 3 = 51,
        // "Cb3" is 59, and "bb-1" is (-1 + 2) * 12 + 10 = 22. "C9" would be 132 and clamps to 127.
        double value;
    } cases[] = {
        {CutOff, "2.5k", 2500.0},
        {CutOff, "2500 Hz", 2500.0},
        {CutOff, "2.5 kHz", 2500.0},
        {CutOff, "800", 800.0},
        {CutOff, "50k", 20000.0}, // clamped to the range
        {CutOff, "1", 20.0},
        {LineVolume, "-3 dB", -3.0},
        {LineVolume, "+6", 6.0},
        {LineVolume, "-inf", -100.0},
        {GLOBALMIXVOLUME, "-inf dB", -48.0},
        {DECAYNAME, "250 ms", 0.25},
        {DECAYNAME, "250", 0.25},
        {RELEASENAME, "2 s", 2.0},
        {CHORUSDELAY, "12ms", 12.0},
        {CHORUSDELAY, "0.02 s", 20.0},
        {CHORUSMIX, "50%", 0.5},
        {CHORUSMIX, "50", 0.5},
        {CHORUSFEEDBACK, "-40 %", -0.4},
        {LINEPAN, "C", 0.0},
        {LINEPAN, "50L", -0.5},
        {LINEPAN, "R 25", 0.25},
        {LINEPAN, "-100", -1.0},
        {PITCHVALUE, "+7 st", 7.0 / 12.0},
        {PITCHVALUE, "-1 oct", -1.0},
        {PITCHVALUE, "1200 ct", 1.0},
        {PITCHMUSICALFINE, "-5", -5.0},
        {PITCHMUSICALFINE, "+20 st", 12.0},
        {PITCHMUSICALOCTAVE, "+2 oct", 2.0},
        {RINGMUSICALFINE, "+15 ct", 15.0},
        {RINGMUSICALOCTAVE, "Octave 6", 6.0},
        {Speed, "1/16 dotted", 12.0},
        {Speed, "1/16d", 12.0},
        {Speed, "1/8 triplet", 11.0},
        {Speed, "1/8t", 11.0},
        {Speed, "16nd", 12.0},
        {Speed, "1/4", 7.0},
        {DELAYTIMEDELAYSYNC, "1/12", 3.0},
        {DELAYTIMEDELAYSYNC, "1/8 triplet", 3.0},
        {DELAYTIMEDELAYSYNC, "3/4", 10.0},
        {DELAYTIMEDELAYSYNC, "1", 11.0},
        {FILTERTYPE, "bandpass", 1.0},
        {EFFECT, "Delay", 2.0},
        {REVERBINST, "on", 1.0},
        {DELAYSYNC, "off", 0.0},
        {GridNum, "12 steps", 12.0},
        {GlobalRestncBar, "8 bars", 8.0},
        {BITDECIMATOR, "4 bit", 4.0},
        {REPEATERDIVIDE, "1/8", 8.0},
        {DISTDRIVE, "x12", 12.0},
        {DISTDRIVE, "3.5x", 3.5},
        {LFODEPTH, "2.5", 2.5},
        {readoutStemOfAppended(Appended::SWING), "62 %", 62.0},
        {readoutStemOfAppended(Appended::SWING), "80", 75.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), "C3", 60.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), "d#2", 51.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), "Eb 2", 51.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), "Cb3", 59.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), "bb-1", 22.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), "C-2", 0.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), "60", 60.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), "C9", 127.0},
        {readoutStemOfAppended(Appended::PATTERNNOTE), "G8", 112.0},
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseReadout(c.stem, c.typed);
        ASSERT_TRUE(parsed.has_value()) << valueTreeNames[c.stem] << " \"" << c.typed << "\"";
        // A tolerance is used because conversions such as 7 / 12 or seconds to milliseconds are
        // not exact in binary floating point.
        EXPECT_NEAR(*parsed, c.value, 1e-9) << valueTreeNames[c.stem] << " \"" << c.typed << "\"";
    }
}

TEST(ValueReadout, TextShownForAValueIsReadBackAsThatValueInEveryUnit)
{
    using namespace Stem;
    // At least one stem of each unit kind appears, and unlike the first test the parsed value must
    // match the original value, not just reproduce the text.
    const std::pair<int, double> cases[] = {
        {CutOff, 2500.0},
        {RINGLOFREQ, 440.0},
        {LineVolume, -6.5},
        {LineVolume, -100.0},
        {ATTACKNAME, 0.021},
        {RELEASENAME, 3.2},
        {CHORUSDELAY, 0.25},
        {CHORUSDEPTH, 0.37},
        {LINEPAN, -0.25},
        {LINEPAN, 0.0},
        {PITCHVALUE, 0.5},
        {PITCHMUSICALFINE, -3.0},
        {PITCHMUSICALOCTAVE, 2},
        {RINGMUSICALFINE, -7.25},
        {Speed, 14.0},
        {LFOSYNCFREQ, 5.0},
        {DISTMODE2, 10.0},
        {COMBFILTERSYNC, 1.0},
        {GridNum, 7.0},
        {GlobalRestncBar, 3.0},
        {BITDECIMATOR, 12.0},
        {REPEATERDIVIDE, 5.0},
        {RATEDECIMATOR, 4.5},
        {RINGMUSICALOCTAVE, 9.0},
        {REPEATEFADOUT, 0.75},
        {readoutStemOfAppended(Appended::SWING), 58.0},
        {readoutStemOfAppended(Appended::TRIGNOTE), 70.0},
    };
    std::set<UnitKind> kindsSeen;
    for (const auto& [stem, value] : cases)
    {
        kindsSeen.insert(unitKindOf(stem));
        const auto text = formatReadout(stem, value);
        const auto parsed = parseReadout(stem, text);
        ASSERT_TRUE(parsed.has_value()) << valueTreeNames[stem] << " \"" << text << "\"";
        // A value with more digits than its readout shows would fail here even though it passes
        // the text round trip, so every value listed must survive its readout's rounding.
        EXPECT_NEAR(*parsed, value, 1e-9) << valueTreeNames[stem] << " \"" << text << "\"";
    }
    // The loop treats unit kinds as running from 0 up to UnitKind::number, so each kind in that
    // span needs a case above.
    for (int kind = 0; kind <= (int) UnitKind::number; ++kind)
        EXPECT_EQ(kindsSeen.count((UnitKind) kind), 1u) << "no case for unit kind " << kind;
}

TEST(ValueReadout, LeavesTextItCannotReadAlone)
{
    using namespace Stem;
    // Rejected inputs include a unit of the wrong kind ("2.5 dB" for a frequency), malformed
    // numbers, lengths missing from the stem's list ("1/5", "1/64" for delay sync), note names
    // without an octave, and trailing text. Numbers out of range are clamped, but unknown lengths
    // are refused.
    const std::pair<int, const char*> cases[] = {
        {CutOff, ""},
        {CutOff, "loud"},
        {CutOff, "2.5 dB"},
        {CutOff, "1.2.3"},
        {LineVolume, "-"},
        {DECAYNAME, "2 Hz"},
        {LINEPAN, "L-20"},
        {LINEPAN, "X50"},
        {Speed, "1/5"},
        {Speed, "1/16 swing"},
        {Speed, "0/4"},
        {DELAYTIMEDELAYSYNC, "1/64"},
        {FILTERTYPE, "Comb"},
        {REVERBINST, "maybe"},
        {PITCHVALUE, "7 Hz"},
        {GridNum, "many steps"},
        {readoutStemOfAppended(Appended::TRIGNOTE), "H3"},
        {readoutStemOfAppended(Appended::TRIGNOTE), "C"},
        {readoutStemOfAppended(Appended::TRIGNOTE), "C#"},
        {readoutStemOfAppended(Appended::TRIGNOTE), "C3x"},
        {readoutStemOfAppended(Appended::TRIGNOTE), "C--1"},
    };
    // Each case must yield no value at all, not a clamped or default one.
    for (const auto& [stem, typed] : cases)
        EXPECT_FALSE(parseReadout(stem, typed).has_value()) << valueTreeNames[stem] << " \"" << typed << "\"";
}

TEST(ValueReadout, FindsTheStemOfEveryKindOfParameterID)
{
    using namespace Stem;
    // IDs are a stem name plus a suffix that each stem bounds: "CutOff3" and "block431" resolve,
    // while "CutOff5" and "block432" do not. Global stems take no suffix, and per-line stems
    // require one. "DISTMODE24" resolves to DISTMODE2, so the split between name and suffix
    // depends on which suffixes each stem accepts.
    const std::pair<const char*, int> cases[] = {
        {"CutOff3", CutOff},
        {"block00", block},
        {"block431", block},
        {"GLOBALDRYWET", GLOBALDRYWET},
        {"GlobalRestncBar", GlobalRestncBar},
        {"DISTMODE2", DISTMODE}, // DISTMODE of line 2, not the second distortion's mode
        {"DISTMODE24", DISTMODE2},
        {"CutOff5", -1},
        {"block432", -1},
        {"GLOBALDRYWET0", -1},
        {"CutOff", -1},
        {"", -1},
    };
    for (const auto& [id, stem] : cases)
        EXPECT_EQ(stemOfParameterID(id), stem) << id;
}
