#pragma once

// Preset records and the presets file: one JSON document in the plug-in's bundle folder, followed by a
// zero byte, with one object per preset.

#include "../dsp/AutomationLine.h"
#include "../SharedTables.h"
#include "StepRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct ParameterDescription;

// One preset: every parameter value, the automation lines by line and stem index, and the step values
// with the seed.
struct BramblewayProgram
{
    explicit BramblewayProgram(juce::String presetName);

    // Plain, one for each of parameterDescriptions() and in its order; a block is 0 off or 1 on. A new
    // record holds the defaults; one read from a file keeps them for the parameters appended after it was
    // written.
    std::vector<float> values;
    std::vector<std::vector<AutomationLine>> automation; // [line][stem]
    // Records written before step values existed hold the defaults and no seed; applying one keeps the
    // instance's seed. With the blocks, the pattern they showed: all that builds before patterns
    // read.
    stepRecords::Grid steps{};
    // Every pattern; records written before patterns existed hold their blocks and steps as pattern 1.
    stepRecords::Patterns patterns{};
    std::optional<std::uint64_t> seed;
    juce::String name;
    // The factory bank's group the preset belongs to; empty for the user's own, and for every record
    // written before presets had categories.
    juce::String category;
};

namespace presets
{
inline const juce::String fileName{"BramblewayPresetsV3.json"};

// A count read from a file or a state is trusted only this far: no editor draws more points, and a
// corrupt count must not exhaust memory.
inline constexpr int maxBreakpoints = 10000;

// A parameter's plain value in the record, and the record's place for it.
float plainValueIn(const BramblewayProgram& program, const ParameterDescription& parameter);
void storePlainValue(BramblewayProgram& program, const ParameterDescription& parameter, float plain);

// The keys under which automation lines are stored in states and presets files.
juce::String countKey(int stem, int line);
juce::String pointKey(int stem, int line, int point, char axis);

// Keys of stems ending in a digit can coincide with keys of their namesakes without it
// ("ModDISTMODE210x" is point 10 of DISTMODE on line 2 and point 0 of DISTMODE2 on line 1). The
// automation lines of such stems are also stored whole under a key no other can produce.
bool hasAmbiguousKeys(int stem);
juce::String exactKey(int stem, int line);
juce::String encodeExact(const AutomationLine& points);
std::optional<AutomationLine> decodeExact(const juce::String& text);

// Reads n breakpoints through `coordinate` (a missing one reads 0); n is clamped to maxBreakpoints.
template <typename ReadCoordinate>
AutomationLine readBreakpoints(int stem, int line, int n, ReadCoordinate coordinate)
{
    AutomationLine points;
    const int count = juce::jmin(n, maxBreakpoints);
    points.reserve((size_t) juce::jmax(0, count));
    for (int p = 0; p < count; ++p)
        points.emplace_back((float) coordinate(pointKey(stem, line, p, 'x')),
                            (float) coordinate(pointKey(stem, line, p, 'y')));
    return points;
}

// The record as a reader of the file gets it back: a curve without points, say, reads back flat.
BramblewayProgram asStored(const BramblewayProgram& program);

juce::var toJson(const std::vector<BramblewayProgram>& programs);
std::vector<BramblewayProgram> fromJson(const juce::var& json);

// A missing, unreadable or malformed file gives no records.
std::vector<BramblewayProgram> readFile(const juce::File& file);
// Replaces the file in one rename, so a crash or a full disk never leaves it truncated. False when the
// file could not be written; the old one is then untouched.
bool writeFile(const juce::File& file, const std::vector<BramblewayProgram>& programs);

// Whether the file has been replaced since it was read, without parsing it again: every write renames a
// new file over it, which has a new identity, and an edit in place changes the size or the time.
struct Stamp
{
    std::uint64_t inode = 0, size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const Stamp& other) const
    {
        return inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const Stamp& other) const { return !(*this == other); }
};
// None for a missing file.
std::optional<Stamp> stamp(const juce::File& file);

// A record as a list showed it: enough to find it again after other writers have moved it.
struct Listed
{
    int position = -1; // in that list, from 0; -1 for none
    juce::String name;
    std::uint64_t fingerprint = 0;
    // As stored: empty for the user's own.
    juce::String category;
};

// Equal for records that read back alike, different otherwise (but for a 64-bit hash collision).
std::uint64_t fingerprint(const BramblewayProgram& program);
std::vector<Listed> list(const std::vector<BramblewayProgram>& programs);
// Where the listed record is in `now`: at its old place if it is still there, else the one place that
// holds a record like it; -1 when it is gone, or when two such records leave it unclear.
int locate(const std::vector<Listed>& now, const Listed& record);

// Every change to the file goes through here. Other instances, in this process or another, may have
// written it since this one read it: under a lock that all of them take for this file, the file is
// read again, `edit` changes those records (returning false when it changes nothing) and the result is
// written back atomically.
using Edit = std::function<bool(std::vector<BramblewayProgram>&)>;
struct Update
{
    std::vector<BramblewayProgram> programs; // what the file holds afterwards
    bool written = false;
};
Update update(const juce::File& file, const Edit& edit);

// The presets file in the bundle folder that holds the running plug-in binary; beside a plain
// executable (a test or a host without a bundle), in the executable's folder.
juce::File locateFile();
} // namespace presets
