/*
 * Builds the program list from the bundle's presets JSON and turns a user's choice into an index
 * into that list. readPrograms fills the list that findProgram then searches; entry 0 is Init, so
 * a preset's number is its place in the file plus one.
 */
#include "Programs.h"

#include "state/PresetCategories.h"

namespace brambleway
{
juce::Result readPrograms(const juce::File& bundle, std::vector<Program>& programs)
{
    // Init goes in before anything can fail, so even a failed read leaves program 0 in the list.
    programs = {{"Init", "Init"}};
    const auto file = bundle.getChildFile("BramblewayPresetsV3.json");
    if (!file.existsAsFile())
        return juce::Result::ok(); // as the plug-in sees it: no presets yet

    // The document ends with a zero byte.
    const juce::String text(file.loadFileAsString().toRawUTF8());
    juce::var json;
    const auto parsed = juce::JSON::parse(text, json);
    // A missing or non-array "Presets" leaves list null and is refused like text that does not
    // parse.
    const auto* list = json.getProperty("Presets", {}).getArray();
    if (parsed.failed() || list == nullptr)
        return juce::Result::fail("presets file does not parse: " + file.getFullPathName());
    for (const auto& preset : *list)
    {
        const auto name = preset.getProperty("PresetName", {}).toString();
        programs.push_back(
            {name, presets::qualifiedName(preset.getProperty("Category", {}).toString(), name)});
    }
    return juce::Result::ok();
}

std::optional<int> findProgram(const std::vector<Program>& programs, const juce::String& nameOrNumber)
{
    const auto wanted = nameOrNumber.trim();
    // An all-digit text is only ever a number: "12" past the list's end gives nothing and never
    // falls back to a preset named "12".
    if (wanted.containsOnly("0123456789") && wanted.isNotEmpty())
    {
        const int number = wanted.getIntValue();
        return juce::isPositiveAndBelow(number, (int) programs.size()) ? std::optional<int>(number)
                                                                       : std::nullopt;
    }
    for (const auto field : {&Program::qualifiedName, &Program::name})
        for (size_t i = 0; i < programs.size(); ++i)
            if ((programs[i].*field).equalsIgnoreCase(wanted))
                return (int) i;
    return std::nullopt;
}
} // namespace brambleway
