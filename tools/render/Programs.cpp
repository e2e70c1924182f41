#include "Programs.h"

namespace brambleway
{
juce::Result readPrograms(const juce::File& bundle, juce::StringArray& names)
{
    names = {"Init"};
    const auto file = bundle.getChildFile("BramblewayPresetsV3.json");
    if (!file.existsAsFile())
        return juce::Result::ok(); // as the plug-in sees it: no presets yet

    // The document ends with a zero byte.
    const juce::String text(file.loadFileAsString().toRawUTF8());
    juce::var json;
    const auto parsed = juce::JSON::parse(text, json);
    const auto* list = json.getProperty("Presets", {}).getArray();
    if (parsed.failed() || list == nullptr)
        return juce::Result::fail("presets file does not parse: " + file.getFullPathName());
    for (const auto& preset : *list)
        names.add(preset.getProperty("PresetName", {}).toString());
    return juce::Result::ok();
}

std::optional<int> findProgram(const juce::StringArray& names, const juce::String& nameOrNumber)
{
    const auto wanted = nameOrNumber.trim();
    if (wanted.containsOnly("0123456789") && wanted.isNotEmpty())
    {
        const int number = wanted.getIntValue();
        return juce::isPositiveAndBelow(number, names.size()) ? std::optional<int>(number) : std::nullopt;
    }
    const int index = names.indexOf(wanted, true);
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}
} // namespace brambleway
