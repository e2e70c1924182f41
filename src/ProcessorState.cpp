// The instance's set-up as the state block and the preset records hold it.

#include "PluginProcessor.h"
#include "state/StateBlock.h"

void BramblewayAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto tree = parameters.copyState();
    // Hosts may ask from any thread: copy the curves under the editors' guard, then write them out.
    const auto curves = std::make_unique<Curves>(automationCurves());
    // The store is atomics: read on whatever thread asks, never waiting for the audio thread.
    const auto contents = std::make_unique<stepRecords::Patterns>(patterns.contents());
    stateBlock::write(tree, *curves, *contents, stepRecords::gridOf(patterns), patterns.seed(), destData);
}

void BramblewayAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    auto block = stateBlock::read(data, sizeInBytes, parameters.state.getType());
    if (!block)
        return;

    if (block->tree)
    {
        parameters.replaceState(*block->tree);
        savedPresetNo.referTo(parameters.state, savedPresetNoIdent, nullptr, 0);
        matchParametersToState();
    }

    editLineAutomation(
        [&restored = *block->lines](auto& automation)
        {
            for (int line = 0; line < numLines; ++line)
                for (int k = 0; k < numStems; ++k)
                    if (auto& points = restored[(size_t) line][(size_t) k])
                        automation[(size_t) line][(size_t) k] = std::move(*points);
        });
    // The block listeners have written the tree's blocks into the editing pattern: every pattern is
    // replaced after them. A block from before patterns had one, its blocks and step values (none before
    // step values: every step plays as it did then).
    if (block->patterns == nullptr)
        block->patterns = std::make_unique<stepRecords::Patterns>(stepRecords::firstPatternOf(
            [this](int line, int step) { return blockValue(line, step) == 1.0f; }, block->steps.values));
    patterns.setContents(*block->patterns);
    if (block->steps.seed)
        patterns.setSeed(*block->steps.seed);
    selection.showRequestedPattern();
    // Undoing past a restored state would mix two projects.
    editHistory.clear();
    // A host may restore from another thread: the reference is taken on the message thread.
    presetChanges.takeReferenceSoon();
}

void BramblewayAudioProcessor::matchParametersToState()
{
    // The same reading as the tree's own: a child names its parameter by "id", and one without "value"
    // holds the default.
    static const juce::Identifier idKey{"id"}, valueKey{"value"};
    for (const auto& child : parameters.state)
        if (auto* parameter = parameters.getParameter(child.getProperty(idKey).toString()))
        {
            const auto defaultPlain = parameter->convertFrom0to1(parameter->getDefaultValue());
            const float stored = parameter->convertTo0to1(child.getProperty(valueKey, defaultPlain));
            if (parameter->getValue() != stored)
                parameter->setValueNotifyingHost(stored);
        }
}

//======================================================================================================

BramblewayProgram BramblewayAudioProcessor::capturePreset(const juce::String& name)
{
    BramblewayProgram program(name);
    for (const auto& parameter : parameterDescriptions())
        presets::storePlainValue(program, parameter, parameters.getRawParameterValue(parameter.id)->load());
    program.steps = stepRecords::gridOf(patterns);
    program.patterns = patterns.contents();
    program.seed = patterns.seed();
    editLineAutomation(
        [&program](const auto& automation)
        {
            for (int line = 0; line < numLines; ++line)
                for (int k = 1; k < numStems; ++k)
                    if (!isGlobalStem(k))
                        program.automation[(size_t) line][(size_t) k] = automation[(size_t) line][(size_t) k];
        });
    return program;
}

void BramblewayAudioProcessor::applyPreset(const BramblewayProgram& program, int number)
{
    savedPresetNo = number;
    for (const auto& parameter : parameterDescriptions())
        setParameterPlain(parameters, parameter.id, presets::plainValueIn(program, parameter));

    // Every pattern replaces what the block parameters wrote into the editing one.
    patterns.setContents(program.patterns);
    selection.showRequestedPattern();
    if (program.seed)
        patterns.setSeed(*program.seed);

    // The curves, step values, seed and preset number are no parameters: the host learns of them only if
    // told.
    editLineAutomationAndTellHost(
        [&program](auto& automation)
        {
            for (int line = 0; line < numLines; ++line)
                for (int k = 0; k < numStems; ++k)
                    if (k != Stem::block && !isGlobalStem(k))
                        automation[(size_t) line][(size_t) k] = program.automation[(size_t) line][(size_t) k];
        });
    presetChanges.takeReference();
}
