#include "StateBlock.h"

#include "PresetFunctions.h"

#include <unordered_map>

namespace stateBlock
{
namespace
{
// A state block split in one pass into its curves' attributes, by name, and the parameter tree without
// them, the step values or the patterns: those live in the lines' automation and the pattern store, and left
// in the tree they would be saved again after they change. Looking each key up in the XML itself walks
// thousands of attributes per key.
struct SplitState
{
    juce::ValueTree tree;
    std::unordered_map<juce::String, juce::String> curves;

    // An attribute the block lacks reads as empty text.
    juce::String text(const juce::String& key) const
    {
        const auto found = curves.find(key);
        return found != curves.end() ? found->second : juce::String();
    }
};

// The tree is what ValueTree::fromXml would give with the curves' attributes removed; where a name is
// repeated, the first one counts, as in a lookup.
SplitState splitState(const juce::XmlElement& xml)
{
    SplitState split{juce::ValueTree(xml.getTagName()), {}};
    juce::NamedValueSet attributes;
    attributes.setFromXmlAttributes(xml);
    for (const auto& attribute : attributes)
    {
        const auto name = attribute.name.toString();
        // Binary values came from "base64:" attributes, which were never curves.
        if (name.startsWith(ptrSTR) && !attribute.value.isBinaryData())
            split.curves.emplace(name, attribute.value.toString());
        else if (!split.tree.hasProperty(attribute.name))
            split.tree.setProperty(attribute.name, attribute.value, nullptr);
    }
    for (const auto* child : xml.getChildIterator())
        if (!child->hasTagName(stepRecords::xmlTag) && !child->hasTagName(stepRecords::patternsTag))
            split.tree.appendChild(juce::ValueTree::fromXml(*child), nullptr);
    return split;
}

std::optional<AutomationLine> readStateAutomation(const SplitState& state, int stem, int line)
{
    const auto countName = presets::countKey(stem, line);
    if (state.curves.count(countName) == 0)
        return std::nullopt;

    // Counts read like the C library's atoi; 0 leaves the curve as it is, a negative count empties it.
    const int n = state.text(countName).getIntValue();
    if (n == 0)
        return std::nullopt;
    if (n < 0)
        return AutomationLine{};

    if (presets::hasAmbiguousKeys(stem))
        if (auto exact = presets::decodeExact(state.text(presets::exactKey(stem, line)));
            exact && !exact->empty())
            return *exact;

    // A missing coordinate reads 0.
    return presets::readBreakpoints(
        stem, line, n, [&state](const juce::String& key) { return state.text(key).getDoubleValue(); });
}

// A block cut short can still end just after a whole attribute, and the framework's parser then accepts
// the root element it has so far: every parameter the cut took would fall back to its default. The text
// length the block was written with tells whether all of it arrived.
bool holdsItsWholeText(const void* data, int sizeInBytes)
{
    if (sizeInBytes < 8)
        return true; // too short to name a length: the framework's reader turns it down itself
    const auto declared = juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    return declared <= (juce::uint32)(sizeInBytes - 8);
}
} // namespace

void write(const juce::ValueTree& tree, const Curves& curves, const stepRecords::Patterns& patterns,
           const stepRecords::Grid& steps, std::uint64_t seed, juce::MemoryBlock& destination)
{
    auto xml = tree.createXml();
    if (xml == nullptr)
        return;

    for (int line = 0; line < numLines; ++line)
        for (int k = 0; k < numStems; ++k)
        {
            const auto& points = curves[(size_t) line][(size_t) k];
            xml->setAttribute(presets::countKey(k, line), (int) points.size());
            for (size_t p = 0; p < points.size(); ++p)
            {
                xml->setAttribute(presets::pointKey(k, line, (int) p, 'x'), (double) points[p].x);
                xml->setAttribute(presets::pointKey(k, line, (int) p, 'y'), (double) points[p].y);
            }
        }
    for (int line = 0; line < numLines; ++line)
        for (int k = 0; k < numStems; ++k)
            if (presets::hasAmbiguousKeys(k))
                xml->setAttribute(presets::exactKey(k, line),
                                  presets::encodeExact(curves[(size_t) line][(size_t) k]));
    // Builds before patterns read the blocks and these values: they get the pattern the blocks show.
    xml->addChildElement(stepRecords::toXml(steps, seed).release());
    xml->addChildElement(stepRecords::patternsToXml(patterns).release());

    juce::AudioProcessor::copyXmlToBinary(*xml, destination);
}

std::optional<Contents> read(const void* data, int sizeInBytes, const juce::Identifier& treeType)
{
    if (!holdsItsWholeText(data, sizeInBytes))
        return std::nullopt;
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return std::nullopt;

    auto state = splitState(*xml);
    Contents contents{std::nullopt, std::make_unique<RestoredLines>(), {}, nullptr};
    if (const auto* steps = xml->getChildByName(stepRecords::xmlTag))
        contents.steps = stepRecords::fromXml(*steps);
    if (const auto* patterns = xml->getChildByName(stepRecords::patternsTag))
        contents.patterns = std::make_unique<stepRecords::Patterns>(stepRecords::patternsFromXml(*patterns));
    for (int line = 0; line < numLines; ++line)
        for (int k = 0; k < numStems; ++k)
            (*contents.lines)[(size_t) line][(size_t) k] = readStateAutomation(state, k, line);

    if (xml->getTagName().equalsIgnoreCase(treeType.toString()))
        contents.tree = std::move(state.tree);
    return contents;
}
} // namespace stateBlock
