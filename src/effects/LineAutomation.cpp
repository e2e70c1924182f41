#include "LineAutomation.h"

void LineAutomation::flatten()
{
    curves.assign((size_t) numStems, defaultAutomationLine());
}

std::pair<float, float> LineAutomation::read(int stem) noexcept
{
    auto& previous = last[(size_t) stem];
    if (!readable)
        return {previous, previous};

    const float value =
        (size_t) stem < curves.size() ? evaluateAutomationLine(curves[(size_t) stem], position) : 0.0f;
    return {value, std::exchange(previous, value)};
}
