/*
 * Turns pattern and line step arrays into small XML documents and back, and copies steps between
 * those arrays and the pattern store. Writing builds the XML with writeSteps under a root tagged
 * for its kind. Reading runs parse for the root's kind and version, then readNumbered and readStep
 * over every child, and hands back steps only when all of them read. The file readers check size,
 * readability and UTF-8 before passing the text to readPattern or readLine. Each failure leaves
 * one line of text in the Read result's error.
 */
#include "PatternFiles.h"

#include <memory>

namespace patternFiles
{
namespace
{
// Written into every file's root; parse turns away a version above this one and reads any version
// from 1 up to it.
constexpr int formatVersion = 1;
// A pattern file is about 12 KB; anything far larger is not one and is not loaded at all.
constexpr juce::int64 maxFileBytes = 256 * 1024;

// A document kind: the root element's tag and the word used in messages. Only the two constants
// below exist, so parse can tell them apart by address.
struct Kind
{
    const char* tag;
    const char* name;
};
const Kind patternKind{"BramblewayPattern", "pattern"};
const Kind lineKind{"BramblewayLine", "line"};

// Writes one <step> per block, numbered from 1, with on as 0 or 1; readStep reads back these same
// attribute names, so a rename here needs the same rename there.
void writeSteps(juce::XmlElement& parent, const LineSteps& steps)
{
    for (int s = 0; s < numBlocks; ++s)
    {
        const auto& step = steps[(size_t) s];
        auto* element = parent.createNewChildElement("step");
        element->setAttribute("number", s + 1);
        element->setAttribute("on", step.on ? 1 : 0);
        element->setAttribute("level", step.value.level);
        element->setAttribute("chance", step.value.chance);
        element->setAttribute("repeats", step.value.repeats);
    }
}

juce::String document(const juce::XmlElement& root)
{
    // Drops the XML header and ends the text with a newline.
    return root.toString(juce::XmlElement::TextFormat().withoutHeader()) + "\n";
}

// A plain whole number within the range: digits only, so "7.5", "1e2" or "" never read as one.
std::optional<int> wholeNumber(const juce::String& text, int lowest, int highest)
{
    // Digits only, at most four: "0042" reads as 42, while "-1", " 5" and "12345" are rejected
    // before getIntValue runs.
    if (text.isEmpty() || text.length() > 4 || !text.containsOnly("0123456789"))
        return std::nullopt;
    const int value = text.getIntValue();
    return value >= lowest && value <= highest ? std::optional<int>(value) : std::nullopt;
}

// Text from the file as a message quotes it: cut short, and with its control characters written out, so
// that the message stays on one line whatever the file holds.
juce::String quoted(const juce::String& text)
{
    juce::String shown;
    // Only the first 20 characters are shown, so a long value cannot swell the message.
    for (const auto c : text.substring(0, 20))
    {
        if (c == '\n')
            shown << "\\n";
        else if (c == '\r')
            shown << "\\r";
        else if (c == '\t')
            shown << "\\t";
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029)
            shown << "\\u" << juce::String::toHexString((int) c).paddedLeft('0', 4);
        else
            shown << juce::String::charToString(c);
    }
    return "\"" + shown + "\"";
}

struct Field
{
    const char* name;
    int lowest, highest;
};

// The attribute as a number in its range, or the reason it is not.
std::optional<int> numberAttribute(const juce::XmlElement& element, const Field& field,
                                   const juce::String& where, juce::String& error)
{
    // A missing attribute and a bad one get different messages.
    if (!element.hasAttribute(field.name))
    {
        error = where + " has no " + field.name + ".";
        return std::nullopt;
    }
    const auto text = element.getStringAttribute(field.name);
    const auto value = wholeNumber(text, field.lowest, field.highest);
    if (!value)
        error = where + ": " + field.name + " " + quoted(text) + " is not a whole number from " +
                juce::String(field.lowest) + " to " + juce::String(field.highest) + ".";
    return value;
}

std::optional<engine::PatternStep> readStep(const juce::XmlElement& element, const juce::String& where,
                                            juce::String& error)
{
    // Each attribute is read only when the one before it succeeded, so error holds the first
    // problem in the order on, level, chance, repeats, and a later read cannot overwrite it.
    const auto on = numberAttribute(element, {"on", 0, 1}, where, error);
    const auto level = on ? numberAttribute(element, {"level", 0, 100}, where, error) : std::nullopt;
    const auto chance = level ? numberAttribute(element, {"chance", 0, 100}, where, error) : std::nullopt;
    const auto repeats =
        chance ? numberAttribute(element, {"repeats", 1, engine::StepValue::maxRepeats}, where, error)
               : std::nullopt;
    if (!repeats)
        return std::nullopt;
    return engine::PatternStep{*on == 1, {*level, *chance, *repeats}};
}

// Every child a numbered element of that tag, each number from 1 to count exactly once; calls read for
// each, which returns false with the error set.
template <typename Read>
bool readNumbered(const juce::XmlElement& parent, const char* tag, int count, const juce::String& where,
                  juce::String& error, Read&& read)
{
    // Indexed by number minus one, to catch both duplicates and gaps.
    std::vector<bool> seen((size_t) count, false);
    for (auto* child : parent.getChildIterator())
    {
        // A child with any other tag fails the whole read rather than being skipped; its tag is
        // cut to 20 characters for the message.
        if (!child->hasTagName(tag))
        {
            error = where + " holds an unexpected <" + child->getTagName().substring(0, 20) + ">.";
            return false;
        }
        const auto number = wholeNumber(child->getStringAttribute("number"), 1, count);
        if (!number)
        {
            error = where + " has a " + tag + " without a number from 1 to " + juce::String(count) + ".";
            return false;
        }
        if (seen[(size_t) *number - 1])
        {
            error = where + " has " + tag + " " + juce::String(*number) + " twice.";
            return false;
        }
        seen[(size_t) *number - 1] = true;
        // read gets the zero-based index; the loop stops at the first child that fails.
        if (!read(*child, *number - 1))
            return false;
    }
    // Gaps are found only after every child has been read: with a count of 3 and steps numbered 1
    // and 3, the message is "... has no step 2."
    for (int n = 0; n < count; ++n)
        if (!seen[(size_t) n])
        {
            error = where + " has no " + tag + " " + juce::String(n + 1) + ".";
            return false;
        }
    return true;
}

bool readSteps(const juce::XmlElement& parent, const juce::String& where, LineSteps& steps,
               juce::String& error)
{
    return readNumbered(parent, "step", numBlocks, where, error,
                        [&](const juce::XmlElement& element, int s)
                        {
                            const auto step = readStep(
                                element, "Step " + juce::String(s + 1) + " of " + where.toLowerCase(), error);
                            if (step)
                                steps[(size_t) s] = *step;
                            return step.has_value();
                        });
}

// The document's root when it is a file of this kind in a version this build reads.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text, const Kind& kind, juce::String& error)
{
    const juce::String aFile = juce::String("a Brambleway ") + kind.name + " file";
    if (text.trim().isEmpty())
    {
        error = "The file is empty.";
        return nullptr;
    }
    // Text can reach here without readFile, so its UTF-8 size is checked against the same limit.
    if ((juce::int64) text.getNumBytesAsUTF8() > maxFileBytes)
    {
        error = "The file is too large to be " + aFile + ".";
        return nullptr;
    }
    juce::XmlDocument reader(text);
    auto root = reader.getDocumentElement();
    if (root == nullptr)
    {
        error = "The file is not " + aFile + ": it is not readable XML.";
        return nullptr;
    }
    // A root of the other kind gets its own message, so a line file opened as a pattern says what
    // it holds.
    const auto& other = &kind == &patternKind ? lineKind : patternKind;
    if (root->hasTagName(other.tag))
    {
        error = juce::String("The file holds a ") + other.name + ", not a " + kind.name + ".";
        return nullptr;
    }
    if (!root->hasTagName(kind.tag))
    {
        error = "The file is not " + aFile + ".";
        return nullptr;
    }
    const auto version = root->getStringAttribute("version");
    // A value outside 1 to 9999 counts as having no version; a readable one is then compared with
    // formatVersion.
    const auto number = wholeNumber(version, 1, 9999);
    if (!number)
    {
        error = "The file has no format version this Brambleway reads.";
        return nullptr;
    }
    if (*number > formatVersion)
    {
        error = "The file was written by a newer Brambleway (format " + juce::String(*number) + ").";
        return nullptr;
    }
    return root;
}

// The whole document read by readBody(root, steps, error) before any steps are given back.
template <typename Steps, typename ReadBody>
Read<Steps> readDocument(const juce::String& text, const Kind& kind, ReadBody&& readBody)
{
    juce::String error;
    const auto root = parse(text, kind, error);
    // Filled in place by readBody; on failure it is thrown away, so the caller never receives a
    // partly read array.
    Steps steps{};
    if (root == nullptr || !readBody(*root, steps, error))
        return {std::nullopt, error};
    return {steps, {}};
}

template <typename Steps, typename ReadText>
Read<Steps> readFile(const juce::File& file, const Kind& kind, ReadText&& readText)
{
    if (!file.existsAsFile())
        return {std::nullopt, "There is no file " + file.getFullPathName() + "."};
    // The size is checked before loading, so an oversized file is never read into memory.
    if (file.getSize() > maxFileBytes)
        return {std::nullopt,
                juce::String("The file is too large to be a Brambleway ") + kind.name + " file."};
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return {std::nullopt, "The file cannot be read."};
    // Bytes that are not valid UTF-8 are turned away before they become a String.
    if (!juce::CharPointer_UTF8::isValidString(static_cast<const char*>(bytes.getData()),
                                               (int) bytes.getSize()))
        return {std::nullopt, juce::String("The file is not a Brambleway ") + kind.name + " file."};
    return readText(bytes.toString());
}
} // namespace

juce::String writePattern(const PatternSteps& steps)
{
    juce::XmlElement root(patternKind.tag);
    root.setAttribute("version", formatVersion);
    for (int l = 0; l < numLines; ++l)
    {
        auto* line = root.createNewChildElement("line");
        line->setAttribute("number", l + 1);
        writeSteps(*line, steps[(size_t) l]);
    }
    return document(root);
}

juce::String writeLine(const LineSteps& steps)
{
    juce::XmlElement root(lineKind.tag);
    root.setAttribute("version", formatVersion);
    writeSteps(root, steps);
    return document(root);
}

// The pattern root holds numbered <line> elements, each holding numbered steps; a failing line
// stops the read with that line's message.
Read<PatternSteps> readPattern(const juce::String& text)
{
    return readDocument<PatternSteps>(
        text, patternKind,
        [](const juce::XmlElement& root, PatternSteps& steps, juce::String& error)
        {
            return readNumbered(
                root, "line", numLines, "The pattern", error,
                [&](const juce::XmlElement& line, int l)
                { return readSteps(line, "Line " + juce::String(l + 1), steps[(size_t) l], error); });
        });
}

Read<LineSteps> readLine(const juce::String& text)
{
    // A line file's root holds its steps directly, with no <line> element.
    return readDocument<LineSteps>(text, lineKind,
                                   [](const juce::XmlElement& root, LineSteps& steps, juce::String& error)
                                   { return readSteps(root, "The line", steps, error); });
}

Read<PatternSteps> readPatternFile(const juce::File& file)
{
    return readFile<PatternSteps>(file, patternKind, readPattern);
}

Read<LineSteps> readLineFile(const juce::File& file)
{
    return readFile<LineSteps>(file, lineKind, readLine);
}

juce::String writeFile(const juce::File& file, const juce::String& text)
{
    // Returns an empty String on success, otherwise a message naming the path.
    return file.replaceWithText(text, false, false, "\n") ? juce::String()
                                                          : "Could not write " + file.getFullPathName() + ".";
}

// Copies every line of the given pattern by way of lineSteps.
PatternSteps patternSteps(const engine::PatternStore& store, int pattern)
{
    PatternSteps steps{};
    for (int l = 0; l < numLines; ++l)
        steps[(size_t) l] = lineSteps(store, pattern, l);
    return steps;
}

LineSteps lineSteps(const engine::PatternStore& store, int pattern, int line)
{
    LineSteps steps{};
    for (int s = 0; s < numBlocks; ++s)
        steps[(size_t) s] = store.step(pattern, line, s);
    return steps;
}

void putPattern(engine::PatternStore& store, int pattern, const PatternSteps& steps)
{
    // Overwrites every step of every line in the pattern, not just the ones that differ.
    for (int l = 0; l < numLines; ++l)
        putLine(store, pattern, l, steps[(size_t) l]);
}

void putLine(engine::PatternStore& store, int pattern, int line, const LineSteps& steps)
{
    for (int s = 0; s < numBlocks; ++s)
        store.setStep(pattern, line, s, steps[(size_t) s]);
}
} // namespace patternFiles
