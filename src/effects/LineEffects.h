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
#include <type_traits>
#include <utility>

// One of each effect, in catalogue order, so std::get<N> is the effect of EFFECT choice N.
#define BRAMBLEWAY_EFFECT_TUPLE(Effect, ...) std::declval<std::tuple<Effect>>(),
using LineEffects = decltype(std::tuple_cat(BRAMBLEWAY_EFFECTS(BRAMBLEWAY_EFFECT_TUPLE) std::tuple<>()));
#undef BRAMBLEWAY_EFFECT_TUPLE
static_assert(std::tuple_size_v<LineEffects> == numEffectTypes);

// The EFFECT choice that plays Effect.
template <typename Effect, size_t index = 0> constexpr size_t effectChoiceOf()
{
    if constexpr (std::is_same_v<std::tuple_element_t<index, LineEffects>, Effect>)
        return index;
    else
        return effectChoiceOf<Effect, index + 1>();
}

// Calls visit(effect) for every effect of a line, in catalogue order.
template <typename Visit> void forEachEffect(LineEffects& effects, Visit&& visit)
{
    std::apply([&visit](auto&... effect) { (visit(effect), ...); }, effects);
}

// Calls visit(effect) for the effect of EFFECT choice index.
template <typename Visit> void visitEffect(LineEffects& effects, size_t index, Visit&& visit)
{
    size_t position = 0;
    forEachEffect(effects,
                  [&position, index, &visit](auto& effect)
                  {
                      if (position++ == index)
                          visit(effect);
                  });
}

// An effect that can rest has isSilent(numChannels), true when nothing it heard can still sound, and
// skipSilence(context), which does for a block of silence all that process would do but the sound: the
// settings it reads, the glides it steps, the markers it takes. Any other effect is never at rest.
template <typename Effect, typename = void> struct CanRest : std::false_type
{
};
template <typename Effect>
struct CanRest<Effect, std::void_t<decltype(std::declval<const Effect&>().isSilent(0))>> : std::true_type
{
};

template <typename Effect> bool isAtRest(const Effect& effect, int numChannels)
{
    if constexpr (CanRest<Effect>::value)
        return effect.isSilent(numChannels);
    else
        return false;
}

template <typename Effect> void skipSilence(Effect& effect, EffectContext& context)
{
    if constexpr (CanRest<Effect>::value)
        effect.skipSilence(context);
    else
        jassertfalse; // only an effect at rest is skipped
}

struct CatalogueEntry
{
    // Whether what the effect heard before can still sound once its input falls silent.
    bool hasTail;
    // Whether a block of fewer channels leaves the line buffer's other channels alone.
    bool followsChannelCount;
    const AutomationRows& automationRows;
    // What the line runs for this choice is known by this name (processBlockReverb, ...).
    const char* routine;
};

#define BRAMBLEWAY_CATALOGUE_ENTRY(Effect, routine, ...)                                                     \
    {Effect::hasTail, Effect::followsChannelCount, Effect::automationRows, #routine},
inline const std::array<CatalogueEntry, numEffectTypes> effectCatalogue{
    {BRAMBLEWAY_EFFECTS(BRAMBLEWAY_CATALOGUE_ENTRY)}};
#undef BRAMBLEWAY_CATALOGUE_ENTRY
