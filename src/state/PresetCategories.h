#pragma once

// How presets are grouped for the user. A record's category is the factory bank's group it belongs to;
// the user's own records, and every record from before categories, carry none and are listed as "User".
// The renderer names presets the same way, so this needs nothing beyond juce_core.

#include <juce_core/juce_core.h>

namespace presets
{
inline const juce::String userCategory{"User"};

// The group a record with this stored category is listed in.
inline juce::String shownCategory(const juce::String& stored)
{
    return stored.isEmpty() ? userCategory : stored;
}

// What a save under the category the user typed stores: nothing for the user's own, so the file stays as
// builds before categories wrote it.
inline juce::String storedCategory(const juce::String& typed)
{
    const auto category = typed.trim();
    return category.equalsIgnoreCase(userCategory) ? juce::String() : category;
}

// "Category/Name", as the renderer lists and finds presets.
inline juce::String qualifiedName(const juce::String& storedCategory, const juce::String& name)
{
    return shownCategory(storedCategory) + "/" + name;
}
} // namespace presets
