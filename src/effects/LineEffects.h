#pragma once

// Everything the processor derives from the catalogue of effects: the set of effects each line holds and
// what the catalogue says of each effect.
//
// An effect's class provides prepare(const juce::dsp::ProcessSpec&), which may allocate; reset(), which
// silences what it still holds of earlier audio without allocating; process(EffectContext&), which
// rewrites one block of its line in place; and hasTail, followsChannelCount and automationRows below.

#include "ChorusAndPhaser.h"
#include "CombFilter.h"
#include "Decimator.h"
#include "Delay.h"
#include "Distortions.h"
#include "EffectCatalogue.h"
#include "NoEffect.h"
#include "PitchShifter.h"
#include "Repeater.h"
#include "Reverb.h"
#include "TremoloAndRingModulator.h"
#include "Vibrato.h"

#include <array>
#include <tuple>
#include <utility>

// One of each effect, in catalogue order, so std::get<N> is the effect of EFFECT choice N.
#define BRAMBLEWAY_EFFECT_TUPLE(Effect, ...) std::declval<std::tuple<Effect>>(),
using LineEffects = decltype(std::tuple_cat(BRAMBLEWAY_EFFECTS(BRAMBLEWAY_EFFECT_TUPLE) std::tuple<>()));
#undef BRAMBLEWAY_EFFECT_TUPLE
static_assert(std::tuple_size_v<LineEffects> == numEffectTypes);

// Calls visit(effect) for every effect of a line, in catalogue order.
template <typename Visit> void forEachEffect(LineEffects& effects, Visit&& visit)
{
    std::apply([&visit](auto&... effect) { (visit(effect), ...); }, effects);
}

struct CatalogueEntry
{
    // Whether what the effect heard before can still sound once its input falls silent.
    bool hasTail;
    // Whether a block of fewer channels leaves the line buffer's other channels alone.
    bool followsChannelCount;
    const AutomationRows& automationRows;
};

#define BRAMBLEWAY_CATALOGUE_ENTRY(Effect, ...)                                                              \
    {Effect::hasTail, Effect::followsChannelCount, Effect::automationRows},
inline const std::array<CatalogueEntry, numEffectTypes> effectCatalogue{
    {BRAMBLEWAY_EFFECTS(BRAMBLEWAY_CATALOGUE_ENTRY)}};
#undef BRAMBLEWAY_CATALOGUE_ENTRY
