#include "PluginHost.h"

namespace brambleway
{
juce::String nameOf(PluginFormat format)
{
    return format == PluginFormat::vst3 ? "vst3" : "lv2";
}

std::optional<PluginFormat> formatNamed(const juce::String& name)
{
    for (auto format : {PluginFormat::vst3, PluginFormat::lv2})
        if (name.equalsIgnoreCase(nameOf(format)))
            return format;
    return std::nullopt;
}

std::optional<PluginFormat> formatOf(const juce::File& bundle)
{
    return formatNamed(bundle.getFileExtension().fromFirstOccurrenceOf(".", false, false));
}

juce::String lv2PluginUri(const juce::File& bundle)
{
    // JUCE writes each subject on a line of its own, with its type on the next.
    const auto lines = juce::StringArray::fromLines(bundle.getChildFile("manifest.ttl").loadFileAsString());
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
    const std::optional<std::string> ownHome =
        home != nullptr ? std::optional<std::string>(home) : std::nullopt;
    const juce::TemporaryFile nowhere;
    setenv("HOME", nowhere.getFile().getFullPathName().toRawUTF8(), 1);
    auto format = std::make_unique<juce::LV2PluginFormat>();
    if (ownHome.has_value())
        setenv("HOME", ownHome->c_str(), 1);
    else
        unsetenv("HOME");
    return format;
}

void describe(const juce::File& bundle, PluginFormat format, juce::AudioPluginFormat& host,
              juce::OwnedArray<juce::PluginDescription>& descriptions)
{
    if (format == PluginFormat::vst3)
    {
        host.findAllTypesForFile(descriptions, bundle.getFullPathName());
        return;
    }
    if (const auto uri = lv2PluginUri(bundle); uri.isNotEmpty())
    {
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
    if (descriptions.isEmpty())
        return juce::Result::fail("not a loadable " + nameOf(format).toUpperCase() +
                                  " plug-in: " + bundle.getFullPathName());

    juce::String error;
    instance = host->createInstanceFromDescription(*descriptions[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return juce::Result::fail("the plug-in did not load: " + error);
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
    return trimmed.isNotEmpty() && trimmed.containsOnly("+-0123456789.eE") &&
           trimmed.containsAnyOf("0123456789");
}

namespace
{

juce::String describe(juce::AudioProcessorParameter& parameter)
{
    return parameter.getName(1024);
}

// Discrete parameters whose texts are names (choices, switches): pick by index or by name.
juce::Result discreteValueFromText(juce::AudioProcessorParameter& parameter, const juce::String& text,
                                   float& value)
{
    const int count = parameter.getNumSteps();
    const auto normalisedAt = [count](int index)
    { return count > 1 ? (float) index / (float) (count - 1) : 0.0f; };

    int chosen = -1;
    if (isPlainNumber(text))
    {
        const double number = text.getDoubleValue();
        if (number != std::floor(number) || number < 0.0 || number > count - 1)
            return juce::Result::fail(describe(parameter) + ": " + text + " is outside 0 to " +
                                      juce::String(count - 1));
        chosen = (int) number;
    }
    else
    {
        for (int i = 0; i < count && chosen < 0; ++i)
            if (parameter.getText(normalisedAt(i), 1024).equalsIgnoreCase(text.trim()))
                chosen = i;
        if (chosen < 0)
            return juce::Result::fail(describe(parameter) + ": no choice named \"" + text + "\"");
    }

    value = normalisedAt(chosen);
    return juce::Result::ok();
}
} // namespace

juce::Result valueFromText(juce::AudioProcessorParameter& parameter, const juce::String& text, float& value)
{
    const auto lowest = parameter.getText(0.0f, 1024);
    const auto highest = parameter.getText(1.0f, 1024);
    if (!isPlainNumber(lowest) || !isPlainNumber(highest))
        return discreteValueFromText(parameter, text, value);

    if (!isPlainNumber(text))
        return juce::Result::fail(describe(parameter) + ": \"" + text + "\" is not a number");

    const double number = text.getDoubleValue();
    const double minimum = lowest.getDoubleValue();
    const double maximum = highest.getDoubleValue();
    if (number < juce::jmin(minimum, maximum) || number > juce::jmax(minimum, maximum))
        return juce::Result::fail(describe(parameter) + ": " + text + " is outside " + lowest + " to " +
                                  highest);

    value = parameter.getValueForText(text.trim());
    return juce::Result::ok();
}

juce::Result setParameterFromText(juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    float value = 0.0f;
    if (auto result = valueFromText(parameter, text, value); result.failed())
        return result;
    parameter.setValueNotifyingHost(value);
    return juce::Result::ok();
}


juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm(bpm);
    info.setIsPlaying(playing);
    info.setTimeInSamples(samplePosition);
    info.setTimeInSeconds((double) samplePosition / sampleRate);
    info.setPpqPosition((double) samplePosition / sampleRate * bpm / 60.0);
    info.setTimeSignature(TimeSignature{4, 4});
    return info;
}
} // namespace brambleway
