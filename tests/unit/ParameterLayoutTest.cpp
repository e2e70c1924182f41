/*
 * Checks the plug-in's parameter layout on fresh processors: how many parameters there are, the ID
 * at each fixed position, their defaults, ranges, kinds and meta flags, and how the description
 * list, preset records, lookups and line and global views line up with the host's list. The host
 * list is five lines of 119 parameters each, then 29 for the whole plug-in. Within a line, 32
 * block switches come first and VIBRATOWIDTH is last. Most tests walk parameterDescriptions() and
 * processor.getParameters() side by side by position, so the two must keep the same order.
 */
#include "state/ParameterLayout.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// Reads the ID through the ranged-parameter interface; the first test asserts that every host
// parameter casts to it.
juce::String idOf(juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::RangedAudioParameter*>(parameter)->getParameterID();
}

// Takes the parameter at the host-list index and returns it as a ranged parameter, so its range
// and identity can be compared.
juce::RangedAudioParameter& parameterAt(BramblewayAudioProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
}

// Each test gets its own processor, so the defaults test sees values nothing has touched yet.
class ParameterLayout : public testing::Test
{
protected:
    BramblewayAudioProcessor processor;
};
} // namespace

TEST_F(ParameterLayout, CreatesAllParametersInTheirFixedOrder)
{
    const auto& all = processor.getParameters();
    // 624 is 5 lines of 119 per-line parameters (595) plus 29 for the whole plug-in, which sit at
    // positions 595 to 623.
    ASSERT_EQ(all.size(), numParameters);
    ASSERT_EQ(numParameters, 624);

    const std::pair<int, const char*> positions[] = {
        {0, "block00"},           {31, "block031"},       {32, "Speed0"},         {33, "Dur0"},
        {37, "EFFECT0"},          {38, "CutOff0"},        {41, "DECAYNAME0"},     {101, "LINEVOLATTACK0"},
        {102, "LINEVOLDECAY0"},   {118, "VIBRATOWIDTH0"}, {119, "block10"},       {150, "block131"},
        {476, "block40"},         {507, "block431"},      {594, "VIBRATOWIDTH4"}, {595, "GlobalRestncBar"},
        {596, "GLOBALMIXVOLUME"}, {597, "GLOBALDRYWET"},  {598, "SWING0"},        {602, "SWING4"},
        {603, "PATTERN"},         {604, "PATTERNQUANT"},  {605, "PATTERNNOTE"},   {606, "TRIGMODE0"},
        {610, "TRIGMODE4"},       {611, "TRIGNOTE0"},     {615, "TRIGNOTE4"},     {616, "TRIGVELOCITY0"},
        {620, "TRIGVELOCITY4"},   {621, "HITTHRESHOLD"},  {622, "HITHOLD"},       {623, "CLOCK"},
    };
    for (const auto& [index, id] : positions)
        EXPECT_EQ(idOf(all[index]), id) << "position " << index;

    // Collecting the IDs into a set catches duplicates: its size equals the count only if every ID
    // is distinct.
    std::set<juce::String> ids;
    for (auto* parameter : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        ids.insert(ranged->getParameterID());
        // The display name, even when allowed 100 characters, is the ID itself.
        EXPECT_EQ(ranged->getName(100), ranged->getParameterID());
        EXPECT_EQ(ranged->getVersionHint(), 1);
        EXPECT_TRUE(ranged->getLabel().isEmpty());
        EXPECT_TRUE(ranged->isAutomatable());
        EXPECT_FALSE(ranged->isOrientationInverted());
    }
    EXPECT_EQ((int) ids.size(), numParameters);
}

TEST_F(ParameterLayout, FreshInstanceHoldsTheDefaults)
{
    const std::pair<const char*, float> defaults[] = {
        {"block00", 0.0f},
        {"block431", 0.0f},
        {"Speed0", 13.0f},
        {"Dur4", 13.0f},
        {"GridNum2", 16.0f},
        {"LineVolume1", -3.0f},
        {"LINEPAN3", 0.0f},
        {"EFFECT0", 1.0f},
        {"EFFECT1", 2.0f},
        {"EFFECT2", 3.0f},
        {"EFFECT3", 4.0f},
        {"EFFECT4", 5.0f},
        {"CutOff0", 200.0f},
        {"CutOff1", 400.0f},
        {"CutOff2", 800.0f},
        {"CutOff3", 1600.0f},
        {"CutOff4", 3200.0f},
        {"FILTERTYPE0", 3.0f},
        {"ATTACKNAME1", 0.001f},
        {"RELEASENAME0", 0.1f},
        {"DELAYTIMEDELAYSYNC3", 3.0f},
        {"DISTMODE21", 3.0f},
        {"DISTCUTOFF20", 20000.0f},
        {"RINGMUSICALOCTAVE4", 4.0f},
        {"RINGLOFREQ2", 1000.0f},
        {"PHASERDECAY1", 90.0f},
        {"LINEVOLATTACK3", 0.01f},
        {"LINEVOLDECAY3", 0.01f},
        {"GlobalRestncBar", 1.0f},
        {"GLOBALMIXVOLUME", -3.0f},
        {"GLOBALDRYWET", 1.0f},
        {"SWING0", 50.0f},
        {"SWING4", 50.0f},
        {"PATTERN", 1.0f},
        {"PATTERNQUANT", 3.0f},
        {"PATTERNNOTE", 36.0f},
        {"TRIGMODE2", 0.0f},
        {"TRIGNOTE0", 60.0f},
        {"TRIGNOTE4", 64.0f},
        {"TRIGVELOCITY3", 1.0f},
        {"HITTHRESHOLD", -20.0f},
        {"HITHOLD", 100.0f},
        // Defaults off the 0.01 grid counted from 0.001 land on the grid: 0.2 becomes 0.201.
        {"DECAYNAME2", 0.201f},
        {"SUSTAINNAME0", 0.701f},
        {"REPEATERWINDOW4", 0.251f},
    };
    for (const auto& [id, value] : defaults)
    {
        auto* parameter = processor.getParameterTree().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        // Both are checked: the range's default converted to a plain value, and the live plain
        // value the harness reads. A default that came out off the range's grid would fail one of
        // them.
        EXPECT_NEAR(parameter->convertFrom0to1(parameter->getDefaultValue()), value, 1e-4f) << id;
        EXPECT_NEAR(testing_support::plainValue(processor, id), value, 1e-4f) << id;
    }
    EXPECT_FLOAT_EQ(processor.liveValue(Stem::CutOff, 3), 1600.0f);
    EXPECT_FLOAT_EQ(processor.liveValue(Stem::EFFECT, 2), 3.0f);
    // The state tree's type name is fixed here, so a saved state must carry this type.
    EXPECT_EQ(processor.getParameterTree().state.getType().toString(), "Brambleway");
}

TEST_F(ParameterLayout, RangesStepsAndSkews)
{
    struct Case
    {
        const char* id;
        float minimum, maximum, interval, skew;
    };
    // With a skew s, a knob at p gives start + (end − start) × p^(1/s). For CutOff, s ≈ 0.1989
    // puts p = 0.5 at about 632 Hz, √(20 × 20000).
    const Case cases[] = {
        {"CutOff0", 20.0f, 20000.0f, 1.0f, 0.19889385f},
        {"DISTCUTOFF23", 100.0f, 20000.0f, 1.0f, 0.25506973f},
        {"CUTOFFDECIMATOR4", 100.0f, 20000.0f, 1.0f, 0.25506973f},
        {"DECAYNAME1", 0.001f, 1.0f, 0.01f, 1.5f},
        {"ATTACKNAME2", 0.001f, 1.0f, 0.01f, 1.0f},
        {"LineVolume0", -100.0f, 6.0f, 0.01f, 1.0f},
        {"CHORUSFEEDBACK1", -0.99f, 0.99f, 0.01f, 1.0f},
        {"PHASERPEEDBAC2", -1.0f, 0.99f, 0.01f, 1.0f},
        {"REPEATERWINDOW3", 0.001f, 0.5f, 0.01f, 1.0f},
        {"GridNum0", 1.0f, 32.0f, 1.0f, 1.0f},
        {"PITCHMUSICALFINE2", -12.0f, 12.0f, 1.0f, 1.0f},
        {"Speed1", 0.0f, 23.0f, 1.0f, 1.0f},
        {"EFFECT4", 0.0f, 13.0f, 1.0f, 1.0f},
        {"GLOBALMIXVOLUME", -48.0f, 6.0f, 0.01f, 1.0f},
    };
    for (const auto& c : cases)
    {
        const auto& range = processor.getParameterTree().getParameter(c.id)->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, c.minimum) << c.id;
        EXPECT_FLOAT_EQ(range.end, c.maximum) << c.id;
        EXPECT_FLOAT_EQ(range.interval, c.interval) << c.id;
        EXPECT_FLOAT_EQ(range.skew, c.skew) << c.id;
    }

    // The skews put the geometric mean of each range at the middle of the knob.
    auto* cutOff = processor.getParameterTree().getParameter("CutOff2");
    EXPECT_NEAR(cutOff->getNormalisableRange().convertFrom0to1(0.5f), std::sqrt(20.0f * 20000.0f), 0.05f);
    auto* distCut = processor.getParameterTree().getParameter("DISTCUTOFF20");
    EXPECT_NEAR(distCut->getNormalisableRange().convertFrom0to1(0.5f), std::sqrt(100.0f * 20000.0f), 0.05f);

    // A linear step of 0.01 counted from the minimum.
    const auto& attack = processor.getParameterTree().getParameter("ATTACKNAME0")->getNormalisableRange();
    // The grid runs 0.001, 0.011, 0.021 and so on: 0.014 is 1.3 steps above the minimum and rounds
    // down to 0.011, while 0.018 is 1.7 steps and rounds up to 0.021.
    EXPECT_NEAR(attack.snapToLegalValue(0.014f), 0.011f, 1e-6f);
    EXPECT_NEAR(attack.snapToLegalValue(0.018f), 0.021f, 1e-6f);
}

TEST_F(ParameterLayout, KindsAndChoiceLists)
{
    const char* booleans[] = {"block00",         "REVERBINST1",    "DELAYSYNC2", "PITCHMUSICALSET3",
                              "COMBFILTERSYNC4", "SOLOSELECT0",    "LFOSYNC1",   "FILTERAPPLYEFFECT2",
                              "TREMOLOSYNC3",    "RINGMUSICALSET4"};
    for (auto* id : booleans)
        EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(processor.getParameterTree().getParameter(id)),
                  nullptr)
            << id;

    const char* integers[] = {"GridNum0",        "PITCHMUSICALOCTAVE1", "BITDECIMATOR2",
                              "REPEATERDIVIDE3", "RINGMUSICALOCTAVE4",  "GlobalRestncBar"};
    for (auto* id : integers)
        EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(processor.getParameterTree().getParameter(id)),
                  nullptr)
            << id;

    const std::pair<const char*, const juce::StringArray*> choices[] = {
        {"Speed0", &myNotetUnitSA},
        {"Dur1", &myNotetUnitSA},
        {"EFFECT2", &effectChoicesStr},
        {"FILTERTYPE3", &filterChoicesStr},
        {"DISTMODE4", &distChoicesStr},
        {"DISTMODE20", &dist2ChoicesStr},
        {"LFOWAVETYPE1", &LFOWaveName},
        {"LFOSYNCFREQ2", &syncValuesString},
        {"RINGMUSICALNOTE3", &midiNote},
        {"VIBRATOINTERPOLATION4", &interpolationItemsUI},
        {"REPEATERTYPE0", &repeaterTypeString},
    };
    for (const auto& [id, list] : choices)
    {
        auto* choice =
            dynamic_cast<juce::AudioParameterChoice*>(processor.getParameterTree().getParameter(id));
        ASSERT_NE(choice, nullptr) << id;
        // The choices must equal the shared string arrays entry for entry, so reordering one of
        // those arrays changes what a stored index means.
        EXPECT_EQ(choice->choices, *list) << id;
    }
}

TEST_F(ParameterLayout, OnlyTheEnvelopePairIsMeta)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto id = idOf(parameter);
        // Per line, only the attack and decay of the line-volume envelope report as meta
        // parameters; every other parameter must not.
        const bool pair = id.startsWith("LINEVOLATTACK") || id.startsWith("LINEVOLDECAY");
        EXPECT_EQ(parameter->isMetaParameter(), pair) << id;
    }
}

TEST_F(ParameterLayout, LiveValuesFollowTheParameters)
{
    testing_support::setPlain(processor, "CutOff2", 1000.0f);
    testing_support::setPlain(processor, "block317", 1.0f);
    testing_support::setPlain(processor, "EFFECT4", 9.0f);
    EXPECT_FLOAT_EQ(processor.liveValue(Stem::CutOff, 2), 1000.0f);
    EXPECT_FLOAT_EQ(processor.blockValue(3, 17), 1.0f);
    EXPECT_FLOAT_EQ(processor.blockValue(3, 16), 0.0f);
    EXPECT_FLOAT_EQ(processor.liveValue(Stem::EFFECT, 4), 9.0f);
    EXPECT_EQ(&parameterAt(processor, 37 + 4 * numPerLineParameters),
              processor.getParameterTree().getParameter("EFFECT4"));
}

TEST_F(ParameterLayout, TheDescriptionIsTheHostsListWithEachParametersLine)
{
    const auto& described = parameterDescriptions();
    // The description list must match the host list in length, and at each position in ID and
    // range maximum.
    ASSERT_EQ((int) described.size(), processor.getParameters().size());
    for (size_t i = 0; i < described.size(); ++i)
    {
        const auto& parameter = described[i];
        ASSERT_EQ(parameter.id, idOf(processor.getParameters()[(int) i])) << "position " << i;
        EXPECT_EQ(parameterAt(processor, (int) i).getNormalisableRange().end, parameter.spec.maximum)
            << parameter.id;
        // A per-line ID ends in its line's digit; a block's in its line's and then its own number.
        const auto digits = parameter.id.getTrailingIntValue();
        if (parameter.family == ParameterFamily::block)
            EXPECT_EQ(parameter.id, "block" + juce::String(parameter.line) + juce::String(parameter.index));
        else if (parameter.perLine)
            EXPECT_EQ(digits % 10, parameter.line) << parameter.id;
        else
            EXPECT_EQ(parameter.line, 0) << parameter.id;
    }
}

TEST(PresetRecord, EveryParameterHasAPlaceOfItsOwn)
{
    // Distinct values for all: two parameters sharing a place would read back each other's.
    BramblewayProgram record("places");
    const auto& described = parameterDescriptions();
    // Block parameters are switches, so they alternate between 0 and 1. Every other parameter gets
    // 0.25 plus its position, so no two of them store the same value.
    const auto valueFor = [](const ParameterDescription& parameter, size_t i)
    { return parameter.family == ParameterFamily::block ? (float) (i % 2) : 0.25f + (float) i; };
    for (size_t i = 0; i < described.size(); ++i)
        presets::storePlainValue(record, described[i], valueFor(described[i], i));
    for (size_t i = 0; i < described.size(); ++i)
        EXPECT_EQ(presets::plainValueIn(record, described[i]), valueFor(described[i], i)) << described[i].id;
}

TEST(ParameterLookup, FindsEachParameterByItsIDAndStem)
{
    const auto& described = parameterDescriptions();
    for (size_t i = 0; i < described.size(); ++i)
    {
        const auto* found = describedParameter(described[i].id);
        ASSERT_EQ(found, &described[i]) << described[i].id;
        // Lookup by ID must return the description's own entry, and that entry's position must be
        // its index in the list.
        EXPECT_EQ(found->position, (int) i);
    }
    for (const char* id : {"", "block", "block5", "block032", "Speed5", "Speed", "SWING", "SWING5",
                           "PATTERN0", "GlobalRestncBar0", "CutOff"})
        EXPECT_EQ(describedParameter(id), nullptr) << id;

    BramblewayAudioProcessor processor;
    for (int stem = 1; stem < numStems; ++stem)
        for (int line = 0; line < numLines; ++line)
        {
            // A stem of the whole plug-in names one parameter without a line digit.
            const auto& parameter = describedStem(stem, line);
            // A whole-plug-in stem gives the same undigited parameter for every line, and only
            // such parameters sit at or past position 595.
            const bool global = parameter.id == valueTreeNames[stem];
            EXPECT_TRUE(global || parameter.id == valueTreeNames[stem] + juce::String(line)) << parameter.id;
            EXPECT_EQ(global, parameter.position >= numLines * numPerLineParameters) << parameter.id;
            EXPECT_EQ(idOf(processor.getParameters()[parameter.position]), parameter.id);
        }
}

TEST(ParameterViews, BindEachParameterToExactlyOneMember)
{
    // Each parameter's value is its position in the host's list.
    const auto& described = parameterDescriptions();
    // Each atomic holds its own position; 624 fits exactly in a float, so a loaded value names the
    // parameter a member was bound to.
    std::vector<std::atomic<float>> values(described.size());
    for (size_t i = 0; i < described.size(); ++i)
        values[i] = (float) i;
    // Unknown IDs resolve to null here, which expectAt then reports as an unbound member.
    const FindParameterValue find = [&values](const juce::String& id) -> const std::atomic<float>*
    {
        const auto* parameter = describedParameter(id);
        return parameter != nullptr ? &values[(size_t) parameter->position] : nullptr;
    };
    std::array<LineParameters, numLines> lines;
    GlobalParameters globals;
    for (int line = 0; line < numLines; ++line)
        lines[(size_t) line].bind(line, find);
    globals.bind(find);

    // Counts how many view members reached each position. At the end, every position must be
    // reached exactly once, so no parameter is left unbound and none is bound twice.
    std::multiset<int> reached;
    const auto expectAt = [&](LineParameters::Value value, const juce::String& id)
    {
        ASSERT_NE(value, nullptr) << id;
        EXPECT_EQ((int) value->load(), describedParameter(id)->position) << id;
        reached.insert((int) value->load());
    };
    for (int line = 0; line < numLines; ++line)
    {
        const auto& view = lines[(size_t) line];
        for (int block = 0; block < numBlocks; ++block)
            expectAt(view.blocks[(size_t) block], blockParameterID(line, block));
        for (const auto& spec : perLineParameterSpecs())
        {
            // live(stem) must read the same atomic as describedStem for that line; the value
            // loaded is that parameter's position.
            EXPECT_EQ((int) view.live(spec.stem), describedStem(spec.stem, line).position);
            expectAt(view.settings[LineParameters::placeOf(spec.stem)], lineParameterID(spec.stem, line));
        }
        expectAt(view.swing, "SWING" + juce::String(line));
        expectAt(view.triggerMode, "TRIGMODE" + juce::String(line));
        expectAt(view.triggerNote, "TRIGNOTE" + juce::String(line));
        expectAt(view.triggerVelocity, "TRIGVELOCITY" + juce::String(line));
    }
    const std::pair<LineParameters::Value, const char*> wholePlugIn[] = {
        {globals.restartBars, "GlobalRestncBar"},
        {globals.mixVolume, "GLOBALMIXVOLUME"},
        {globals.dryWet, "GLOBALDRYWET"},
        {globals.pattern, "PATTERN"},
        {globals.patternQuantisation, "PATTERNQUANT"},
        {globals.patternNote, "PATTERNNOTE"},
        {globals.hitThreshold, "HITTHRESHOLD"},
        {globals.hitHold, "HITHOLD"},
        {globals.clock, "CLOCK"}};
    for (const auto& [value, id] : wholePlugIn)
        expectAt(value, id);

    // The total reached must equal the number of parameters, which also rules out members bound
    // twice to one position while another goes unbound.
    ASSERT_EQ(reached.size(), described.size());
    for (int position = 0; position < (int) described.size(); ++position)
        EXPECT_EQ(reached.count(position), 1u) << described[(size_t) position].id;
}
