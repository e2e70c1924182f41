/*
 * Tests the presets file: writing and reading whole program lists, the exact text written, the
 * rules for reading missing, odd or hostile entries, and key names that older readers must not
 * misread. A fixture makes a fresh folder per test and names the presets file inside it;
 * `drawnProgram` builds a seeded program with unusual values on every line, and
 * `expectSamePrograms` compares a loaded program with its original. Further tests cover files that
 * don't parse, writes that fail, updates from many threads, and the copy kept of an unreadable
 * file before it is changed.
 */
#include "state/ParameterLayout.h"
#include "state/PresetFunctions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
class PresetFile : public testing::Test
{
protected:
    // The temporary file only supplies a unique path; `SetUp` creates a folder at that path.
    juce::TemporaryFile folderName;
    juce::File folder;
    juce::File file;

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory().wasOk());
        file = folder.getChildFile(presets::fileName);
    }
    void TearDown() override
    {
        // Read-only flags are cleared through the whole folder first so it can still be deleted
        // after tests that change permissions.
        folder.setReadOnly(false, true);
        folder.deleteRecursively();
    }

    // Replaces the file's text and reads it back through the real reader.
    std::vector<BramblewayProgram> readText(const juce::String& json)
    {
        file.replaceWithText(json);
        return presets::readFile(file);
    }
};

const ParameterDescription& block(int line, int number)
{
    // Dereferences the looked-up description without a check; the ID must name a described
    // parameter.
    return *describedParameter(blockParameterID(line, number));
}

// A set-up with something unusual on every line.
BramblewayProgram drawnProgram(const juce::String& name, int seed)
{
    BramblewayProgram program(name);
    juce::Random random(seed);
    for (int line = 0; line < numLines; ++line)
    {
        for (int number = 0; number < numBlocks; ++number)
            presets::storePlainValue(program, block(line, number), random.nextBool() ? 1.0f : 0.0f);
        for (int k = 1; k < numStems; ++k)
        {
            if (isGlobalStem(k) && line > 0)
                continue;
            presets::storePlainValue(program, describedStem(k, line), random.nextFloat() * 100.0f - 50.0f);
            if (isGlobalStem(k))
                continue;
            // A curve starts at x 0, has 0 to 3 evenly spaced inner points and ends at x 1; e.g.
            // with two inner points its x values are 0, 1/3, 2/3 and 1.
            AutomationLine points{{0.0f, random.nextFloat()}};
            const int inner = random.nextInt(4);
            for (int p = 0; p < inner; ++p)
                points.emplace_back((float) (p + 1) / (float) (inner + 1), random.nextFloat());
            points.emplace_back(1.0f, random.nextFloat());
            program.automation[(size_t) line][(size_t) k] = points;
        }
        // Steps start at a random step from 0 to 3 and advance by 1 to 6, with level and chance in
        // [0, 100] and repeats in [1, 4].
        for (int step = random.nextInt(4); step < numBlocks; step += 1 + random.nextInt(6))
            program.steps[(size_t) line][(size_t) step] = {random.nextInt(101), random.nextInt(101),
                                                           1 + random.nextInt(4)};
    }
    // The top bit set: a double would round it.
    program.seed = (std::uint64_t) random.nextInt64() | (1ull << 63);
    // Each pattern step is a flag and a step value drawn from the same ranges as the steps.
    for (auto& pattern : program.patterns)
        for (int line = 0; line < numLines; ++line)
            for (int step = random.nextInt(8); step < numBlocks; step += 1 + random.nextInt(8))
                pattern[(size_t) line][(size_t) step] = {
                    random.nextBool(), {random.nextInt(101), random.nextInt(101), 1 + random.nextInt(4)}};
    return program;
}

// `a` is the loaded program and `b` the original that was written.
void expectSamePrograms(const BramblewayProgram& a, const BramblewayProgram& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_TRUE(a.patterns == b.patterns);
    const AutomationLine flat{{0.0f, 0.5f}, {1.0f, 0.5f}};
    for (int line = 0; line < numLines; ++line)
        for (int k = 1; k < numStems; ++k)
            if (!isGlobalStem(k))
            {
                // A record without points for a curve reads back with the flat default curve.
                const auto& original = b.automation[(size_t) line][(size_t) k];
                EXPECT_EQ(a.automation[(size_t) line][(size_t) k], original.empty() ? flat : original)
                    << valueTreeNames[k] << line;
            }
}
} // namespace

// The second name tests quotes and a non-ASCII letter and its category an ampersand. The third
// program is empty with an empty name.
TEST_F(PresetFile, WrittenListsReadBackExactly)
{
    std::vector<BramblewayProgram> programs{drawnProgram("Chop", 1), drawnProgram("Wobble \"quoted\" ü", 2),
                                            BramblewayProgram("")};
    programs[1].category = "Glitch & Space";
    // Long curves on the stems whose keys coincide with their namesakes' keys.
    AutomationLine many;
    for (int p = 0; p < 25; ++p)
        many.emplace_back((float) p / 24.0f, (float) (p % 5) / 4.0f);
    programs[0].automation[2][Stem::DISTMODE] = many;
    programs[0].automation[1][Stem::DISTMODE2] = {{0.0f, 0.1f}, {0.3f, 0.2f}, {1.0f, 0.9f}};
    programs[0].automation[2][Stem::DISTMODE2] = {{0.0f, 0.9f}, {1.0f, 0.8f}};

    ASSERT_TRUE(presets::writeFile(file, programs));
    const auto loaded = presets::readFile(file);
    ASSERT_EQ(loaded.size(), programs.size());
    for (size_t i = 0; i < programs.size(); ++i)
        expectSamePrograms(loaded[i], programs[i]);
}

TEST_F(PresetFile, TextHasTheFixedKeyOrderAndEndsInAZeroByte)
{
    ASSERT_TRUE(presets::writeFile(file, {drawnProgram("First", 3)}));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    ASSERT_GT(bytes.getSize(), 1u);
    // The written text is followed by one zero byte, which is the file's last byte.
    EXPECT_EQ(bytes[bytes.getSize() - 1], 0);

    // Decodes everything before the zero byte.
    const auto text = juce::String::fromUTF8((const char*) bytes.getData(), (int) bytes.getSize() - 1);
    EXPECT_GT(text.indexOfChar('\n'), 0) << "multi-line";
    // Each key's first occurrence must come after the previous key's first occurrence.
    const char* ordered[] = {"\"Presets\"",         "\"PresetName\"",      "\"block00\"",
                             "\"block031\"",        "\"block431\"",        "\"Speed0\"",
                             "\"ModSpeed0\"",       "\"ModSpeed00x\"",     "\"ModSpeed00y\"",
                             "\"ModSpeed01x\"",     "\"Speed1\"",          "\"EFFECT4\"",
                             "\"GlobalRestncBar\"", "\"CutOff0\"",         "\"GLOBALMIXVOLUME\"",
                             "\"GLOBALDRYWET\"",    "\"REPEATERWINDOW4\"", "\"SWING4\"",
                             "\"StepValues\"",      "\"StepSeed\"",        "\"Patterns\""};
    int previous = -1;
    for (auto* key : ordered)
    {
        const int at = text.indexOf(key);
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
    // A global stem is written without a line digit.
    EXPECT_EQ(text.indexOf("\"GlobalRestncBar0\""), -1);
    EXPECT_EQ(text.indexOf("\"Category\""), -1) << "a user's record is written as before categories";
    EXPECT_TRUE(
        text.contains("\"StepSeed\": \"" + stepRecords::seedText(*drawnProgram("First", 3).seed) + "\""))
        << "the seed as text, which a double would round";
    // Blocks get no "Mod" keys, only values.
    EXPECT_EQ(text.indexOf("\"Modblock"), -1);
    // Only the presets file remains in the folder after the write.
    EXPECT_EQ((juce::File(file).getParentDirectory().findChildFiles(juce::File::findFiles, false).size()), 1)
        << "no temporary file left behind";

    struct stat info
    {
    };
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &info), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PresetFile, ReadingFollowsTheRulesForMissingAndOddEntries)
{
    // No name, no Mod keys, fractional and negative counts, a missing coordinate, a string number.
    const auto loaded = readText(R"({"Presets": [
        {"CutOff2": 1234.5, "GlobalRestncBar": 4, "block17": 1, "block18": 0.9,
         "ModQ1": 2.5, "ModQ10x": 0, "ModQ10y": 0.25, "ModQ11x": 0.5, "ModQ12x": 1, "ModQ12y": 0.75,
         "ModLINEPAN3": -1, "LINEPAN4": "0.5", "ModCutOff0": 1, "ModCutOff00x": 0.3, "ModCutOff00y": true},
        {"PresetName": "Second"}]})");
    ASSERT_EQ(loaded.size(), 2u);
    const auto& first = loaded[0];
    EXPECT_EQ(first.name, "");
    EXPECT_FLOAT_EQ(presets::plainValueIn(first, describedStem(Stem::CutOff, 2)), 1234.5f);
    EXPECT_FLOAT_EQ(presets::plainValueIn(first, describedStem(Stem::GlobalRestncBar, 0)), 4.0f);
    EXPECT_FLOAT_EQ(presets::plainValueIn(first, describedStem(Stem::LINEPAN, 4)), 0.5f);
    EXPECT_EQ(presets::plainValueIn(first, block(1, 7)), 1.0f);
    EXPECT_EQ(presets::plainValueIn(first, block(1, 8)), 0.0f) << "truncated toward zero";
    EXPECT_EQ(first.automation[1][Stem::Q], (AutomationLine{{0.0f, 0.25f}, {0.5f, 0.0f}, {1.0f, 0.75f}}));
    EXPECT_TRUE(first.automation[3][Stem::LINEPAN].empty()) << "negative count";
    EXPECT_EQ(first.automation[0][Stem::CutOff], (AutomationLine{{0.3f, 1.0f}}));
    EXPECT_EQ(first.automation[0][Stem::Q], (AutomationLine{{0.0f, 0.5f}, {1.0f, 0.5f}})) << "missing count";
    EXPECT_EQ(loaded[1].name, "Second");
    EXPECT_EQ(loaded[1].category, "") << "records from before categories are the user's";
    // A record with no curve keys gets the flat default curve on every line.
    EXPECT_EQ(loaded[1].automation[4][Stem::REPEATERWINDOW], (AutomationLine{{0.0f, 0.5f}, {1.0f, 0.5f}}));
}

TEST_F(PresetFile, StepValuesAreReadByTheRulesForMissingAndOddEntries)
{
    using engine::StepValue;
    struct Case
    {
        const char* what;
        const char* keys;   // of the record
        StepValue expected; // line 1, step 6
        std::optional<std::uint64_t> seed;
    };
    // The defaults are level 100, chance 100 and repeats 1. A fractional chance is not taken, so
    // 12.5 leaves chance at 100, while numbers in text are read. Seeds are taken from decimal text
    // up to the largest 64-bit value or from a number; overflowing, negative or hex text gives no
    // seed.
    const Case cases[] = {
        {"a record from before step values", R"("CutOff1": 300)", {}, std::nullopt},
        {"an entry",
         R"("StepValues": [{"line": 1, "step": 6, "level": 70, "chance": 50, "repeats": 2}])",
         {70, 50, 2},
         std::nullopt},
        {"missing fields keep their defaults",
         R"("StepValues": [{"line": 1, "step": 6, "chance": 5}])",
         {100, 5, 1},
         std::nullopt},
        {"out of range is clamped",
         R"("StepValues": [{"line": 1, "step": 6, "level": 250, "chance": -3, "repeats": 1e300}])",
         {100, 0, 1},
         std::nullopt},
        {"numbers as text and a fraction",
         R"("StepValues": [{"line": "1", "step": "6", "level": "40", "chance": 12.5, "repeats": "3"}])",
         {40, 100, 3},
         std::nullopt},
        {"an entry naming no step is ignored",
         R"("StepValues": [{"line": 5, "step": 6, "level": 1}, {"line": 1, "step": 32, "level": 2},
                           {"line": -1, "step": 6, "level": 3}, {"step": 6, "level": 4}, 7, "x"])",
         {},
         std::nullopt},
        {"the last of two entries counts",
         R"("StepValues": [{"line": 1, "step": 6, "level": 10}, {"line": 1, "step": 6, "level": 20}])",
         {20, 100, 1},
         std::nullopt},
        {"no array", R"("StepValues": {"line": 1, "step": 6, "level": 10})", {}, std::nullopt},
        {"the largest seed", R"("StepSeed": "18446744073709551615")", {}, 18446744073709551615ull},
        {"a seed as a number", R"("StepSeed": 42)", {}, 42},
        {"a seed past 64 bits", R"("StepSeed": "18446744073709551616")", {}, std::nullopt},
        {"a negative seed", R"("StepSeed": "-1")", {}, std::nullopt},
        {"a seed in hex", R"("StepSeed": "0x10")", {}, std::nullopt},
    };
    for (const auto& c : cases)
    {
        // Wraps the case's keys into a one-record file.
        const auto loaded = readText(juce::String(R"({"Presets": [{)") + c.keys + "}]}");
        ASSERT_EQ(loaded.size(), 1u) << c.what;
        EXPECT_EQ(loaded[0].steps[1][6], c.expected) << c.what;
        EXPECT_EQ(loaded[0].seed, c.seed) << c.what;
        int changed = 0;
        for (const auto& line : loaded[0].steps)
            for (const auto& step : line)
                changed += step.isDefault() ? 0 : 1;
        EXPECT_EQ(changed, c.expected.isDefault() ? 0 : 1) << c.what << ": other steps";
    }
}

TEST(PresetKeys, TheStepKeysAreNoneAnOlderReaderLooksUp)
{
    BramblewayProgram plain("P"), stepped("P");
    stepped.steps[3][9] = {20, 30, 4};
    stepped.seed = 7;
    // Property names of the single record that `toJson` makes for one program.
    const auto keysOf = [](const BramblewayProgram& program)
    {
        juce::StringArray keys;
        const auto record = presets::toJson({program}).getProperty("Presets", {}).getArray()->getFirst();
        for (const auto& property : record.getDynamicObject()->getProperties())
            keys.add(property.name.toString());
        return keys;
    };
    // Keys the stepped program writes on top of the plain one's.
    auto added = keysOf(stepped);
    for (const auto& key : keysOf(plain))
        added.removeString(key);
    EXPECT_EQ(added, juce::StringArray({"StepValues", "StepSeed"}));
    // Every record holds its patterns, empty or not.
    EXPECT_TRUE(keysOf(plain).contains("Patterns"));
    added.add("Patterns");

    // Older readers look up stems, stems with digits after them, "block" keys and keys from "Mod" on.
    for (const auto& key : added)
    {
        // None of the added keys may start with `ptrSTR`.
        EXPECT_FALSE(key.startsWith(ptrSTR)) << key;
        // None may read as a stem name followed only by digits.
        for (const auto& stem : valueTreeNames)
            EXPECT_FALSE(key.startsWith(stem) && key.substring(stem.length()).containsOnly("0123456789"))
                << key << " reads as " << stem;
    }
}

TEST_F(PresetFile, BrokenFilesGiveNoRecords)
{
    // Empty text, text that doesn't parse, a missing or empty "Presets" array, a non-array value
    // and a top-level array all read as no records.
    const char* texts[] = {"", "not json at all", "{}", "{\"Presets\": []}", "{\"Presets\": 3}", "[1, 2]"};
    for (auto* text : texts)
        EXPECT_TRUE(readText(text).empty()) << text;
    EXPECT_TRUE(presets::readFile(folder.getChildFile("missing.json")).empty());
    EXPECT_TRUE(presets::readFile(folder).empty()) << "a folder is not a file";
}

TEST_F(PresetFile, BytesAfterTheZeroByteAreIgnored)
{
    ASSERT_TRUE(presets::writeFile(file, {drawnProgram("Tail", 4)}));
    const auto clean = presets::readFile(file);
    // Opening a `FileOutputStream` on an existing file writes at its end, after the zero byte.
    juce::FileOutputStream append(file);
    append.write("\x7f garbage {\"Presets\": []} \xff", 28);
    append.flush();
    const auto withTail = presets::readFile(file);
    ASSERT_EQ(withTail.size(), 1u);
    expectSamePrograms(withTail[0], clean[0]);
}

TEST_F(PresetFile, AHostileCountIsClamped)
{
    // Both an integer count and 1e300 are cut to `maxBreakpoints` points rather than allocating
    // that many.
    const auto loaded = readText(R"({"Presets": [{"ModQ0": 2000000000, "ModCOMBFILTERDEPTH1": 1e300}]})");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].automation[0][Stem::Q].size(), (size_t) presets::maxBreakpoints);
    EXPECT_EQ(loaded[0].automation[1][Stem::COMBFILTERDEPTH].size(), (size_t) presets::maxBreakpoints);
}

TEST_F(PresetFile, LegacyFilesWithCoincidingKeysStillLoadAsBefore)
{
    // Written before the unambiguous keys existed: both automation lines read the shared key.
    const auto loaded =
        readText(R"({"Presets": [{"ModDISTMODE2": 11, "ModDISTMODE210x": 0.75, "ModDISTMODE210y": 0.5,
        "ModDISTMODE21": 1}]})");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].automation[2][Stem::DISTMODE].size(), 11u);
    EXPECT_EQ(loaded[0].automation[2][Stem::DISTMODE][10], juce::Point<float>(0.75f, 0.5f));
    EXPECT_EQ(loaded[0].automation[1][Stem::DISTMODE2], (AutomationLine{{0.75f, 0.5f}}));
}

TEST(PresetKeys, OnlyStemsSharingKeysWithANamesakeAreAmbiguous)
{
    for (int k = 0; k < numStems; ++k)
    {
        const auto& stem = valueTreeNames[k];
        const bool expected = stem == "DISTMODE" || stem == "DISTDRIVE" || stem == "DISTMIX" ||
                              stem == "DISTTRESHOLD" || stem == "DISTMODE2" || stem == "DISTDRIVE2" ||
                              stem == "DISTMIX2" || stem == "DISTTRESHOLD2";
        EXPECT_EQ(presets::hasAmbiguousKeys(k), expected) << stem;
    }
    // Key layout: "Mod", the stem, the line, the point index, then the axis letter; the count key
    // stops after the line.
    EXPECT_EQ(presets::pointKey(Stem::CutOff, 3, 1, 'x'), "ModCutOff31x");
    EXPECT_EQ(presets::countKey(Stem::CutOff, 3), "ModCutOff3");
    // The collision the ambiguous stems suffer.
    EXPECT_EQ(presets::pointKey(Stem::DISTMODE, 2, 10, 'x'), presets::pointKey(Stem::DISTMODE2, 1, 0, 'x'));
}

TEST(PresetKeys, ExactEncodingRoundTripsAndRejectsDamage)
{
    const AutomationLine points{{0.0f, 0.123456789f}, {0.5f, 1.0f / 3.0f}, {1.0f, 0.0f}};
    // A round trip must give back the exact float bits, e.g. of 1/3; an empty curve round-trips
    // too.
    EXPECT_EQ(presets::decodeExact(presets::encodeExact(points)), points);
    EXPECT_EQ(presets::decodeExact(presets::encodeExact({})), AutomationLine{});
    // Texts that must be rejected: empty or non-numeric text, a leading count that the numbers
    // after it don't fill, and negative or very large counts.
    const char* damaged[] = {"",
                             "x",
                             "2 0 0.5",
                             "-1",
                             "3 0 0 1 1",
                             "99999999 0 0",
                             "2147483648 0 0",
                             "3221225472 0 0",
                             "18446744073709551617 0 0"};
    for (auto* text : damaged)
        EXPECT_FALSE(presets::decodeExact(text).has_value()) << text;
    // Bytes that are no UTF-8, as damaged stored data holds them: lead bytes promising more bytes than
    // follow, at the end and before a space.
    for (const char* bytes : {"1 0 0\xf8", "1 0\xf0 1", "\xc3", "2 0 0 1 1\xfe\xff"})
        EXPECT_FALSE(presets::decodeExact(juce::String(juce::CharPointer_UTF8(bytes))).has_value());
}

TEST_F(PresetFile, AFailedWriteLeavesTheOldFileIntact)
{
    ASSERT_TRUE(presets::writeFile(file, {drawnProgram("Old", 5)}));
    juce::MemoryBlock before;
    file.loadFileAsData(before);

    // Root ignores folder permissions, so write as an ordinary user where the tests run as root.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
    // The effective user is switched back before anything else, so the rest of the test and
    // `TearDown` run as before.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
    {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    // The folder's permissions now forbid creating or replacing files in it.
    const bool written = presets::writeFile(file, {drawnProgram("New", 6)});
    if (asRoot)
    {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::chmod(folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_FALSE(written);
    juce::MemoryBlock after;
    file.loadFileAsData(after);
    // The old file must be byte-for-byte unchanged.
    EXPECT_EQ(before, after);
}

// File locks taken with fcntl do not exclude the threads of one process from each other: instances in
// one host must still take turns.
TEST_F(PresetFile, UpdatesFromManyThreadsOfOneProcessAllLand)
{
    // Sixteen updates in all, each appending one record.
    const int threads = 4, perThread = 4;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back(
            [this, t]
            {
                for (int k = 0; k < perThread; ++k)
                    presets::update(file,
                                    [&](auto& records)
                                    {
                                        // Records are named "thread-index", so both the count and
                                        // the per-thread order can be checked.
                                        records.emplace_back(juce::String(t) + "-" + juce::String(k));
                                        return true;
                                    });
            });
    for (auto& writer : writers)
        writer.join();

    juce::StringArray names;
    for (const auto& program : presets::readFile(file))
        names.add(program.name);
    ASSERT_EQ(names.size(), threads * perThread);
    for (int t = 0; t < threads; ++t)
        for (int k = 1; k < perThread; ++k)
            EXPECT_LT(names.indexOf(juce::String(t) + "-" + juce::String(k - 1)),
                      names.indexOf(juce::String(t) + "-" + juce::String(k)));
}

// A file that reads as no presets may only be damaged; saving into it must not be the end of its records.
TEST_F(PresetFile, AChangeToAnUnreadableFileKeepsACopyOfIt)
{
    const juce::String damaged = "{\"Presets\": [{\"PresetName\": \"Lost\", \"block00\": 1"; // cut short
    // One round with damaged text and one with an empty file.
    for (const auto& before : {damaged, juce::String()})
    {
        file.replaceWithText(before);
        // The copy from the earlier round is removed so the empty-file round checks only what it
        // makes itself.
        folder.getChildFile(presets::fileName + ".unreadable").deleteFile();
        const auto result = presets::update(file,
                                            [](auto& records)
                                            {
                                                records.emplace_back("New");
                                                return true;
                                            });

        ASSERT_TRUE(result.written);
        // The damaged records are not merged in; the file holds only the new record.
        ASSERT_EQ(presets::readFile(file).size(), 1u);
        const auto copy = folder.getChildFile(presets::fileName + ".unreadable");
        if (before.isEmpty())
            EXPECT_FALSE(copy.exists()) << "an empty file has nothing to keep";
        else
            EXPECT_EQ(copy.loadFileAsString(), damaged);
    }
}
