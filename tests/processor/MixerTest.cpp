// The mixer inside the processor, with its lines as a fresh plug-in plays them; the mixer on its own is
// driven by MixerRig.

#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::EngineRig;

namespace
{
class Mixer : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.setForLines(Stem::EFFECT, 0.0f);
        rig.settleGains();
        rig.set("GLOBALMIXVOLUME", 0.0f);
    }

    EngineRig rig;
};

float noise(int channel, juce::int64 i)
{
    return 0.8f * std::sin(0.37f * (float) i + 1.3f * (float) channel) * std::cos(0.011f * (float) i);
}
} // namespace

TEST_F(Mixer, FullyWetWithEveryBlockOffIsSilent)
{
    const auto recording = rig.run(4000, noise);
    for (int channel = 0; channel < 2; ++channel)
        for (float sample : recording.output[channel])
            ASSERT_EQ(sample, 0.0f);
}
