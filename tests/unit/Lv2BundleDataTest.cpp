// The LV2 bundle's data, which LV2 hosts read instead of asking the plug-in: every parameter in the
// processor's order, with its range, default, kind and, for choices, a scale point per choice at its plain
// value; all of it in the form the LV2 schemas define.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Both the parameter data and the schema check read from this bundle folder.
const juce::File bundle{BRAMBLEWAY_LV2_BUNDLE_PATH};

// One "plug:ID" subject of the data, as JUCE writes it: a property per line.
struct Declared
{
    juce::String label, range;
    juce::StringArray portProperties;
    // These stay 0.0 when the property is absent, because the text after a missing property is
    // empty and an empty string reads as 0.
    double defaultValue = 0.0, minimum = 0.0, maximum = 0.0;
    std::vector<std::pair<juce::String, double>> scalePoints;
};

// Reads the number that follows the first "property " in the subject. For example, "lv2:default 16
// ;" gives 16, since getDoubleValue stops at the first character that is not part of a number.
double numberAfter(const juce::String& subject, const juce::String& property)
{
    return subject.fromFirstOccurrenceOf(property + " ", false, false).getDoubleValue();
}

// Returns the text between `property "` and the next quote, such as the label of a subject or of a
// scale point.
juce::String quotedAfter(const juce::String& text, const juce::String& property)
{
    return text.fromFirstOccurrenceOf(property + " \"", false, false)
        .upToFirstOccurrenceOf("\"", false, false);
}

// Subjects are split at blank lines, so each paragraph of the Turtle becomes one token. Parameters
// are keyed by their id, and a repeated id keeps the last paragraph.
std::map<juce::String, Declared> declaredParameters(const juce::String& data)
{
    std::map<juce::String, Declared> parameters;
    juce::StringArray subjects;
    subjects.addTokens(data.replace("\n\n", "\x01"), "\x01", "");
    for (const auto& subject : subjects)
    {
        // Skips the plug-in's own description and any subject that is not a parameter.
        if (!subject.startsWith("plug:") || !subject.contains("a lv2:Parameter"))
            continue;
        Declared declared;
        declared.label = quotedAfter(subject, "rdfs:label");
        declared.range = subject.fromFirstOccurrenceOf("rdfs:range ", false, false)
                             .upToFirstOccurrenceOf(" ", false, false);
        // Splitting at both comma and space leaves empty tokens between them, which the next line
        // drops.
        declared.portProperties.addTokens(subject.fromFirstOccurrenceOf("lv2:portProperty", false, false)
                                              .upToFirstOccurrenceOf(";", false, false),
                                          ", ", "");
        declared.portProperties.removeEmptyStrings();
        declared.defaultValue = numberAfter(subject, "lv2:default");
        declared.minimum = numberAfter(subject, "lv2:minimum");
        declared.maximum = numberAfter(subject, "lv2:maximum");
        juce::StringArray points;
        // Each scale point ends with "]", so every token before the last holds one label and
        // value; the trailing text has no rdf:value and is skipped.
        points.addTokens(subject.fromFirstOccurrenceOf("lv2:scalePoint", false, false), "]", "");
        for (const auto& point : points)
            if (point.contains("rdf:value"))
                declared.scalePoints.emplace_back(quotedAfter(point, "rdfs:label"),
                                                  numberAfter(point, "rdf:value"));
        // The key is the first line without its "plug:" prefix, so "plug:CutOff0" becomes
        // "CutOff0".
        parameters[subject.upToFirstOccurrenceOf("\n", false, false).substring(5)] = declared;
    }
    return parameters;
}

// The writable parameters in the order the plug-in's description lists them.
juce::StringArray writableOrder(const juce::String& data)
{
    juce::StringArray order;
    // Only the first patch:writable list is read, up to its closing ";".
    order.addTokens(
        data.fromFirstOccurrenceOf("patch:writable", false, false).upToFirstOccurrenceOf(";", false, false),
        ", \t\n", "");
    order.removeEmptyStrings();
    for (auto& id : order)
        id = id.fromFirstOccurrenceOf("plug:", false, false);
    return order;
}

// Printed with six significant digits.
testing::AssertionResult near(double declared, double actual)
{
    // Uses a relative tolerance with an absolute floor of 1e-5. An actual 20000 allows 0.2 of
    // difference, while an actual 0.5 allows only 1e-5.
    if (std::abs(declared - actual) <= 1e-5 * juce::jmax(1.0, std::abs(actual)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << declared << " declared, " << actual << " in the processor";
}

// How a parameter of each kind states it: the type of its values alone, since the schemas define port
// properties for ports only. Choices are floats named by their scale points.
juce::String rangeOf(const juce::RangedAudioParameter& parameter)
{
    // Booleans are tested before the int cast, so a switch is reported as atom:Bool.
    if (parameter.isBoolean())
        return "atom:Bool";
    if (dynamic_cast<const juce::AudioParameterInt*>(&parameter) != nullptr)
        return "atom:Int";
    return "atom:Float";
}

// sord_validate's complaints (one a line) about the bundle's data read beside every schema installed.
juce::StringArray schemaErrors()
{
    juce::StringArray command{"sord_validate", "-l"};
    // Every .ttl file under the system LV2 folder and the bundle, searched recursively, goes on
    // one command line, so the bundle is read beside the schemas.
    for (const auto& folder : {juce::File("/usr/lib/lv2"), bundle})
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*.ttl"))
            command.add(file.getFullPathName());
    juce::ChildProcess validator;
    // A validator that cannot start yields one error line, so the test fails with a hint instead
    // of passing.
    if (!validator.start(command))
        return {"cannot run sord_validate (./scripts/setup installs it)"};
    auto lines = juce::StringArray::fromLines(validator.readAllProcessOutput());
    lines.removeEmptyStrings();
    juce::StringArray errors;
    // Only lines starting with "error:" count; any other output is ignored.
    for (const auto& line : lines)
        if (line.startsWith("error:"))
            errors.add(line);
    return errors;
}
} // namespace

TEST(Lv2BundleData, DeclaresEveryParameterInOrderWithItsRangeDefaultAndChoices)
{
    const auto data = bundle.getChildFile("dsp.ttl").loadFileAsString();
    ASSERT_TRUE(data.isNotEmpty()) << bundle.getFullPathName();
    const auto declared = declaredParameters(data);

    BramblewayAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The bundle is compared against a freshly built processor, whose parameter count must match
    // numParameters first.
    ASSERT_EQ(parameters.size(), numParameters);
    EXPECT_EQ(declared.size(), (size_t) parameters.size());

    juce::StringArray ids;
    for (auto* parameter : parameters)
        ids.add(dynamic_cast<juce::RangedAudioParameter*>(parameter)->getParameterID());
    // StringArray equality compares element by element, so this checks order as well as
    // membership.
    EXPECT_EQ(writableOrder(data), ids);

    for (auto* p : parameters)
    {
        // Every processor parameter is assumed to be a RangedAudioParameter; the cast result is
        // used without a null check.
        const auto& parameter = *dynamic_cast<juce::RangedAudioParameter*>(p);
        const auto id = parameter.getParameterID();
        SCOPED_TRACE(id.toStdString());
        ASSERT_EQ(declared.count(id), 1u);
        const auto& d = declared.at(id);
        const auto& range = parameter.getNormalisableRange();
        EXPECT_EQ(d.label, id);
        EXPECT_EQ(d.range, rangeOf(parameter));
        EXPECT_TRUE(d.portProperties.isEmpty()) << d.portProperties.joinIntoString(", ");
        EXPECT_TRUE(near(d.minimum, range.start));
        EXPECT_TRUE(near(d.maximum, range.end));
        // The processor keeps its default normalised, and convertFrom0to1 maps it back to the
        // plain value the bundle declares.
        EXPECT_TRUE(near(d.defaultValue, range.convertFrom0to1(parameter.getDefaultValue())));

        // Continuous parameters and discrete ones with fewer than two steps get no scale points. A
        // boolean has two steps, so it gets Off and On.
        const int steps = parameter.isDiscrete() ? parameter.getNumSteps() : 0;
        ASSERT_EQ(d.scalePoints.size(), (size_t) (steps >= 2 ? steps : 0));
        for (int k = 0; k < (int) d.scalePoints.size(); ++k)
        {
            // Point k sits at k/(steps-1) of the range. With PATTERNQUANT's 5 steps, k=3 gives
            // 0.75, which is plain 3 on 0..4.
            const float normalised = (float) k / (float) (steps - 1);
            EXPECT_EQ(d.scalePoints[(size_t) k].first, parameter.getText(normalised, 1024));
            EXPECT_TRUE(near(d.scalePoints[(size_t) k].second, range.convertFrom0to1(normalised)))
                << "point " << k;
        }
    }
}

TEST(Lv2BundleData, ValidatesAgainstTheLv2Schemas)
{
    const auto errors = schemaErrors();
    EXPECT_TRUE(errors.isEmpty()) << errors.size() << " errors:\n" << errors.joinIntoString("\n");
}

TEST(Lv2BundleData, EachKindOfParameterKeepsItsRangeDefaultAndChoices)
{
    struct Case
    {
        const char* id;
        const char* range;
        double minimum, maximum, defaultValue;
        std::vector<juce::String> choices; // one a step from the minimum up
    };
    // These values are compared exactly, so each must be printed in the bundle without rounding.
    const Case cases[] = {
        {"block00", "atom:Bool", 0, 1, 0, {"Off", "On"}},
        {"GridNum0", "atom:Int", 1, 32, 16, {}},
        {"EFFECT0",
         "atom:Float",
         0,
         13,
         1,
         {"NO EFFECT", "REVERB", "DELAY", "CHORUS-FLANGER", "DECIMATOR", "Obs-DIST", "PHASER", "PITCH SHIFT",
          "COMBFILTER", "REPEATER", "VIBRATO", "TREMOLO", "RING MOD.", "DISTORTION"}},
        {"CutOff0", "atom:Float", 20, 20000, 200, {}},
        {"PATTERN", "atom:Int", 1, 16, 1, {}},
        {"PATTERNQUANT", "atom:Float", 0, 4, 3, {"At once", "Step", "Beat", "Bar", "Cycle"}},
        {"TRIGMODE2", "atom:Float", 0, 4, 0, {"Host", "Note restart", "Note gate", "One shot", "Hit"}},
        {"TRIGVELOCITY4", "atom:Bool", 0, 1, 1, {"Off", "On"}},
        {"HITHOLD", "atom:Float", 10, 1000, 100, {}},
        // Two choices, not a switch.
        {"CLOCK", "atom:Float", 0, 1, 0, {"Play start", "Song"}},
    };
    const auto declared = declaredParameters(bundle.getChildFile("dsp.ttl").loadFileAsString());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(declared.count(c.id), 1u);
        const auto& d = declared.at(c.id);
        EXPECT_EQ(d.range, c.range);
        EXPECT_EQ(d.minimum, c.minimum);
        EXPECT_EQ(d.maximum, c.maximum);
        EXPECT_EQ(d.defaultValue, c.defaultValue);
        ASSERT_EQ(d.scalePoints.size(), c.choices.size());
        for (size_t k = 0; k < c.choices.size(); ++k)
        {
            EXPECT_EQ(d.scalePoints[k].first, c.choices[k]);
            // Choice k sits at the minimum plus k. For example, TRIGMODE2's "One shot" is at 3.
            EXPECT_EQ(d.scalePoints[k].second, c.minimum + (double) k);
        }
    }
}
