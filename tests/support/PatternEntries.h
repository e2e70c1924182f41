#pragma once

// The sixteen patterns as a host sees them: entries of the state block's PATTERNS child and of a preset
// record's "Patterns", for tests that reach the plug-in only through its bundle.

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

namespace testing_support
{
struct PatternEntry
{
    int pattern, line, step, on, level, chance, repeats;

    // As a stored entry names them.
    std::array<std::pair<const char*, int>, 7> fields() const
    {
        return {{{"pattern", pattern},
                 {"line", line},
                 {"step", step},
                 {"on", on},
                 {"level", level},
                 {"chance", chance},
                 {"repeats", repeats}}};
    }

    // One line, to compare sets of entries.
    juce::String text() const
    {
        return juce::String::formatted("%d/%d/%d: on %d level %d chance %d repeats %d", pattern, line, step,
                                       on, level, chance, repeats);
    }
};

// Some steps of every pattern away from their defaults (off, 100, 100, 1), the corners included.
inline std::vector<PatternEntry> drawnPatternEntries(int seed)
{
    juce::Random random(seed);
    std::vector<PatternEntry> entries;
    for (int pattern = 0; pattern < 16; ++pattern)
        for (int line = 0; line < 5; ++line)
            for (int step = random.nextInt(6); step < 32; step += 1 + random.nextInt(6))
                // Level below 100: an entry that is off is still away from the defaults.
                entries.push_back({pattern, line, step, random.nextBool() ? 1 : 0, random.nextInt(100),
                                   random.nextInt(101), 1 + random.nextInt(4)});
    entries.front() = {0, 0, 0, 1, 100, 100, 1};
    entries.back() = {15, 4, 31, 0, 0, 0, 4};
    return entries;
}

inline juce::StringArray textOf(const std::vector<PatternEntry>& entries)
{
    juce::StringArray lines;
    for (const auto& entry : entries)
        lines.add(entry.text());
    lines.sort(false);
    return lines;
}

// The state block's PATTERNS child, replaced by one holding these entries.
inline void replacePatterns(juce::XmlElement& root, const std::vector<PatternEntry>& entries)
{
    root.deleteAllChildElementsWithTagName("PATTERNS");
    auto* patterns = root.createNewChildElement("PATTERNS");
    for (const auto& entry : entries)
    {
        auto* child = patterns->createNewChildElement("STEP");
        for (const auto& [key, value] : entry.fields())
            child->setAttribute(key, value);
    }
}

// A preset record's "Patterns".
inline juce::var patternEntriesJson(const std::vector<PatternEntry>& entries)
{
    juce::Array<juce::var> list;
    for (const auto& entry : entries)
    {
        auto* object = new juce::DynamicObject();
        for (const auto& [key, value] : entry.fields())
            object->setProperty(key, value);
        list.add(juce::var(object));
    }
    return list;
}

// The entries of a state block's PATTERNS child, as text; any at the defaults left out.
inline juce::StringArray patternEntriesIn(const juce::XmlElement& root)
{
    std::vector<PatternEntry> entries;
    if (const auto* patterns = root.getChildByName("PATTERNS"))
        for (const auto* child : patterns->getChildWithTagNameIterator("STEP"))
        {
            const auto number = [child](const char* key) { return child->getIntAttribute(key, -1); };
            const PatternEntry entry{number("pattern"), number("line"),   number("step"),   number("on"),
                                     number("level"),   number("chance"), number("repeats")};
            if (entry.text() != PatternEntry{entry.pattern, entry.line, entry.step, 0, 100, 100, 1}.text())
                entries.push_back(entry);
        }
    return textOf(entries);
}
} // namespace testing_support
