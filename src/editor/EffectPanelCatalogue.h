#pragma once

// The effect parameter panels as the catalogue of effects lists them: entry i of effectPanelFactories
// builds the panel of EFFECT choice i, and effectNumber<Panel>() is that i for a panel class.

#include "AllOtherEffectsPanel.h"
#include "../effects/EffectCatalogue.h"

#include <array>
#include <memory>
#include <type_traits>

using PanelFactory = std::unique_ptr<juce::Component> (*)(BramblewayAudioProcessor&, int);

template <typename Panel>
std::unique_ptr<juce::Component> makePanel(BramblewayAudioProcessor& processor, int line)
{
    return std::make_unique<Panel>(processor, line);
}

#define BRAMBLEWAY_PANEL_FACTORY(effect, routine, panel) makePanel<panel>,
inline constexpr std::array<PanelFactory, numEffectTypes> effectPanelFactories{
    {BRAMBLEWAY_EFFECTS(BRAMBLEWAY_PANEL_FACTORY)}};
#undef BRAMBLEWAY_PANEL_FACTORY

#define BRAMBLEWAY_PANEL_COUNT(effect, routine, panel) +1
static_assert(0 BRAMBLEWAY_EFFECTS(BRAMBLEWAY_PANEL_COUNT) == numEffectTypes, "one panel per effect choice");
#undef BRAMBLEWAY_PANEL_COUNT

// The catalogue entry whose panel class is Panel, or -1.
template <typename Panel> constexpr int catalogueEntry()
{
    int number = -1;
    int entry = 0;
#define BRAMBLEWAY_PANEL_NUMBER(effect, routine, panel)                                                      \
    if (std::is_same_v<Panel, panel>)                                                                        \
        number = entry;                                                                                      \
    ++entry;
    BRAMBLEWAY_EFFECTS(BRAMBLEWAY_PANEL_NUMBER)
#undef BRAMBLEWAY_PANEL_NUMBER
    return number;
}

template <typename Panel> constexpr int effectNumber()
{
    constexpr int number = catalogueEntry<Panel>();
    static_assert(number >= 0, "a panel the catalogue lists");
    return number;
}
