/*
 * Loads one VST3 or LV2 plug-in from a bundle and sets its parameters from text. loadPlugin picks
 * the JUCE format, describes the bundle, instantiates the first description and, for LV2, reads
 * the bundle's scale-point labels with lilv into a static map keyed by plug-in URI. choiceNames
 * consults that map, so for LV2 it knows choices only after loadPlugin has run. valueFromText
 * turns text into a normalised value, either as a choice by index or name, or as a number checked
 * against the range the parameter prints at 0 and 1.
 */
#include "PluginHost.h"

// JUCE's own copy of lilv, which its LV2 hosting compiles in.
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <map>

namespace brambleway
{
juce::String nameOf(PluginFormat format)
{
    // Every format other than vst3 is named "lv2"; formatNamed and formatOf depend on these names.
    return format == PluginFormat::vst3 ? "vst3" : "lv2";
}

std::optional<PluginFormat> formatNamed(const juce::String& name)
{
    // Matched case-insensitively, so "VST3" or "Lv2" both work; any other name gives nullopt.
    for (auto format : {PluginFormat::vst3, PluginFormat::lv2})
        if (name.equalsIgnoreCase(nameOf(format)))
            return format;
    return std::nullopt;
}

std::optional<PluginFormat> formatOf(const juce::File& bundle)
{
    // getFileExtension keeps the dot, which is dropped here: "Synth.lv2" gives "lv2".
    return formatNamed(bundle.getFileExtension().fromFirstOccurrenceOf(".", false, false));
}

juce::String lv2PluginUri(const juce::File& bundle)
{
    // JUCE writes each subject on a line of its own, with its type on the next.
    const auto lines = juce::StringArray::fromLines(bundle.getChildFile("manifest.ttl").loadFileAsString());
    // Stops one line early because each subject needs the line after it; a missing manifest reads
    // as no lines and so gives an empty URI.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith("<") && lines[i].trim().endsWith(">") &&
            lines[i + 1].trim() == "a lv2:Plugin ;")
            return lines[i].trim().substring(1).dropLastCharacters(1);
    return {};
}

namespace
{
// lilv keeps the first of two bundles that declare one URI, and JUCE's LV2 format scans ~/.lv2 as it is
// made: an installed copy would shadow the bundle asked for. HOME points nowhere for that moment.
std::unique_ptr<juce::LV2PluginFormat> makeLv2FormatBlindToTheUsersFolder()
{
    const auto* home = std::getenv("HOME");
    // Copied before setenv, because the pointer getenv returns may not survive a change to the
    // environment.
    const std::optional<std::string> ownHome =
        home != nullptr ? std::optional<std::string>(home) : std::nullopt;
    // A fresh temporary path, which has no .lv2 folder under it.
    const juce::TemporaryFile nowhere;
    setenv("HOME", nowhere.getFile().getFullPathName().toRawUTF8(), 1);
    auto format = std::make_unique<juce::LV2PluginFormat>();
    // HOME is put back as it was, or removed if it was unset, so the rest of the process sees the
    // same environment.
    if (ownHome.has_value())
        setenv("HOME", ownHome->c_str(), 1);
    else
        unsetenv("HOME");
    return format;
}

using ChoicesByParameter = std::map<juce::String, juce::StringArray>;

// The names of the choices LV2 plug-ins give, by plug-in URI and parameter ID, as their bundles' data
// labels them: JUCE's LV2 hosting names a parameter's values only when its data marks it with
// lv2:enumeration, a port property the LV2 schemas allow on ports alone.
std::map<juce::String, ChoicesByParameter>& lv2Choices()
{
    // Filled only by loadPlugin and read by choiceNames; loading the same URI again replaces its
    // entry.
    static std::map<juce::String, ChoicesByParameter> choices;
    return choices;
}

// Each parameter's scale points, ordered by value, read as LV2 hosts read them.
ChoicesByParameter readLv2Choices(const juce::File& bundle, const juce::String& uri)
{
    ChoicesByParameter choices;
    // A lilv world of its own, which loads only this bundle and the plug-in's resource.
    auto* world = lilv_world_new();
    const auto node = [world](const char* text) { return lilv_new_uri(world, text); };
    // The trailing slash marks the path as a directory, as lilv expects of a bundle URI.
    auto* bundleUri = lilv_new_file_uri(world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
    auto* plugin = node(uri.toRawUTF8());
    auto* writable = node(LV2_PATCH__writable);
    auto* label = node("http://www.w3.org/2000/01/rdf-schema#label");
    auto* value = node("http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
    auto* scalePoint = node(LV2_CORE__scalePoint);
    lilv_world_load_bundle(world, bundleUri);
    lilv_world_load_resource(world, plugin);

    // Each patch:writable property of the plug-in stands for one parameter; its rdfs:label is the
    // ID JUCE names it by.
    auto* properties = lilv_world_find_nodes(world, plugin, writable, nullptr);
    LILV_FOREACH(nodes, p, properties)
    {
        const auto* property = lilv_nodes_get(properties, p);
        auto* id = lilv_world_get(world, property, label, nullptr);
        auto* points = lilv_world_find_nodes(world, property, scalePoint, nullptr);
        // Keyed by value, so names come out in value order; two points with one value keep the
        // later label.
        std::map<float, juce::String> named;
        LILV_FOREACH(nodes, q, points)
        {
            const auto* point = lilv_nodes_get(points, q);
            auto* name = lilv_world_get(world, point, label, nullptr);
            auto* at = lilv_world_get(world, point, value, nullptr);
            // A scale point without both a label and a value is skipped.
            if (name != nullptr && at != nullptr)
                named[lilv_node_as_float(at)] = juce::String::fromUTF8(lilv_node_as_string(name));
            lilv_node_free(name);
            lilv_node_free(at);
        }
        // A property with no label or no named points adds nothing, so choiceNames returns an
        // empty list and its text is read as a number.
        if (id != nullptr && !named.empty())
            for (const auto& [_, name] : named)
                choices[juce::String::fromUTF8(lilv_node_as_string(id))].add(name);
        lilv_nodes_free(points);
        lilv_node_free(id);
    }
    lilv_nodes_free(properties);
    // Frees every node made above before the world itself.
    for (auto* owned : {bundleUri, plugin, writable, label, value, scalePoint})
        lilv_node_free(owned);
    lilv_world_free(world);
    return choices;
}

void describe(const juce::File& bundle, PluginFormat format, juce::AudioPluginFormat& host,
              juce::OwnedArray<juce::PluginDescription>& descriptions)
{
    if (format == PluginFormat::vst3)
    {
        // A VST3 is described from its bundle path directly.
        host.findAllTypesForFile(descriptions, bundle.getFullPathName());
        return;
    }
    if (const auto uri = lv2PluginUri(bundle); uri.isNotEmpty())
    {
        // Scans the bundle's parent folder without recursion; the URI from the manifest then picks
        // this plug-in out of whatever that folder holds.
        host.searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()),
                                   false);
        host.findAllTypesForFile(descriptions, uri);
    }
}
} // namespace

juce::Result loadPlugin(const juce::File& bundle, PluginFormat format, double sampleRate, int blockSize,
                        std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    if (!bundle.exists())
        return juce::Result::fail("plug-in not found: " + bundle.getFullPathName());

    std::unique_ptr<juce::AudioPluginFormat> host;
    if (format == PluginFormat::vst3)
        host = std::make_unique<juce::VST3PluginFormat>();
    else
        host = makeLv2FormatBlindToTheUsersFolder();

    juce::OwnedArray<juce::PluginDescription> descriptions;
    describe(bundle, format, *host, descriptions);
    // Also reached when an LV2 manifest names no plug-in, since describe then adds nothing.
    if (descriptions.isEmpty())
        return juce::Result::fail("not a loadable " + nameOf(format).toUpperCase() +
                                  " plug-in: " + bundle.getFullPathName());

    juce::String error;
    // Only the first description is used when a bundle holds several.
    instance = host->createInstanceFromDescription(*descriptions[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return juce::Result::fail("the plug-in did not load: " + error);
    // Keyed by fileOrIdentifier, the same key choiceNames looks up through the instance's
    // description.
    if (format == PluginFormat::lv2)
        lv2Choices()[descriptions[0]->fileOrIdentifier] =
            readLv2Choices(bundle, descriptions[0]->fileOrIdentifier);
    return juce::Result::ok();
}

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(1024) == id)
            return parameter;
    return nullptr;
}

bool isPlainNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    // Accepts any mix of signs, digits, dots and exponent letters holding at least one digit, such
    // as "-3.5" or "2e3".
    return trimmed.isNotEmpty() && trimmed.containsOnly("+-0123456789.eE") &&
           trimmed.containsAnyOf("0123456789");
}

namespace
{

juce::String describe(juce::AudioProcessorParameter& parameter)
{
    return parameter.getName(1024);
}

// A choice by its index or its name.
juce::Result choiceFromText(juce::AudioProcessorParameter& parameter, const juce::StringArray& names,
                            const juce::String& text, float& value)
{
    const int count = names.size();
    int chosen = -1;
    if (isPlainNumber(text))
    {
        const double number = text.getDoubleValue();
        // A whole number in range is required: "1.0" passes, "1.5" and "-1" fail.
        if (number != std::floor(number) || number < 0.0 || number > count - 1)
            return juce::Result::fail(describe(parameter) + ": " + text + " is outside 0 to " +
                                      juce::String(count - 1));
        chosen = (int) number;
    }
    else
    {
        // The first name equal to the trimmed text, ignoring case, is taken.
        for (int i = 0; i < count && chosen < 0; ++i)
            if (names[i].equalsIgnoreCase(text.trim()))
                chosen = i;
        if (chosen < 0)
            return juce::Result::fail(describe(parameter) + ": no choice named \"" + text + "\"");
    }

    // Spread evenly over 0 to 1: with 4 choices, index 2 gives 2/3; a single choice gives 0.
    value = count > 1 ? (float) chosen / (float) (count - 1) : 0.0f;
    return juce::Result::ok();
}
} // namespace

juce::StringArray choiceNames(const juce::AudioPluginInstance& plugin,
                              juce::AudioProcessorParameter& parameter)
{
    const auto& byPlugin = lv2Choices();
    if (const auto found = byPlugin.find(plugin.getPluginDescription().fileOrIdentifier);
        found != byPlugin.end())
    {
        // For an LV2 plug-in loaded here, its bundle's labels alone decide, and a parameter
        // without them is numeric.
        const auto named = found->second.find(parameter.getName(1024));
        return named != found->second.end() ? named->second : juce::StringArray();
    }

    // A parameter whose text at both ends reads as a number is treated as numeric, with no names.
    if (isPlainNumber(parameter.getText(0.0f, 1024)) && isPlainNumber(parameter.getText(1.0f, 1024)))
        return {};
    juce::StringArray names;
    const int count = parameter.getNumSteps();
    for (int i = 0; i < count; ++i)
        names.add(parameter.getText(count > 1 ? (float) i / (float) (count - 1) : 0.0f, 1024));
    return names;
}

juce::Result valueFromText(const juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& parameter,
                           const juce::String& text, float& value)
{
    if (const auto names = choiceNames(plugin, parameter); !names.isEmpty())
        return choiceFromText(parameter, names, text, value);

    if (!isPlainNumber(text))
        return juce::Result::fail(describe(parameter) + ": \"" + text + "\" is not a number");

    // The range comes from the printed ends; getDoubleValue reads their leading number, so "20 Hz"
    // gives 20.
    const auto lowest = parameter.getText(0.0f, 1024);
    const auto highest = parameter.getText(1.0f, 1024);
    const double number = text.getDoubleValue();
    const double minimum = lowest.getDoubleValue();
    const double maximum = highest.getDoubleValue();
    // jmin and jmax let a parameter whose printed values fall from 0 to 1 still check correctly.
    if (number < juce::jmin(minimum, maximum) || number > juce::jmax(minimum, maximum))
        return juce::Result::fail(describe(parameter) + ": " + text + " is outside " + lowest + " to " +
                                  highest);

    // The parameter's own parsing maps the trimmed text to its normalised value.
    value = parameter.getValueForText(text.trim());
    return juce::Result::ok();
}

juce::Result setParameterFromText(const juce::AudioPluginInstance& plugin,
                                  juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    float value = 0.0f;
    if (auto result = valueFromText(plugin, parameter, text, value); result.failed())
        return result;
    // Takes the normalised value and tells the host of the change, as an edit in the plug-in's
    // editor would.
    parameter.setValueNotifyingHost(value);
    return juce::Result::ok();
}
} // namespace brambleway
