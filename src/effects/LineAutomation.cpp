/*
 * Resets a line's curves to flat and keeps the per-stem zero flags in step with them.
 */
#include "LineAutomation.h"

void LineAutomation::flatten()
{
    curves.assign((size_t) numStems, defaultAutomationLine());
    curvesChanged();
}

void LineAutomation::curvesChanged() noexcept
{
    // A stem past the end of curves counts as reading 0, the same answer calculateEffectModulation
    // gives for it.
    for (size_t stem = 0; stem < readsZero.size(); ++stem)
        readsZero[stem] = stem >= curves.size() || readsZeroEverywhere(curves[stem]);
}
