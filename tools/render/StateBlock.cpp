/*
 * Moves the plug-in's own state block, a JUCE binary XML with the plug-in's root tag, in and out
 * of the wrapper each format's host state puts it in. For VST3 that wrapper is base 64 text in an
 * XML child; for LV2 it is a quoted base 64 literal in a Turtle property. stateBlockOf unwraps the
 * plug-in's current state, and restoreStateBlock wraps a block and hands it back. editStateBlock
 * joins the two around an edit of the parsed XML, and readStateFile accepts a file in any of the
 * three forms.
 */
#include "StateBlock.h"

namespace brambleway
{
namespace
{
constexpr const char* rootTag = "Brambleway";
constexpr const char* vst3Root = "VST3PluginState";
constexpr const char* vst3Component = "IComponent";
// The properties JUCE's LV2 wrapper keeps the block and a program number under, after the plug-in's URI.
constexpr const char* lv2StateKey = ":StateString> ";
constexpr const char* lv2ProgramKey = ":Program> ";

// The block ends where its XML does: the VST3 wrapper appends data of its own.
std::optional<juce::MemoryBlock> bareBlock(const juce::MemoryBlock& data)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data.getData(), (int) data.getSize());
    if (xml == nullptr || !xml->hasTagName(rootTag))
        return std::nullopt;
    // The binary form starts with eight header bytes, the last four a little-endian count of what
    // follows; jmin stops a count larger than the data from reading past its end.
    const auto length =
        juce::jmin(data.getSize(), (size_t) 8 + juce::ByteOrder::littleEndianInt(data.begin() + 4));
    return juce::MemoryBlock(data.getData(), length);
}

std::optional<juce::MemoryBlock> fromBase64(const juce::String& text)
{
    juce::MemoryBlock decoded;
    // Text that is not base 64 gives no block, and so does decoded data whose XML root is not the
    // plug-in's tag.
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
    // If no quote follows the key, indexOfChar gives -1, so start becomes 0 and the range stays
    // empty; a missing closing quote also leaves it empty.
    const int start = turtle.indexOfChar(key, '"') + 1;
    const int end = turtle.indexOfChar(start, '"');
    return start <= 0 || end < 0 ? juce::Range<int>() : juce::Range<int>(start, end);
}

// The plug-in's own Turtle, with its state property replaced by another.
juce::Result replaceLv2State(juce::AudioPluginInstance& plugin, const juce::String& key,
                             const juce::String& value)
{
    juce::MemoryBlock current;
    plugin.getStateInformation(current);
    auto turtle = current.toString();
    const auto text = lv2BlockText(turtle);
    if (text.isEmpty())
        return juce::Result::fail("the LV2 plug-in gave no state to replace");
    const int keyStart = turtle.indexOf(lv2StateKey);
    // Cuts from the key through the closing quote, so the property named by key takes the state
    // property's place; for a program number, the state string is gone.
    turtle = turtle.replaceSection(keyStart, text.getEnd() + 1 - keyStart, key + value);
    juce::MemoryBlock hostState(turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    // The Result is ok whatever the plug-in makes of the new Turtle.
    plugin.setStateInformation(hostState.getData(), (int) hostState.getSize());
    return juce::Result::ok();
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
    // An empty block when the state is not in the expected wrapper, which editStateBlock then
    // reports as no state.
    return block.value_or(juce::MemoryBlock());
}

juce::Result restoreStateBlock(juce::AudioPluginInstance& plugin, PluginFormat format,
                               const juce::MemoryBlock& block)
{
    if (format == PluginFormat::lv2)
        return replaceLv2State(plugin, lv2StateKey, "\"" + block.toBase64Encoding() + "\"");

    // Builds the same wrapper that fromVst3 reads: the root, one child, and the block in base 64
    // as that child's text.
    juce::XmlElement xml(vst3Root);
    xml.createNewChildElement(vst3Component)->addTextElement(block.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(xml, hostState);
    plugin.setStateInformation(hostState.getData(), (int) hostState.getSize());
    return juce::Result::ok();
}

juce::Result editStateBlock(juce::AudioPluginInstance& plugin, PluginFormat format,
                            const std::function<void(juce::XmlElement& root)>& edit)
{
    const auto block = stateBlockOf(plugin, format);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return juce::Result::fail("the plug-in gave no state to set patterns or step values in");
    // The edit changes the parsed tree in place; the rewritten block goes back through the
    // format's wrapper, so for LV2 the rest of the Turtle is kept.
    edit(*xml);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*xml, edited);
    return restoreStateBlock(plugin, format, edited);
}

juce::Result applyProgram(juce::AudioPluginInstance& plugin, PluginFormat format, int number)
{
    if (format == PluginFormat::vst3)
    {
        plugin.setCurrentProgram(number);
        return juce::Result::ok();
    }
    // JUCE's LV2 hosting orders the manifest's presets its own way; the plug-in takes a program number
    // in place of a state, as its presets in the manifest do.
    return replaceLv2State(plugin, lv2ProgramKey,
                           "\"" + juce::String(number) + "\"^^<http://www.w3.org/2001/XMLSchema#int>");
}

juce::Result readStateFile(const juce::File& file, juce::MemoryBlock& block)
{
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData(data))
        return juce::Result::fail("cannot read state file: " + file.getFullPathName());

    // Tried in order: bare, VST3 wrapper, LV2 Turtle. The first that yields a block with the
    // plug-in's root wins, so a file is never read as two forms.
    for (const auto& candidate : {bareBlock(data), fromVst3(data), fromLv2(data.toString())})
        if (candidate.has_value())
        {
            block = *candidate;
            return juce::Result::ok();
        }
    return juce::Result::fail("not a Brambleway state: " + file.getFullPathName());
}
} // namespace brambleway
