#pragma once

// The fixed parameter set: IDs, kinds, ranges, defaults and creation order. Hosts store automation and
// projects by ID and list parameters in creation order, so none of this may change.

#include "../SharedTables.h"
#include "../engine/StepValues.h"
#include "../engine/SongTime.h"
#include "../engine/Triggers.h"

#include <memory>
#include <vector>

// A parameter that can move another parameter when it changes (attack and decay of the block envelope).
template <typename ParameterType> class MetaParameter : public ParameterType
{
public:
    using ParameterType::ParameterType;
    bool isMetaParameter() const override { return true; }
};

enum class ParameterKind
{
    boolean,
    integer,
    choice,
    real,
    metaReal
};

struct ParameterSpec
{
    int stem = 0;
    ParameterKind kind = ParameterKind::real;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    const juce::StringArray* choices = nullptr;
    float step = 0.01f;
    float skew = 1.0f;
    // Set for the few parameters whose default differs from line to line.
    float (*lineDefault)(int line) = nullptr;

    float defaultFor(int line) const { return lineDefault != nullptr ? lineDefault(line) : defaultValue; }
};

inline constexpr int numPerLineParameters = numBlocks + numLineSettings;
// The set the plug-in first shipped with; every later parameter is appended after these.
inline constexpr int numFirstParameters = numLines * numPerLineParameters + 3;

// A parameter added after the first set; its stem is its place in appendedStemNames.
struct AppendedParameter
{
    bool perLine;
    ParameterSpec spec;
};

// Creation order, fixed for each entry from the day it is added: append only. Index for index with
// Appended::Stem.
const std::vector<AppendedParameter>& appendedParameterSpecs();
// SWING0 to SWING4, PATTERN, PATTERNQUANT, PATTERNNOTE, TRIGMODE0 to TRIGVELOCITY4, HITTHRESHOLD, HITHOLD,
// CLOCK
inline constexpr int numAppendedParameters = 4 * numLines + 6;
inline constexpr int numParameters = numFirstParameters + numAppendedParameters;

juce::String appendedParameterID(int appendedStem, int line);

// PATTERNQUANT's choices, in the order of engine::PatternQuantisation.
inline const juce::StringArray patternQuantisationChoices{"At once", "Step", "Beat", "Bar", "Cycle"};
// CLOCK's choices, in the order of engine::ClockSource.
inline const juce::StringArray clockChoices{"Play start", "Song"};
// TRIGMODE's choices, in the order of engine::TriggerMode.
inline const juce::StringArray triggerModeChoices{"Host", "Note restart", "Note gate", "One shot", "Hit"};

// The 87 per-line parameters after the 32 blocks, in creation order.
const std::vector<ParameterSpec>& perLineParameterSpecs();
// GlobalRestncBar, GLOBALMIXVOLUME, GLOBALDRYWET, created after the five lines.
const std::vector<ParameterSpec>& globalParameterSpecs();

juce::String lineParameterID(int stem, int line);
juce::String blockParameterID(int line, int block);

// What a parameter belongs to: a step of a line's grid, a line's setting, one of the three settings of
// the whole plug-in that the first set had, or one appended later, for every line or once.
enum class ParameterFamily
{
    block,
    line,
    global,
    appended
};

// One parameter: all that the host, a preset, the state or a view needs to know of it.
struct ParameterDescription
{
    juce::String id;
    ParameterSpec spec;
    ParameterFamily family = ParameterFamily::line;
    // The line it belongs to; 0 for one of the whole plug-in.
    int line = 0;
    // Its block, its stem in valueTreeNames, or its stem in Appended.
    int index = 0;
    // One of five, one for each line, rather than one of the whole plug-in.
    bool perLine = true;
    // Its place in parameterDescriptions(), and so in a preset record.
    int position = 0;
};

// Every parameter, in the order hosts list them and store automation by: for each line its 32 blocks and
// its 87 settings, then the three globals, then the appended ones, for every line or once.
const std::vector<ParameterDescription>& parameterDescriptions();
// The parameter of that ID; none for an ID that no parameter has.
const ParameterDescription* describedParameter(const juce::String& id);
// A line's setting of that stem, or the stem's parameter of the whole plug-in, whatever the line. Not for
// the block stem: a line has 32 of those.
const ParameterDescription& describedStem(int stem, int line);

// A parameter built from its spec; line is ignored for globals. Display name equals the ID.
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterSpec& spec, const juce::String& id,
                                                          int line);
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterDescription& description);

// Writes through the parameter, not the tree: the tree's copy of a value lags host changes by a timer
// tick, and a write equal to that stale copy would be dropped. The host hears the value but no gesture,
// so programs, states and shown patterns leave no automation behind.
void setParameterPlain(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue);
