// The preset library on its own, over a presets file that other writers replace between its calls.

#include "state/ParameterLayout.h"
#include "state/PresetLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
// A record stands for a set-up by one value, so the target can tell which record it was given.
BramblewayProgram markedRecord(const juce::String& name, float marker)
{
    BramblewayProgram record(name);
    // The marker goes into the parameter that describedStem names for Stem::CutOff and 1, and
    // markerOf reads that same parameter back, so the two must keep naming the same one or no
    // Applied comparison can match.
    presets::storePlainValue(record, describedStem(Stem::CutOff, 1), marker);
    return record;
}

float markerOf(const BramblewayProgram& record)
{
    return presets::plainValueIn(record, describedStem(Stem::CutOff, 1));
}

// What the target was handed: the marker tells which record it was, and number is what the library
// passed with it, one more than the record's index in the file as it is now (b at index 2 arrives
// as 3).
struct Applied
{
    float marker;
    int number;

    // Markers are compared exactly, so these tests rely on a stored marker reading back as the
    // same float.
    bool operator==(const Applied& other) const { return marker == other.marker && number == other.number; }
};

// Lets gtest print an Applied in failure messages rather than raw bytes.
void PrintTo(const Applied& applied, std::ostream* out)
{
    *out << "marker " << applied.marker << " as preset " << applied.number;
}

// capturePreset stamps whatever marker the test has set, so a save stores a record the test can
// recognise. applyPreset only records what it was given.
class RecordingTarget : public PresetTarget
{
public:
    float marker = 0.0f;
    std::vector<Applied> applied;

    BramblewayProgram capturePreset(const juce::String& name) override { return markedRecord(name, marker); }
    void applyPreset(const BramblewayProgram& record, int number) override
    {
        applied.push_back({markerOf(record), number});
    }
};

class PresetLibraryAlone : public testing::Test
{
protected:
    // Only the path of this temporary file is used: SetUp makes a directory there and TearDown
    // deletes it with its contents.
    juce::TemporaryFile folderName;
    juce::File file;
    RecordingTarget target;

    void SetUp() override
    {
        ASSERT_TRUE(folderName.getFile().createDirectory().wasOk());
        // The presets file is not created here, so a test that stores nothing starts the library
        // over a missing file.
        file = folderName.getFile().getChildFile(presets::fileName);
    }
    void TearDown() override { folderName.getFile().deleteRecursively(); }

    // Replaces the file as another instance would: by name and marker.
    void store(std::initializer_list<std::pair<const char*, float>> records)
    {
        std::vector<BramblewayProgram> programs;
        for (const auto& [name, marker] : records)
            programs.push_back(markedRecord(name, marker));
        // A failed ASSERT here ends only this helper; the test records the failure and goes on.
        ASSERT_TRUE(presets::writeFile(file, programs));
    }

    juce::StringArray namesOnDisk() const
    {
        juce::StringArray names;
        // Reads the file afresh, whatever the library holds.
        for (const auto& record : presets::readFile(file))
            names.add(record.name);
        return names;
    }
};
} // namespace

TEST_F(PresetLibraryAlone, TheHostsProgramsStayAsMadeAndEachAppliesItsRecordWhereItIsNow)
{
    store({{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}});
    PresetLibrary library(file, target);
    store({{"x", 9.0f}, {"c", 3.0f}, {"b", 2.0f}});

    // The host's list is fixed when the library is built: Init, then a, b, c. Index 4 is past the
    // end and gives an empty name.
    ASSERT_EQ(library.getNumPrograms(), 4);
    const juce::StringArray names{"Init", "a", "b", "c", ""};
    for (int p = 0; p < names.size(); ++p)
        EXPECT_EQ(library.getProgramName(p), names[p]) << p;

    struct Step
    {
        int program;
        std::optional<Applied> applied; // with the record's number in the file now
        int currentAfter;
    };
    // Each step traces the file x, c, b. Program 2 is b, now at index 2, applied as 3. Program 1
    // is a, which is gone, so nothing is applied and the current program stays. Program 3 is c, at
    // index 1, applied as 2. Init and the out-of-range 4 apply nothing and leave the current
    // program at 3.
    const std::vector<Step> steps{
        {2, Applied{2.0f, 3}, 2}, // b, now third
        {1, std::nullopt, 2},     // a is gone
        {3, Applied{3.0f, 2}, 3}, // c, now second
        {0, std::nullopt, 3},     {4, std::nullopt, 3},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE("program " + std::to_string(step.program));
        // Cleared so each step sees only what its own call applied.
        target.applied.clear();
        library.setCurrentProgram(step.program);
        EXPECT_EQ(target.applied,
                  step.applied ? std::vector<Applied>{*step.applied} : std::vector<Applied>{});
        EXPECT_EQ(library.getCurrentProgram(), step.currentAfter);
    }
    EXPECT_EQ(library.currentPreset().name, "c");
    // The position is c's zero-based index in the file now, one below the number it was applied
    // with.
    EXPECT_EQ(library.currentPreset().position, 1);
}

TEST_F(PresetLibraryAlone, AStaleListingNamesTheRecordItShowedWhereverItHasMoved)
{
    store({{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}});
    PresetLibrary library(file, target);
    const auto seen = library.listedPresets();
    store({{"b", 2.0f}, {"c", 3.0f}, {"d", 4.0f}});

    // seen[2] is c from the listing of a, b, c; in the file b, c, d it sits at index 1.
    ASSERT_TRUE(library.choosePreset(seen[2]));
    EXPECT_EQ(target.applied, (std::vector<Applied>{{3.0f, 2}}));
    EXPECT_EQ(library.currentPreset().position, 1);
    EXPECT_EQ(library.getCurrentProgram(), 3) << "c, as the host was given it";

    // Another writer removes the chosen record's predecessor: the next listing places it again.
    store({{"c", 3.0f}, {"d", 4.0f}});
    // Only a fresh read moves the remembered position: c went from index 1 to 0.
    library.readPresets();
    EXPECT_EQ(library.currentPreset().name, "c");
    EXPECT_EQ(library.currentPreset().position, 0);
}

TEST_F(PresetLibraryAlone, ARecordAnotherWriterDeletedIsNeitherAppliedNorDeletedAgain)
{
    store({{"a", 1.0f}, {"b", 2.0f}});
    PresetLibrary library(file, target);
    const auto seen = library.listedPresets();
    store({{"b", 2.0f}});
    const auto stampBefore = presets::stamp(file);

    // Record a no longer exists, so choosing it fails and clears the current position to -1.
    EXPECT_FALSE(library.choosePreset(seen[0]));
    EXPECT_TRUE(target.applied.empty());
    EXPECT_EQ(library.currentPreset().position, -1);
    EXPECT_EQ(library.deleteProgram(seen[0]), -1);
    EXPECT_EQ(library.deleteProgram(seen[1]), -1) << "the only record left stays";

    EXPECT_EQ(presets::stamp(file), stampBefore) << "nothing to change: the file is not written";
    ASSERT_EQ(library.listedPresets().size(), 1u);
    // The listing has caught up with the file without any readPresets call.
    EXPECT_EQ(library.listedPresets()[0].name, "b");
}

TEST_F(PresetLibraryAlone, ASaveStoresWhatTheTargetHoldsAfterWhatOthersWrote)
{
    store({{"a", 1.0f}});
    PresetLibrary library(file, target);
    store({{"a", 1.0f}, {"theirs", 2.0f}});

    target.marker = 5.0f;
    // The save appends after the records another writer added, storing marker 5 from the target:
    // it lands at index 2, and its fingerprint is that of the stored record.
    const auto saved = library.saveProgram("mine");
    EXPECT_EQ(namesOnDisk(), juce::StringArray({"a", "theirs", "mine"}));
    const auto records = presets::readFile(file);
    EXPECT_EQ(markerOf(records.back()), 5.0f);
    EXPECT_EQ(saved.position, 2);
    EXPECT_EQ(saved.fingerprint, presets::fingerprint(records.back()));
    EXPECT_EQ(library.getNumPrograms(), 2) << "the host's list stays as made";
}

TEST_F(PresetLibraryAlone, ASaveThatCannotBeWrittenListsNothingNew)
{
    // The folder "missing" is never created, so writing the file fails.
    PresetLibrary library(folderName.getFile().getChildFile("missing").getChildFile(presets::fileName),
                          target);
    EXPECT_EQ(library.saveProgram("lost").position, -1);
    EXPECT_TRUE(library.listedPresets().empty());
}

TEST_F(PresetLibraryAlone, RecordsThatDifferOnlyInStepValuesOrSeedAreToldApart)
{
    struct Case
    {
        const char* what;
        std::function<void(BramblewayProgram&)> vary;
    };
    const Case cases[] = {
        {"a step's level", [](BramblewayProgram& r) { r.steps[0][3].level = 50; }},
        {"a step's repeats", [](BramblewayProgram& r) { r.steps[4][31].repeats = 2; }},
        {"the seed", [](BramblewayProgram& r) { r.seed = 2; }},
        {"a seed against none", [](BramblewayProgram& r) { r.seed.reset(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto base = markedRecord("same", 1.0f);
        // Gives the base a seed so the case that resets it makes a difference.
        base.seed = 1;
        auto variant = base;
        c.vary(variant);
        ASSERT_TRUE(presets::writeFile(file, {base, variant}));
        PresetLibrary library(file, target);
        const auto seen = library.listedPresets();
        ASSERT_TRUE(presets::writeFile(file, {variant, base}));

        target.applied.clear();
        ASSERT_TRUE(library.choosePreset(seen[0]));
        // Both records carry marker 1, so only the number 2 shows the library found the base by
        // its content after the swap, not by position or name.
        EXPECT_EQ(target.applied, (std::vector<Applied>{{1.0f, 2}})) << "the first record, now second";
    }
}
