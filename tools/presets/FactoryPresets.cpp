// Writes the factory presets file that the build puts into the bundle. Each preset starts from the
// parameters' defaults and states only what makes it itself.

#include "state/ParameterLayout.h"
#include "state/PresetFunctions.h"

#include <iostream>

namespace
{
// The line a preset leaves undrawn is measured against: two points at height 0.5, which is where
// curve() puts the value 0, since (1 - 0) / 2 = 0.5. featuresOf counts neither an empty curve nor
// one equal to this line as drawn.
const AutomationLine flat{{0.0f, 0.5f}, {1.0f, 0.5f}};

// Brings a value into what the parameter can hold. The range clamps it between spec.minimum and
// spec.maximum and, when spec.step is above zero, rounds it to the nearest whole number of steps
// counted from the minimum. With minimum 0, maximum 10 and step 1, 3.6 becomes 4 and 12 becomes
// 10; with step 0 the value is only clamped.
float legalValue(const ParameterSpec& spec, float value)
{
    return juce::NormalisableRange<float>{spec.minimum, spec.maximum, spec.step, spec.skew}.snapToLegalValue(
        value);
}

// Builds one BramblewayProgram by chained calls. Every setter returns the same Preset, so a preset
// reads Preset(name).set(...).pattern(...)...program, and the finished program is taken from the
// public field at the end. Calls on the same parameter or step overwrite each other, so the last
// one wins; calls on different parameters or steps can come in any order.
class Preset
{
public:
    // The name goes to the program's own constructor; the category stays unset here and is filled
    // in by addGroup when the preset joins the bank.
    explicit Preset(const juce::String& name) : program(name)
    {
        // Each description is stored with the default its spec gives for that description's line,
        // so defaults may differ from line to line. Each one passes through store() and so through
        // legalValue, like any value a preset sets later. The EFFECT loop further down runs after
        // this one, so it replaces whatever default EFFECT has on each line.
        for (const auto& parameter : parameterDescriptions())
            store(parameter, parameter.spec.defaultFor(parameter.line));
        // Curves a preset leaves alone stay empty: the file stores them as a count of 0, which reads back as
        // the flat line, in a third of the text that writing the flat line's points would take.
        // Lines start silent and muted by nothing: a preset switches on what it uses.
        for (int line = 0; line < numLines; ++line)
            set(line, Stem::EFFECT, 0);
    }

    // Writes one per-line parameter. describedStem finds the description of that stem on that
    // line, and store() snaps the value into its range before writing it, so set(0, Dur,
    // note("4n")) stores the index note() returns, clamped and rounded as Dur allows.
    Preset& set(int line, int stem, float value)
    {
        store(describedStem(stem, line), value);
        return *this;
    }
    Preset& global(int stem, float value)
    {
        store(describedStem(stem, 0), value);
        return *this;
    }
    // One character per step: 'x' sounds, anything else rests. Pattern 1 plays; the blocks show it to
    // builds before patterns.
    Preset& pattern(int line, const char* steps)
    {
        // Walks the string and the blocks together and stops at whichever ends first. Blocks past
        // the string's end keep what they held, and characters past numBlocks are ignored. "x.x."
        // turns blocks 0 and 2 on, turns 1 and 3 off and leaves every later block as it was.
        for (int block = 0; block < numBlocks && steps[block] != 0; ++block)
        {
            // Only a lower-case 'x' counts as on; '.', 'X' and any other character rest.
            const bool on = steps[block] == 'x';
            // Each block is written twice: once as its block parameter with 1 or 0, once into the
            // pattern store, so the block parameters and pattern 1 agree after every call. This
            // write goes to presets::storePlainValue directly rather than through store(), so the
            // 1 or 0 is not run through legalValue.
            presets::storePlainValue(program, *describedParameter(blockParameterID(line, block)),
                                     on ? 1.0f : 0.0f);
            // Index 0 of patterns is pattern 1; patternStep() uses the same number - 1 offset for
            // the others. Only the on flag is set here; the step's level, chance and repeats stay
            // as they were.
            program.patterns[0][(size_t) line][(size_t) block].on = on;
        }
        return *this;
    }
    // Points as (position in the loop, value -1..1); stored with y pointing down.
    Preset& curve(int line, int stem, std::initializer_list<std::pair<float, float>> points)
    {
        // The points are kept in the order given, with neither sorting nor clamping, so their
        // order along the loop and their range are left to the caller.
        AutomationLine breakpoints;
        // Each value v becomes the height (1 - v) / 2: 1 goes to 0, -1 to 1 and 0 to 0.5. The
        // point {0.75f, 0.6f} is stored as (0.75, 0.2) and {0.0f, -0.8f} as (0.0, 0.9). Positions
        // pass unchanged.
        for (const auto& [x, value] : points)
            breakpoints.emplace_back(x, (1.0f - value) / 2.0f);
        // Replaces the whole curve of that line and stem instead of adding points to it, so a
        // second curve() on the same line and stem discards the first. The stem number doubles as
        // the index into the line's curves.
        program.automation[(size_t) line][(size_t) stem] = breakpoints;
        return *this;
    }

    // Blocks of pattern 2 to 16, written as pattern() writes pattern 1; these reach only builds with
    // patterns.
    Preset& inPattern(int number, int line, const char* steps)
    {
        // Pattern 1 is kept out because it also lives in the block parameters, which only
        // pattern() writes; numbers above numPatterns are kept out too. jassert stops only a debug
        // build; the number is not checked otherwise.
        jassert(number > 1 && number <= engine::PatternStore::numPatterns);
        // The same walk as pattern(): it stops at numBlocks or the string's end, and only 'x'
        // turns a step on. No parameter is written, so only program.patterns changes.
        for (int block = 0; block < numBlocks && steps[block] != 0; ++block)
            patternStep(number, line, block).on = steps[block] == 'x';
        return *this;
    }
    // Step values, one character per step lined up under the pattern's blocks: a digit d sets the step
    // to d tens of percent (levels, chances) or to d starts (repeats); anything else leaves it alone.
    Preset& levels(int number, int line, const char* digits)
    {
        // Through stepValues a digit d gives the level 10 * d, so '9' gives 90 and '0' gives 0; no
        // digit reaches 100. For pattern number 1 the result is also copied into program.steps.
        return stepValues(number, line, digits,
                          [](engine::StepValue& value, int d) { value.level = 10 * d; });
    }
    Preset& chances(int number, int line, const char* digits)
    {
        // Chances work like levels: '5' gives 50, '7' gives 70, and the result is clamped the same
        // way.
        return stepValues(number, line, digits,
                          [](engine::StepValue& value, int d) { value.chance = 10 * d; });
    }
    Preset& repeats(int number, int line, const char* digits)
    {
        // The digit itself is the count, so '3' stores 3 repeats before clamped() applies its
        // limits; unlike levels and chances nothing is multiplied.
        return stepValues(number, line, digits, [](engine::StepValue& value, int d) { value.repeats = d; });
    }
    // Chance steps play alike on every instance only under one seed.
    Preset& seed(std::uint64_t value)
    {
        // Stored unchanged as the program's seed; a preset that never calls seed() keeps whatever
        // seed the program was constructed with.
        program.seed = value;
        return *this;
    }

    // The percentage goes to the line's appended swing parameter and is snapped like any other
    // value; featuresOf treats 50 as no swing and reports any other value.
    Preset& swing(int line, float percent) { return appended(Appended::SWING, line, percent); }
    // The mode and the note go to two appended parameters of the same line, the mode as its
    // enumerator's number cast to float, so trigger() always sets both together.
    Preset& trigger(int line, engine::TriggerMode mode, int midiNote)
    {
        appended(Appended::TRIGMODE, line, (float) mode);
        return appended(Appended::TRIGNOTE, line, (float) midiNote);
    }
    // Writes 0 to the line's appended TRIGVELOCITY parameter, snapped like any other value.
    Preset& fixedVelocity(int line) { return appended(Appended::TRIGVELOCITY, line, 0.0f); }
    Preset& patternChanges(engine::PatternQuantisation when, int lowestNote = 36)
    {
        appended(Appended::PATTERNQUANT, 0, (float) when);
        return appended(Appended::PATTERNNOTE, 0, (float) lowestNote);
    }
    Preset& hits(float thresholdDecibels, float holdMilliseconds)
    {
        appended(Appended::HITTHRESHOLD, 0, thresholdDecibels);
        return appended(Appended::HITHOLD, 0, holdMilliseconds);
    }

    // Public so the chain can end in .program; everything the setters write lands here, the block
    // parameters and the pattern store alike.
    BramblewayProgram program;

private:
    // Pattern numbers count from 1, so pattern 1 is index 0; line and step index the lines of that
    // pattern and the steps of that line.
    engine::PatternStep& patternStep(int number, int line, int step)
    {
        return program.patterns[(size_t) number - 1][(size_t) line][(size_t) step];
    }

    // The walk of pattern(): one character per step, stopping at numBlocks or the string's end.
    // change receives the step's StepValue and the digit, and the result is clamped before it is
    // kept, so levels, chances and repeats differ only in which field change writes.
    template <typename Change> Preset& stepValues(int number, int line, const char* digits, Change change)
    {
        for (int step = 0; step < numBlocks && digits[step] != 0; ++step)
        {
            // A non-digit skips its step but still moves on, so '.' and 'x' hold places: in
            // "x.34x.43" the '3' lands on step 2, the '4' on step 3, and the 'x' on step 4 leaves
            // that step's value alone.
            if (!juce::CharacterFunctions::isDigit(digits[step]))
                continue;
            // A reference, so the change goes straight into the pattern's step. The step's on flag
            // is not touched: a value given to a step that is off is stored all the same.
            auto& value = patternStep(number, line, step).value;
            // digits[step] - '0' turns the character into a number from 0 to 9.
            change(value, digits[step] - '0');
            // clamped() runs after every change, so a value outside the step's limits is brought
            // back before it is stored and before it is copied to program.steps.
            value = value.clamped();
            // Pattern 1 is also what the blocks show to builds before patterns.
            if (number == 1)
                program.steps[(size_t) line][(size_t) step] = value;
        }
        return *this;
    }

    // The appended parameter of that stem and line is found by its ID and written through store(),
    // so its value is snapped exactly like a stem's.
    Preset& appended(int appendedStem, int line, float plain)
    {
        store(*describedParameter(appendedParameterID(appendedStem, line)), plain);
        return *this;
    }

    // Every parameter write except pattern()'s block writes passes here, so legalValue stands
    // between each number a preset names and the value that reaches the program.
    void store(const ParameterDescription& parameter, float value)
    {
        presets::storePlainValue(program, parameter, legalValue(parameter.spec, value));
    }
};

// Finds a note label such as "8n" or "4nd" by its index in myNotetUnitSA, and that index is what
// the Dur and Speed parameters store. A label that isn't there gives indexOf's -1, which store()
// then clamps to the parameter's minimum.
int note(const char* label)
{
    return myNotetUnitSA.indexOf(label);
}
// The same for sync labels such as "3/4" or "1/16", found in syncValuesString; the index goes to
// the synced-rate parameters like DELAYTIMEDELAYSYNC, LFOSYNCFREQ and TREMOLOFREQSYNC, and a
// missing label is clamped the same way.
int sync(const char* label)
{
    return syncValuesString.indexOf(label);
}
// A key by its name as the editor shows it: "C3" is 60, "D#1" 39.
int key(const juce::String& name)
{
    // Strips digits and minus signs from the end to leave the note letters: "D#1" leaves "D#" and
    // "C-1" leaves "C". A name with no number at the end keeps all its characters.
    const auto letters = name.trimCharactersAtEnd("-0123456789");
    // What follows the letters is the octave, read as an integer, with octave -2 mapping to 0.
    // With "D#" at index 3, "D#1" gives 3 + 12 * (1 + 2) = 39; "C3" gives the index of "C" plus
    // 60, and "C-1" the index of "C" plus 12.
    return midiNote.indexOf(letters) + 12 * (name.substring(letters.length()).getIntValue() + 2);
}

// The first bank, in its order for good: hosts store program numbers.
std::vector<BramblewayProgram> classics()
{
    using namespace Stem;
    // Each push_back appends, so a classic added later goes after the last one and leaves the
    // positions of the earlier ones unchanged. Stutter Engine's curve from -0.5 to 0.5 is stored
    // as heights 0.75 and 0.25; Acid Filters' sweep from -0.8 to 0.6 and back as 0.9, 0.2 and 0.9.
    std::vector<BramblewayProgram> list;

    // Reverb throws on the offbeats, a dotted delay, and the dry hits gated tight.
    list.push_back(Preset("Gated Hall")
                       .set(0, EFFECT, 1)
                       .pattern(0, "....x.......x...")
                       .set(0, REVERBROOMSIZE, 0.85f)
                       .set(0, REVERBWETLEVEL, 0.7f)
                       .set(0, REVERBDRYLEVEL, 0.3f)
                       .set(0, REVERBWIDTH, 1.0f)
                       .set(0, Dur, note("4n"))
                       .set(1, EFFECT, 2)
                       .pattern(1, "x.....x.....x...")
                       .set(1, DELAYSYNC, 1)
                       .set(1, DELAYTIMEDELAYSYNC, sync("3/4"))
                       .set(1, DELAYFEEDBACKDELAY, 0.55f)
                       .set(1, LINEPAN, -0.4f)
                       .set(2, EFFECT, 0)
                       .pattern(2, "x.x.x.x.x.x.x.x.")
                       .set(2, Dur, note("32n"))
                       .set(2, LINEPAN, 0.3f)
                       .global(GLOBALDRYWET, 0.8f)
                       .program);

    // Both repeater algorithms against each other, the second one panned and narrowing its slices.
    list.push_back(Preset("Stutter Engine")
                       .set(0, EFFECT, 9)
                       .set(0, REPEATERTYPE, 0)
                       .set(0, REPEATERDIVIDE, 16)
                       .pattern(0, "x...x...x.x.x...")
                       .set(0, Dur, note("8n"))
                       .set(0, REPEATERWINDOW, 0.1f)
                       .set(1, EFFECT, 9)
                       .set(1, REPEATERTYPE, 1)
                       .set(1, REPEATERDIVIDE, 32)
                       .pattern(1, "......x.......xx")
                       .set(1, Dur, note("8n"))
                       .set(1, LINEPAN, 0.5f)
                       .set(1, REPEATEFADOUT, 2.0f)
                       .curve(1, REPEATERDIVIDE, {{0.0f, -0.5f}, {1.0f, 0.5f}})
                       .set(2, EFFECT, 8)
                       .set(2, COBFILTERDELAY, 4.0f)
                       .set(2, COMBFILTERSYNC, 1)
                       .set(2, COMBFILTEROFFREQSYNC, sync("1/8"))
                       .pattern(2, "..x...x...x...x.")
                       .global(GlobalRestncBar, 2)
                       .program);

    // Resonant low-pass lines: one driven by its envelope, one by a synced LFO, one by a drawn sweep.
    list.push_back(Preset("Acid Filters")
                       .set(0, EFFECT, 0)
                       .set(0, FILTERTYPE, 0)
                       .set(0, CutOff, 300.0f)
                       .set(0, Q, 0.85f)
                       .set(0, ENVNAME, 0.7f)
                       .set(0, ATTACKNAME, 0.001f)
                       .set(0, DECAYNAME, 0.15f)
                       .set(0, SUSTAINNAME, 0.1f)
                       .pattern(0, "x.xx.x.xx.x.x.xx")
                       .set(0, Dur, note("16n"))
                       .set(1, EFFECT, 0)
                       .set(1, FILTERTYPE, 1)
                       .set(1, CutOff, 900.0f)
                       .set(1, Q, 0.6f)
                       .set(1, LFOSYNC, 1)
                       .set(1, LFOSYNCFREQ, sync("1/4"))
                       .set(1, LFODEPTH, 3.0f)
                       .set(1, LFOWAVETYPE, 2)
                       .pattern(1, "x...x...x...x...")
                       .set(1, Dur, note("4n"))
                       .set(1, LINEPAN, -0.5f)
                       .set(2, EFFECT, 0)
                       .set(2, FILTERTYPE, 2)
                       .set(2, CutOff, 2000.0f)
                       .set(2, Q, 0.4f)
                       .curve(2, CutOff, {{0.0f, -0.8f}, {0.75f, 0.6f}, {1.0f, -0.8f}})
                       .pattern(2, "..x...x...x...x.")
                       .set(2, LINEPAN, 0.5f)
                       .global(GLOBALDRYWET, 0.9f)
                       .program);

    // Musical pitch steps and glides, with a ring modulator tuned to A.
    list.push_back(Preset("Pitch Cascade")
                       .set(0, EFFECT, 7)
                       .set(0, PITCHMUSICALSET, 1)
                       .set(0, PITCHMUSICALOCTAVE, 1)
                       .pattern(0, "x.......x.......")
                       .set(1, EFFECT, 7)
                       .set(1, PITCHMUSICALSET, 1)
                       .set(1, PITCHMUSICALFINE, 7)
                       .pattern(1, "....x.......x...")
                       .set(2, EFFECT, 7)
                       .set(2, PITCHVALUE, -1.0f)
                       .set(2, PITCHSLIDEVALUE, 0.5f)
                       .pattern(2, "..x...x...x...x.")
                       .set(2, Dur, note("8n"))
                       .set(3, EFFECT, 12)
                       .set(3, RINGMUSICALSET, 1)
                       .set(3, RINGMUSICALNOTE, 9)
                       .set(3, RINGMUSICALOCTAVE, 5)
                       .set(3, RINGODEPTH, 0.8f)
                       .pattern(3, "x.x.x.x.x.x.x.x.")
                       .set(3, Dur, note("32n"))
                       .program);

    // Crunch on every line: both distortions in different modes and a bit-crusher.
    list.push_back(Preset("Dirt Bus")
                       .set(0, EFFECT, 5)
                       .set(0, DISTMODE, 1)
                       .set(0, DISTDRIVE, 12.0f)
                       .set(0, DISTMIX, 0.8f)
                       .pattern(0, "x...x...x...x...")
                       .set(1, EFFECT, 13)
                       .set(1, DISTMODE2, 6)
                       .set(1, DISTDRIVE2, 10.0f)
                       .set(1, DISTCUTOFF2, 6000.0f)
                       .curve(1, DISTDRIVE2, {{0.0f, -0.6f}, {0.5f, 0.6f}, {1.0f, -0.6f}})
                       .pattern(1, "..x...x...x...x.")
                       .set(2, EFFECT, 4)
                       .set(2, RATEDECIMATOR, 6.0f)
                       .set(2, BITDECIMATOR, 6)
                       .set(2, CUTOFFDECIMATOR, 5000.0f)
                       .pattern(2, ".x.x.x.x.x.x.x.x")
                       .set(2, Dur, note("32n"))
                       .global(GLOBALMIXVOLUME, -6.0f)
                       .program);

    // Moving textures: synced tremolo, a slow vibrato and a phaser, spread across the field.
    list.push_back(Preset("Wobble Motion")
                       .set(0, EFFECT, 11)
                       .set(0, TREMOLOSYNC, 1)
                       .set(0, TREMOLOFREQSYNC, sync("1/16"))
                       .set(0, TREMOLODEPTH, 0.9f)
                       .set(0, TREMOLOFWAVE, 1)
                       .pattern(0, "xxxxxxxx........")
                       .set(1, EFFECT, 10)
                       .set(1, VIBRATOLFOFREQ, 5.0f)
                       .set(1, VIBRATOWIDTH, 0.3f)
                       .pattern(1, "........xxxxxxxx")
                       .set(1, LINEPAN, 0.6f)
                       .set(2, EFFECT, 6)
                       .set(2, PHASERRATE, 0.4f)
                       .set(2, PHASERDEPTH, 0.9f)
                       .pattern(2, "x.x.x.x.x.x.x.x.")
                       .set(2, Dur, note("8n"))
                       .set(2, LINEPAN, -0.6f)
                       .curve(2, LINEPAN, {{0.0f, -1.0f}, {0.5f, 1.0f}, {1.0f, -1.0f}})
                       .program);

    // Flanged hits with a wide room behind them; the pan of both lines is drawn.
    list.push_back(Preset("Chorus Space")
                       .set(0, EFFECT, 3)
                       .set(0, CHORUSRATE, 0.3f)
                       .set(0, CHORUSDEPTH, 0.6f)
                       .set(0, CHORUSDELAY, 7.0f)
                       .set(0, CHORUSFEEDBACK, 0.4f)
                       .pattern(0, "x..x..x.x..x..x.")
                       .curve(0, LINEPAN, {{0.0f, -0.7f}, {1.0f, 0.7f}})
                       .set(1, EFFECT, 1)
                       .set(1, REVERBROOMSIZE, 0.95f)
                       .set(1, REVERBDAMPING, 0.2f)
                       .set(1, REVERBWIDTH, 1.0f)
                       .set(1, Speed, note("4n"))
                       .set(1, GridNum, 4)
                       .pattern(1, "x.x.")
                       .set(1, Dur, note("2n"))
                       .curve(1, LINEPAN, {{0.0f, 0.7f}, {1.0f, -0.7f}})
                       .global(GLOBALDRYWET, 0.7f)
                       .program);

    // Lo-fi transmission: crushed, ring-modulated and combed, with a square LFO on a band-pass.
    list.push_back(Preset("Broken Radio")
                       .set(0, EFFECT, 4)
                       .set(0, RATEDECIMATOR, 12.0f)
                       .set(0, BITDECIMATOR, 4)
                       .set(0, FILTERTYPE, 1)
                       .set(0, CutOff, 1500.0f)
                       .set(0, Q, 0.7f)
                       .set(0, LFOWAVETYPE, 1)
                       .set(0, LFOFREQ, 4.0f)
                       .set(0, LFODEPTH, 2.0f)
                       .set(0, FILTERAPPLYEFFECT, 1)
                       .pattern(0, "xxx.xxx.xxx.xx.x")
                       .set(1, EFFECT, 12)
                       .set(1, RINGLOFREQ, 700.0f)
                       .set(1, RINGODEPTH, 1.0f)
                       .pattern(1, "...x...x...x...x")
                       .curve(1, RINGLOFREQ, {{0.0f, -0.9f}, {0.3f, 0.2f}, {0.6f, -0.4f}, {1.0f, 0.9f}})
                       .set(2, EFFECT, 8)
                       .set(2, COBFILTERDELAY, 1.5f)
                       .set(2, COMBFILTEROFFREQ, 0.5f)
                       .set(2, COMBFILTEROFWAVE, 3)
                       .pattern(2, "x.......x.......")
                       .set(2, Dur, note("2n"))
                       .set(3, EFFECT, 13)
                       .set(3, DISTMODE2, 10)
                       .set(3, DISTDRIVE2, 4.0f)
                       .pattern(3, "....x.......x...")
                       .global(GLOBALMIXVOLUME, -4.0f)
                       .program);
    // Returned by value; addGroup takes the vector over, stamps the category on each program and
    // moves them into the bank.
    return list;
}

using Mode = engine::TriggerMode;
using Quantise = engine::PatternQuantisation;

std::vector<BramblewayProgram> gates()
{
    using namespace Stem;
    // Triplet Pulse writes 12 and 24 characters, matching GridNum 12 and 24 on its two lines;
    // characters past numBlocks would be dropped by the walk in pattern() and stepValues.
    std::vector<BramblewayProgram> list;

    // An accented sixteenth gate, with a straight and a half-time pattern to switch to; a dark copy on
    // the offbeats keeps the low end moving.
    list.push_back(Preset("Trance Gate")
                       .set(0, LINEVOLATTACK, 0.05f)
                       .set(0, LINEVOLDECAY, 0.35f)
                       .pattern(0, "x.xx.xx.x.xxx.xx")
                       .levels(1, 0, "9.57.68.9.576.68")
                       .inPattern(2, 0, "xxxxxxxxxxxxxxxx")
                       .levels(2, 0, "9565956595659565")
                       .inPattern(3, 0, "x...x.x.x...x.xx")
                       .set(1, FILTERTYPE, 0)
                       .set(1, CutOff, 350.0f)
                       .set(1, Q, 0.3f)
                       .set(1, Dur, note("8n"))
                       .pattern(1, "..x...x...x...x.")
                       .inPattern(2, 1, "..x...x...x...x.")
                       .inPattern(3, 1, "x.......x.......")
                       .program);

    // Two short gates swung hard and split left and right, ghost notes between the hits, and a
    // high-passed tick on every sixteenth.
    list.push_back(Preset("Swing Chop")
                       .set(0, Dur, note("32n"))
                       .set(0, LINEPAN, -0.45f)
                       .swing(0, 64.0f)
                       .pattern(0, "x.x.x..xx.x.x..x")
                       .levels(1, 0, "9.4.7..49.4.7..5")
                       .inPattern(2, 0, "x.x.xx.xx.x.xx.x")
                       .set(1, Dur, note("32n"))
                       .set(1, LINEPAN, 0.45f)
                       .swing(1, 64.0f)
                       .pattern(1, "..x.x.x...x.xx..")
                       .levels(1, 1, "..5.8.4...6.85..")
                       .inPattern(2, 1, "xx.x..x.xx.x..x.")
                       .set(2, FILTERTYPE, 2)
                       .set(2, CutOff, 5000.0f)
                       .set(2, Dur, note("64n"))
                       .swing(2, 64.0f)
                       .pattern(2, "xxxxxxxxxxxxxxxx")
                       .levels(1, 2, "6262626262626262")
                       .inPattern(2, 2, "xxxxxxxxxxxxxxxx")
                       .program);

    // Eighth-note triplets with a lilting accent, and a high triplet shimmer that comes and goes.
    list.push_back(Preset("Triplet Pulse")
                       .set(0, Speed, note("8nt"))
                       .set(0, GridNum, 12)
                       .set(0, LINEVOLDECAY, 0.5f)
                       .pattern(0, "x.xx.xx.xx.x")
                       .levels(1, 0, "9.56.56.56.7")
                       .inPattern(2, 0, "xxxxxxxxxxxx")
                       .levels(2, 0, "966966966966")
                       .set(1, Speed, note("16nt"))
                       .set(1, GridNum, 24)
                       .set(1, Dur, note("32n"))
                       .set(1, FILTERTYPE, 2)
                       .set(1, CutOff, 3000.0f)
                       .set(1, LINEPAN, 0.3f)
                       .pattern(1, "x.x.x.x.x.x.x.x.x.x.x.x.")
                       .chances(1, 1, "..7...6...8...7...6...5.")
                       .inPattern(2, 1, "xxxxxxxxxxxxxxxxxxxxxxxx")
                       .seed(31)
                       .program);

    // A sixteenth gate whose quiet notes only sometimes play, and a delay that now and then answers.
    list.push_back(Preset("Ghost Notes")
                       .set(0, LINEVOLDECAY, 0.4f)
                       .pattern(0, "x.xxx.xxx.xxx.xx")
                       .levels(1, 0, "x.34x.43x.34x.43")
                       .chances(1, 0, "..65..56..65..75")
                       .inPattern(2, 0, "x.x.x.x.x.x.x.x.")
                       .set(1, EFFECT, 2)
                       .set(1, DELAYSYNC, 1)
                       .set(1, DELAYTIMEDELAYSYNC, sync("1/16"))
                       .set(1, DELAYFEEDBACKDELAY, 0.3f)
                       .set(1, DELAYDREYWETDELAY, 0.5f)
                       .set(1, LINEPAN, 0.5f)
                       .pattern(1, ".......x.......x")
                       .chances(1, 1, ".......5.......7")
                       .inPattern(2, 1, "...x.......x....")
                       .seed(7)
                       .program);

    // Slow fades into every beat, the swell of a side-chained compressor; pattern 2 pumps in eighths.
    list.push_back(Preset("Pump")
                       .set(0, Speed, note("4n"))
                       .set(0, Dur, note("4n"))
                       .set(0, GridNum, 4)
                       .set(0, LINEVOLATTACK, 0.75f)
                       .set(0, LINEVOLDECAY, 0.05f)
                       .pattern(0, "xxxx")
                       .set(1, Speed, note("8n"))
                       .set(1, Dur, note("8n"))
                       .set(1, GridNum, 8)
                       .set(1, LINEVOLATTACK, 0.7f)
                       .set(1, LINEVOLDECAY, 0.05f)
                       .inPattern(2, 1, "xxxxxxxx")
                       .set(2, Speed, note("4n"))
                       .set(2, Dur, note("8n"))
                       .set(2, GridNum, 4)
                       .set(2, FILTERTYPE, 0)
                       .set(2, CutOff, 120.0f)
                       .pattern(2, "xxxx")
                       .levels(1, 2, "7777")
                       .inPattern(2, 2, "xxxx")
                       .program);
    // The gates follow the classics in the bank, in this order.
    return list;
}

// Polymeter Drift's strings are five, seven and eight characters long, matching GridNum 5, 7 and
// 8, so only those first blocks of each line are written and later blocks keep the constructor's
// state. Roll Call gives pattern 2 its rolls with repeats(2, ...), which touches the pattern store
// alone.
std::vector<BramblewayProgram> rhythm()
{
    using namespace Stem;
    // Shuffle Echo is the only preset here with chances() and the only one that calls seed().
    std::vector<BramblewayProgram> list;

    // Cycles of five, seven and eight steps drifting against each other, pulled together every four bars.
    list.push_back(Preset("Polymeter Drift")
                       .set(0, GridNum, 5)
                       .set(0, EFFECT, 2)
                       .set(0, DELAYSYNC, 1)
                       .set(0, DELAYTIMEDELAYSYNC, sync("1/8"))
                       .set(0, DELAYFEEDBACKDELAY, 0.35f)
                       .set(0, LINEPAN, -0.6f)
                       .pattern(0, "x.x..")
                       .levels(1, 0, "..6..")
                       .inPattern(2, 0, "xx.x.")
                       .set(1, GridNum, 7)
                       .set(1, FILTERTYPE, 1)
                       .set(1, CutOff, 1200.0f)
                       .set(1, Q, 0.6f)
                       .set(1, LINEPAN, 0.6f)
                       .pattern(1, "x..x.x.")
                       .levels(1, 1, "...7.5.")
                       .inPattern(2, 1, "x.x.x..")
                       .set(2, Speed, note("8n"))
                       .set(2, GridNum, 8)
                       .swing(2, 56.0f)
                       .pattern(2, "x..x..x.")
                       .inPattern(2, 2, "x.xx.x.x")
                       .global(GlobalRestncBar, 4)
                       .program);

    // A swung groove with an eighth-note delay thrown in by chance on the last steps of the beat.
    list.push_back(Preset("Shuffle Echo")
                       .swing(0, 66.0f)
                       .pattern(0, "x.xx..x.x.xx..x.")
                       .levels(1, 0, "9.56..7.9.56..6.")
                       .inPattern(2, 0, "x.x.x.x.x.xxx.x.")
                       .set(1, EFFECT, 2)
                       .set(1, DELAYSYNC, 1)
                       .set(1, DELAYTIMEDELAYSYNC, sync("1/8"))
                       .set(1, DELAYFEEDBACKDELAY, 0.5f)
                       .set(1, DELAYDREYWETDELAY, 0.6f)
                       .set(1, LINEPAN, 0.4f)
                       .swing(1, 66.0f)
                       .pattern(1, ".....x.......x.x")
                       .chances(1, 1, ".....6.......7.5")
                       .inPattern(2, 1, "...x...x...x...x")
                       .global(GLOBALDRYWET, 0.85f)
                       .seed(11)
                       .program);

    // Rolls of two, three and four notes inside steps, with crushed answers; pattern 2 is a fill that
    // rolls faster and louder to the bar line.
    list.push_back(Preset("Roll Call")
                       .pattern(0, "x.x.x.xxx.x.x.xx")
                       .repeats(1, 0, "......2.....3.44")
                       .levels(1, 0, "9.6.8.779.6.8.99")
                       .inPattern(2, 0, "xxxxxxxxxxxxxxxx")
                       .repeats(2, 0, "1111222233334444")
                       .levels(2, 0, "3344556677889999")
                       .set(1, EFFECT, 4)
                       .set(1, RATEDECIMATOR, 8.0f)
                       .set(1, BITDECIMATOR, 8)
                       .set(1, LINEPAN, -0.3f)
                       .pattern(1, "..x...x...x...x.")
                       .repeats(1, 1, "..2.......3.....")
                       .program);

    // Dotted eighths against the bar, a roomy backbeat and swung ticks over them.
    list.push_back(Preset("Dotted Bounce")
                       .set(0, Speed, note("8nd"))
                       .set(0, GridNum, 6)
                       .set(0, FILTERTYPE, 1)
                       .set(0, CutOff, 700.0f)
                       .set(0, Q, 0.5f)
                       .pattern(0, "xxxxxx")
                       .levels(1, 0, "968969")
                       .inPattern(2, 0, "x.xx.x")
                       .set(1, EFFECT, 1)
                       .set(1, REVERBROOMSIZE, 0.5f)
                       .set(1, REVERBWETLEVEL, 0.4f)
                       .set(1, Dur, note("8n"))
                       .pattern(1, "....x.......x...")
                       .inPattern(2, 1, "....x.......x..x")
                       .set(2, Dur, note("32n"))
                       .set(2, FILTERTYPE, 2)
                       .set(2, CutOff, 6000.0f)
                       .swing(2, 60.0f)
                       .pattern(2, "xxxxxxxxxxxxxxxx")
                       .levels(1, 2, "3636363636363636")
                       .inPattern(2, 2, "x.x.x.x.x.x.x.x.")
                       .program);
    // The rhythm group follows the gates.
    return list;
}

std::vector<BramblewayProgram> filters()
{
    using namespace Stem;
    // None of these presets uses chances, so none of them calls seed().
    std::vector<BramblewayProgram> list;

    // A resonant low-pass plucked by its envelope on every note, opening and closing over two bars, with
    // a plain quarter-note pulse below it.
    list.push_back(Preset("Filter Sequence")
                       .set(0, GridNum, 32)
                       .set(0, FILTERTYPE, 0)
                       .set(0, CutOff, 220.0f)
                       .set(0, Q, 0.88f)
                       .set(0, ENVNAME, 0.8f)
                       .set(0, DECAYNAME, 0.12f)
                       .set(0, SUSTAINNAME, 0.05f)
                       .swing(0, 57.0f)
                       .pattern(0, "x.xxx.x.xx.x.xxxx.xx.x.xxx.x.x.x")
                       .levels(1, 0, "9.57x.6.96.7.58x9.57.6.96x.7.8.6")
                       .inPattern(2, 0, "x..x..x...x..x..x..x..x...x..x..")
                       .curve(0, CutOff, {{0.0f, -0.6f}, {0.5f, 0.3f}, {1.0f, -0.6f}})
                       .set(1, Speed, note("4n"))
                       .set(1, Dur, note("8n"))
                       .set(1, GridNum, 4)
                       .pattern(1, "xxxx")
                       .levels(1, 1, "6666")
                       .inPattern(2, 1, "xxxx")
                       .global(GlobalRestncBar, 2)
                       .program);

    // A band-pass swept by an eighth-note LFO, the sound of a wah pedal, over a tremolo on the top.
    list.push_back(Preset("Wah Steps")
                       .set(0, Speed, note("8n"))
                       .set(0, Dur, note("8n"))
                       .set(0, GridNum, 8)
                       .set(0, FILTERTYPE, 1)
                       .set(0, CutOff, 900.0f)
                       .set(0, Q, 0.75f)
                       .set(0, LFOSYNC, 1)
                       .set(0, LFOSYNCFREQ, sync("1/8"))
                       .set(0, LFODEPTH, 4.0f)
                       .pattern(0, "xxxxxxxx")
                       .levels(1, 0, "97979797")
                       .inPattern(2, 0, "x.x.x.x.")
                       .set(1, EFFECT, 11)
                       .set(1, TREMOLOSYNC, 1)
                       .set(1, TREMOLOFREQSYNC, sync("1/16"))
                       .set(1, TREMOLODEPTH, 0.8f)
                       .set(1, FILTERTYPE, 2)
                       .set(1, CutOff, 2500.0f)
                       .set(1, LINEPAN, 0.4f)
                       .swing(1, 58.0f)
                       .pattern(1, "..x...x...x...x.")
                       .inPattern(2, 1, "xxxxxxxxxxxxxxxx")
                       .program);

    // The track split in three bands with a rhythm each: lows on the beat, phased mids on the offbeats,
    // swung highs wandering across the field.
    list.push_back(Preset("Split Bands")
                       .set(0, Speed, note("4n"))
                       .set(0, Dur, note("8n"))
                       .set(0, GridNum, 4)
                       .set(0, FILTERTYPE, 0)
                       .set(0, CutOff, 150.0f)
                       .pattern(0, "xxxx")
                       .inPattern(2, 0, "x.x.")
                       .set(1, Speed, note("8n"))
                       .set(1, GridNum, 8)
                       .set(1, EFFECT, 6)
                       .set(1, PHASERRATE, 0.3f)
                       .set(1, FILTERTYPE, 1)
                       .set(1, CutOff, 900.0f)
                       .set(1, Q, 0.4f)
                       .pattern(1, ".x.x.x.x")
                       .inPattern(2, 1, "xxxxxxxx")
                       .set(2, FILTERTYPE, 2)
                       .set(2, CutOff, 5000.0f)
                       .swing(2, 62.0f)
                       .pattern(2, "x.xxx.xxx.xxx.xx")
                       .levels(1, 2, "9.54x.54x.54x.54")
                       .inPattern(2, 2, "x.x.x.x.x.x.x.x.")
                       .curve(2, LINEPAN, {{0.0f, -0.8f}, {0.5f, 0.8f}, {1.0f, -0.8f}})
                       .program);
    // Filters follow rhythm.
    return list;
}

std::vector<BramblewayProgram> buildsAndDrops()
{
    using namespace Stem;
    std::vector<BramblewayProgram> list;

    // Two bars that climb: a high-pass opening upwards, notes getting louder and rolling faster, a
    // reverb wash on the last beats. Pattern 2 is the calm before it, pattern 3 the final roll.
    list.push_back(Preset("Riser")
                       .set(0, GridNum, 32)
                       .set(0, Dur, note("32n"))
                       .set(0, FILTERTYPE, 2)
                       .set(0, CutOff, 200.0f)
                       .curve(0, CutOff, {{0.0f, -0.9f}, {1.0f, 0.7f}})
                       .pattern(0, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")
                       .repeats(1, 0, "11111111111111112222222233334444")
                       .levels(1, 0, "33334444555566667777888899999999")
                       .inPattern(2, 0, "x...x...x...x...x...x...x...x...")
                       .inPattern(3, 0, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")
                       .repeats(3, 0, "44444444444444444444444444444444")
                       .set(1, EFFECT, 1)
                       .set(1, GridNum, 32)
                       .set(1, Dur, note("8n"))
                       .set(1, REVERBROOMSIZE, 0.9f)
                       .set(1, REVERBWETLEVEL, 0.8f)
                       .set(1, REVERBDRYLEVEL, 0.0f)
                       .set(1, REVERBWIDTH, 1.0f)
                       .pattern(1, "........................x.x.x.x.")
                       .inPattern(3, 1, "x.......x.......x.......x.......")
                       .global(GlobalRestncBar, 2)
                       .program);

    // Three bars of the groove, then a bar of only the low end while a reverb throw and a pitch dive
    // fall into the gap. Pattern 2 plays on without the drop.
    list.push_back(Preset("Drop Out")
                       .set(0, Speed, note("8n"))
                       .set(0, Dur, note("8n"))
                       .set(0, GridNum, 32)
                       .pattern(0, "xxxxxxxxxxxxxxxxxxxxxxxx........")
                       .inPattern(2, 0, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")
                       .set(1, EFFECT, 1)
                       .set(1, Speed, note("8n"))
                       .set(1, Dur, note("4n"))
                       .set(1, GridNum, 32)
                       .set(1, REVERBROOMSIZE, 0.9f)
                       .set(1, REVERBWETLEVEL, 0.9f)
                       .set(1, REVERBDRYLEVEL, 0.0f)
                       .pattern(1, "......................xx........")
                       .set(2, EFFECT, 7)
                       .set(2, Speed, note("8n"))
                       .set(2, Dur, note("2n"))
                       .set(2, GridNum, 32)
                       .set(2, PITCHSLIDEVALUE, -1.0f)
                       .pattern(2, "........................x.......")
                       .set(3, Speed, note("4n"))
                       .set(3, Dur, note("8n"))
                       .set(3, FILTERTYPE, 0)
                       .set(3, CutOff, 120.0f)
                       .pattern(3, "............xxxx")
                       .global(GlobalRestncBar, 4)
                       .program);

    // The groove at half speed: darker eighths over two bars, an octave-down answer and a long reverb
    // on the third beat.
    list.push_back(Preset("Half-Time Drop")
                       .set(0, Speed, note("8n"))
                       .set(0, Dur, note("8n"))
                       .set(0, FILTERTYPE, 0)
                       .set(0, CutOff, 1200.0f)
                       .pattern(0, "x..x..x.x..x..x.")
                       .inPattern(2, 0, "x.x.x.x.x.x.x.x.")
                       .set(1, EFFECT, 7)
                       .set(1, PITCHMUSICALSET, 1)
                       .set(1, PITCHMUSICALOCTAVE, -1)
                       .set(1, Speed, note("8n"))
                       .set(1, Dur, note("8n"))
                       .pattern(1, "....x.......x...")
                       .inPattern(2, 1, "....x.......x.x.")
                       .set(2, EFFECT, 1)
                       .set(2, Speed, note("4n"))
                       .set(2, Dur, note("4n"))
                       .set(2, GridNum, 8)
                       .set(2, REVERBROOMSIZE, 0.85f)
                       .set(2, REVERBWETLEVEL, 0.7f)
                       .set(2, REVERBWIDTH, 1.0f)
                       .pattern(2, "..x...x.")
                       .global(GlobalRestncBar, 2)
                       .program);
    // Builds and drops follow filters.
    return list;
}

std::vector<BramblewayProgram> glitch()
{
    using namespace Stem;
    std::vector<BramblewayProgram> list;

    // Slices that stutter only sometimes, between dry steps that fill the gaps, and a rare octave jump.
    list.push_back(Preset("Chance Stutter")
                       .set(0, EFFECT, 9)
                       .set(0, REPEATERDIVIDE, 32)
                       .set(0, REPEATERWINDOW, 0.1f)
                       .set(0, Dur, note("8n"))
                       .pattern(0, "x...x.x.x...x.xx")
                       .chances(1, 0, "5...7.4.6...5.45")
                       .inPattern(2, 0, "x.x.x.x.x.x.x.x.")
                       .chances(2, 0, "6.6.6.6.6.6.6.6.")
                       .set(1, Dur, note("16n"))
                       .pattern(1, ".xxx.x.x.xxx.x..")
                       .inPattern(2, 1, ".x.x.x.x.x.x.x.x")
                       .set(2, EFFECT, 7)
                       .set(2, PITCHMUSICALSET, 1)
                       .set(2, PITCHMUSICALOCTAVE, 1)
                       .set(2, LINEPAN, 0.4f)
                       .pattern(2, "..x.....x.....x.")
                       .chances(1, 2, "..3.....3.....4.")
                       .seed(23)
                       .program);

    // Thirty-second notes through a bit-crusher that flicker in and out, rolls among them, and a folded
    // distortion on the beat.
    list.push_back(Preset("Bit Flicker")
                       .set(0, EFFECT, 4)
                       .set(0, RATEDECIMATOR, 18.0f)
                       .set(0, BITDECIMATOR, 5)
                       .set(0, CUTOFFDECIMATOR, 8000.0f)
                       .set(0, Speed, note("32n"))
                       .set(0, Dur, note("32n"))
                       .set(0, GridNum, 32)
                       .pattern(0, "xx.xxx.xx.xxxx.xxx.xx.xxx.xxxx.x")
                       .chances(1, 0, ".6.5.7.6..4.8..6.5.7..6.4..5.7..")
                       .repeats(1, 0, "..........2.........3.......2...")
                       .inPattern(2, 0, "x...x...x...x...x...x...x...xxxx")
                       .set(1, EFFECT, 5)
                       .set(1, DISTMODE, 5)
                       .set(1, DISTDRIVE, 15.0f)
                       .set(1, DISTMIX, 0.6f)
                       .set(1, Speed, note("4n"))
                       .set(1, GridNum, 4)
                       .pattern(1, "x.x.")
                       .inPattern(2, 1, "xxxx")
                       .global(GLOBALMIXVOLUME, -5.0f)
                       .seed(5)
                       .program);

    // The tape jumps an octave up, then down, a reversed-sounding slice jumps in, and the up-jumps glide.
    list.push_back(Preset("Tape Jumps")
                       .set(0, EFFECT, 7)
                       .set(0, PITCHVALUE, 1.0f)
                       .set(0, PITCHSLIDEVALUE, 0.6f)
                       .set(0, LINEPAN, -0.3f)
                       .pattern(0, "...x.....x.....x")
                       .chances(1, 0, "...7.....8......")
                       .set(1, EFFECT, 7)
                       .set(1, PITCHVALUE, -1.0f)
                       .set(1, LINEPAN, 0.3f)
                       .pattern(1, ".x.....x.....x..")
                       .set(2, Dur, note("16n"))
                       .pattern(2, "x.x.xx.x.xx.x.x.")
                       .inPattern(2, 2, "x.x.x.x.x.x.x.x.")
                       .inPattern(2, 0, ".......x.......x")
                       .inPattern(2, 1, "...x.......x....")
                       .set(3, EFFECT, 9)
                       .set(3, REPEATERTYPE, 1)
                       .set(3, REPEATERDIVIDE, 16)
                       .set(3, Dur, note("8n"))
                       .pattern(3, "...........x....")
                       .repeats(1, 3, "...........2....")
                       .seed(19)
                       .program);
    // Glitch follows builds and drops.
    return list;
}

// Reverb Throws and Ping Pong use chances and set a seed; Shimmer Wash and Dub Chords use neither.
std::vector<BramblewayProgram> space()
{
    using namespace Stem;
    std::vector<BramblewayProgram> list;

    // The dry track stays; single steps are thrown into a big hall and a triplet delay.
    list.push_back(Preset("Reverb Throws")
                       .set(0, EFFECT, 1)
                       .set(0, REVERBROOMSIZE, 0.92f)
                       .set(0, REVERBDAMPING, 0.3f)
                       .set(0, REVERBWIDTH, 1.0f)
                       .set(0, REVERBWETLEVEL, 0.9f)
                       .set(0, REVERBDRYLEVEL, 0.0f)
                       .set(0, Dur, note("8n"))
                       .pattern(0, "...x.......x..x.")
                       .chances(1, 0, "..............7.")
                       .inPattern(2, 0, "x...............")
                       .set(1, EFFECT, 2)
                       .set(1, DELAYSYNC, 1)
                       .set(1, DELAYTIMEDELAYSYNC, sync("1/6"))
                       .set(1, DELAYFEEDBACKDELAY, 0.55f)
                       .set(1, DELAYDREYWETDELAY, 0.8f)
                       .set(1, LINEPAN, 0.5f)
                       .pattern(1, "......x.........")
                       .inPattern(2, 1, "......x.......x.")
                       .global(GLOBALDRYWET, 0.55f)
                       .seed(3)
                       .program);

    // Echoes bouncing between the far left and the far right, and a triplet echo in the middle.
    list.push_back(Preset("Ping Pong")
                       .set(0, EFFECT, 2)
                       .set(0, DELAYSYNC, 1)
                       .set(0, DELAYTIMEDELAYSYNC, sync("1/8"))
                       .set(0, DELAYFEEDBACKDELAY, 0.55f)
                       .set(0, DELAYDREYWETDELAY, 0.7f)
                       .set(0, LINEPAN, -1.0f)
                       .pattern(0, "x.......x.......")
                       .inPattern(2, 0, "x...x...x...x...")
                       .set(1, EFFECT, 2)
                       .set(1, DELAYSYNC, 1)
                       .set(1, DELAYTIMEDELAYSYNC, sync("1/8"))
                       .set(1, DELAYFEEDBACKDELAY, 0.55f)
                       .set(1, DELAYDREYWETDELAY, 0.7f)
                       .set(1, LINEPAN, 1.0f)
                       .pattern(1, "....x.......x...")
                       .inPattern(2, 1, "..x...x...x...x.")
                       .set(2, EFFECT, 2)
                       .set(2, DELAYSYNC, 1)
                       .set(2, DELAYTIMEDELAYSYNC, sync("1/6"))
                       .set(2, DELAYFEEDBACKDELAY, 0.4f)
                       .pattern(2, "......x.......x.")
                       .chances(1, 2, "..............6.")
                       .global(GLOBALDRYWET, 0.65f)
                       .seed(13)
                       .program);

    // Octave-up swells on the bar into a bright endless room, and slow chorus on the offbeats.
    list.push_back(Preset("Shimmer Wash")
                       .set(0, EFFECT, 7)
                       .set(0, PITCHMUSICALSET, 1)
                       .set(0, PITCHMUSICALOCTAVE, 1)
                       .set(0, Dur, note("2n"))
                       .set(0, LINEVOLATTACK, 0.4f)
                       .set(0, LINEVOLDECAY, 0.4f)
                       .set(0, LINEPAN, -0.3f)
                       .pattern(0, "x.......x.......")
                       .levels(1, 0, "6.......6.......")
                       .set(1, EFFECT, 1)
                       .set(1, REVERBROOMSIZE, 0.97f)
                       .set(1, REVERBDAMPING, 0.15f)
                       .set(1, REVERBWIDTH, 1.0f)
                       .set(1, REVERBWETLEVEL, 1.0f)
                       .set(1, REVERBDRYLEVEL, 0.0f)
                       .set(1, Dur, note("4n"))
                       .set(1, LINEPAN, 0.3f)
                       .pattern(1, "x...x...x...x...")
                       .inPattern(2, 1, "x.......x.......")
                       .set(2, EFFECT, 3)
                       .set(2, CHORUSRATE, 0.2f)
                       .set(2, CHORUSDEPTH, 0.7f)
                       .set(2, CHORUSDELAY, 12.0f)
                       .set(2, CHORUSFEEDBACK, 0.2f)
                       .set(2, CHORUSMIX, 0.6f)
                       .set(2, Dur, note("8n"))
                       .pattern(2, "..x...x...x...x.")
                       .inPattern(2, 2, "..x...x...x...x.")
                       .global(GLOBALDRYWET, 0.6f)
                       .program);

    // Band-passed offbeat stabs into a long triplet echo, a room on the backbeat and the kick kept dry.
    list.push_back(Preset("Dub Chords")
                       .set(0, EFFECT, 2)
                       .set(0, DELAYSYNC, 1)
                       .set(0, DELAYTIMEDELAYSYNC, sync("1/6"))
                       .set(0, DELAYFEEDBACKDELAY, 0.65f)
                       .set(0, DELAYDREYWETDELAY, 0.6f)
                       .set(0, FILTERTYPE, 1)
                       .set(0, CutOff, 900.0f)
                       .set(0, Q, 0.5f)
                       .set(0, Dur, note("32n"))
                       .swing(0, 58.0f)
                       .pattern(0, "..x...x...x...x.")
                       .inPattern(2, 0, "..x..x....x..x..")
                       .set(1, EFFECT, 1)
                       .set(1, REVERBROOMSIZE, 0.8f)
                       .set(1, REVERBDAMPING, 0.6f)
                       .pattern(1, "....x.......x...")
                       .inPattern(2, 1, "....x.......x...")
                       .set(2, Speed, note("4n"))
                       .set(2, Dur, note("8n"))
                       .set(2, GridNum, 4)
                       .set(2, FILTERTYPE, 0)
                       .set(2, CutOff, 180.0f)
                       .pattern(2, "xxxx")
                       .inPattern(2, 2, "x.x.")
                       .program);
    // Space follows glitch.
    return list;
}

// Played with notes or hits; the name says what to play.
std::vector<BramblewayProgram> live()
{
    using namespace Stem;
    // Notes are given by name through key(), hit lines by the numbers 60 and 61. Scene Switch
    // passes key("C1"), the same 36 as patternChanges' default. Held Gate and One Shot Roll put
    // both lines on one key, so one key drives both lines; Restart Chops gives each of its three
    // lines a key of its own.
    std::vector<BramblewayProgram> list;

    // Four scenes of one groove on four keys, each taking over at the next bar: quarters, eighths with
    // an echo, a filtered sixteenth run, a break of rolls.
    list.push_back(Preset("Scene Switch (notes C1-D#1)")
                       .patternChanges(Quantise::bar, key("C1"))
                       .set(0, Dur, note("8n"))
                       .pattern(0, "x...x...x...x...")
                       .inPattern(2, 0, "x.x.x.x.x.x.x.x.")
                       .set(1, EFFECT, 2)
                       .set(1, DELAYSYNC, 1)
                       .set(1, DELAYTIMEDELAYSYNC, sync("1/8"))
                       .set(1, DELAYFEEDBACKDELAY, 0.45f)
                       .set(1, LINEPAN, 0.4f)
                       .inPattern(2, 1, "......x.......x.")
                       .inPattern(4, 1, "x...............")
                       .set(2, FILTERTYPE, 0)
                       .set(2, CutOff, 500.0f)
                       .set(2, Q, 0.8f)
                       .set(2, ENVNAME, 0.6f)
                       .set(2, DECAYNAME, 0.1f)
                       .set(2, SUSTAINNAME, 0.1f)
                       .inPattern(3, 2, "xx.xx.xx.xx.x.xx")
                       .levels(3, 2, "96.86.96.86.8.97")
                       .set(3, EFFECT, 9)
                       .set(3, REPEATERDIVIDE, 16)
                       .set(3, Dur, note("8n"))
                       .inPattern(4, 3, "x.......x.x.x.x.")
                       .repeats(4, 3, "........2.3.4.4.")
                       .program);

    // Each kick restarts a plucked low-pass figure and a short echo; ticks run on with the host.
    list.push_back(Preset("Kick Follower (hits)")
                       .hits(-10.0f, 150.0f)
                       .trigger(0, Mode::hit, 60)
                       .set(0, GridNum, 4)
                       .set(0, FILTERTYPE, 0)
                       .set(0, CutOff, 300.0f)
                       .set(0, Q, 0.7f)
                       .set(0, ENVNAME, 0.6f)
                       .set(0, DECAYNAME, 0.1f)
                       .pattern(0, "x.x.")
                       .levels(1, 0, "9.5.")
                       .trigger(1, Mode::hit, 61)
                       .set(1, GridNum, 4)
                       .set(1, EFFECT, 2)
                       .set(1, DELAYSYNC, 1)
                       .set(1, DELAYTIMEDELAYSYNC, sync("1/16"))
                       .set(1, DELAYFEEDBACKDELAY, 0.4f)
                       .set(1, Dur, note("32n"))
                       .set(1, LINEPAN, 0.5f)
                       .pattern(1, "..x.")
                       .set(2, FILTERTYPE, 2)
                       .set(2, CutOff, 3000.0f)
                       .set(2, Dur, note("32n"))
                       .pattern(2, "x.x.x.x.x.x.x.x.")
                       .levels(1, 2, "5.5.5.5.5.5.5.5.")
                       .global(GLOBALDRYWET, 0.8f)
                       .program);

    // Hold the key for a thirty-second stutter and a pulsing low-pass; let go and only the dry track
    // plays. Play softer for less.
    list.push_back(Preset("Held Gate (note C3)")
                       .trigger(0, Mode::noteGate, key("C3"))
                       .set(0, Speed, note("32n"))
                       .set(0, Dur, note("32n"))
                       .set(0, GridNum, 8)
                       .pattern(0, "xx.xx.x.")
                       .levels(1, 0, "96.86.7.")
                       .trigger(1, Mode::noteGate, key("C3"))
                       .set(1, Speed, note("8n"))
                       .set(1, Dur, note("8n"))
                       .set(1, GridNum, 4)
                       .set(1, FILTERTYPE, 0)
                       .set(1, CutOff, 600.0f)
                       .set(1, Q, 0.6f)
                       .set(1, LFOSYNC, 1)
                       .set(1, LFOSYNCFREQ, sync("1/4"))
                       .set(1, LFODEPTH, 3.0f)
                       .pattern(1, "xxxx")
                       .global(GLOBALDRYWET, 0.75f)
                       .program);

    // Each key press plays a half-bar roll once, louder and faster to its end, into a splash of reverb.
    list.push_back(Preset("One Shot Roll (note D3)")
                       .trigger(0, Mode::oneShot, key("D3"))
                       .set(0, Speed, note("32n"))
                       .set(0, Dur, note("32n"))
                       .pattern(0, "xxxxxxxxxxxxxxxx")
                       .repeats(1, 0, "1111111122223344")
                       .levels(1, 0, "4455667788899999")
                       .trigger(1, Mode::oneShot, key("D3"))
                       .set(1, EFFECT, 1)
                       .set(1, Speed, note("32n"))
                       .set(1, Dur, note("4n"))
                       .set(1, REVERBROOMSIZE, 0.9f)
                       .set(1, REVERBWETLEVEL, 0.8f)
                       .set(1, REVERBDRYLEVEL, 0.0f)
                       .pattern(1, "...............x")
                       .fixedVelocity(1)
                       .global(GLOBALDRYWET, 0.6f)
                       .program);

    // Three keys, three lines, each started from its first step by its own key: a repeater, an octave
    // below, a fading thirty-second burst.
    list.push_back(Preset("Restart Chops (notes C3 D3 E3)")
                       .trigger(0, Mode::noteRestart, key("C3"))
                       .set(0, EFFECT, 9)
                       .set(0, REPEATERDIVIDE, 16)
                       .set(0, GridNum, 8)
                       .set(0, Dur, note("8n"))
                       .pattern(0, "x...x...")
                       .trigger(1, Mode::noteRestart, key("D3"))
                       .set(1, EFFECT, 7)
                       .set(1, PITCHMUSICALSET, 1)
                       .set(1, PITCHMUSICALOCTAVE, -1)
                       .set(1, GridNum, 8)
                       .set(1, Dur, note("8n"))
                       .set(1, LINEPAN, -0.4f)
                       .pattern(1, "x.x.x.x.")
                       .trigger(2, Mode::noteRestart, key("E3"))
                       .set(2, Speed, note("32n"))
                       .set(2, Dur, note("32n"))
                       .set(2, LINEPAN, 0.4f)
                       .pattern(2, "xxxxxxxxxxxxxxxx")
                       .levels(1, 2, "9876543298765432")
                       .program);

    // Every hit echoes in triplets on the left and blooms into a room on the right.
    list.push_back(Preset("Hit Echo (hits)")
                       .hits(-14.0f, 80.0f)
                       .trigger(0, Mode::hit, 60)
                       .set(0, EFFECT, 2)
                       .set(0, DELAYSYNC, 1)
                       .set(0, DELAYTIMEDELAYSYNC, sync("1/6"))
                       .set(0, DELAYFEEDBACKDELAY, 0.6f)
                       .set(0, DELAYDREYWETDELAY, 0.8f)
                       .set(0, GridNum, 8)
                       .set(0, Dur, note("32n"))
                       .set(0, LINEPAN, -0.5f)
                       .pattern(0, "x.......")
                       .trigger(1, Mode::hit, 61)
                       .set(1, EFFECT, 1)
                       .set(1, GridNum, 8)
                       .set(1, Dur, note("8n"))
                       .set(1, REVERBROOMSIZE, 0.8f)
                       .set(1, LINEPAN, 0.5f)
                       .pattern(1, "....x...")
                       .global(GLOBALDRYWET, 0.6f)
                       .program);
    // Live is the last group in the bank.
    return list;
}

// Stamps each program with the group name and moves it into the bank in the group's own order.
// presets is taken by value, so the moved-from programs are dropped with it when the function
// returns.
void addGroup(std::vector<BramblewayProgram>& bank, const juce::String& group,
              std::vector<BramblewayProgram> presets)
{
    for (auto& preset : presets)
    {
        // The category is set before the move so it travels with the program into the bank.
        preset.category = group;
        bank.push_back(std::move(preset));
    }
}

// The classics first and in their order, the newer groups after them.
std::vector<BramblewayProgram> factoryPresets()
{
    std::vector<BramblewayProgram> bank;
    // Each group function builds its list afresh on every call, so calling factoryPresets() twice
    // gives two equal but separate banks.
    addGroup(bank, "Classics", classics());
    addGroup(bank, "Gates", gates());
    addGroup(bank, "Rhythm", rhythm());
    addGroup(bank, "Filters", filters());
    addGroup(bank, "Builds and Drops", buildsAndDrops());
    addGroup(bank, "Glitch", glitch());
    addGroup(bank, "Space", space());
    addGroup(bank, "Live", live());
    return bank;
}

// A linear search through every description for the one whose id matches, read from the preset
// with presets::plainValueIn. An unknown id stops a debug build at jassertfalse and otherwise
// returns 0, which featuresOf would report as "swing 0 %".
float plainValue(const BramblewayProgram& preset, const juce::String& id)
{
    for (const auto& description : parameterDescriptions())
        if (description.id == id)
            return presets::plainValueIn(preset, description);
    jassertfalse;
    return 0.0f;
}

// What of the patterns, step values, swing and triggers a preset uses, in a few words for the gallery.
juce::String featuresOf(const BramblewayProgram& preset)
{
    // Entries appear in the order they are first found, each once: the count of patterns first,
    // then levels, chance, repeats, drawn curves, swing and trigger modes as they turn up.
    juce::StringArray uses;
    // Counts the patterns with at least one step on, whatever values those steps hold.
    int patternsWithSteps = 0;
    for (const auto& pattern : preset.patterns)
    {
        bool holdsSteps = false;
        // Only steps that are on are read, so a step that is off with a level of 50 adds nothing.
        for (const auto& line : pattern)
            for (const auto& step : line)
                if (step.on)
                {
                    holdsSteps = true;
                    // 100 for level and chance and 1 for repeats are taken as unchanged; any other
                    // value on a step that is on names its feature once, however many steps carry
                    // it.
                    if (step.value.level != 100)
                        uses.addIfNotAlreadyThere("levels");
                    if (step.value.chance != 100)
                        uses.addIfNotAlreadyThere("chance");
                    if (step.value.repeats != 1)
                        uses.addIfNotAlreadyThere("repeats");
                }
        // A pattern adds one however many of its steps are on.
        patternsWithSteps += holdsSteps ? 1 : 0;
    }
    // Put in front of whatever else was found: "3 patterns, levels, chance"; one pattern reads "1
    // pattern" and none reads "0 patterns".
    uses.insert(0, juce::String(patternsWithSteps) + (patternsWithSteps == 1 ? " pattern" : " patterns"));
    // A curve counts as drawn when it has points and differs from flat. curve(line, stem, {{0.0f,
    // 0.0f}, {1.0f, 0.0f}}) stores exactly the points of flat and so is not counted, while any
    // other drawn line is, once for the whole preset.
    for (const auto& line : preset.automation)
        for (const auto& curve : line)
            if (!curve.empty() && curve != flat)
                uses.addIfNotAlreadyThere("drawn curves");
    for (int line = 0; line < numLines; ++line)
    {
        // 50 is taken as straight; any other value is rounded for the text, so 64 reads "swing 64
        // %". Two lines both at 64 add one entry; lines at 60 and 64 add two.
        if (const float swing = plainValue(preset, appendedParameterID(Appended::SWING, line));
            swing != 50.0f)
            uses.addIfNotAlreadyThere("swing " + juce::String(juce::roundToInt(swing)) + " %");
        // The mode is read as a float and rounded to the enumerator's number, which then indexes
        // triggerModeChoices; every mode but host adds its name there in lower case, so two lines
        // in hit mode add the entry once.
        if (const int mode =
                juce::roundToInt(plainValue(preset, appendedParameterID(Appended::TRIGMODE, line)));
            mode != (int) Mode::host)
            uses.addIfNotAlreadyThere(triggerModeChoices[mode].toLowerCase());
    }
    // Joined with ", " into one line for the summary.
    return uses.joinIntoString(", ");
}
} // namespace

// Two uses, each with exactly one argument: "--summary" prints the bank to standard output, and
// anything else is taken as the path of the file to write.
int main(int argc, char* argv[])
{
    // Tested before the argument count, so the single argument "--summary" prints the summary
    // instead of writing a file of that name.
    if (argc == 2 && juce::String(argv[1]) == "--summary")
    {
        // One line per preset, in bank order, with tabs between the group, the name and the
        // features string from featuresOf.
        for (const auto& preset : factoryPresets())
            std::cout << preset.category << "\t" << preset.name << "\t" << featuresOf(preset) << "\n";
        return 0;
    }
    // No argument or more than one: the usage goes to standard error and the exit code is 2.
    if (argc != 2)
    {
        std::cerr
            << "usage: brambleway-factory-presets OUTPUT.json\n"
               "       brambleway-factory-presets --summary   (group, name and features, one line each)\n";
        return 2;
    }
    // The argument is read as UTF-8 and resolved against the current working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    // The whole bank is built here and handed to presets::writeFile in one call; a false return
    // ends the run with nothing else tried.
    if (!presets::writeFile(file, factoryPresets()))
    {
        std::cerr << "brambleway-factory-presets: cannot write " << file.getFullPathName() << "\n";
        // Exit code 1 marks a failed write, kept apart from 2 for wrong usage.
        return 1;
    }
    // 0 only after writeFile has reported success.
    return 0;
}
