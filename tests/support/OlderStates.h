#pragma once

// State blocks as earlier builds wrote them, made from what this build writes.

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
// As the build before patterns wrote it: no patterns and no parameters choosing one.
inline juce::MemoryBlock beforePatterns(const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    jassert(xml != nullptr);
    xml->deleteAllChildElementsWithTagName("PATTERNS");
    for (const auto* id : {"PATTERN", "PATTERNQUANT"})
        xml->removeChildElement(xml->getChildByAttribute("id", id), true);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary(*xml, older);
    return older;
}
} // namespace testing_support
