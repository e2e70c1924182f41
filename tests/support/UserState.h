#pragma once

// What undo and redo must put back exactly, and names for tables of user actions.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace testing_support
{
// Everything a user can change: every parameter's normalised value, every automation line, every step's
// values, every pattern and the seed.
struct UserState
{
    std::vector<float> values;
    std::array<std::vector<AutomationLine>, numLines> curves;
    stepRecords::Grid steps{};
    std::shared_ptr<const stepRecords::Patterns> patterns;
    std::uint64_t seed = 0;

    bool operator==(const UserState& other) const
    {
        return values == other.values && curves == other.curves && steps == other.steps &&
               *patterns == *other.patterns && seed == other.seed;
    }
};

inline UserState userState(BramblewayAudioProcessor& processor)
{
    UserState state;
    for (auto* parameter : processor.getParameters())
        state.values.push_back(parameter->getValue());
    state.curves = processor.automationCurves();
    state.steps = stepRecords::gridOf(processor.stepStore());
    state.patterns = std::make_shared<const stepRecords::Patterns>(processor.stepStore().contents());
    state.seed = processor.seed();
    return state;
}

// Names a case of a table whose rows carry a readable name.
struct CaseName
{
    template <typename Row> std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return juce::String(info.param.name)
            .replaceCharacter(' ', '_')
            .replaceCharacter('-', '_')
            .retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")
            .toStdString();
    }
};
} // namespace testing_support
