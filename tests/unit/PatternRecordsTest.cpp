// The sixteen patterns as the state block's PATTERNS child and the preset records' "Patterns" hold them.

#include "state/StepRecords.h"

#include <gtest/gtest.h>

namespace
{
using engine::PatternStep;
using stepRecords::Patterns;

// Something on every pattern, the corners included, with values across their ranges.
std::unique_ptr<Patterns> drawnPatterns(int seed)
{
    auto patterns = std::make_unique<Patterns>();
    // Each line starts at step 0..4 and moves on by 1..5, so every line gets some steps with gaps
    // between them. Repeats are 1..4.
    juce::Random random(seed);
    for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
        for (int line = 0; line < numLines; ++line)
            for (int step = random.nextInt(5); step < numBlocks; step += 1 + random.nextInt(5))
                (*patterns)[(size_t) pattern][(size_t) line][(size_t) step] = {
                    random.nextBool(), {random.nextInt(101), random.nextInt(101), 1 + random.nextInt(4)}};
    (*patterns)[0][0][0] = {true, {}};
    (*patterns)[15][4][31] = {false, {0, 0, 4}};
    // The first cell is set on with default values, and the last cell [15][4][31] is set off with
    // non-default values. This covers both ends of every index, and a step that is away from the
    // defaults by its on bit alone or by its values alone.
    return patterns;
}

// Through the text each form is stored as.
Patterns viaXml(const Patterns& patterns)
{
    // Goes through the XML text, the way the state block is saved, and is parsed back from that
    // text.
    const auto text = stepRecords::patternsToXml(patterns)->toString();
    return stepRecords::patternsFromXml(*juce::parseXML(text));
}

Patterns viaJson(const Patterns& patterns)
{
    // Goes through the JSON text, the way the preset records hold it.
    const auto text = juce::JSON::toString(stepRecords::patternsToJson(patterns));
    return stepRecords::patternsFromJson(juce::JSON::parse(text));
}

struct Form
{
    const char* name;
    Patterns (*roundTrip)(const Patterns&);
    // One entry's text in this form, from the attributes' text as XML writes them.
    juce::String (*entry)(const juce::String& attributes);
    // Wraps the given entries in the form's container, a PATTERNS element or a JSON array, and
    // reads them.
    Patterns (*read)(const juce::String& entries);
};

const Form forms[] = {
    {"XML", viaXml, [](const juce::String& attributes) { return "<STEP " + attributes + "/>"; },
     [](const juce::String& entries)
     { return stepRecords::patternsFromXml(*juce::parseXML("<PATTERNS>" + entries + "</PATTERNS>")); }},
    {"JSON", viaJson,
     [](const juce::String& attributes)
     {
         // pattern="1" line="2" -> {"pattern": "1", "line": "2"}: JSON readers take numbers as text too.
         juce::StringArray pairs;
         // Splitting on spaces with the double quote as quote character keeps each quoted value in
         // one token, quotes included. So the part after "=" is already a JSON string.
         pairs.addTokens(attributes, " ", "\"");
         // Drops the empty tokens that repeated spaces would leave.
         pairs.removeEmptyStrings();
         juce::StringArray members;
         for (const auto& pair : pairs)
             members.add("\"" + pair.upToFirstOccurrenceOf("=", false, false) +
                         "\": " + pair.fromFirstOccurrenceOf("=", false, false));
         return "{" + members.joinIntoString(", ") + "}";
     },
     [](const juce::String& entries)
     { return stepRecords::patternsFromJson(juce::JSON::parse("[" + entries + "]")); }},
};

// Counts the steps that differ in any way from a default PatternStep.
int stepsAwayFromDefaults(const Patterns& patterns)
{
    int count = 0;
    for (const auto& pattern : patterns)
        for (const auto& line : pattern)
            for (const auto& step : line)
                count += step != PatternStep{} ? 1 : 0;
    return count;
}
} // namespace

TEST(PatternRecords, EverySixteenPatternsStepsComeBackInBothForms)
{
    const auto patterns = drawnPatterns(3);
    for (const auto& form : forms)
    {
        const auto back = std::make_unique<Patterns>(form.roundTrip(*patterns));
        EXPECT_TRUE(*back == *patterns) << form.name;
        const auto empty = std::make_unique<Patterns>();
        // All-default patterns must also survive the round trip, even though the XML writes no
        // entries for them.
        EXPECT_TRUE(form.roundTrip(*empty) == *empty) << form.name;
    }
    // The XML holds one child element per non-default step, so the two counts must match.
    EXPECT_EQ(stepRecords::patternsToXml(*patterns)->getNumChildElements(), stepsAwayFromDefaults(*patterns))
        << "an entry for each step away from the defaults, none for the others";
}

TEST(PatternRecords, DamagedEntriesAreIgnoredOrClampedAndTouchNoOtherStep)
{
    struct Case
    {
        const char* what;
        const char* entries;  // attribute lists, one entry each
        PatternStep expected; // pattern 9, line 3, step 17
    };
    // Defaults are level 100, chance 100 and repeats 1, with the step off. Values out of range are
    // clamped, even past 64 bits, and any nonzero positive on means on. A malformed value,
    // including a fraction, keeps its default. A missing, out-of-range, negative or hexadecimal
    // index makes the reader drop the whole entry.
    const Case cases[] = {
        {"an entry",
         R"(pattern="9" line="3" step="17" on="1" level="40" chance="60" repeats="2")",
         {true, {40, 60, 2}}},
        {"missing values keep their defaults",
         R"(pattern="9" line="3" step="17" chance="5")",
         {false, {100, 5, 1}}},
        {"out of range is clamped",
         R"(pattern="9" line="3" step="17" on="7" level="250" chance="-3" repeats="99999999999999999999")",
         {true, {100, 0, 4}}},
        {"a negative on is off",
         R"(pattern="9" line="3" step="17" on="-1" level="20")",
         {false, {20, 100, 1}}},
        {"malformed values keep their defaults",
         R"(pattern="9" line="3" step="17" on="yes" level="abc" chance="12.5" repeats="3")",
         {false, {100, 100, 3}}},
        {"no pattern is no step", R"(line="3" step="17" on="1" level="1")", {}},
        {"pattern 16 is past the last", R"(pattern="16" line="3" step="17" on="1")", {}},
        {"a negative pattern", R"(pattern="-1" line="3" step="17" on="1")", {}},
        {"a pattern in hex", R"(pattern="0x9" line="3" step="17" on="1")", {}},
        {"line 5", R"(pattern="9" line="5" step="17" on="1")", {}},
        {"step 32", R"(pattern="9" line="3" step="32" on="1")", {}},
    };
    for (const auto& form : forms)
        for (const auto& c : cases)
        {
            // Each case's attributes are turned into this form's entry text and read alone.
            const auto read = std::make_unique<Patterns>(form.read(form.entry(c.entries)));
            EXPECT_EQ((*read)[9][3][17], c.expected) << form.name << ": " << c.what;
            // Exactly one step may differ from the defaults when one is expected, and none
            // otherwise, so a damaged entry never lands in another cell.
            EXPECT_EQ(stepsAwayFromDefaults(*read), c.expected == PatternStep{} ? 0 : 1)
                << form.name << ": " << c.what << ", other steps";
        }
}

TEST(PatternRecords, TheLastOfTwoEntriesForAStepCountsAndOtherContentIsNoEntry)
{
    // The later STEP for the same cell replaces it whole rather than merging: the first entry's on
    // is lost, and only level 30 remains. The OTHER element is ignored.
    const auto xml = stepRecords::patternsFromXml(*juce::parseXML(
        R"(<PATTERNS><STEP pattern="2" line="0" step="1" on="1"/><OTHER pattern="2" line="0" step="2" on="1"/>)"
        R"(<STEP pattern="2" line="0" step="1" level="30"/></PATTERNS>)"));
    EXPECT_EQ(xml[2][0][1], (PatternStep{false, {30, 100, 1}}));
    EXPECT_EQ(stepsAwayFromDefaults(xml), 1);

    // JSON whose top level is not an array, whether an object, number, string or null, gives all
    // defaults.
    for (const auto* text : {R"({"pattern": 2, "line": 0, "step": 1, "on": 1})", "7", "\"x\"", "null"})
    {
        const auto json = std::make_unique<Patterns>(stepRecords::patternsFromJson(juce::JSON::parse(text)));
        EXPECT_EQ(stepsAwayFromDefaults(*json), 0) << text << ": no array";
    }
}

TEST(PatternRecords, ARecordFromBeforePatternsIsPatternOneWithTheOthersEmpty)
{
    // The grid holds only values by line and step. The predicate passed below says which blocks
    // are on.
    stepRecords::Grid values{};
    values[2][5] = {10, 20, 3};
    values[4][31] = {0, 100, 1};
    const auto patterns = std::make_unique<Patterns>(
        stepRecords::firstPatternOf([](int line, int step) { return line == 2 && step < 8; }, values));

    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
        {
            // Only pattern 1 (index 0) is filled: each step's on bit comes from the predicate and
            // its values from the grid.
            const PatternStep expected{line == 2 && step < 8, values[(size_t) line][(size_t) step]};
            ASSERT_EQ((*patterns)[0][(size_t) line][(size_t) step], expected) << line << "/" << step;
        }
    EXPECT_EQ(stepsAwayFromDefaults(*patterns), 9) << "eight blocks, one of them with values, and one more";
}
