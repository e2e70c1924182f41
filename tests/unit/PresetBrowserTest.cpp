// The order in which the editor offers presets and steps through them, and the categories saves store.

#include "state/PresetBrowser.h"

#include <gtest/gtest.h>

namespace
{
// One listed record per category, with its file position as index, a name built from that position
// and the position plus one as its third field; an empty category stands for the user's own.
std::vector<presets::Listed> listingOf(const std::vector<juce::String>& categories)
{
    std::vector<presets::Listed> listing;
    for (const auto& category : categories)
    {
        const int position = (int) listing.size();
        listing.push_back(
            {position, "preset " + juce::String(position), (std::uint64_t) position + 1, category});
    }
    return listing;
}

struct OrderCase
{
    const char* what;
    std::vector<juce::String> categories; // stored, by file position
    std::vector<juce::String> groups;     // as shown, in order
    // E.g. categories {"Classics", "", "Classics", ""} give Classics holding 0 and 2, then User
    // holding 1 and 3, so 0, 2, 1, 3.
    std::vector<int> order;               // file positions, as the box lists them
};

// Cases pin down the rules: factory groups come in the order their category first appears, the
// user's group always comes last and exists only if some record is the user's, a stored "User"
// joins it, and categories are compared case-sensitively.
const std::vector<OrderCase> orderCases{
    {"one factory group before the user's",
     {"Classics", "", "Classics", ""},
     {"Classics", "User"},
     {0, 2, 1, 3}},
    {"groups in the order the file first names them",
     {"Glitch", "Classics", "", "Glitch", "Space", "Classics"},
     {"Glitch", "Classics", "Space", "User"},
     {0, 3, 1, 5, 4, 2}},
    {"the user's first in the file still come last", {"", "", "Space", ""}, {"Space", "User"}, {2, 0, 1, 3}},
    {"a record that names the user's category joins the user's",
     {"User", "Classics", ""},
     {"Classics", "User"},
     {1, 0, 2}},
    {"only the user's", {"", "", ""}, {"User"}, {0, 1, 2}},
    {"no user group without the user's records", {"Space", "Classics"}, {"Space", "Classics"}, {0, 1}},
    {"categories differ by case", {"space", "Space", "space"}, {"space", "Space"}, {0, 2, 1}},
    {"nothing", {}, {}, {}},
};
} // namespace

TEST(PresetBrowser, GroupsByCategoryFactoryGroupsInFileOrderThenTheUsers)
{
    for (const auto& c : orderCases)
    {
        SCOPED_TRACE(c.what);
        const auto listing = listingOf(c.categories);
        std::vector<juce::String> groups;
        std::vector<int> grouped;
        for (const auto& group : presets::groupByCategory(listing))
        {
            groups.push_back(group.category);
            // The concatenated positions of all groups, in group order, are the box's list, and
            // `browsingOrder` must return the same list.
            grouped.insert(grouped.end(), group.positions.begin(), group.positions.end());
        }
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(grouped, c.order);
        EXPECT_EQ(presets::browsingOrder(listing), c.order);
    }
}

TEST(PresetBrowser, StepsThroughTheBoxsOrderAndWrapsAcrossCategoriesBothWays)
{
    for (const auto& c : orderCases)
    {
        SCOPED_TRACE(c.what);
        const auto listing = listingOf(c.categories);
        const int n = (int) c.order.size();
        // With nothing listed, stepping from no selection gives -1 in both directions.
        if (n == 0)
        {
            EXPECT_EQ(presets::neighbour(listing, -1, 1), -1);
            EXPECT_EQ(presets::neighbour(listing, -1, -1), -1);
            continue;
        }

        // From nothing, a step forward is the first and one back the last.
        EXPECT_EQ(presets::neighbour(listing, -1, 1), c.order.front());
        EXPECT_EQ(presets::neighbour(listing, -1, -1), c.order.back());
        // A start position that isn't in the file acts like no selection.
        EXPECT_EQ(presets::neighbour(listing, n + 5, 1), c.order.front()) << "a position the file lacks";
        for (int i = 0; i < n; ++i)
        {
            SCOPED_TRACE(i);
            // Steps wrap at both ends: with order {0, 2, 1, 3}, forward from 3 gives index (3 + 1)
            // % 4 = 0, so 0, and back from 0 gives index 3, so 3.
            EXPECT_EQ(presets::neighbour(listing, c.order[(size_t) i], 1), c.order[(size_t) ((i + 1) % n)]);
            EXPECT_EQ(presets::neighbour(listing, c.order[(size_t) i], -1),
                      c.order[(size_t) ((i + n - 1) % n)]);
            // The step is a count, not a direction: n steps forward go once round and land back on
            // the start.
            EXPECT_EQ(presets::neighbour(listing, c.order[(size_t) i], n), c.order[(size_t) i])
                << "once round";
        }
    }
}

TEST(PresetBrowser, SavesOfferTheFilesCategoriesThenUserAndStoreUserAsNone)
{
    // The file's distinct non-empty categories in first-appearance order, then "User". An empty
    // listing still offers "User".
    EXPECT_EQ(presets::categoriesToSaveIn(listingOf({"", "Space", "Classics", "Space"})),
              juce::StringArray({"Space", "Classics", "User"}));
    EXPECT_EQ(presets::categoriesToSaveIn({}), juce::StringArray("User"));

    // Pairs of typed text and stored category: surrounding spaces are trimmed, any case of "user"
    // and blank text store as empty, inner spaces stay, and "Users" is an ordinary category.
    const std::vector<std::pair<const char*, const char*>> typed{
        {"User", ""},      {" user ", ""},           {"", ""},
        {"   ", ""},       {"Classics", "Classics"}, {" Lo-Fi  Beds ", "Lo-Fi  Beds"},
        {"Users", "Users"}};
    for (const auto& [text, stored] : typed)
        EXPECT_EQ(presets::storedCategory(text), juce::String(stored)) << "typed \"" << text << "\"";
}

TEST(PresetBrowser, QualifiedNamesPutTheUsersOwnUnderUser)
{
    EXPECT_EQ(presets::qualifiedName("Classics", "Gated Hall"), "Classics/Gated Hall");
    // An empty category is shown as "User", even with an empty name.
    EXPECT_EQ(presets::qualifiedName("", "Mine"), "User/Mine");
    EXPECT_EQ(presets::qualifiedName("", ""), "User/");
}

// A file written before presets had categories: its records are all the user's, in file order.
TEST(PresetBrowser, AnOlderFileWithoutCategoriesListsEveryRecordAsTheUsers)
{
    const juce::TemporaryFile file;
    // A file with no "Category" key in any record; extra keys like "Speed0" don't stop a record
    // being listed.
    ASSERT_TRUE(file.getFile().replaceWithText(
        R"({"Presets": [{"PresetName": "Pad", "Speed0": 3}, {"PresetName": "Chop"}, {"PresetName": "Wash"}]})"));
    const auto listing = presets::list(presets::readFile(file.getFile()));
    ASSERT_EQ(listing.size(), 3u);
    for (const auto& preset : listing)
        EXPECT_TRUE(preset.category.isEmpty()) << preset.name;

    const auto groups = presets::groupByCategory(listing);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].category, "User");
    EXPECT_EQ(groups[0].positions, (std::vector<int>{0, 1, 2}));
    // The listing keeps file order.
    EXPECT_EQ(listing[1].name, "Chop");
}
