/*
 * Tests how the processor saves and restores itself. A saved block is a binary header followed by
 * one line of XML: a PARAM child per parameter, a STEPVALUES child holding the seed and any steps
 * off their defaults, a PATTERNS child, and the automation curves as root attributes. Curve keys
 * are "Mod" + stem + line for the point count and "Mod" + stem + line + point index + "x"/"y" for
 * the coordinates. The tests cover round trips, hand-made XML blocks, garbage, presets stored as
 * host programs in the fixture's presets file, and blocks in older formats. Each test builds fresh
 * processors through the fixture's makeProcessor.
 */
#include "HostSpy.h"
#include "PluginProcessor.h"
#include "state/PresetFunctions.h"
#include "ProcessorHarness.h"
#include "EngineRig.h"
#include "DrawnPatterns.h"
#include "OlderStates.h"
#include "UserState.h"

#include <gtest/gtest.h>

#include <thread>

using testing_support::beforePatterns;
using testing_support::drawPatterns;
using testing_support::plainValue;
using testing_support::setPlain;

namespace
{
// The curve a fresh processor holds on every line and stem, two points at mid height, as the fresh
// round trip below checks.
const AutomationLine flat{{0.0f, 0.5f}, {1.0f, 0.5f}};

// Adds static helpers for saving, restoring and editing curves to the presets-folder fixture,
// whose presetsFile each program test reads.
class State : public testing_support::PresetsFolderTest
{
protected:
    static juce::MemoryBlock save(BramblewayAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        return block;
    }
    // The block's size is narrowed to int because setStateInformation takes an int.
    static void restore(BramblewayAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation(block.getData(), (int) block.getSize());
    }
    // Wraps hand-written XML in the framework's binary header, so the crafted-block tests go
    // through the same restore path as a real save; text that does not parse is dereferenced as
    // is, so every caller passes well-formed XML.
    static juce::MemoryBlock blockFromXml(const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(xmlText), block);
        return block;
    }
    // Goes through editLineAutomation, the same path the processor uses for its own curve edits,
    // rather than reaching into the lines directly.
    static void setCurve(BramblewayAudioProcessor& processor, int line, int stem,
                         const AutomationLine& points)
    {
        processor.editLineAutomation([&](auto& lines) { lines[(size_t) line][(size_t) stem] = points; });
    }
    static AutomationLine curve(BramblewayAudioProcessor& processor, int line, int stem)
    {
        return processor.automationLines(line)[(size_t) stem];
    }

    // Every parameter value and every curve, to compare two processors.
    using Snapshot = testing_support::UserState;
    static Snapshot snapshot(BramblewayAudioProcessor& processor)
    {
        return testing_support::userState(processor);
    }

    // Spaces the points evenly from x 0 to 1 and keeps y within 0.1 to 0.9; points must be at
    // least 2, since one point would give x = 0/0. zigzag(3, 1) gives x 0, 0.5, 1 and y values
    // from sin 1, sin 2 and sin 3.
    static AutomationLine zigzag(int points, float phase)
    {
        AutomationLine line;
        for (int p = 0; p < points; ++p)
            line.emplace_back((float) p / (float) (points - 1), 0.5f + 0.4f * std::sin(phase + (float) p));
        return line;
    }
};
} // namespace

TEST_F(State, BlockIsTheFrameworksXmlBlockWithEveryCurve)
{
    auto processor = makeProcessor();
    const auto block = save(*processor);
    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    // The header is 8 bytes and the text ends in a zero byte, so any block with text is longer
    // than 9 bytes.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    // The length field counts the text without its terminating zero: a 109-byte block carries 100
    // here.
    EXPECT_EQ((size_t) juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8((const char*) bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brambleway"))
        << text.substring(0, 80);
    // The whole document must fit on one line, with no newline anywhere in the text.
    EXPECT_EQ(text.indexOfChar('\n'), -1);

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    // The parameters, then the step values: none away from the defaults yet, and the instance's seed; then
    // the patterns, all empty yet.
    EXPECT_EQ(xml->getNumChildElements(), numParameters + 2);
    EXPECT_EQ(xml->getChildElement(0)->getTagName(), "PARAM");
    const auto* steps = xml->getChildElement(numParameters);
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->getTagName(), "STEPVALUES");
    EXPECT_EQ(steps->getStringAttribute("seed"), juce::String(std::to_string(processor->seed())));
    EXPECT_EQ(steps->getNumChildElements(), 0);
    const auto* patterns = xml->getChildElement(numParameters + 1);
    ASSERT_NE(patterns, nullptr);
    EXPECT_EQ(patterns->getTagName(), "PATTERNS");
    EXPECT_EQ(patterns->getNumChildElements(), 0);
    // Counts the curve attributes, leaving out the ModExact ones; each fresh curve has 2 points,
    // so it writes a count of "2" and four coordinates.
    int counts = 0, coordinates = 0;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto name = xml->getAttributeName(i);
        if (!name.startsWith("Mod") || name.startsWith("ModExact"))
            continue;
        if (name.endsWithChar('x') || name.endsWithChar('y'))
            ++coordinates;
        else
        {
            ++counts;
            EXPECT_EQ(xml->getStringAttribute(name), "2") << name;
        }
    }
    // 455 counts times 2 points times x and y gives the 1820 coordinates.
    EXPECT_EQ(counts, 455);
    EXPECT_EQ(coordinates, 1820);
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("ModCutOff31x"), 1.0);
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("ModCutOff31y"), 0.5);
}

TEST_F(State, RoundTripsFreshAndDrawnSetUps)
{
    auto fresh = makeProcessor();
    auto target = makeProcessor();
    restore(*target, save(*fresh));
    EXPECT_TRUE(snapshot(*target) == snapshot(*fresh));
    for (int line = 0; line < numLines; ++line)
        for (int k = 0; k < numStems; ++k)
            ASSERT_EQ(curve(*target, line, k), flat);

    auto source = makeProcessor();
    setPlain(*source, "CutOff3", 1234.0f);
    setPlain(*source, "block217", 1.0f);
    setPlain(*source, "EFFECT0", 9.0f);
    setPlain(*source, "GLOBALDRYWET", 0.25f);
    setCurve(*source, 0, Stem::CutOff, zigzag(7, 0.0f));
    setCurve(*source, 3, Stem::LINEPAN, zigzag(3, 1.0f));
    // A vertical jump at x 0.5, with two points sharing one x, must also survive the trip.
    setCurve(*source, 4, Stem::REPEATERDIVIDE, {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}});
    // Curves whose keys coincide with their namesakes' keys.
    setCurve(*source, 2, Stem::DISTMODE, zigzag(25, 2.0f));
    setCurve(*source, 1, Stem::DISTMODE2, zigzag(3, 3.0f));
    setCurve(*source, 2, Stem::DISTMODE2, zigzag(4, 4.0f));

    auto restored = makeProcessor();
    restore(*restored, save(*source));
    EXPECT_TRUE(snapshot(*restored) == snapshot(*source));
    EXPECT_FLOAT_EQ(plainValue(*restored, "CutOff3"), 1234.0f);
    EXPECT_EQ(curve(*restored, 2, Stem::DISTMODE), zigzag(25, 2.0f));
    EXPECT_EQ(curve(*restored, 1, Stem::DISTMODE2), zigzag(3, 3.0f));
}

TEST_F(State, CraftedBlocksFollowTheRestoreRules)
{
    const AutomationLine before{{0.0f, 0.1f}, {0.4f, 0.9f}, {1.0f, 0.2f}};
    struct Case
    {
        const char* what;
        const char* attributes;  // on the root element
        AutomationLine expected; // of Q on line 2
    };
    const Case cases[] = {
        {"no count", "", before},
        {"count 0", "ModQ2=\"0\" ModQ20x=\"0.3\" ModQ20y=\"0.3\"", before},
        {"missing coordinates read 0",
         "ModQ2=\"3\" ModQ20x=\"0.25\"",
         {{0.25f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}}},
        {"negative count empties", "ModQ2=\"-4\"", {}},
        {"leading digits count",
         "ModQ2=\"2abc\" ModQ20x=\"0\" ModQ20y=\"1\" ModQ21x=\"1\" ModQ21y=\"0\"",
         {{0.0f, 1.0f}, {1.0f, 0.0f}}},
        {"text is no count", "ModQ2=\"abc\"", before},
        {"names are case-sensitive", "modQ2=\"1\" MODQ2=\"1\"", before},
    };
    for (const auto& c : cases)
    {
        auto processor = makeProcessor();
        setCurve(*processor, 2, Stem::Q, before);
        restore(*processor, blockFromXml(juce::String("<Brambleway ") + c.attributes + "/>"));
        EXPECT_EQ(curve(*processor, 2, Stem::Q), c.expected) << c.what;
        EXPECT_EQ(curve(*processor, 1, Stem::Q), flat) << c.what;
    }
}

TEST_F(State, TagDecidesOnParametersButCurvesAreReadAnyway)
{
    struct Case
    {
        const char* tag;
        float cutOff; // expected CutOff0 afterwards
    };
    for (const auto& c :
         {Case{"Brambleway", 555.0f}, Case{"BRAMBLEWAY", 555.0f}, Case{"SomethingElse", 200.0f}})
    {
        auto processor = makeProcessor();
        const auto text =
            juce::String("<") + c.tag + " ModLINEPAN1=\"2\" ModLINEPAN10x=\"0\" ModLINEPAN10y=\"0\" " +
            "ModLINEPAN11x=\"1\" ModLINEPAN11y=\"1\"><PARAM id=\"CutOff0\" value=\"555\"/></" + c.tag + ">";
        restore(*processor, blockFromXml(text));
        EXPECT_FLOAT_EQ(plainValue(*processor, "CutOff0"), c.cutOff) << c.tag;
        EXPECT_EQ(curve(*processor, 1, Stem::LINEPAN), (AutomationLine{{0.0f, 0.0f}, {1.0f, 1.0f}})) << c.tag;
    }
}

TEST_F(State, GarbageChangesNothing)
{
    auto processor = makeProcessor();
    setPlain(*processor, "Q1", 0.7f);
    setCurve(*processor, 4, Stem::CutOff, zigzag(5, 0.5f));
    const auto before = snapshot(*processor);
    const auto valid = save(*processor);

    // Every block here is malformed in some way; after all of them and a null pointer, the
    // snapshot taken before must still match.
    std::vector<juce::MemoryBlock> blocks;
    blocks.emplace_back(valid.getData(), 8);                   // header only
    blocks.emplace_back(valid.getData(), valid.getSize() / 2); // truncated text
    // Cut just after a whole attribute, where the text still parses as an element without the rest.
    const juce::String text(static_cast<const char*>(valid.getData()) + 8, valid.getSize() / 2);
    // Cuts the text right after a closing quote and a space, so a lenient parse could still see a
    // complete element with fewer attributes.
    blocks.emplace_back(valid.getData(), 8 + (size_t) text.lastIndexOf("\" ") + 2);
    juce::MemoryBlock wrongMagic(valid);
    static_cast<char*>(wrongMagic.getData())[0] ^= 0x55;
    blocks.push_back(wrongMagic);
    // Overwrites the length field at offset 4 with 0 and then with -5.
    for (const juce::int32 length : {0, -5})
    {
        juce::MemoryBlock withLength(valid);
        withLength.copyFrom(&length, 4, sizeof(length)); // little-endian machine, as the format
        blocks.push_back(withLength);
    }
    juce::MemoryBlock zeroText(valid);
    // A zero as the first text byte leaves the text empty.
    static_cast<char*>(zeroText.getData())[8] = 0;
    blocks.push_back(zeroText);
    juce::Random random(99);
    for (int i = 0; i < 20; ++i)
    {
        // Random sizes up to 4000 bytes, with fixed seed 99 so each run restores the same noise.
        juce::MemoryBlock noise((size_t) random.nextInt(4000));
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        blocks.push_back(noise);
    }

    for (const auto& block : blocks)
        restore(*processor, block);
    processor->setStateInformation(nullptr, 0);
    EXPECT_TRUE(snapshot(*processor) == before);
}

TEST_F(State, AHostileCountIsClamped)
{
    auto processor = makeProcessor();
    // A count of two billion must not allocate that many points; the curve holds
    // presets::maxBreakpoints points instead.
    restore(*processor, blockFromXml("<Brambleway ModQ0=\"2000000000\"/>"));
    EXPECT_EQ(curve(*processor, 0, Stem::Q).size(), (size_t) presets::maxBreakpoints);
}

TEST_F(State, OldBlocksWithCoincidingNamesLoadAsBefore)
{
    auto processor = makeProcessor();
    restore(*processor,
            blockFromXml("<Brambleway ModDISTMODE2=\"11\" ModDISTMODE210x=\"0.75\" ModDISTMODE210y=\"0.5\" "
                         "ModDISTMODE21=\"1\"/>"));
    EXPECT_EQ(curve(*processor, 2, Stem::DISTMODE).size(), 11u);
    EXPECT_EQ(curve(*processor, 2, Stem::DISTMODE)[10], juce::Point<float>(0.75f, 0.5f));
    EXPECT_EQ(curve(*processor, 1, Stem::DISTMODE2), (AutomationLine{{0.75f, 0.5f}}));
}

TEST_F(State, RestoredCurvesDoNotLingerInTheTree)
{
    auto source = makeProcessor();
    setCurve(*source, 2, Stem::Q, zigzag(6, 0.0f));
    auto processor = makeProcessor();
    restore(*processor, save(*source));
    processor->initLineAutomation(2);

    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(save(*processor).getData(), (int) save(*processor).getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("ModQ2"), "2");
    EXPECT_FALSE(xml->hasAttribute("ModQ25x"));
    // Curves live outside the parameter tree's state, so no Mod key may remain there.
    EXPECT_FALSE(processor->getParameterTree().state.hasProperty("ModQ2"));
}

TEST_F(State, RestoringLeavesProgramsAndTheirFileAlone)
{
    auto writer = makeProcessor();
    writer->saveProgram("One");
    writer->saveProgram("Two");
    auto processor = makeProcessor();
    // Programs are Init plus the two saved presets, and 2 is "Two".
    processor->setCurrentProgram(2);
    const auto fileTime = presetsFile.getLastModificationTime();
    juce::MemoryBlock fileBefore;
    presetsFile.loadFileAsData(fileBefore);

    // Restoring a state must not change the current program or the program count, and must not
    // touch the presets file's bytes or its modification time.
    restore(*processor, save(*makeProcessor()));
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_EQ(processor->getNumPrograms(), 3);
    juce::MemoryBlock fileAfter;
    presetsFile.loadFileAsData(fileAfter);
    EXPECT_EQ(fileBefore, fileAfter);
    EXPECT_EQ(presetsFile.getLastModificationTime(), fileTime);
}

//======================================================================================================

TEST_F(State, ProgramsAreInitAndEveryStoredPreset)
{
    auto empty = makeProcessor();
    // Before anything is saved there is only Init, and no presets file exists yet.
    EXPECT_EQ(empty->getNumPrograms(), 1);
    EXPECT_EQ(empty->getProgramName(0), "Init");
    EXPECT_FALSE(presetsFile.exists());

    setPlain(*empty, "CutOff1", 900.0f);
    empty->saveProgram("Low");
    setPlain(*empty, "CutOff1", 5000.0f);
    setPlain(*empty, "block13", 1.0f);
    setCurve(*empty, 1, Stem::CutOff, zigzag(5, 0.0f));
    empty->saveProgram("High");
    // "Third" stores the same settings as "High" under a second name.
    empty->saveProgram("Third");
    ASSERT_TRUE(presetsFile.existsAsFile()) << "the first save creates the file";

    // The program list is read when a processor is made, so only a new processor sees all four
    // programs, in the order they were saved after Init.
    auto processor = makeProcessor();
    ASSERT_EQ(processor->getNumPrograms(), 4);
    const char* names[] = {"Init", "Low", "High", "Third"};
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(processor->getProgramName(p), names[p]);

    processor->setCurrentProgram(2);
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ(plainValue(*processor, "CutOff1"), 5000.0f);
    EXPECT_FLOAT_EQ(plainValue(*processor, "block13"), 1.0f);
    EXPECT_EQ(curve(*processor, 1, Stem::CutOff), zigzag(5, 0.0f));

    processor->setCurrentProgram(1);
    EXPECT_FLOAT_EQ(plainValue(*processor, "CutOff1"), 900.0f);
    EXPECT_FLOAT_EQ(plainValue(*processor, "block13"), 0.0f);
    EXPECT_EQ(curve(*processor, 1, Stem::CutOff), flat);

    // Program 0 and numbers past the list change nothing at all.
    const auto before = snapshot(*processor);
    // Program 0 (Init), 4 (one past the last), -1 and 99 leave program 1 current and every value
    // unchanged.
    for (int p : {0, 4, -1, 99})
    {
        processor->setCurrentProgram(p);
        EXPECT_EQ(processor->getCurrentProgram(), 1) << p;
    }
    EXPECT_TRUE(snapshot(*processor) == before);
}

TEST_F(State, DeletingRewritesTheFile)
{
    auto processor = makeProcessor();
    for (auto* name : {"A", "B", "C"})
        processor->saveProgram(name);
    // listedPresets holds only the saved presets, so index 1 is "B"; a new reader sees Init, A and
    // C.
    processor->deleteProgram(processor->listedPresets()[1]);
    auto reader = makeProcessor();
    ASSERT_EQ(reader->getNumPrograms(), 3);
    EXPECT_EQ(reader->getProgramName(1), "A");
    EXPECT_EQ(reader->getProgramName(2), "C");
}

TEST_F(State, AProgramChosenOffTheMessageThreadIsAppliedThere)
{
    auto writer = makeProcessor();
    setPlain(*writer, "CutOff1", 4321.0f);
    writer->saveProgram("Bright");

    auto processor = makeProcessor();
    // setCurrentProgram called off the message thread only records the choice; the values arrive
    // once the message loop runs, so CutOff1 keeps its default of 400 until pumpMessages.
    std::thread audio([&] { processor->setCurrentProgram(1); });
    audio.join();
    EXPECT_FLOAT_EQ(plainValue(*processor, "CutOff1"), 400.0f) << "nothing copied on the calling thread";
    testing_support::pumpMessages();
    EXPECT_FLOAT_EQ(plainValue(*processor, "CutOff1"), 4321.0f);
    EXPECT_EQ(processor->getCurrentProgram(), 1);
}

TEST_F(State, AProgramUndoesAChangeTheHostMadeJustBefore)
{
    makeProcessor()->saveProgram("Defaults");
    auto processor = makeProcessor();
    // The tree's copy of CutOff1 still says 400 until its timer runs.
    setPlain(*processor, "CutOff1", 5000.0f);
    processor->setCurrentProgram(1);
    EXPECT_FLOAT_EQ(plainValue(*processor, "CutOff1"), 400.0f);
}

//======================================================================================================

namespace
{
juce::RangedAudioParameter& ranged(juce::AudioProcessorParameter* parameter)
{
    // Gives the paramID and convertTo0to1 that the base parameter class lacks; the cast's result
    // is dereferenced without a check.
    return *dynamic_cast<juce::RangedAudioParameter*>(parameter);
}

// Compares normalised values with exact float equality and stops at the first parameter that
// differs, naming it by ID.
testing::AssertionResult holdsExactly(BramblewayAudioProcessor& processor, const std::vector<float>& expected)
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getValue() != expected[(size_t) i])
            return testing::AssertionFailure()
                   << ranged(parameters[i]).paramID << " reads " << parameters[i]->getValue()
                   << " instead of " << expected[(size_t) i];
    return testing::AssertionSuccess();
}

// A state block and a program, both taken from one processor, and how each is brought into another.
struct Carrier
{
    const char* what;
    // The program carrier ignores the block and applies program 1, which in these tests is always
    // the only preset saved, from the same source.
    void (*apply)(BramblewayAudioProcessor& processor, const juce::MemoryBlock& state);
};
const Carrier carriers[] = {
    {"state", [](BramblewayAudioProcessor& processor, const juce::MemoryBlock& state)
     { processor.setStateInformation(state.getData(), (int) state.getSize()); }},
    {"program",
     [](BramblewayAudioProcessor& processor, const juce::MemoryBlock&) { processor.setCurrentProgram(1); }},
};
} // namespace

TEST_F(State, EveryParameterReportsExactlyWhatTheRestoredStateOrProgramHolds)
{
    // Any normalised value a host may send, stored from one processor as a state and as a program.
    juce::Random random(31);
    auto source = makeProcessor();
    // Random normalised values over every parameter, so each ends up off its default.
    for (auto* parameter : source->getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());
    const auto state = save(*source);
    source->saveProgram("Everything");

    // What the host must read back: the normalised form of each stored plain value; on/off ones 0 or 1.
    // The blocks show the pattern PATTERN asks for, which need not be the one they showed when saved.
    std::vector<float> expected;
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int) state.getSize());
    ASSERT_NE(xml, nullptr);
    for (auto* parameter : source->getParameters())
    {
        const auto& id = ranged(parameter).paramID;
        const float stored = plainValue(*source, id);
        const auto* child = xml->getChildByAttribute("id", id);
        ASSERT_NE(child, nullptr) << id;
        // The XML stores each parameter's plain value, which must equal the processor's own plain
        // value exactly.
        ASSERT_EQ((float) child->getDoubleAttribute("value"), stored) << id;
        if (id.startsWith("block"))
        {
            const int line = id[5] - '0', block = id.substring(6).getIntValue();
            ASSERT_EQ(id, blockParameterID(line, block));
            // A block parameter reads 1 or 0 from the on bit of the requested pattern's step, not
            // from the value stored in its PARAM child.
            expected.push_back(source->stepStore().step(source->requestedPattern(), line, block).on ? 1.0f
                                                                                                    : 0.0f);
        }
        else
            expected.push_back(ranged(parameter).convertTo0to1(stored));
    }
    ASSERT_EQ(expected.size(), (size_t) numParameters);

    for (const auto& carrier : carriers)
    {
        auto processor = makeProcessor();
        const auto& parameters = processor->getParameters();
        // Moves one parameter at a time and reapplies each time, so every parameter is checked
        // after its own change has been overwritten.
        for (int i = 0; i < parameters.size(); ++i)
        {
            parameters[i]->setValueNotifyingHost(random.nextFloat());
            carrier.apply(*processor, state);
            ASSERT_TRUE(holdsExactly(*processor, expected))
                << carrier.what << " after moving " << ranged(parameters[i]).paramID;
        }

        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost(random.nextFloat());
        carrier.apply(*processor, state);
        EXPECT_TRUE(holdsExactly(*processor, expected)) << carrier.what << " after moving all parameters";
    }
}

TEST_F(State, ProgramsAndStatesSetParametersWithoutAGesture)
{
    auto source = makeProcessor();
    for (auto* parameter : source->getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
    const auto state = save(*source);
    source->saveProgram("Far from the defaults");

    for (const auto& carrier : carriers)
    {
        auto processor = makeProcessor();
        testing_support::HostSpy host(*processor);
        carrier.apply(*processor, state);
        // At least one change for each parameter and no begin or end gesture, for the state and
        // the program alike.
        EXPECT_GE(host.changes, numParameters) << carrier.what << ": the host still hears every value";
        EXPECT_EQ(host.gestures, 0) << carrier.what;
    }
}

TEST_F(State, TheChosenPresetNumberTravelsWithTheProjectAfterARestore)
{
    // The host's program list is the file as it was when the instance was made.
    for (auto* name : {"A", "B", "C"})
        makeProcessor()->saveProgram(name);
    auto processor = makeProcessor();
    const auto earlier = save(*processor);
    // The processor's list is Init, A, B, C, so 3 is "C"; restoring the earlier block then clears
    // that choice.
    processor->setCurrentProgram(3);
    restore(*processor, earlier);

    processor->setCurrentProgram(2);
    auto reopened = makeProcessor();
    restore(*reopened, save(*processor));
    // savedPresetNo travels in the state, but restoring only records it: the current program of
    // the new processor stays 0.
    EXPECT_EQ((int) reopened->savedPresetNo, 2);
    EXPECT_EQ(reopened->getCurrentProgram(), 0) << "the number is remembered, the preset not applied";

    // A state from before any choice carries no number, and clears the one chosen since.
    restore(*reopened, earlier);
    EXPECT_EQ((int) reopened->savedPresetNo, 0);
}

TEST_F(State, AProgramTellsTheHostThatCurvesAndThePresetNumberChanged)
{
    makeProcessor()->saveProgram("Defaults");
    auto processor = makeProcessor();
    testing_support::HostSpy host(*processor);
    processor->setCurrentProgram(1);
    // Curves and the preset number are not parameters, so the host must also be told through a
    // non-parameter change.
    EXPECT_GE(host.nonParameterChanges, 1);
}

namespace
{
void setEveryStep(BramblewayAudioProcessor& processor, engine::StepValue value)
{
    // Goes through editPatternsAndTellHost, setting the same value on every line and step.
    processor.editPatternsAndTellHost(
        [value](engine::PatternStore& store)
        {
            for (int line = 0; line < numLines; ++line)
                for (int step = 0; step < numBlocks; ++step)
                    store.set(line, step, value);
        });
}
} // namespace

TEST_F(State, StepValuesAndTheSeedTravelWithStatesAndPrograms)
{
    auto source = makeProcessor();
    juce::Random random(5);
    // Every third step from the line's own index, with level and chance from 0 to 100 and repeats
    // from 1 to 4.
    for (int line = 0; line < numLines; ++line)
        for (int step = line; step < numBlocks; step += 3)
            source->setStepValueAndTellHost(
                line, step, {random.nextInt(101), random.nextInt(101), 1 + random.nextInt(4)});
    // Beyond 2^53, where a double would round it.
    source->setSeedAndTellHost(0xFEDCBA9876543211ull);
    const auto state = save(*source);
    source->saveProgram("Stepped");

    for (const auto& carrier : carriers)
    {
        auto processor = makeProcessor();
        // Puts every step at a non-default value first, so the steps the source left at their
        // defaults must be reset by the restore.
        setEveryStep(*processor, {1, 2, 3});
        carrier.apply(*processor, state);
        EXPECT_EQ(stepRecords::gridOf(processor->stepStore()), stepRecords::gridOf(source->stepStore()))
            << carrier.what;
        EXPECT_EQ(processor->seed(), source->seed()) << carrier.what;
    }
}

TEST_F(State, CraftedStepValuesFollowTheRestoreRules)
{
    using engine::StepValue;
    constexpr std::uint64_t seedBefore = 77;
    struct Case
    {
        const char* what;
        const char* child;  // of the root element
        StepValue expected; // of step 6 on line 1; every other step is at its defaults
        std::uint64_t seed;
    };
    // The default step value is level 100, chance 100, repeats 1, the value the missing and
    // malformed cases fall back to.
    const Case cases[] = {
        {"a block from before step values", "", {}, seedBefore},
        {"an entry",
         R"(<STEPVALUES seed="5"><STEP line="1" step="6" level="70" chance="50" repeats="2"/></STEPVALUES>)",
         {70, 50, 2},
         5},
        {"missing values keep their defaults",
         R"(<STEPVALUES><STEP line="1" step="6" repeats="3"/></STEPVALUES>)",
         {100, 100, 3},
         seedBefore},
        {"out of range is clamped",
         R"(<STEPVALUES><STEP line="1" step="6" level="150" chance="-5" repeats="99999999999999999999"/></STEPVALUES>)",
         {100, 0, 4},
         seedBefore},
        {"malformed values keep their defaults",
         R"(<STEPVALUES><STEP line="1" step="6" level="abc" chance="30" repeats="2.5"/></STEPVALUES>)",
         {100, 30, 1},
         seedBefore},
        {"entries naming no step are ignored",
         R"(<STEPVALUES><STEP line="5" step="6" level="1"/><STEP line="1" step="32" level="2"/>)"
         R"(<STEP line="-1" step="6" level="3"/><STEP step="6" level="4"/><OTHER line="1" step="6" level="5"/></STEPVALUES>)",
         {},
         seedBefore},
        {"the largest seed", R"(<STEPVALUES seed="18446744073709551615"/>)", {}, 18446744073709551615ull},
        {"a seed past 64 bits", R"(<STEPVALUES seed="18446744073709551616"/>)", {}, seedBefore},
        {"a negative seed", R"(<STEPVALUES seed="-1"/>)", {}, seedBefore},
        {"a seed in hex", R"(<STEPVALUES seed="0x1F"/>)", {}, seedBefore},
    };
    for (const auto& c : cases)
    {
        auto processor = makeProcessor();
        setEveryStep(*processor, {10, 20, 3});
        processor->setSeedAndTellHost(seedBefore);
        restore(*processor, blockFromXml(juce::String("<Brambleway>") + c.child + "</Brambleway>"));

        // Every step the restore does not name returns to its default, even though all were set to
        // 10, 20, 3 beforehand; a block with no STEPVALUES also keeps the seed.
        auto expected = stepRecords::Grid{};
        expected[1][6] = c.expected;
        EXPECT_EQ(stepRecords::gridOf(processor->stepStore()), expected) << c.what;
        EXPECT_EQ(processor->seed(), c.seed) << c.what;
    }
}

TEST_F(State, TheStepValuesAreStoredOnceAndNeverInTheParameterTree)
{
    auto source = makeProcessor();
    source->setStepValueAndTellHost(2, 9, {30, 40, 2});
    auto processor = makeProcessor();
    restore(*processor, save(*source));
    // Restores the processor's own save a second time, so a restore that added a STEPVALUES copy
    // to the tree or to the saved XML would show up here.
    restore(*processor, save(*processor));

    for (const auto& child : processor->getParameterTree().state)
        ASSERT_TRUE(child.hasType("PARAM")) << child.getType().toString();
    const auto block = save(*processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(xml, nullptr);
    int stepChildren = 0;
    for (const auto* child : xml->getChildIterator())
        stepChildren += child->hasTagName("STEPVALUES") ? 1 : 0;
    EXPECT_EQ(stepChildren, 1);
    EXPECT_EQ(processor->stepValue(2, 9), (engine::StepValue{30, 40, 2}));
}

TEST(OlderState, SoundsAsAFreshInstanceWhateverStepValuesItReplaces)
{
    // An older project: blocks on here and there, every line audible.
    testing_support::EngineRig fresh, older;
    for (int line = 0; line < numLines; ++line)
        for (int block = line; block < numBlocks; block += 2)
            fresh.set(blockParameterID(line, block), 1.0f);
    juce::MemoryBlock block;
    fresh.processor.getStateInformation(block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(xml, nullptr);
    xml->deleteAllChildElementsWithTagName("STEPVALUES");
    // Nor had it patterns, which came later still.
    xml->deleteAllChildElementsWithTagName("PATTERNS");
    juce::AudioProcessor::copyXmlToBinary(*xml, block);

    // Chance 0 on every step and a seed one off from the fresh rig's; after the restore the two
    // rigs must output identical samples for two seconds.
    setEveryStep(older.processor, {30, 0, 3});
    older.processor.setSeedAndTellHost(fresh.processor.seed() + 1);
    // A block without STEPVALUES keeps the older rig's different seed, so the equal output also
    // requires that seed to make no difference once the steps are back at their defaults.
    older.processor.setStateInformation(block.getData(), (int) block.getSize());

    const auto samples = (juce::int64)(2.0 * fresh.sampleRate);
    const auto expected = fresh.run(samples, testing_support::music);
    const auto actual = older.run(samples, testing_support::music);
    for (int ch = 0; ch < fresh.channels; ++ch)
        EXPECT_TRUE(actual.output[ch] == expected.output[ch]) << "channel " << ch;
}

namespace
{
using Contents = engine::PatternStore::Contents;

// Whether the block parameters show the pattern's on bits.
testing::AssertionResult blocksShow(BramblewayAudioProcessor& processor, int pattern)
{
    // A block counts as on only when its value is exactly 1.
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < numBlocks; ++block)
            if ((processor.blockValue(line, block) == 1.0f) !=
                processor.stepStore().step(pattern, line, block).on)
                return testing::AssertionFailure()
                       << "block " << line << "/" << block << " of pattern " << pattern;
    return testing::AssertionSuccess();
}
} // namespace

TEST_F(State, EveryPatternTravelsWithStatesAndProgramsWhichShowTheOneTheyAskFor)
{
    auto source = makeProcessor();
    drawPatterns(*source, 11);
    // PATTERN's plain value counts from 1, so 6 asks for pattern index 5.
    setPlain(*source, "PATTERN", 6.0f);
    const auto state = save(*source);
    source->saveProgram("Patterned");
    const auto expected = std::make_unique<Contents>(source->stepStore().contents());

    struct Editor
    {
        const char* what;
        std::optional<int> pinned;
        // The editing pattern follows the requested pattern unless it is pinned, so the unpinned
        // editor ends on 5 and the pinned one stays on 11.
        int editing; // afterwards
    };
    for (const auto& carrier : carriers)
        for (const auto& editor : {Editor{"following", std::nullopt, 5}, Editor{"pinned", 11, 11}})
        {
            auto processor = makeProcessor();
            drawPatterns(*processor, 12);
            processor->pinEditingPattern(editor.pinned);
            carrier.apply(*processor, state);

            const auto restored = std::make_unique<Contents>(processor->stepStore().contents());
            EXPECT_TRUE(*restored == *expected) << carrier.what << ", " << editor.what;
            EXPECT_EQ(processor->requestedPattern(), 5) << carrier.what << ", " << editor.what;
            EXPECT_EQ(processor->playingPattern(), 5) << carrier.what << ", " << editor.what;
            EXPECT_EQ(processor->editingPattern(), editor.editing) << carrier.what << ", " << editor.what;
            // The block parameters show the editing pattern, which for the pinned editor is not
            // the pattern being played.
            EXPECT_TRUE(blocksShow(*processor, editor.editing)) << carrier.what << ", " << editor.what;
            // Saved again, nothing is lost to what the blocks showed on the way.
            auto again = makeProcessor();
            // Saving what the blocks show must not write over the stored patterns, so a second
            // round trip still yields the source's contents.
            restore(*again, save(*processor));
            EXPECT_TRUE(again->stepStore().contents() == *expected) << carrier.what << ", " << editor.what;
        }
}

TEST_F(State, AStateFromBeforePatternsIsPatternOneWithTheOthersEmpty)
{
    auto source = makeProcessor();
    for (const auto& [line, block] : {std::pair{0, 0}, {0, 5}, {2, 17}, {4, 31}})
        setPlain(*source, blockParameterID(line, block), 1.0f);
    source->setStepValueAndTellHost(0, 5, {40, 60, 2});
    source->setStepValueAndTellHost(3, 9, {70, 100, 3});
    // beforePatterns turns the saved block into the older form without patterns.
    const auto older = beforePatterns(save(*source));

    auto processor = makeProcessor();
    drawPatterns(*processor, 13);
    setPlain(*processor, "PATTERN", 9.0f);
    // The processor is on pattern index 8 and showing its editing pattern before the restore, so
    // the expectations below prove the restore switches both back to 0.
    processor->showEditingPattern();
    restore(*processor, older);

    EXPECT_EQ(processor->requestedPattern(), 0);
    EXPECT_EQ(processor->editingPattern(), 0);
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
        {
            // An older block's on blocks and step values all land in pattern 0, and every other
            // pattern is left empty.
            const bool on = (line == 0 && (step == 0 || step == 5)) || (line == 2 && step == 17) ||
                            (line == 4 && step == 31);
            const auto value = line == 0 && step == 5   ? engine::StepValue{40, 60, 2}
                               : line == 3 && step == 9 ? engine::StepValue{70, 100, 3}
                                                        : engine::StepValue{};
            ASSERT_EQ(processor->stepStore().step(0, line, step), (engine::PatternStep{on, value}))
                << line << "/" << step;
        }
    for (int pattern = 1; pattern < engine::PatternStore::numPatterns; ++pattern)
        EXPECT_TRUE(processor->stepStore().isEmpty(pattern)) << pattern;
    EXPECT_TRUE(blocksShow(*processor, 0));
}

TEST(OlderState, FromBeforePatternsPlaysAsItDidWhateverPatternsItReplaces)
{
    testing_support::EngineRig before, after;
    for (int line = 0; line < numLines; ++line)
        for (int block = line; block < numBlocks; block += 3)
            before.set(blockParameterID(line, block), 1.0f);
    before.processor.setStepValueAndTellHost(1, 4, {50, 100, 2});
    juce::MemoryBlock block;
    before.processor.getStateInformation(block);
    const auto older = beforePatterns(block);

    drawPatterns(after.processor, 14);
    after.set("PATTERN", 4.0f);
    // PATTERN 4 asks for pattern index 3 over patterns drawn from 14; after restoring the older
    // block, the rig must play sample for sample what the rig that saved it plays.
    after.set("PATTERNQUANT", 0.0f);
    after.processor.setStateInformation(older.getData(), (int) older.getSize());

    const auto samples = (juce::int64)(2.0 * before.sampleRate);
    const auto expected = before.run(samples, testing_support::music);
    const auto actual = after.run(samples, testing_support::music);
    for (int ch = 0; ch < before.channels; ++ch)
        EXPECT_TRUE(actual.output[ch] == expected.output[ch]) << "channel " << ch;
}
