// The state block the host stores, and the programs interface over the preset records.

#include "PluginProcessor.h"
#include "PresetFunctions.h"

#include <unordered_map>

namespace
{
// Automation lines read from a state block: the ones it names replace the current ones.
using RestoredLines = std::array<std::array<std::optional<AutomationLine>, numStems>, numLines>;

// A state block split in one pass into its curves' attributes, by name, and the parameter tree without
// them: the curves live in lineAutomation, and left in the tree they would be saved again after they
// change. Looking each key up in the XML itself walks thousands of attributes per key.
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
} // namespace

void BramblewayAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
        return;

    // Hosts may ask from any thread: copy the curves under the editors' guard, then write them out.
    auto curves = std::make_unique<std::array<std::vector<AutomationLine>, numLines>>();
    editLineAutomation([&curves](const auto& lines) { *curves = lines; });

    for (int line = 0; line < numLines; ++line)
        for (int k = 0; k < numStems; ++k)
        {
            const auto& points = (*curves)[(size_t) line][(size_t) k];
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
                                  presets::encodeExact((*curves)[(size_t) line][(size_t) k]));

    copyXmlToBinary(*xml, destData);
}

void BramblewayAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = splitState(*xml);
    auto restored = std::make_unique<RestoredLines>();
    for (int line = 0; line < numLines; ++line)
        for (int k = 0; k < numStems; ++k)
            (*restored)[(size_t) line][(size_t) k] = readStateAutomation(state, k, line);

    if (xml->getTagName().equalsIgnoreCase(parameters.state.getType().toString()))
    {
        parameters.replaceState(state.tree);
        savedPresetNo.referTo(parameters.state, savedPresetNoIdent, nullptr, 0);
        matchParametersToState();
    }

    editLineAutomation(
        [&restored](auto& lines)
        {
            for (int line = 0; line < numLines; ++line)
                for (int k = 0; k < numStems; ++k)
                    if (auto& points = (*restored)[(size_t) line][(size_t) k])
                        lines[(size_t) line][(size_t) k] = std::move(*points);
        });
    // Undoing past a restored state would mix two projects.
    editHistory.clear();
}

void BramblewayAudioProcessor::matchParametersToState()
{
    // The same reading as the tree's own: a child names its parameter by "id", and one without "value"
    // holds the default.
    static const juce::Identifier idKey{"id"}, valueKey{"value"};
    for (const auto& child : parameters.state)
        if (auto* parameter = parameters.getParameter(child.getProperty(idKey).toString()))
        {
            const auto defaultPlain = parameter->convertFrom0to1(parameter->getDefaultValue());
            const float stored = parameter->convertTo0to1(child.getProperty(valueKey, defaultPlain));
            if (parameter->getValue() != stored)
                parameter->setValueNotifyingHost(stored);
        }
}

//======================================================================================================

int BramblewayAudioProcessor::getNumPrograms()
{
    return 1 + (int) hostPrograms.size();
}

int BramblewayAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

const juce::String BramblewayAudioProcessor::getProgramName(int index)
{
    if (index == 0)
        return "Init";
    return juce::isPositiveAndNotGreaterThan(index, (int) hostPrograms.size())
               ? hostPrograms[(size_t) index - 1].name
               : juce::String();
}

void BramblewayAudioProcessor::setCurrentProgram(int index)
{
    if (!juce::isPositiveAndNotGreaterThan(index, (int) hostPrograms.size()) || index == 0)
        return;

    // A host may switch programs from its audio thread; applying one reads the file and copies curves, so
    // it waits for the message thread there.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        pendingProgram.store(index);
        return;
    }
    if (choosePreset(hostPrograms[(size_t) index - 1]))
        currentProgram = index;
}

bool BramblewayAudioProcessor::choosePreset(presets::Listed preset)
{
    readPresets();
    const int position = presets::locate(presetListing, preset);
    if (position < 0)
        return false;

    applyProgram(position + 1);
    chosenPreset = presetListing[(size_t) position];
    // The host knows the preset by its place in the list it was given at load, if it knows it at all.
    currentProgram = hostNumber(chosenPreset);
    return true;
}

int BramblewayAudioProcessor::hostNumber(const presets::Listed& preset) const
{
    for (const auto& listed : hostPrograms)
        if (listed.fingerprint == preset.fingerprint)
            return listed.position + 1;
    return 0;
}

void BramblewayAudioProcessor::applyProgram(int index)
{
    const auto& program = programs[(size_t) index - 1];
    savedPresetNo = index;

    for (int k = 0; k < numStems; ++k)
    {
        if (k == Stem::block)
        {
            for (int line = 0; line < numLines; ++line)
                for (int block = 0; block < numBlocks; ++block)
                    setParameterPlain(blockParameterID(line, block),
                                      (float) program.blockStates[(size_t) line][(size_t) block]);
        }
        else if (presets::isGlobalStem(k))
        {
            setParameterPlain(valueTreeNames[k], program.values[0][(size_t) k]);
        }
        else
        {
            for (int line = 0; line < numLines; ++line)
                setParameterPlain(lineParameterID(k, line), program.values[(size_t) line][(size_t) k]);
        }
    }

    // The curves and the preset number are no parameters: the host learns of them only if told.
    editLineAutomationAndTellHost(
        [&program](auto& lines)
        {
            for (int line = 0; line < numLines; ++line)
                for (int k = 0; k < numStems; ++k)
                    if (k != Stem::block && !presets::isGlobalStem(k))
                        lines[(size_t) line][(size_t) k] = program.automation[(size_t) line][(size_t) k];
        });
}
