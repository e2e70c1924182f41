/*
 * Gives each line its own parameter objects and atomic values, starts them at the parameter
 * defaults, and binds a LineParameters view per line to those atomics by ID. set writes through a
 * parameter, so values are snapped as a host's would be. prepareLine binds an engine line to its
 * view and the shared pattern store, prepares it and keeps a pointer so automate can redraw its
 * curves. StageRig prepares all lines in its constructor.
 */
#include "RigLines.h"

#include "state/ParameterLayout.h"

#include <map>
#include <utility>

namespace testing_support
{
RigLines::RigLines()
{
    // Maps each parameter ID to the atomic holding its value, so a view binds by ID alone.
    std::map<juce::String, const std::atomic<float>*> byID;
    for (int line = 0; line < numLines; ++line)
    {
        // Straight steps, run by the host's clock.
        swing[(size_t) line] = 50.0f;
        triggerMode[(size_t) line] = 0.0f;
        // Swing and trigger mode lie outside the per-line specs, so they are registered under
        // their appended IDs.
        byID[appendedParameterID(Appended::SWING, line)] = &swing[(size_t) line];
        byID[appendedParameterID(Appended::TRIGMODE, line)] = &triggerMode[(size_t) line];
        for (const auto& spec : perLineParameterSpecs())
        {
            const auto stem = (size_t) spec.stem;
            const auto id = lineParameterID(spec.stem, line);
            auto& parameter = parameters[stem][(size_t) line];
            parameter = makeParameter(spec, id, line);
            // A parameter tree starts from the unsnapped default, and a fresh tree state then writes the
            // snapped one.
            values[stem][(size_t) line] =
                parameter->getNormalisableRange().convertFrom0to1(parameter->getDefaultValue());
            byID[id] = &values[stem][(size_t) line];
            set(spec.stem, line, parameter->convertFrom0to1(parameter->getDefaultValue()));
        }
    }
    // The rigs have no blocks, trigger notes or velocities: those stay unbound.
    const auto find = [&byID](const juce::String& id)
    {
        // An ID not in the map binds to null.
        const auto found = byID.find(id);
        return found != byID.end() ? found->second : nullptr;
    };
    for (int line = 0; line < numLines; ++line)
        views[(size_t) line].bind(line, find);
}

bool RigLines::set(int stem, int line, float plain)
{
    auto& parameter = *parameters[(size_t) stem][(size_t) line];
    // The plain value goes through the normalised range and is read back, so it comes out snapped
    // to the range and steps.
    parameter.setValue(parameter.convertTo0to1(plain));
    const float snapped = parameter.convertFrom0to1(parameter.getValue());
    // Storing and comparing in one exchange reports a change: setting the same value twice returns
    // false the second time.
    return values[(size_t) stem][(size_t) line].exchange(snapped) != snapped;
}

void RigLines::prepareLine(engine::Line& line, int index, const juce::dsp::ProcessSpec& spec)
{
    // Binding comes before prepare, and flattening after it puts every curve at the knob's own
    // value; beginBlock with 0.5 reads the curves halfway through a cycle.
    line.bind(index, views[(size_t) index], patterns);
    line.prepare(spec);
    line.automation.flatten();
    line.automation.beginBlock(true, 0.5f);
    // automate reaches the line only through this pointer, so a line needs preparing before it is
    // automated.
    prepared[(size_t) index] = &line;
}

void RigLines::automate(int stem, int line, float m)
{
    // A height y reads as 1 - 2y: m exactly for the dyadic values tests draw.
    const float y = 0.5f - 0.5f * m;
    auto& automation = prepared[(size_t) line]->automation;
    // A flat curve across the whole cycle; m = 0.5 gives y = 0.25, which reads back as 1 - 0.5 =
    // 0.5.
    automation.curves[(size_t) stem] = {{0.0f, y}, {1.0f, y}};
    automation.curvesChanged();
}

StageRig::StageRig(double rate, int blockSize, int channelCount)
    : sampleRate(rate), preparedBlockSize(blockSize), channels(channelCount)
{
    // Rate and channel count are fixed here; the rig that runs a block sets its sample count.
    audio.sampleRate = sampleRate;
    audio.numChannels = channels;
    // Lines are sized for maxChannels whatever channel count the rig uses.
    rigLines.prepareLines(lines, {sampleRate, (juce::uint32) blockSize, (juce::uint32) maxChannels});
}

void StageRig::setForLines(int stem, float plain)
{
    for (int line = 0; line < numLines; ++line)
        set(stem, line, plain);
}

void RigLines::prepareLines(engine::Lines& lines, const juce::dsp::ProcessSpec& spec)
{
    for (int index = 0; index < numLines; ++index)
        prepareLine(lines[(size_t) index], index, spec);
}
} // namespace testing_support
