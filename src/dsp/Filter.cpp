#include "Filter.h"

void Filter::setCutoff(double newCutoff)
{
    if (newCutoff > 0.001)
        cutoff = newCutoff;
    calculateFeedbackAmount();
}

void Filter::setResonance(double newResonance)
{
    resonance = newResonance;
    calculateFeedbackAmount();
}

void Filter::setCutoffAndResonance(double newCutoff, double newResonance)
{
    if (newCutoff > 0.001)
        cutoff = newCutoff;
    resonance = newResonance;
    calculateFeedbackAmount();
}
