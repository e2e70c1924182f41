#include "StepRecords.h"

namespace stepRecords
{
namespace
{
constexpr const char* lineKey = "line";
constexpr const char* stepKey = "step";
constexpr const char* levelKey = "level";
constexpr const char* chanceKey = "chance";
constexpr const char* repeatsKey = "repeats";
const juce::String entryTag{"STEP"};

// An optionally signed decimal integer, saturated far beyond any range asked for; none for other text.
std::optional<int> readInteger(const juce::String& text)
{
    auto digits = text.trim();
    const bool negative = digits.startsWithChar('-');
    if (negative || digits.startsWithChar('+'))
        digits = digits.substring(1);
    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return std::nullopt;
    constexpr int saturation = 1000000;
    int value = 0;
    for (auto p = digits.getCharPointer(); !p.isEmpty(); ++p)
        value = juce::jmin(saturation, value * 10 + (int) (*p - '0'));
    return negative ? -value : value;
}

// Reads one entry through field(name), which gives its text or an empty string.
template <typename Field> void readEntry(Grid& values, Field&& field)
{
    const auto line = readInteger(field(lineKey));
    const auto step = readInteger(field(stepKey));
    if (!line || !step || !juce::isPositiveAndBelow(*line, numLines) ||
        !juce::isPositiveAndBelow(*step, numBlocks))
        return;
    auto& value = values[(size_t) *line][(size_t) *step];
    value = {};
    value.level = readInteger(field(levelKey)).value_or(value.level);
    value.chance = readInteger(field(chanceKey)).value_or(value.chance);
    value.repeats = readInteger(field(repeatsKey)).value_or(value.repeats);
    value = value.clamped();
}

// Calls visit(line, step, value) for each step away from its defaults.
template <typename Visit> void forEachChanged(const Grid& values, Visit&& visit)
{
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
            if (const auto& value = values[(size_t) line][(size_t) step]; !value.isDefault())
                visit(line, step, value);
}
} // namespace

Grid gridOf(const engine::PatternStore& source)
{
    Grid values;
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
            values[(size_t) line][(size_t) step] = source.get(line, step);
    return values;
}

void store(engine::PatternStore& destination, const Grid& values)
{
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
            destination.set(line, step, values[(size_t) line][(size_t) step]);
}

juce::String seedText(std::uint64_t seed)
{
    return juce::String(std::to_string(seed));
}

std::optional<std::uint64_t> parseSeed(const juce::String& text)
{
    const auto digits = text.trim();
    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return std::nullopt;
    std::uint64_t seed = 0;
    for (auto p = digits.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto digit = (std::uint64_t)(*p - '0');
        if (seed > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        seed = seed * 10 + digit;
    }
    return seed;
}

std::unique_ptr<juce::XmlElement> toXml(const Grid& values, std::uint64_t seed)
{
    auto element = std::make_unique<juce::XmlElement>(xmlTag);
    element->setAttribute("seed", seedText(seed));
    forEachChanged(values,
                   [&element](int line, int step, const engine::StepValue& value)
                   {
                       auto* entry = element->createNewChildElement(entryTag);
                       entry->setAttribute(lineKey, line);
                       entry->setAttribute(stepKey, step);
                       entry->setAttribute(levelKey, value.level);
                       entry->setAttribute(chanceKey, value.chance);
                       entry->setAttribute(repeatsKey, value.repeats);
                   });
    return element;
}

Record fromXml(const juce::XmlElement& element)
{
    Record record;
    record.seed = parseSeed(element.getStringAttribute("seed"));
    for (const auto* entry : element.getChildWithTagNameIterator(entryTag))
        readEntry(record.values, [entry](const char* name) { return entry->getStringAttribute(name); });
    return record;
}

juce::var toJson(const Grid& values)
{
    juce::Array<juce::var> entries;
    forEachChanged(values,
                   [&entries](int line, int step, const engine::StepValue& value)
                   {
                       auto entry = std::make_unique<juce::DynamicObject>();
                       entry->setProperty(lineKey, line);
                       entry->setProperty(stepKey, step);
                       entry->setProperty(levelKey, value.level);
                       entry->setProperty(chanceKey, value.chance);
                       entry->setProperty(repeatsKey, value.repeats);
                       entries.add(juce::var(entry.release()));
                   });
    return entries;
}

Grid fromJson(const juce::var& entries)
{
    Grid values;
    if (const auto* list = entries.getArray())
        for (const auto& entry : *list)
            // A number's text is its shortest exact form: a fractional one is no integer and is ignored.
            readEntry(values, [&entry](const char* name) { return entry.getProperty(name, {}).toString(); });
    return values;
}
} // namespace stepRecords
