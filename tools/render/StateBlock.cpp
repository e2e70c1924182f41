#include "StateBlock.h"

namespace brambleway
{
namespace
{
constexpr const char* rootTag = "Brambleway";
constexpr const char* vst3Root = "VST3PluginState";
constexpr const char* vst3Component = "IComponent";
constexpr const char* lv2StateKey = ":StateString> \"";

// The block ends where its XML does: the VST3 wrapper appends data of its own.
std::optional<juce::MemoryBlock> bareBlock(const juce::MemoryBlock& data)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data.getData(), (int) data.getSize());
    if (xml == nullptr || !xml->hasTagName(rootTag))
        return std::nullopt;
    const auto length =
        juce::jmin(data.getSize(), (size_t) 8 + juce::ByteOrder::littleEndianInt(data.begin() + 4));
    return juce::MemoryBlock(data.getData(), length);
}

std::optional<juce::MemoryBlock> fromBase64(const juce::String& text)
{
    juce::MemoryBlock decoded;
    if (!decoded.fromBase64Encoding(text.trim()))
        return std::nullopt;
    return bareBlock(decoded);
}

std::optional<juce::MemoryBlock> fromVst3(const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr || !xml->hasTagName(vst3Root) || xml->getChildByName(vst3Component) == nullptr)
        return std::nullopt;
    return fromBase64(xml->getChildByName(vst3Component)->getAllSubText());
}

// Where the base 64 text of the block starts and ends in an LV2 host's Turtle.
juce::Range<int> lv2BlockText(const juce::String& turtle)
{
    const int key = turtle.indexOf(lv2StateKey);
    if (key < 0)
        return {};
    const int start = key + (int) strlen(lv2StateKey);
    const int end = turtle.indexOfChar(start, '"');
    return end < 0 ? juce::Range<int>() : juce::Range<int>(start, end);
}

std::optional<juce::MemoryBlock> fromLv2(const juce::String& turtle)
{
    const auto text = lv2BlockText(turtle);
    if (text.isEmpty())
        return std::nullopt;
    return fromBase64(turtle.substring(text.getStart(), text.getEnd()));
}
} // namespace

juce::MemoryBlock stateBlockOf(juce::AudioPluginInstance& plugin, PluginFormat format)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    const auto block = format == PluginFormat::vst3 ? fromVst3(hostState) : fromLv2(hostState.toString());
    return block.value_or(juce::MemoryBlock());
}

juce::Result restoreStateBlock(juce::AudioPluginInstance& plugin, PluginFormat format,
                               const juce::MemoryBlock& block)
{
    juce::MemoryBlock hostState;
    if (format == PluginFormat::vst3)
    {
        juce::XmlElement xml(vst3Root);
        xml.createNewChildElement(vst3Component)->addTextElement(block.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary(xml, hostState);
    }
    else
    {
        // The plug-in's own Turtle, with the block put in place of the one it holds now.
        juce::MemoryBlock current;
        plugin.getStateInformation(current);
        auto turtle = current.toString();
        const auto text = lv2BlockText(turtle);
        if (text.isEmpty())
            return juce::Result::fail("the LV2 plug-in gave no state to replace");
        turtle = turtle.replaceSection(text.getStart(), text.getLength(), block.toBase64Encoding());
        hostState.append(turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    }
    plugin.setStateInformation(hostState.getData(), (int) hostState.getSize());
    return juce::Result::ok();
}

juce::Result readStateFile(const juce::File& file, juce::MemoryBlock& block)
{
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData(data))
        return juce::Result::fail("cannot read state file: " + file.getFullPathName());

    for (const auto& candidate : {bareBlock(data), fromVst3(data), fromLv2(data.toString())})
        if (candidate.has_value())
        {
            block = *candidate;
            return juce::Result::ok();
        }
    return juce::Result::fail("not a Brambleway state: " + file.getFullPathName());
}
} // namespace brambleway
