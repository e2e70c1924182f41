#include "PresetLibrary.h"

PresetLibrary::PresetLibrary(juce::File presetsFileToUse, PresetTarget& presetTarget)
    : presetsFile(std::move(presetsFileToUse)), target(presetTarget), hostPrograms(readPresets())
{
}

const std::vector<presets::Listed>& PresetLibrary::readPresets()
{
    // Stamped before reading, so a write in between makes the next call read again.
    if (const auto now = presets::stamp(presetsFile); now != readStamp)
    {
        takePresets(presets::readFile(presetsFile));
        readStamp = now;
    }
    return presetListing;
}

presets::Listed PresetLibrary::saveProgram(const juce::String& name, const juce::String& category)
{
    auto captured = target.capturePreset(name);
    captured.category = category;
    // Listed by the fingerprint every reader of the file will compute.
    auto stored = presets::asStored(captured);
    size_t position = 0;
    const bool written = writePresets(
        [&](auto& records)
        {
            position = records.size();
            records.push_back(std::move(stored));
            return true;
        });
    return written ? presetListing[position] : presets::Listed{};
}

int PresetLibrary::deleteProgram(presets::Listed preset)
{
    int position = -1;
    const bool written = writePresets(
        [&](auto& records)
        {
            // The last remaining preset stays.
            position = records.size() > 1 ? presets::locate(presets::list(records), preset) : -1;
            if (position >= 0)
                records.erase(records.begin() + position);
            return position >= 0;
        });
    return written ? position : -1;
}

bool PresetLibrary::choosePreset(presets::Listed preset)
{
    readPresets();
    const int position = presets::locate(presetListing, preset);
    if (position < 0)
        return false;

    target.applyPreset(programs[(size_t) position], position + 1);
    chosenPreset = presetListing[(size_t) position];
    // The host knows the preset by its place in the list it was given at load, if it knows it at all.
    currentProgram = hostNumber(chosenPreset);
    return true;
}

int PresetLibrary::getNumPrograms() const noexcept
{
    return 1 + (int) hostPrograms.size();
}

int PresetLibrary::getCurrentProgram() const noexcept
{
    return currentProgram;
}

juce::String PresetLibrary::getProgramName(int index) const
{
    if (index == 0)
        return "Init";
    return juce::isPositiveAndNotGreaterThan(index, (int) hostPrograms.size())
               ? hostPrograms[(size_t) index - 1].name
               : juce::String();
}

void PresetLibrary::setCurrentProgram(int index)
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

void PresetLibrary::applyPendingProgram()
{
    if (const int program = pendingProgram.exchange(0); program > 0)
        setCurrentProgram(program);
}

bool PresetLibrary::writePresets(const presets::Edit& edit)
{
    auto result = presets::update(presetsFile, edit);
    takePresets(std::move(result.programs));
    // Others may write between this write and a stamp taken now: the next listing reads the file again.
    readStamp.reset();
    return result.written;
}

void PresetLibrary::takePresets(std::vector<BramblewayProgram> records)
{
    programs = std::move(records);
    presetListing = presets::list(programs);
    if (const int position = presets::locate(presetListing, chosenPreset); position >= 0)
        chosenPreset.position = position;
}

int PresetLibrary::hostNumber(const presets::Listed& preset) const
{
    for (const auto& listed : hostPrograms)
        if (listed.fingerprint == preset.fingerprint)
            return listed.position + 1;
    return 0;
}
