#include "LineAutomation.h"

void LineAutomation::flatten()
{
    curves.assign((size_t) numStems, defaultAutomationLine());
}

std::pair<float, float> LineAutomation::calculateEffectModulation(int paramIndex) noexcept
{
    auto& previous = lastModulationValues[(size_t) paramIndex];
    if (!readable)
        return {previous, previous};

    const float value = (size_t) paramIndex < curves.size()
                            ? evaluateAutomationLine(curves[(size_t) paramIndex], position)
                            : 0.0f;
    return {value, std::exchange(previous, value)};
}
