/*
 * Turns step-value grids and pattern stores into the entry lists that states and preset records
 * hold, either as XML children or as JSON arrays, and reads them back. Each record type has one
 * writer, which walks every step and emits entries only for steps off their defaults through an
 * add callback that each format supplies. Each record type has one reader, which takes an entry
 * through a field callback returning text, so both formats share the same parsing, index checks
 * and clamping. Readers fill records that start value-initialised, so steps no entry names keep
 * their defaults. The seed travels apart from the entries as decimal text.
 */
#include "StepRecords.h"

namespace stepRecords
{
namespace
{
// Key names shared by the XML attributes and the JSON properties, so an entry carries the same
// fields in either form.
constexpr const char* patternKey = "pattern";
constexpr const char* lineKey = "line";
constexpr const char* stepKey = "step";
constexpr const char* levelKey = "level";
constexpr const char* chanceKey = "chance";
constexpr const char* repeatsKey = "repeats";
constexpr const char* onKey = "on";
// Tag of every entry child, under both the step-values element and the patterns element.
const juce::String entryTag{"STEP"};

// An optionally signed decimal integer, saturated far beyond any range asked for; none for other text.
std::optional<int> readInteger(const juce::String& text)
{
    // Trimming first lets " 12 " read as 12; only one sign is taken, so "+-3" fails because what
    // is left holds a '-'.
    auto digits = text.trim();
    const bool negative = digits.startsWithChar('-');
    if (negative || digits.startsWithChar('+'))
        digits = digits.substring(1);
    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return std::nullopt;
    // Each step caps the running value at one million, so value * 10 + 9 stays within int:
    // "99999999999" reads 1000000, and readIndex or clamped() deals with it afterwards.
    constexpr int saturation = 1000000;
    int value = 0;
    for (auto p = digits.getCharPointer(); !p.isEmpty(); ++p)
        value = juce::jmin(saturation, value * 10 + (int) (*p - '0'));
    return negative ? -value : value;
}

// None unless the text is an integer in [0, count): with count 5, "5" and "-1" give none, so an
// entry naming a line or step out of range is dropped, not clamped.
std::optional<int> readIndex(const juce::String& text, int count)
{
    const auto index = readInteger(text);
    return index && juce::isPositiveAndBelow(*index, count) ? index : std::nullopt;
}

// Reads an entry's values through field(name), which gives its text or an empty string.
template <typename Field> engine::StepValue readValue(Field&& field)
{
    // Starts from the StepValue defaults, so a missing or malformed field keeps its default;
    // clamped() then brings saturated or out-of-range numbers back into range.
    engine::StepValue value;
    value.level = readInteger(field(levelKey)).value_or(value.level);
    value.chance = readInteger(field(chanceKey)).value_or(value.chance);
    value.repeats = readInteger(field(repeatsKey)).value_or(value.repeats);
    return value.clamped();
}

template <typename Field> void readEntry(Grid& values, Field&& field)
{
    const auto line = readIndex(field(lineKey), numLines);
    const auto step = readIndex(field(stepKey), numBlocks);
    // Both indices must be valid, or the whole entry is ignored.
    if (line && step)
        values[(size_t) *line][(size_t) *step] = readValue(field);
}

template <typename Field> void readEntry(Patterns& patterns, Field&& field)
{
    const auto pattern = readIndex(field(patternKey), engine::PatternStore::numPatterns);
    const auto line = readIndex(field(lineKey), numLines);
    const auto step = readIndex(field(stepKey), numBlocks);
    // "on" is limited to 0..1 before the test, so "7" reads as on, while "-3", malformed text or a
    // missing field read as off.
    if (pattern && line && step)
        patterns[(size_t) *pattern][(size_t) *line][(size_t) *step] = {
            juce::jlimit(0, 1, readInteger(field(onKey)).value_or(0)) == 1, readValue(field)};
}

// Shared by both writers, so grid and pattern entries carry the same value keys that readValue
// looks up.
template <typename Put> void putValue(Put& put, const engine::StepValue& value)
{
    put(levelKey, value.level);
    put(chanceKey, value.chance);
    put(repeatsKey, value.repeats);
}

// Writes each step away from its defaults as an entry, through add(), which starts an entry and gives a
// put(key, number) that fills it.
template <typename Add> void writeEntries(const Grid& values, Add&& add)
{
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
            if (const auto& value = values[(size_t) line][(size_t) step]; !value.isDefault())
            {
                // add() runs only for steps off their defaults, so an all-default grid writes an
                // element with no entries, which reads back as all defaults.
                auto put = add();
                put(lineKey, line);
                put(stepKey, step);
                putValue(put, value);
            }
}

template <typename Add> void writeEntries(const Patterns& patterns, Add&& add)
{
    // A pattern step is written when it differs in any way from a default PatternStep, so an off
    // step with changed values is still kept.
    for (int pattern = 0; pattern < engine::PatternStore::numPatterns; ++pattern)
        for (int line = 0; line < numLines; ++line)
            for (int step = 0; step < numBlocks; ++step)
                if (const auto& entry = patterns[(size_t) pattern][(size_t) line][(size_t) step];
                    entry != engine::PatternStep{})
                {
                    auto put = add();
                    put(patternKey, pattern);
                    put(lineKey, line);
                    put(stepKey, step);
                    // Written as 0 or 1, which readEntry's limit to 0..1 maps straight back.
                    put(onKey, entry.on ? 1 : 0);
                    putValue(put, entry.value);
                }
}

template <typename Records>
std::unique_ptr<juce::XmlElement> entriesToXml(const juce::String& tag, const Records& records)
{
    auto element = std::make_unique<juce::XmlElement>(tag);
    writeEntries(records,
                 [&element]
                 {
                     // Each add() call makes a new STEP child and returns a put that sets integer
                     // attributes on it; the raw pointer stays valid because the element owns its
                     // children.
                     auto* entry = element->createNewChildElement(entryTag);
                     return [entry](const char* key, int number) { entry->setAttribute(key, number); };
                 });
    return element;
}

template <typename Records> void readXmlEntries(const juce::XmlElement& element, Records& records)
{
    // Only STEP children are read; a missing attribute gives empty text, which readInteger turns
    // into none.
    for (const auto* entry : element.getChildWithTagNameIterator(entryTag))
        readEntry(records, [entry](const char* name) { return entry->getStringAttribute(name); });
}

template <typename Records> juce::var entriesToJson(const Records& records)
{
    juce::Array<juce::var> entries;
    writeEntries(records,
                 [&entries]
                 {
                     // Once wrapped in a var and added to the array, the object is kept alive by
                     // its reference count; the put closure writes into it through the raw
                     // pointer.
                     auto* entry = new juce::DynamicObject();
                     entries.add(juce::var(entry));
                     return [entry](const char* key, int number) { entry->setProperty(key, number); };
                 });
    return entries;
}

template <typename Records> Records entriesFromJson(const juce::var& entries)
{
    Records records{};
    // Anything but an array gives the default records; an element that is no object gives empty
    // property text, so readIndex rejects it and it is skipped.
    if (const auto* list = entries.getArray())
        for (const auto& entry : *list)
            // A number's text is its shortest exact form: a fractional one is no integer and is ignored.
            readEntry(records, [&entry](const char* name) { return entry.getProperty(name, {}).toString(); });
    return records;
}
} // namespace

Grid gridOf(const engine::PatternStore& source)
{
    // Copies each line and step of the store's current values, as source.get returns them.
    Grid values;
    for (int line = 0; line < numLines; ++line)
        for (int step = 0; step < numBlocks; ++step)
            values[(size_t) line][(size_t) step] = source.get(line, step);
    return values;
}

juce::String seedText(std::uint64_t seed)
{
    // std::to_string keeps every digit, e.g. 18446744073709551615, where a double would round it.
    return juce::String(std::to_string(seed));
}

std::optional<std::uint64_t> parseSeed(const juce::String& text)
{
    // Unlike readInteger, no sign is accepted, so "-1" and "+1" give none.
    const auto digits = text.trim();
    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return std::nullopt;
    std::uint64_t seed = 0;
    for (auto p = digits.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto digit = (std::uint64_t)(*p - '0');
        // Checks before multiplying: with seed 1844674407370955161, digit 5 passes and gives
        // UINT64_MAX, while digit 6 exceeds (UINT64_MAX - 6) / 10 = 1844674407370955160 and gives
        // none.
        if (seed > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        seed = seed * 10 + digit;
    }
    return seed;
}

std::unique_ptr<juce::XmlElement> toXml(const Grid& values, std::uint64_t seed)
{
    auto element = entriesToXml(xmlTag, values);
    element->setAttribute("seed", seedText(seed));
    return element;
}

Record fromXml(const juce::XmlElement& element)
{
    Record record;
    // A missing attribute reads as empty text, so parseSeed gives none and the instance keeps its
    // own seed.
    record.seed = parseSeed(element.getStringAttribute("seed"));
    readXmlEntries(element, record.values);
    return record;
}

std::unique_ptr<juce::XmlElement> patternsToXml(const Patterns& patterns)
{
    return entriesToXml(patternsTag, patterns);
}

Patterns patternsFromXml(const juce::XmlElement& element)
{
    // Value-initialised, so every step no entry names stays at its default.
    Patterns patterns{};
    readXmlEntries(element, patterns);
    return patterns;
}

juce::var toJson(const Grid& values)
{
    return entriesToJson(values);
}

Grid fromJson(const juce::var& entries)
{
    // The record type is spelled out because it cannot be deduced from the var.
    return entriesFromJson<Grid>(entries);
}

juce::var patternsToJson(const Patterns& patterns)
{
    return entriesToJson(patterns);
}

Patterns patternsFromJson(const juce::var& entries)
{
    return entriesFromJson<Patterns>(entries);
}
} // namespace stepRecords
