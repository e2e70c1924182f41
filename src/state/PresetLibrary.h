#pragma once

// The presets an instance shows its editor and its host, kept in the presets file that every instance,
// in this process or another, reads and writes.

#include "PresetFunctions.h"

#include <atomic>
#include <optional>
#include <vector>

// What presets are taken from and applied to: an instance's parameters and automation lines.
class PresetTarget
{
public:
    virtual ~PresetTarget() = default;

    // The current set-up as a record of that name.
    virtual BramblewayProgram capturePreset(const juce::String& name) = 0;
    // Sets everything the record holds; it is preset `number` (from 1) in the file now.
    virtual void applyPreset(const BramblewayProgram& record, int number) = 0;
};

class PresetLibrary
{
public:
    // Reads the file at once: what it lists now becomes the host's programs.
    PresetLibrary(juce::File presetsFileToUse, PresetTarget& presetTarget);

    // The editor's presets, message thread only. Other instances change the file at any time: these read
    // it again, and a preset is named by the listing the user saw.
    const std::vector<presets::Listed>& readPresets();
    // The listing as this instance last read or wrote the file.
    const std::vector<presets::Listed>& listedPresets() const noexcept { return presetListing; }
    // Appends the current set-up as a record in that category (empty for the user's own); its listing, or
    // position -1 when the file was not written.
    presets::Listed saveProgram(const juce::String& name, const juce::String& category = {});
    // Removes that record unless it is the only one left; its position, or -1 when nothing was removed.
    // Taken by value, as the listing it comes from is replaced on the way.
    int deleteProgram(presets::Listed preset);
    // Applies the record as the file holds it now; false when it is gone.
    bool choosePreset(presets::Listed preset);
    // The preset applied last, as the latest listing places it; position -1 before any.
    const presets::Listed& currentPreset() const noexcept { return chosenPreset; }

    // The host's programs: "Init", then the presets as the file listed them when this library was made.
    // A host fixes its program list when it loads the plug-in, so this list never changes afterwards;
    // program p applies that preset as the file holds it now, wherever it has moved, or nothing once it
    // is gone. The current program is 0 while the current preset is none of these. Any thread may ask.
    int getNumPrograms() const noexcept;
    int getCurrentProgram() const noexcept;
    juce::String getProgramName(int index) const;
    // Off the message thread, only leaves the program for applyPendingProgram.
    void setCurrentProgram(int index);
    // Applies a program a host chose off the message thread, if one waits; message thread only.
    void applyPendingProgram();

private:
    bool writePresets(const presets::Edit& edit);
    void takePresets(std::vector<BramblewayProgram> records);
    int hostNumber(const presets::Listed& preset) const;

    const juce::File presetsFile;
    PresetTarget& target;
    // The file as last read or written, the same as listed, and the preset applied last.
    std::vector<BramblewayProgram> programs;
    std::vector<presets::Listed> presetListing;
    presets::Listed chosenPreset;
    // The file as this instance last read it; an unchanged file is not parsed again.
    std::optional<presets::Stamp> readStamp;
    // Set at construction only, so hosts read it from any thread. Made by readPresets: it follows the
    // members that fills.
    const std::vector<presets::Listed> hostPrograms;
    // Read from the host's threads.
    std::atomic<int> currentProgram{0};
    // A program a host chose off the message thread, applied there; 0 when none waits.
    std::atomic<int> pendingProgram{0};
};
