#pragma once

// The two distortions: "Obs-DIST" shapes with settings fixed per block, "DISTORTION" glides its drive,
// threshold and filter cutoff and filters what it shaped.

#include "AutomationRows.h"
#include "EffectContext.h"
#include "FilterBlock.h"
#include "Shapers.h"

#include <array>

// "Obs-DIST".
class ObsDistEffect
{
public:
    static constexpr bool hasTail = false;
    static constexpr bool followsChannelCount = true;
    inline static const AutomationRows automationRows{-1,
                                                      {{"DISTMODE", Stem::DISTMODE},
                                                       {"DISTDRIVE", Stem::DISTDRIVE},
                                                       {"DISTMIX", Stem::DISTMIX},
                                                       {"DISTTRESHOLD", Stem::DISTTRESHOLD}},
                                                      {}};

    void prepare(const juce::dsp::ProcessSpec&) { state = {}; }
    void reset() {}
    void process(EffectContext& context);

private:
    DistortionState state;
};

// "DISTORTION".
class DistortionEffect
{
public:
    // The low-pass filter rings on.
    static constexpr bool hasTail = true;
    static constexpr bool followsChannelCount = true;
    inline static const AutomationRows automationRows{-1,
                                                      {{"Drive", Stem::DISTDRIVE2},
                                                       {"Mix", Stem::DISTMIX2},
                                                       {"Treshold", Stem::DISTTRESHOLD2},
                                                       {"Cut of Frequency", Stem::DISTCUTOFF2}},
                                                      {}};

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset() { resetFilters(filters); }
    void process(EffectContext& context);

    const DistortionState& shaperState() const noexcept { return state; }
    const Filter& filter(int channel) const { return filters[(size_t) channel]; }

private:
    DistortionState state;
    // Each gliding over 10 ms.
    juce::LinearSmoothedValue<float> drive, threshold, cutoff;
    // Their settings and state last for the life of the processor.
    ChannelFilters filters;
};
