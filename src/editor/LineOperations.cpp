/*
 * Carries out whole-line copy, paste, swap and clear. A line is treated as a flat list of
 * parameter values plus its automation curves and step values. lineParameters fixes the order of
 * that list; copyLine fills LineSetup::values in that order and write reads it back by index, so
 * both must use the same list. pasteLine, swapLines and clearLine each hold an EditHistory::Step
 * while they write, so all of their writes form a single history step.
 */
#include "LineOperations.h"
#include "BoundControls.h"
#include "../PluginProcessor.h"

namespace
{
// The line's blocks, then its settings in creation order; solo belongs to the mix, not to the line.
std::vector<juce::RangedAudioParameter*> lineParameters(BramblewayAudioProcessor& processor, int line)
{
    auto& tree = processor.getParameterTree();
    std::vector<juce::RangedAudioParameter*> parameters;
    // The order here is the layout of LineSetup::values; reordering it would make pastes land on
    // the wrong parameters.
    for (int block = 0; block < numBlocks; ++block)
        parameters.push_back(tree.getParameter(blockParameterID(line, block)));
    for (const auto& spec : perLineParameterSpecs())
        if (spec.stem != Stem::SOLOSELECT)
            parameters.push_back(tree.getParameter(lineParameterID(spec.stem, line)));
    for (int stem = 0; stem < Appended::numStems; ++stem)
        if (appendedParameterSpecs()[(size_t) stem].perLine)
            parameters.push_back(tree.getParameter(appendedParameterID(stem, line)));
    return parameters;
}

void write(BramblewayAudioProcessor& processor, int line, const std::vector<float>& values)
{
    const auto parameters = lineParameters(processor, line);
    jassert(parameters.size() == values.size());
    // The loop stops at the shorter of the two lists, so a size mismatch writes only the common
    // prefix instead of reading past either vector.
    for (size_t i = 0; i < parameters.size() && i < values.size(); ++i)
        writeParameter(*parameters[i], values[i], Gesture::wrapped);
}

void writeAutomation(BramblewayAudioProcessor& processor, int line, const std::vector<AutomationLine>& curves)
{
    processor.editLineAutomationAndTellHost([line, &curves](auto& automation)
                                            { automation[(size_t) line] = curves; });
}

void writeSteps(BramblewayAudioProcessor& processor, int line,
                const std::array<engine::StepValue, numBlocks>& steps)
{
    processor.editPatternsAndTellHost(
        [line, &steps](engine::PatternStore& store)
        {
            // Every step of the line is overwritten, so a paste leaves nothing of the old steps
            // behind.
            for (int step = 0; step < numBlocks; ++step)
                store.set(line, step, steps[(size_t) step]);
        });
}

void apply(BramblewayAudioProcessor& processor, int line, const LineSetup& setup)
{
    write(processor, line, setup.values);
    writeAutomation(processor, line, setup.automation);
    writeSteps(processor, line, setup.steps);
}
} // namespace

namespace lines
{
LineSetup copyLine(BramblewayAudioProcessor& processor, int line)
{
    LineSetup setup;
    for (auto* parameter : lineParameters(processor, line))
        setup.values.push_back(parameter->getValue());
    setup.automation = processor.automationLines(line);
    for (int step = 0; step < numBlocks; ++step)
        setup.steps[(size_t) step] = processor.stepValue(line, step);
    return setup;
}

void pasteLine(BramblewayAudioProcessor& processor, int line, const LineSetup& setup)
{
    const EditHistory::Step step(processor.history());
    apply(processor, line, setup);
}

void swapLines(BramblewayAudioProcessor& processor, int line, int otherLine)
{
    const EditHistory::Step step(processor.history());
    // The first line is captured before anything is written. Applying the other line's copy
    // overwrites it, and the second copy is taken before any write.
    const auto first = copyLine(processor, line);
    apply(processor, line, copyLine(processor, otherLine));
    apply(processor, otherLine, first);
}

void clearLine(BramblewayAudioProcessor& processor, int line)
{
    const EditHistory::Step step(processor.history());
    std::vector<float> defaults;
    for (auto* parameter : lineParameters(processor, line))
        defaults.push_back(parameter->getDefaultValue());
    write(processor, line, defaults);
    // The processor resets the automation itself instead of having flat curves written here.
    processor.initLineAutomationAndTellHost(line);
    // The empty braces value-initialise every step value.
    writeSteps(processor, line, {});
}
} // namespace lines
