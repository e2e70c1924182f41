#pragma once

#include "AutomationRows.h"
#include "EffectContext.h"

#include <array>
#include <vector>

// "REPEATER": captures a slice of the line where a block starts and plays it again and again, fading.
// "Algorithm 1" records into buffers of its own; "Algorithm 2" loops inside the line's ring buffer.
class RepeaterEffect
{
public:
    static constexpr bool hasTail = true;
    static constexpr bool followsChannelCount = true;
    inline static const AutomationRows automationRows{-1, {{"Divide", Stem::REPEATERDIVIDE}}, {}};

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();
    void process(EffectContext& context);

private:
    struct StateOne
    {
        int sliceLength = 0;
        // A block started while the output still sounded; the slice starts once the fade reaches 0.
        bool pending = false;
        int recordRemaining = 0;
        LinearRamp repeatGain;
        LinearRamp outputFade;
        std::array<std::vector<float>, 2> buffers;
        juce::uint64 writePosition = 0;
        juce::uint64 readPosition = 0;
    };

    struct StateTwo
    {
        static constexpr int idle = -1;

        int recordRemaining = idle; // 0 while looping
        int slicePosition = 0;
        int sliceLength = 0;
        int counter = idle; // samples since the block started, the start sample counting 1
        LinearRamp repeatGain;
    };

    void runOne(EffectContext& context, int sliceLength);
    void runTwo(EffectContext& context, int sliceLength);

    StateOne one;
    StateTwo two;
};
