// Pattern and line files: what is written reads back exactly, and anything that is not a whole, sound file
// of the kind asked for is refused with a one-line reason.

#include "state/PatternFiles.h"

#include <gtest/gtest.h>

namespace
{
using patternFiles::LineSteps;
using patternFiles::PatternSteps;

// Level and chance each come from nextInt(101), so 0..100. Repeats are 1 + nextInt(maxRepeats), so
// 1..maxRepeats. Every drawn value therefore lies inside the range the reader accepts, and a round
// trip has to return it unchanged.
engine::PatternStep randomStep(juce::Random& random)
{
    return {random.nextBool(),
            {random.nextInt(101), random.nextInt(101), 1 + random.nextInt(engine::StepValue::maxRepeats)}};
}

LineSteps randomLine(juce::Random& random)
{
    LineSteps steps{};
    for (auto& step : steps)
        step = randomStep(random);
    return steps;
}

// All steps off at their defaults but step 7 of line 2, whose element the damaged files below change.
PatternSteps markedPattern()
{
    PatternSteps steps{};
    steps[1][6] = {true, {70, 50, 2}};
    return steps;
}
// The exact text the writer emits for the marked step. The damaged cases find it with a plain
// substring search, so its attribute order and quoting must match the writer's output character
// for character.
const juce::String markedStep{R"(<step number="7" on="1" level="70" chance="50" repeats="2"/>)"};

juce::String changed(const juce::String& text, const juce::String& from, const juce::String& to)
{
    // Only the first occurrence is replaced. For the version attribute, that is the root
    // element's, since the root comes first.
    return text.replaceFirstOccurrenceOf(from, to);
}

// Everything from the first occurrence of the opening to the end of the element it opens.
juce::String without(const juce::String& text, const juce::String& opening, const juce::String& closing)
{
    // Finds the first opening, then searches for the closing only from there, so a closing tag
    // that comes earlier is skipped. For "a<x>b</x>c" with "<x>" and "</x>": start is 1, end is 5
    // + 4 = 9, and the result is "a" + "c".
    const int start = text.indexOf(opening);
    const int end = text.indexOf(start, closing) + closing.length();
    return text.substring(0, start) + text.substring(end);
}

template <typename Steps>
testing::AssertionResult refused(const patternFiles::Read<Steps>& read, const juce::String& reasonMentions)
{
    // Any read that gave steps counts as a failure, whatever its error text says.
    if (read.steps)
        return testing::AssertionFailure() << "read as good";
    // The reason must be non-empty and hold neither CR nor LF, so it fits on one line.
    if (read.error.isEmpty() || read.error.containsAnyOf("\r\n"))
        return testing::AssertionFailure() << "not a one-line reason: \"" << read.error << "\"";
    // The match ignores case, so an expected phrase may be capitalised differently from the
    // reader's message.
    if (!read.error.containsIgnoreCase(reasonMentions))
        return testing::AssertionFailure()
               << "the reason \"" << read.error << "\" does not say \"" << reasonMentions << "\"";
    return testing::AssertionSuccess();
}
} // namespace

TEST(PatternFiles, RandomPatternsAndLinesReadBackExactly)
{
    // The fixed seed means every run draws the same 40 rounds, so a failing round repeats.
    juce::Random random(20261213);
    for (int round = 0; round < 40; ++round)
    {
        PatternSteps pattern{};
        for (auto& line : pattern)
            line = randomLine(random);
        const auto read = patternFiles::readPattern(patternFiles::writePattern(pattern));
        // The assertion stops the round before the empty result is dereferenced on the next line.
        ASSERT_TRUE(read.steps) << read.error;
        EXPECT_TRUE(*read.steps == pattern) << "round " << round;

        // A separately drawn line checks the line format on its own, apart from the lines held
        // inside the pattern.
        const auto line = randomLine(random);
        const auto readLine = patternFiles::readLine(patternFiles::writeLine(line));
        ASSERT_TRUE(readLine.steps) << readLine.error;
        EXPECT_TRUE(*readLine.steps == line) << "round " << round;
    }
}

TEST(PatternFiles, AStepReadsAsOneElementWithItsNumberAndValues)
{
    const auto text = patternFiles::writePattern(markedPattern());
    // The root element with its version must open the text. On failure, the first 60 characters
    // are shown.
    EXPECT_TRUE(text.startsWith(R"(<BramblewayPattern version="1">)")) << text.substring(0, 60);
    EXPECT_TRUE(text.contains(markedStep));
    // A single line is written under its own root element, which is how the readers tell the two
    // kinds apart.
    EXPECT_TRUE(patternFiles::writeLine(markedPattern()[1]).startsWith(R"(<BramblewayLine version="1">)"));
}

TEST(PatternFiles, RefusesWhatIsNotAWholeSoundFileOfItsKindWithAReason)
{
    const auto good = patternFiles::writePattern(markedPattern());
    const auto goodLine = patternFiles::writeLine(markedPattern()[1]);
    // Without the marked step in both texts, the changed() cases below would alter nothing and
    // would test unaltered files.
    ASSERT_TRUE(good.contains(markedStep) && goodLine.contains(markedStep));
    // Keeps number="7", so a replacement differs from markedStep only in the attributes given.
    const auto step = [](const juce::String& attributes)
    { return "<step number=\"7\" " + attributes + "/>"; };

    juce::Random random(7);
    juce::String junk;
    // Characters run from 1 up to 0xCFFF: zero is left out, and the range stays below the
    // surrogate block that starts at 0xD800.
    for (int i = 0; i < 2000; ++i)
        junk << juce::String::charToString((juce::juce_wchar)(1 + random.nextInt(0xD000)));

    struct Case
    {
        const char* what;
        bool line; // read as a line file, else as a pattern file
        juce::String text;
        // Text the refusal reason must contain, compared without regard to case.
        const char* reasonMentions;
    };
    const Case cases[] = {
        {"empty", false, "", "empty"},
        {"blank", true, " \n\t\n", "empty"},
        {"junk", false, junk, "not a Brambleway pattern"},
        {"cut in half", false, good.substring(0, good.length() / 2), "XML"},
        {"another document", false, "<presets version=\"1\"/>", "not a Brambleway pattern"},
        {"a line file", false, goodLine, "holds a line"},
        {"a pattern file", true, good, "holds a pattern"},
        {"no version", false, changed(good, " version=\"1\"", ""), "version"},
        {"a version in words", true, changed(goodLine, "version=\"1\"", "version=\"one\""), "version"},
        {"a newer version", false, changed(good, "version=\"1\"", "version=\"2\""), "newer"},
        {"level above 100", false,
         changed(good, markedStep, step(R"(on="1" level="101" chance="50" repeats="2")")), "level"},
        {"chance below 0", true,
         changed(goodLine, markedStep, step(R"(on="1" level="70" chance="-1" repeats="2")")), "chance"},
        {"a level with a fraction", false,
         changed(good, markedStep, step(R"(on="1" level="70.5" chance="50" repeats="2")")), "level"},
        {"no chance", false, changed(good, markedStep, step(R"(on="1" level="70" repeats="2")")),
         "has no chance"},
        {"a line break in a level", false,
         changed(good, markedStep, step(R"(on="1" level="7&#10;0" chance="50" repeats="2")")),
         R"(level "7\n0")"},
        {"a carriage return in a chance", true,
         changed(goodLine, markedStep, step("on=\"1\" level=\"70\" chance=\"5\r0\" repeats=\"2\"")),
         R"(chance "5\r0")"},
        {"five repeats", true,
         changed(goodLine, markedStep, step(R"(on="1" level="70" chance="50" repeats="5")")), "repeats"},
        {"on neither 0 nor 1", false,
         changed(good, markedStep, step(R"(on="2" level="70" chance="50" repeats="2")")), "on"},
        {"a step missing", false, changed(good, markedStep, ""), "Line 2 has no step 7"},
        {"a step twice", true, changed(goodLine, markedStep, markedStep + markedStep), "step 7 twice"},
        {"a step numbered 33", false, changed(good, "<step number=\"7\"", "<step number=\"33\""), "number"},
        {"a line missing", false, without(good, "<line number=\"5\"", "</line>"), "no line 5"},
        {"something else inside", false, changed(good, markedStep, markedStep + "<pattern/>"), "unexpected"},
        {"huge", false, good + "<!--" + juce::String::repeatedString("x", 400 * 1024) + "-->", "too large"},
    };
    for (const auto& c : cases)
    {
        // Each case is read as the kind its flag names, and its description labels any failure.
        if (c.line)
            EXPECT_TRUE(refused(patternFiles::readLine(c.text), c.reasonMentions)) << c.what;
        else
            EXPECT_TRUE(refused(patternFiles::readPattern(c.text), c.reasonMentions)) << c.what;
    }
}

TEST(PatternFiles, FilesThatCannotHoldStepsAreRefusedBeforeTheyAreRead)
{
    // The fresh temporary name is used as a folder; createDirectory is what creates it.
    const auto folder = juce::File::createTempFile("pattern-files");
    ASSERT_TRUE(folder.createDirectory());
    const auto binary = folder.getChildFile("binary.bwpattern");
    // Bytes that are not text a pattern could be read from. The expected reason is the same as for
    // the junk text above.
    const unsigned char bytes[] = {0x89, 'P', 'N', 'G', 0xFF, 0xFE, 0x00, 0xC3, 0x28};
    ASSERT_TRUE(binary.replaceWithData(bytes, sizeof(bytes)));
    const auto huge = folder.getChildFile("huge.bwline");
    {
        // The inner scope destroys the stream, which closes the file before it is read below.
        juce::FileOutputStream out(huge);
        ASSERT_TRUE(out.openedOk());
        // Two MiB of spaces: larger than the text the previous test already refuses as too large,
        // while holding no step at all.
        ASSERT_TRUE(out.writeRepeatedByte(' ', 2 * 1024 * 1024));
    }
    const auto good = folder.getChildFile("good.bwline");
    // writeFile returns an empty string on success and a reason otherwise, as the failing write
    // below shows.
    ASSERT_EQ(patternFiles::writeFile(good, patternFiles::writeLine(markedPattern()[1])), "");

    EXPECT_TRUE(refused(patternFiles::readPatternFile(binary), "not a Brambleway pattern"));
    EXPECT_TRUE(refused(patternFiles::readLineFile(huge), "too large"));
    EXPECT_TRUE(refused(patternFiles::readLineFile(folder.getChildFile("absent.bwline")), "no file"));
    // The same good line file is refused when read as a pattern, and is then read back exactly as
    // a line.
    EXPECT_TRUE(refused(patternFiles::readPatternFile(good), "holds a line"));
    const auto read = patternFiles::readLineFile(good);
    ASSERT_TRUE(read.steps) << read.error;
    EXPECT_TRUE(*read.steps == markedPattern()[1]);
    // A target whose parent folder does not exist gives a non-empty reason rather than an empty
    // success.
    EXPECT_NE(patternFiles::writeFile(folder.getChildFile("no such folder").getChildFile("a.bwline"), "x"),
              "");
    folder.deleteRecursively();
}

TEST(PatternFiles, StepsGoIntoAndComeOutOfTheStoreByPatternAndLine)
{
    engine::PatternStore store;
    juce::Random random(3);
    PatternSteps pattern{};
    for (auto& line : pattern)
        line = randomLine(random);
    const auto line = randomLine(random);
    patternFiles::putPattern(store, 4, pattern);
    patternFiles::putLine(store, 9, 2, line);

    for (int p = 0; p < engine::PatternStore::numPatterns; ++p)
        for (int l = 0; l < numLines; ++l)
            for (int s = 0; s < numBlocks; ++s)
            {
                const auto expected = p == 4             ? pattern[(size_t) l][(size_t) s]
                                      : p == 9 && l == 2 ? line[(size_t) s]
                                                         : engine::PatternStep{};
                ASSERT_EQ(store.step(p, l, s), expected) << p << " " << l << " " << s;
            }
    // Reading the same places back through the file helpers gives exactly what was put.
    EXPECT_TRUE(patternFiles::patternSteps(store, 4) == pattern);
    EXPECT_TRUE(patternFiles::lineSteps(store, 9, 2) == line);
}
