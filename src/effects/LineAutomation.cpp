#include "LineAutomation.h"

void LineAutomation::flatten()
{
    curves.assign((size_t) numStems, defaultAutomationLine());
}
