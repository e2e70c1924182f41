// The line filter inside the processor: its envelope follows the parameters, the prepared sample rate and
// the editor's call. The stage on its own is driven by LineFilterRig.

#include "EngineRig.h"

#include <gtest/gtest.h>

using testing_support::EngineRig;

namespace
{
// Samples an envelope takes from note-on to its peak.
int attackLength(engine::FilterEnvelope envelope)
{
    envelope.noteOn();
    int samples = 0;
    while (envelope.getNextSample() < 1.0f && samples < 10'000'000)
        ++samples;
    return samples;
}
} // namespace

TEST(LineFilter, EnvelopeFollowsItsParametersWithoutAnEditor)
{
    EngineRig rig(44100.0, 512);
    rig.set("ATTACKNAME3", 0.501f);
    rig.set("DECAYNAME3", 0.3f);
    rig.set("SUSTAINNAME3", 0.5f);
    rig.set("RELEASENAME3", 2.0f);
    rig.run(512);

    const auto parameters = rig.processor.lines[3].filterEnvelope.getParameters();
    EXPECT_FLOAT_EQ(parameters.attack, rig.processor.liveValue(Stem::ATTACKNAME, 3));
    EXPECT_FLOAT_EQ(parameters.decay, rig.processor.liveValue(Stem::DECAYNAME, 3));
    EXPECT_FLOAT_EQ(parameters.sustain, rig.processor.liveValue(Stem::SUSTAINNAME, 3));
    EXPECT_FLOAT_EQ(parameters.release, 2.0f);
    // The rates come from the prepared sample rate: half a second of attack at 44.1 kHz. The envelope
    // sums its rate in single precision, hence the small tolerance.
    EXPECT_NEAR(attackLength(rig.processor.lines[3].filterEnvelope), 0.501 * 44100.0, 0.002 * 22000.0);

    // Preparing at another rate recomputes the rates for it.
    rig.processor.prepareToPlay(96000.0, 512);
    rig.run(512);
    EXPECT_NEAR(attackLength(rig.processor.lines[3].filterEnvelope), 0.501 * 96000.0, 0.002 * 48000.0);

    // The filter panel's call asks for the same re-read.
    rig.processor.setAdsrUpdate(3);
    rig.run(512);
    EXPECT_FLOAT_EQ(rig.processor.lines[3].filterEnvelope.getParameters().attack, parameters.attack);
}
