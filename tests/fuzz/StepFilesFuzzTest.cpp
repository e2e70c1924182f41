// Mutated pattern and line files, imported into an instance as the editor's menus import them. A file that
// is refused leaves every pattern as it was and says why in one line; one that is taken changes only the
// steps it was imported into, and only to values in range.

#include "Mutations.h"
#include "PluginProcessor.h"
#include "editor/PatternActions.h"
#include "state/PatternFiles.h"

#include <gtest/gtest.h>

namespace
{
using patternFiles::LineSteps;
using patternFiles::PatternSteps;
using AllPatterns = std::array<PatternSteps, engine::PatternStore::numPatterns>;

AllPatterns allPatterns(const engine::PatternStore& store)
{
    AllPatterns patterns{};
    for (int p = 0; p < engine::PatternStore::numPatterns; ++p)
        patterns[(size_t) p] = patternFiles::patternSteps(store, p);
    return patterns;
}

LineSteps drawnLine(juce::Random& random)
{
    LineSteps steps{};
    for (auto& step : steps)
        step = {
            random.nextBool(),
            {random.nextInt(101), random.nextInt(101), 1 + random.nextInt(engine::StepValue::maxRepeats)}};
    return steps;
}

juce::MemoryBlock blockOf(const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

// Damage done by hand to a file the writer wrote: cut short, counts huge or negative, values of the wrong
// type, a document of the other kind, elements where they do not belong.
std::vector<juce::MemoryBlock> damagedCopies(const juce::String& good, const juce::String& otherKind)
{
    const auto replaced = [&](const char* from, const juce::String& to)
    { return good.replaceFirstOccurrenceOf(from, to); };
    const juce::String extraStep{"<step number=\"1\" on=\"1\" level=\"1\" chance=\"1\" repeats=\"1\"/>"};
    const juce::String texts[] = {
        good.substring(0, good.length() / 2),
        good.substring(0, good.length() - 3),
        replaced("number=\"3\"", "number=\"2000000000\""),
        replaced("number=\"4\"", "number=\"-4\""),
        replaced("repeats=\"", "repeats=\"99999999999999999999"),
        replaced("repeats=\"", "repeats=\"-"),
        replaced("level=\"", "level=\"nan"),
        replaced("chance=\"", "chance=\"1e308"),
        replaced("on=\"", "on=\"true"),
        replaced("version=\"1\"", "version=\"-1\""),
        replaced("version=\"1\"", "version=\"99999999999\""),
        replaced("/>", "/>" + extraStep.replace("/>", "></step>")),
        replaced("/>", ">" + extraStep + "</step>"),
        good.replaceFirstOccurrenceOf("<step ", juce::String::repeatedString(extraStep, 2000) + "<step "),
        good.replaceFirstOccurrenceOf("<step ", juce::String::repeatedString(extraStep, 5000) + "<step "),
        otherKind,
    };
    std::vector<juce::MemoryBlock> copies;
    for (const auto& text : texts)
        copies.push_back(blockOf(text));
    return copies;
}

const fuzz::Tokens& markupTokens()
{
    static const auto tokens = []
    {
        auto all = fuzz::numberTokens();
        for (const auto& token : fuzz::textTokens(
                 {"\"", "<", ">", "/>", "</line>", "<line number=\"2\">", "&#10;", "&#13;", "&amp;", "&#0;",
                  "\n", "<!--", "<![CDATA[", "\xc3\x28", "\xe2\x80\xa8", " number=\"", " level=\"\"",
                  "\xef\xbb\xbf", "<step number=\"1\" on=\"1\" level=\"1\" chance=\"1\" repeats=\"1\"/>"}))
            all.push_back(token);
        return all;
    }();
    return tokens;
}

// Imports the seeds and damaged copies of them through import(processor, file, random) and checks what
// each did to the instance: a file refused changes nothing and says why in one line, one taken is checked
// with checkTaken(patterns before, patterns after).
template <typename Import, typename CheckTaken>
void fuzzImports(const std::vector<juce::MemoryBlock>& seeds, juce::int64 randomSeed, Import&& import,
                 CheckTaken&& checkTaken)
{
    BramblewayAudioProcessor processor(juce::File{});
    const juce::TemporaryFile file;
    juce::Random targets(randomSeed + 1);
    fuzz::fuzzSeeds(seeds, markupTokens(), randomSeed,
                    [&](const juce::MemoryBlock& data, const juce::String& what)
                    {
                        if (!file.getFile().replaceWithData(data.getData(), data.getSize()))
                        {
                            ADD_FAILURE() << "cannot write " << file.getFile().getFullPathName();
                            return false;
                        }
                        const auto before = allPatterns(processor.stepStore());
                        const auto error = import(processor, file.getFile(), targets);
                        const auto after = allPatterns(processor.stepStore());
                        if (error.isEmpty())
                        {
                            checkTaken(before, after);
                            return true;
                        }
                        EXPECT_TRUE(fuzz::isOneLine(error)) << what << ": \"" << error << "\"";
                        EXPECT_TRUE(after == before) << what << " was refused but changed the patterns";
                        return false;
                    });
}

// Every step in range, and every one as before but those of the pattern and line imported into (every
// line when line is -1).
testing::AssertionResult onlyImported(const AllPatterns& before, const AllPatterns& after, int pattern,
                                      int line)
{
    for (int p = 0; p < engine::PatternStore::numPatterns; ++p)
        for (int l = 0; l < numLines; ++l)
            for (int s = 0; s < numBlocks; ++s)
            {
                const auto& step = after[(size_t) p][(size_t) l][(size_t) s];
                const bool imported = p == pattern && (line < 0 || l == line);
                if (step.value != step.value.clamped() ||
                    (!imported && step != before[(size_t) p][(size_t) l][(size_t) s]))
                    return testing::AssertionFailure() << "pattern " << p << ", line " << l << ", step " << s;
            }
    return testing::AssertionSuccess();
}
} // namespace

TEST(Fuzz, MutatedPatternFilesChangeNothingUnlessTheyAreTaken)
{
    juce::Random random(3);
    PatternSteps drawn{}, blank{};
    for (auto& line : drawn)
        line = drawnLine(random);
    // The seeds as written read back as what was written.
    for (const auto& steps : {drawn, blank})
    {
        const auto read = patternFiles::readPattern(patternFiles::writePattern(steps));
        ASSERT_TRUE(read.steps) << read.error;
        ASSERT_TRUE(*read.steps == steps);
    }

    const auto good = patternFiles::writePattern(drawn);
    auto seeds = damagedCopies(good, patternFiles::writeLine(drawn[2]));
    seeds.push_back(blockOf(good));
    seeds.push_back(blockOf(patternFiles::writePattern(blank)));
    int target = 0;
    fuzzImports(
        seeds, 4,
        [&target](BramblewayAudioProcessor& processor, const juce::File& file, juce::Random& r)
        {
            target = r.nextInt(engine::PatternStore::numPatterns);
            return patternActions::importPattern(processor, target, file);
        },
        [&target](const AllPatterns& before, const AllPatterns& after)
        { EXPECT_TRUE(onlyImported(before, after, target, -1)) << "importing into pattern " << target; });
}

TEST(Fuzz, MutatedLineFilesChangeNothingUnlessTheyAreTaken)
{
    juce::Random random(5);
    const auto drawn = drawnLine(random);
    for (const auto& steps : {drawn, LineSteps{}})
    {
        const auto read = patternFiles::readLine(patternFiles::writeLine(steps));
        ASSERT_TRUE(read.steps) << read.error;
        ASSERT_TRUE(*read.steps == steps);
    }

    const auto good = patternFiles::writeLine(drawn);
    auto seeds = damagedCopies(good, patternFiles::writePattern({}));
    seeds.push_back(blockOf(good));
    seeds.push_back(blockOf(patternFiles::writeLine({})));
    int target = 0, editing = 0;
    fuzzImports(
        seeds, 6,
        [&](BramblewayAudioProcessor& processor, const juce::File& file, juce::Random& r)
        {
            target = r.nextInt(numLines);
            editing = processor.stepStore().editingPattern();
            return patternActions::importLine(processor, target, file);
        },
        [&](const AllPatterns& before, const AllPatterns& after)
        { EXPECT_TRUE(onlyImported(before, after, editing, target)) << "importing into line " << target; });
}
