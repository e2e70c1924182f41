// The effect rig against the processor it stands in for: the settings an effect reads through it are
// those a fresh plug-in's line holds, and a test's writes land as a host's would.

#include "EffectRig.h"
#include "FakeHost.h"
#include "OpenProcessor.h"
#include "ParameterLayout.h"

#include <gtest/gtest.h>

using testing_support::EffectRig;

namespace
{
constexpr int noEffect = 0;
} // namespace

// The chorus hears of its delay from the processor, not through its settings.
TEST(EffectRig, StartsFromTheValuesOfAFreshProcessorsLine)
{
    testing_support::OpenProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    for (int line = 0; line < numLines; ++line)
    {
        EffectRig rig(noEffect, 48000.0, 512, line);
        for (const auto& spec : perLineParameterSpecs())
            EXPECT_EQ(rig.settings().live(spec.stem), processor.liveValue(spec.stem, line))
                << valueTreeNames[spec.stem] << ", line " << line;
        EXPECT_EQ(rig.effect<ChorusEffect>().centreDelayMs(),
                  std::get<ChorusEffect>(processor.lines[(size_t) line].effects).centreDelayMs())
            << "line " << line;
    }
}

// Off the steps, below the range and above it, for every kind of parameter.
TEST(EffectRig, SetsAValueAsAHostWritesIt)
{
    BramblewayAudioProcessor processor;
    const int line = 3;
    EffectRig rig(noEffect, 48000.0, 512, line);
    for (const auto& spec : perLineParameterSpecs())
        for (const float fraction : {0.3731f, -0.5f, 1.5f})
        {
            const float plain = spec.minimum + fraction * (spec.maximum - spec.minimum);
            rig.set(spec.stem, plain);
            testing_support::setPlain(processor, lineParameterID(spec.stem, line), plain);
            EXPECT_EQ(rig.settings().live(spec.stem), processor.liveValue(spec.stem, line))
                << valueTreeNames[spec.stem] << " set to " << plain;
        }
}

TEST(EffectRig, AnswersAFlatAutomationLineWithItsValueAndThePreviousAnswer)
{
    EffectRig rig(noEffect, 48000.0, 512, 1);
    const auto settings = rig.settings();
    EXPECT_EQ(settings.automation(Stem::DISTDRIVE), std::make_pair(0.0f, 0.0f));
    rig.automate(Stem::DISTDRIVE, -0.25f);
    EXPECT_EQ(settings.automation(Stem::DISTDRIVE), std::make_pair(-0.25f, 0.0f));
    EXPECT_EQ(settings.automation(Stem::DISTDRIVE), std::make_pair(-0.25f, -0.25f));
    EXPECT_EQ(settings.automation(Stem::DISTMIX), std::make_pair(0.0f, 0.0f));
}
