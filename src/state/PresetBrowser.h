#pragma once

// The order in which the editor offers the presets: in groups by category, the factory's groups in the
// order the file first names them, then the user's own. Previous and next walk that order.

#include "PresetCategories.h"
#include "PresetFunctions.h"

#include <vector>

namespace presets
{
struct Group
{
    juce::String category;      // as shown
    std::vector<int> positions; // in the listing, in file order
};

std::vector<Group> groupByCategory(const std::vector<Listed>& listing);
// The positions group after group: the order the preset box shows.
std::vector<int> browsingOrder(const std::vector<Listed>& listing);
// The position `steps` places after `from` in browsing order (before it for negative steps), wrapping
// around at either end. From none (-1, or a position the listing lacks), one step forward is the first
// and one back the last. -1 for an empty listing.
int neighbour(const std::vector<Listed>& listing, int from, int steps);
// The categories a save offers: each group's but the user's, then "User".
juce::StringArray categoriesToSaveIn(const std::vector<Listed>& listing);
} // namespace presets
