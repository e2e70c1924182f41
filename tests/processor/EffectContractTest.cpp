// What the distortions, decimator, pitch shifter, comb filter and reverb share: the effect contract
// (holding data, the channels they may touch) and staying inside their buffers at any rate and size.

#include "EffectRig.h"
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::EffectRig;
using testing_support::EngineRig;
using testing_support::music;

namespace
{
const char* const underContract[] = {"Obs-DIST",    "DISTORTION", "DECIMATOR",
                                     "PITCH SHIFT", "COMBFILTER", "REVERB"};
} // namespace

TEST(EffectContract, EveryEffectMarksItsLineAsHoldingDataEvenForAnEmptyBlock)
{
    for (const char* name : underContract)
    {
        EffectRig rig(effectChoicesStr.indexOf(name), 48000.0, 512, 2);
        rig.buffer.clear();
        rig.process(0);
        EXPECT_FALSE(rig.buffer.hasBeenCleared()) << name;
    }
}

TEST(EffectContract, InAMonoBlockOnlyTheFirstChannelChanges)
{
    // The reverb itself always runs stereo; only its gate follows the channel count.
    for (const char* name : underContract)
    {
        if (juce::String(name) == "REVERB")
            continue;
        EffectRig rig(effectChoicesStr.indexOf(name));
        rig.set(Stem::DISTMODE, (float) distChoicesStr.indexOf("Square")); // "Soft" would change nothing
        const auto out = rig.runChannels(4096, music, 0, 1);
        bool firstChanged = false;
        for (size_t i = 0; i < 4096; ++i)
        {
            ASSERT_EQ(out[1][i], music(1, (juce::int64) i)) << name << ", sample " << i;
            firstChanged = firstChanged || out[0][i] != music(0, (juce::int64) i);
        }
        EXPECT_TRUE(firstChanged) << name;
    }
}

TEST(EffectContract, AnySampleRateAndBlockSizeKeepsReadsInsideTheRingAndTheOutputFinite)
{
    // At 100 Hz the ring holds 100 samples while the comb sweeps up to 200 back; blocks of 2048 at
    // 1000 Hz are longer than the ring; the steepest pitch moves a tap by more than a window per sample.
    struct Case
    {
        double sampleRate;
        int preparedBlock;
        std::vector<int> blocks;
    };
    const Case cases[] = {
        {100.0, 16, {16, 1, 7}}, {1000.0, 2048, {2048, 1000, 333}}, {8000.0, 512, {512, 37}}};
    for (const auto& c : cases)
    {
        EngineRig rig(c.sampleRate, c.preparedBlock);
        rig.settleGains();
        const char* effects[] = {"COMBFILTER", "PITCH SHIFT", "REVERB", "DISTORTION", "DECIMATOR"};
        for (int line = 0; line < numLines; ++line)
        {
            rig.set(lineParameterID(Stem::EFFECT, line), (float) effectChoicesStr.indexOf(effects[line]));
            for (int block = 0; block < 16; block += 2)
                rig.set(blockParameterID(line, block), 1.0f);
        }
        rig.set("COBFILTERDELAY0", 10.0f);
        rig.set("COMBFILTERDEPTH0", 1.0f);
        rig.set("COMBFILTEROFFREQ0", 50.0f);
        rig.set("PITCHMUSICALSET1", 1.0f);
        rig.set("PITCHMUSICALOCTAVE1", 3.0f);
        rig.set("PITCHMUSICALFINE1", 12.0f);
        rig.set("PITCHSLIDEVALUE1", 3.0f);
        rig.set("REVERBINST2", 1.0f);

        for (int blockSize : c.blocks)
        {
            const auto recording = rig.run(4 * (juce::int64) c.sampleRate, music, blockSize);
            for (const auto& channel : recording.output)
                for (float sample : channel)
                    ASSERT_TRUE(std::isfinite(sample)) << c.sampleRate << " Hz, blocks of " << blockSize;
            for (double phase : std::get<PitchShifterEffect>(rig.processor.lines[1].effects).tapPhases())
            {
                EXPECT_GE(phase, 0.0) << c.sampleRate << " Hz";
                EXPECT_LE(phase, 1.0) << c.sampleRate << " Hz";
            }
            const auto& ring = rig.processor.lines[0].ringBuffer;
            EXPECT_GE(ring.writeIndex, 0);
            EXPECT_LT(ring.writeIndex, ring.size);
        }
    }
}
