/*
 * Orders the preset listing for browsing. groupByCategory gathers positions by shown category,
 * keeping categories in the order they first appear and putting the User group last. browsingOrder
 * joins the groups, and neighbour and categoriesToSaveIn both work from that grouping.
 */
#include "PresetBrowser.h"

#include <algorithm>

namespace presets
{
std::vector<Group> groupByCategory(const std::vector<Listed>& listing)
{
    std::vector<Group> groups;
    Group user{userCategory, {}};
    for (const auto& preset : listing)
    {
        const auto category = shownCategory(preset.category);
        if (category == userCategory)
        {
            user.positions.push_back(preset.position);
            continue;
        }
        // The linear search keeps groups in first-seen order and appends a category the first time
        // it is met.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&category](const Group& g) { return g.category == category; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{category, {}});
        group->positions.push_back(preset.position);
    }
    // The User group is added at the end, and only when it holds some preset.
    if (!user.positions.empty())
        groups.push_back(std::move(user));
    return groups;
}

std::vector<int> browsingOrder(const std::vector<Listed>& listing)
{
    std::vector<int> order;
    order.reserve(listing.size());
    for (const auto& group : groupByCategory(listing))
        order.insert(order.end(), group.positions.begin(), group.positions.end());
    return order;
}

int neighbour(const std::vector<Listed>& listing, int from, int steps)
{
    const auto order = browsingOrder(listing);
    const int count = (int) order.size();
    if (count == 0)
        return -1;
    const auto found = std::find(order.begin(), order.end(), from);
    if (found == order.end())
        return steps >= 0 ? order.front() : order.back();
    const int index = (int) (found - order.begin());
    // The double modulo wraps negative steps: with 5 presets, index 1 and steps -3 give (-2 % 5 +
    // 5) % 5 = 3.
    return order[(size_t) (((index + steps) % count + count) % count)];
}

juce::StringArray categoriesToSaveIn(const std::vector<Listed>& listing)
{
    juce::StringArray categories;
    for (const auto& group : groupByCategory(listing))
        if (group.category != userCategory)
            categories.add(group.category);
    // User is always offered, last and once, even with no user presets.
    categories.add(userCategory);
    return categories;
}
} // namespace presets
