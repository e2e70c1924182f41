/*
 * Defines every parameter's kind, range, default and ID, and the fixed order they are created in.
 * Small helpers fill ParameterSpec aggregates. Three spec tables cover per-line settings, globals
 * and appended parameters. describeParameters walks those tables once to build one
 * ParameterDescription per parameter, whose position is its index in creation order. Lookups by ID
 * and by stem are lazily built static tables over that list, and makeParameter turns a spec into
 * the matching JUCE parameter class. All tables are function-local statics, built on first use and
 * then shared read-only.
 */
#include "ParameterLayout.h"

#include <unordered_map>

namespace
{
using K = ParameterKind;

// Each helper fills the aggregate in field order: stem, kind, minimum, maximum, default, choices,
// step, skew. A field left out keeps its default, so real() steps by 0.01 with skew 1.
ParameterSpec boolean(int stem, bool on = false)
{
    return {stem, K::boolean, 0.0f, 1.0f, on ? 1.0f : 0.0f};
}
ParameterSpec integer(int stem, int lo, int hi, int def)
{
    return {stem, K::integer, (float) lo, (float) hi, (float) def, nullptr, 1.0f};
}
ParameterSpec choice(int stem, const juce::StringArray& items, int def)
{
    // Choices are stored as indices 0 to count minus 1, so four items span 0 to 3. The StringArray
    // must outlive the spec, because only its address is kept.
    return {stem, K::choice, 0.0f, (float) (items.size() - 1), (float) def, &items, 1.0f};
}
ParameterSpec real(int stem, float lo, float hi, float def)
{
    return {stem, K::real, lo, hi, def};
}
ParameterSpec skewed(int stem, float lo, float hi, float def, float step, float skew)
{
    return {stem, K::real, lo, hi, def, nullptr, step, skew};
}
ParameterSpec meta(int stem, float lo, float hi, float def)
{
    return {stem, K::metaReal, lo, hi, def};
}

// Skews that put the geometric mean of the range at the middle of the knob.
constexpr float cutOffSkew = 0.19889385f;
// For 100 to 20000 Hz: 100 + 19900 × 0.5^(1/0.25507) ≈ 1414 Hz, which is sqrt(100 × 20000).
constexpr float highCutSkew = 0.25506973f;

// Takes the spec by value and returns the copy. A captureless lambda converts to the plain
// function pointer that lineDefault needs.
ParameterSpec withLineDefault(ParameterSpec spec, float (*lineDefault)(int))
{
    spec.lineDefault = lineDefault;
    return spec;
}
} // namespace

const std::vector<ParameterSpec>& perLineParameterSpecs()
{
    using namespace Stem;
    // Built once on first call. Each entry becomes one parameter per line, in this order, so
    // inserting or reordering an entry shifts every later position and ID assignment.
    static const std::vector<ParameterSpec> specs{
        choice(Speed, myNotetUnitSA, 13),
        choice(Dur, myNotetUnitSA, 13),
        integer(GridNum, 1, 32, 16),
        real(LineVolume, -100.0f, 6.0f, -3.0f),
        real(LINEPAN, -1.0f, 1.0f, 0.0f),
        // A new instance shows REVERB, DELAY, CHORUS-FLANGER, DECIMATOR and Obs-DIST.
        withLineDefault(choice(EFFECT, effectChoicesStr, 1), [](int line) { return (float) (line + 1); }),
        withLineDefault(skewed(CutOff, 20.0f, 20000.0f, 200.0f, 1.0f, cutOffSkew),
                        [](int line) { return 200.0f * (float) (1 << line); }),
        real(Q, 0.01f, 0.99f, 0.2f),
        real(ATTACKNAME, 0.001f, 1.0f, 0.001f),
        skewed(DECAYNAME, 0.001f, 1.0f, 0.2f, 0.01f, 1.5f),
        real(SUSTAINNAME, 0.001f, 1.0f, 0.7f),
        real(RELEASENAME, 0.1f, 5.0f, 0.1f),
        real(ENVNAME, 0.0f, 0.9f, 0.1f),
        choice(FILTERTYPE, filterChoicesStr, 3),
        real(CHORUSRATE, 0.0f, 30.0f, 0.5f),
        real(CHORUSDEPTH, 0.0f, 1.0f, 0.3f),
        real(CHORUSDELAY, 0.0f, 50.0f, 0.1f),
        real(CHORUSFEEDBACK, -0.99f, 0.99f, 0.6f),
        real(CHORUSMIX, 0.0f, 1.0f, 1.0f),
        real(REVERBROOMSIZE, 0.0f, 1.0f, 0.3f),
        real(REVERBDAMPING, 0.0f, 1.0f, 0.4f),
        real(REVERBWETLEVEL, 0.0f, 1.0f, 0.5f),
        real(REVERBDRYLEVEL, 0.0f, 1.0f, 0.5f),
        real(REVERBWIDTH, 0.0f, 1.0f, 0.4f),
        boolean(REVERBINST),
        real(DELAYDREYWETDELAY, 0.0f, 1.0f, 0.4f),
        real(DELAYTIMEDELAY, 0.0f, 1.0f, 0.5f),
        choice(DELAYTIMEDELAYSYNC, syncValuesString, 3),
        real(DELAYFEEDBACKDELAY, 0.0f, 1.0f, 0.4f),
        boolean(DELAYSYNC),
        real(PHASERDEPTH, 0.0f, 0.99f, 0.65f),
        real(PHASERPEEDBAC, -1.0f, 0.99f, 0.75f),
        real(PHASERMIX, 0.0f, 1.0f, 1.0f),
        real(PHASERDECAY, 0.0f, 100.0f, 90.0f),
        real(PHASERRATE, 0.0f, 5.0f, 1.0f),
        choice(DISTMODE, distChoicesStr, 0),
        real(DISTDRIVE, 0.0f, 25.0f, 5.0f),
        real(DISTMIX, 0.0f, 1.0f, 0.5f),
        real(DISTTRESHOLD, 0.0f, 1.0f, 0.5f),
        choice(DISTMODE2, dist2ChoicesStr, 3),
        real(DISTDRIVE2, 0.0f, 25.0f, 15.0f),
        real(DISTMIX2, 0.0f, 1.0f, 0.5f),
        real(DISTTRESHOLD2, 0.0f, 1.0f, 0.75f),
        skewed(DISTCUTOFF2, 100.0f, 20000.0f, 20000.0f, 1.0f, highCutSkew),
        real(PITCHVALUE, -3.0f, 3.0f, 0.0f),
        boolean(PITCHMUSICALSET),
        integer(PITCHMUSICALOCTAVE, -3, 3, 0),
        integer(PITCHMUSICALFINE, -12, 12, 0),
        real(RATEDECIMATOR, 1.0f, 30.0f, 10.0f),
        integer(BITDECIMATOR, 1, 16, 16),
        skewed(CUTOFFDECIMATOR, 100.0f, 20000.0f, 20000.0f, 1.0f, highCutSkew),
        real(COBFILTERDELAY, 0.0f, 10.0f, 2.0f),
        choice(COMBFILTEROFWAVE, LFOWaveName, 0),
        real(COMBFILTEROFFREQ, 0.0f, 50.0f, 2.0f),
        real(COMBFILTERDEPTH, 0.0f, 1.0f, 0.5f),
        boolean(COMBFILTERSYNC),
        choice(COMBFILTEROFFREQSYNC, syncValuesString, 3),
        integer(REPEATERDIVIDE, 1, 64, 16),
        real(REPEATERWINDOW, 0.001f, 0.5f, 0.25f),
        choice(REPEATERTYPE, repeaterTypeString, 0),
        real(PITCHSLIDEVALUE, -3.0f, 3.0f, 0.0f),
        boolean(SOLOSELECT),
        real(LFOFREQ, 0.0f, 10.0f, 1.0f),
        real(LFODEPTH, 0.0f, 10.0f, 0.01f),
        choice(LFOWAVETYPE, LFOWaveName, 0),
        boolean(LFOSYNC),
        choice(LFOSYNCFREQ, syncValuesString, 3),
        real(REPEATEFADOUT, 0.0f, 10.0f, 0.01f),
        boolean(FILTERAPPLYEFFECT),
        meta(LINEVOLATTACK, 0.0f, 1.0f, 0.01f),
        meta(LINEVOLDECAY, 0.0f, 1.0f, 0.01f),
        choice(TREMOLOFWAVE, LFOWaveName, 0),
        real(TREMOLOFREQ, 0.0f, 50.0f, 2.0f),
        real(TREMOLODEPTH, 0.0f, 1.0f, 0.5f),
        boolean(TREMOLOSYNC),
        choice(TREMOLOFREQSYNC, syncValuesString, 3),
        choice(RINGLOFWAVE, LFOWaveName, 0),
        real(RINGLOFREQ, 0.0f, 10000.0f, 1000.0f),
        real(RINGODEPTH, 0.0f, 1.0f, 0.5f),
        boolean(RINGMUSICALSET),
        choice(RINGMUSICALNOTE, midiNote, 0),
        integer(RINGMUSICALOCTAVE, 2, 9, 4),
        real(RINGMUSICALFINE, -100.0f, 100.0f, 0.0f),
        choice(VIBRATOLFOWAVE, LFOWaveName, 0),
        choice(VIBRATOINTERPOLATION, interpolationItemsUI, 0),
        real(VIBRATOLFOFREQ, 0.0f, 40.0f, 0.01f),
        real(VIBRATOWIDTH, 0.0f, 1.0f, 0.01f),
    };
    // Guards against the table and numLineSettings drifting apart, which would make numParameters
    // and the isBlockParameter arithmetic wrong.
    jassert((int) specs.size() == numLineSettings);
    return specs;
}

const std::vector<ParameterSpec>& globalParameterSpecs()
{
    static const std::vector<ParameterSpec> specs{
        integer(Stem::GlobalRestncBar, 1, 32, 1),
        real(Stem::GLOBALMIXVOLUME, -48.0f, 6.0f, -3.0f),
        real(Stem::GLOBALDRYWET, 0.0f, 1.0f, 1.0f),
    };
    return specs;
}

// Every entry uses -1 as a placeholder stem.
const std::vector<AppendedParameter>& appendedParameterSpecs()
{
    // The stem field of an appended spec is unused: its stem is its index.
    static const std::vector<AppendedParameter> specs{
        // Percent of each pair of steps that its first step lasts: 50 is straight.
        {/* SWING */ true, {-1, K::real, 50.0f, 75.0f, 50.0f, nullptr, 1.0f}},
        // The pattern that plays, 1 to 16, and when a change of it lands.
        {/* PATTERN */ false, integer(-1, 1, engine::PatternStore::numPatterns, 1)},
        {/* PATTERNQUANT */ false,
         choice(-1, patternQuantisationChoices, (int) engine::PatternQuantisation::bar)},
        // The lowest of the sixteen MIDI notes that select patterns 1 to 16 (36: C1).
        {/* PATTERNNOTE */ false, integer(-1, 0, 127 - (engine::PatternStore::numPatterns - 1), 36)},
        // How MIDI notes and hits in the audio run each line's cycle, and which note is the line's.
        {/* TRIGMODE */ true, choice(-1, triggerModeChoices, (int) engine::TriggerMode::host)},
        {/* TRIGNOTE */ true,
         withLineDefault(integer(-1, 0, 127, 60), [](int line) { return (float) (60 + line); })},
        {/* TRIGVELOCITY */ true, boolean(-1, true)},
        // The hit detector: the level a transient must reach, and how long it waits before the next.
        {/* HITTHRESHOLD */ false, real(-1, -60.0f, 0.0f, -20.0f)},
        {/* HITHOLD */ false, {-1, K::real, 10.0f, 1000.0f, 100.0f, nullptr, 1.0f, 0.5f}},
        // What the lines count their steps from: the play start, as every project before it did, or the
        // song's own position.
        {/* CLOCK */ false, choice(-1, clockChoices, (int) engine::ClockSource::playStart)},
    };
    // Ties the table to Appended::numStems, which appendedStemNames is indexed by.
    jassert(specs.size() == Appended::numStems);
    return specs;
}

juce::String appendedParameterID(int appendedStem, int line)
{
    const auto& stem = appendedStemNames[appendedStem];
    // A per-line entry gets the line number appended. A once-only entry keeps the bare name,
    // whatever line is passed.
    return appendedParameterSpecs()[(size_t) appendedStem].perLine ? stem + juce::String(line) : stem;
}

juce::String lineParameterID(int stem, int line)
{
    // The line number is appended directly after the stem's name, with no separator.
    return valueTreeNames[stem] + juce::String(line);
}

juce::String blockParameterID(int line, int block)
{
    return valueTreeNames[Stem::block] + juce::String(line) + juce::String(block);
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterSpec& spec, const juce::String& id,
                                                          int line)
{
    const juce::ParameterID pid{id, 1};
    // Resolves a per-line default here, so one spec yields a different default on each line.
    const float def = spec.defaultFor(line);
    const juce::NormalisableRange<float> range{spec.minimum, spec.maximum, spec.step, spec.skew};

    switch (spec.kind)
    {
    case ParameterKind::boolean:
        // A default of 0.5 or above counts as on.
        return std::make_unique<juce::AudioParameterBool>(pid, id, def >= 0.5f);
    case ParameterKind::integer:
        return std::make_unique<juce::AudioParameterInt>(pid, id, (int) spec.minimum, (int) spec.maximum,
                                                         (int) def);
    case ParameterKind::choice:
        // Dereferences choices, so a choice spec must come from choice() or otherwise set it.
        return std::make_unique<juce::AudioParameterChoice>(pid, id, *spec.choices, (int) def);
    case ParameterKind::real:
        return std::make_unique<juce::AudioParameterFloat>(pid, id, range, def);
    case ParameterKind::metaReal:
        // The same float parameter, but it reports itself to the host as a meta parameter.
        return std::make_unique<MetaParameter<juce::AudioParameterFloat>>(pid, id, range, def);
    }
    // Reached only if a new ParameterKind is added without a case here.
    jassertfalse;
    return nullptr;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterDescription& description)
{
    return makeParameter(description.spec, description.id, description.line);
}

void setParameterPlain(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    // An unknown ID writes nothing. The plain value is normalised through the parameter's own
    // range, including skew and step.
    if (auto* parameter = tree.getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

namespace
{
std::vector<ParameterDescription> describeParameters()
{
    using Family = ParameterFamily;
    std::vector<ParameterDescription> all;
    all.reserve(numParameters);
    const auto add = [&all](ParameterDescription description)
    {
        // Assigning the position from the current size keeps position equal to the index in this
        // vector. parameterDescriptions and describedParameter rely on that.
        description.position = (int) all.size();
        all.push_back(std::move(description));
    };
    for (int line = 0; line < numLines; ++line)
    {
        for (int block = 0; block < numBlocks; ++block)
            add({blockParameterID(line, block), boolean(Stem::block), Family::block, line, block});
        for (const auto& spec : perLineParameterSpecs())
            add({lineParameterID(spec.stem, line), spec, Family::line, line, spec.stem});
    }
    for (const auto& spec : globalParameterSpecs())
        add({valueTreeNames[spec.stem], spec, Family::global, 0, spec.stem, false});
    const auto& appended = appendedParameterSpecs();
    for (int stem = 0; stem < (int) appended.size(); ++stem)
    {
        const bool perLine = appended[(size_t) stem].perLine;
        for (int line = 0; line < (perLine ? numLines : 1); ++line)
            add({appendedParameterID(stem, line), appended[(size_t) stem].spec, Family::appended, line, stem,
                 perLine});
    }
    jassert((int) all.size() == numParameters);
    return all;
}

juce::String stemParameterID(int stem, int line)
{
    // A global stem's ID has no line suffix, so every line resolves to the same parameter.
    return isGlobalStem(stem) ? valueTreeNames[stem] : lineParameterID(stem, line);
}
} // namespace

const std::vector<ParameterDescription>& parameterDescriptions()
{
    static const std::vector<ParameterDescription> all = describeParameters();
    return all;
}

const ParameterDescription* describedParameter(const juce::String& id)
{
    struct Hash
    {
        // Truncates the 64-bit JUCE string hash to size_t for use in std::unordered_map.
        size_t operator()(const juce::String& text) const { return (size_t) text.hashCode64(); }
    };
    static const auto positions = []
    {
        std::unordered_map<juce::String, int, Hash> byID;
        for (const auto& description : parameterDescriptions())
            byID.emplace(description.id, description.position);
        return byID;
    }();
    const auto found = positions.find(id);
    // The returned pointer points into a static vector, so it stays valid for the program's
    // lifetime.
    return found != positions.end() ? &parameterDescriptions()[(size_t) found->second] : nullptr;
}

const ParameterDescription& describedStem(int stem, int line)
{
    static const auto positions = []
    {
        std::array<std::array<int, numLines>, numStems> at{};
        for (int k = 0; k < numStems; ++k)
            for (int l = 0; l < numLines; ++l)
                at[(size_t) k][(size_t) l] =
                    k == Stem::block ? -1 : describedParameter(stemParameterID(k, l))->position;
        return at;
    }();
    // Indexing with the -1 stored for blocks would read outside the vector.
    jassert(stem != Stem::block);
    return parameterDescriptions()[(size_t) positions[(size_t) stem][(size_t) line]];
}
