/*
 * Tracks whether the parameters, patterns and curves have drifted from a reference snapshot. watch
 * builds one entry per described parameter, holding its atomic value, a tolerance and whether it
 * is a block, and must run before takeReference or hasChanged so the value vectors match it in
 * size. takeReference copies the values, curves, patterns and seed, and clears the cached answers.
 * hasChanged first takes any pending reference, then rescans the values and recomputes each cached
 * answer only when something it depends on moved.
 */
#include "PresetChanges.h"
#include "ParameterLayout.h"

PresetChanges::PresetChanges(EditTarget& targetToUse) : target(targetToUse) {}

void PresetChanges::watch(const juce::AudioProcessorValueTreeState& parameters)
{
    watched.clear();
    for (const auto& description : parameterDescriptions())
    {
        const auto& range = parameters.getParameter(description.id)->getNormalisableRange();
        // Half a step for stepped ranges, e.g. an interval of 1 gives 0.5; a continuous 0 to 20000
        // range gives 0.02.
        const float tolerance =
            range.interval > 0.0f ? range.interval / 2.0f : (range.end - range.start) * 1.0e-6f;
        watched.push_back({parameters.getRawParameterValue(description.id), tolerance,
                           description.family == ParameterFamily::block});
    }
}

void PresetChanges::takeReference()
{
    referenceDue.store(false);
    referenceValues.resize(watched.size());
    for (size_t i = 0; i < watched.size(); ++i)
        referenceValues[i] = watched[i].value->load(std::memory_order_relaxed);
    // Starting seenValues at the reference means the next catchUp reports only moves made after
    // this point.
    seenValues = referenceValues;
    referenceCurves = target.editedCurves();
    referencePatterns = target.editedPatterns().contents();
    referenceSeed = target.editedPatterns().seed();
    seenEdits = edits.load(std::memory_order_relaxed);
    parametersChanged = patternsChanged = curvesChanged = false;
}

void PresetChanges::takeDueReference()
{
    if (referenceDue.exchange(false))
        takeReference();
}

bool PresetChanges::hasChanged()
{
    takeDueReference();
    jassert(seenValues.size() == watched.size());
    bool blockMoved = false;
    // When no value moved, the previous parametersChanged stands unchanged.
    if (catchUp(blockMoved))
        parametersChanged = parametersDiffer();
    const auto editsNow = edits.load(std::memory_order_relaxed);
    // Storing the current count means each batch of edits triggers one comparison only.
    const bool edited = std::exchange(seenEdits, editsNow) != editsNow;
    if (edited || blockMoved)
        patternsChanged = patternsDiffer();
    if (edited)
        curvesChanged = curvesDiffer();
    return parametersChanged || patternsChanged || curvesChanged;
}

bool PresetChanges::catchUp(bool& blockMoved)
{
    bool moved = false;
    for (size_t i = 0; i < watched.size(); ++i)
        if (const float now = watched[i].value->load(std::memory_order_relaxed); now != seenValues[i])
        {
            seenValues[i] = now;
            moved = true;
            blockMoved = blockMoved || watched[i].block;
        }
    return moved;
}

bool PresetChanges::parametersDiffer() const
{
    // Block entries are skipped here; their effect shows through patternsDiffer.
    for (size_t i = 0; i < watched.size(); ++i)
        if (!watched[i].block && std::abs(seenValues[i] - referenceValues[i]) > watched[i].tolerance)
            return true;
    return false;
}

bool PresetChanges::patternsDiffer() const
{
    const auto& store = target.editedPatterns();
    return store.seed() != referenceSeed || store.contents() != referencePatterns;
}

bool PresetChanges::curvesDiffer() const
{
    return target.editedCurves() != referenceCurves;
}
