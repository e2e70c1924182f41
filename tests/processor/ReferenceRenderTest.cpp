// Renders a table of patches that between them reach every effect, every mode and option, the filter
// in every type and position, automation lines, mono and odd block sizes, and compares a checksum of
// every output sample with the one the engine gave when the table was written. Restructuring the
// engine must not change a single bit of what it plays; a deliberate change of sound updates the table
// (BRAMBLEWAY_PRINT_RENDERS=1 prints the new checksums).

#include "EngineRig.h"
#include "OlderStates.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <utility>

namespace
{
using testing_support::EngineRig;

using Setting = std::pair<int, float>;

struct Patch
{
    const char* name;
    // Of the render, by the engine as it was when the entry was written.
    std::uint64_t checksum;
    const char* effect;
    std::initializer_list<Setting> settings;
    bool automated = false;
    int channels = 2;
    int blockSize = 333;
    double sampleRate = 48000.0;
};

// A chord of two partials and a little noise, different on each channel.
float testSignal(int channel, juce::int64 sample)
{
    auto noise = (std::uint32_t)(sample * 2 + channel) * 2654435761u;
    noise ^= noise >> 15;
    const double t = (double) sample / 48000.0;
    const double tone = 0.45 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t) +
                        0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * 3170.0 * t + channel);
    return (float) (tone + 0.1 * ((double) (noise & 0xFFFF) / 32768.0 - 1.0));
}

// Every line plays its own pattern and pan, so the lines drift against each other as in a session.
void setUpLines(EngineRig& rig, const Patch& patch)
{
    for (int line = 0; line < numLines; ++line)
    {
        for (int block = 0; block < numBlocks; ++block)
            rig.set(blockParameterID(line, block), (block * (line + 1)) % 3 != 0 ? 1.0f : 0.0f);
        rig.set(lineParameterID(Stem::GridNum, line), (float) (4 + 3 * line));
        rig.set(lineParameterID(Stem::Speed, line), (float) (10 + line % 3));
        rig.set(lineParameterID(Stem::LINEPAN, line), -0.6f + 0.3f * (float) line);
        rig.set(lineParameterID(Stem::EFFECT, line), (float) effectChoicesStr.indexOf(patch.effect));
        for (const auto& [stem, value] : patch.settings)
            rig.set(lineParameterID(stem, line), value);
    }
}

// Every automation line of every line slopes from +0.3 to -0.3 across the cycle.
void automateEverything(BramblewayAudioProcessor& processor)
{
    processor.editLineAutomation(
        [](auto& automation)
        {
            for (auto& lines : automation)
                for (auto& points : lines)
                    points = {{0.0f, 0.35f}, {1.0f, 0.65f}};
        });
}

std::uint64_t checksum(const testing_support::Recording& recording, int channels)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int channel = 0; channel < channels; ++channel)
        for (const float sample : recording.output[channel])
        {
            std::uint32_t bits;
            std::memcpy(&bits, &sample, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        }
    return hash;
}

std::uint64_t render(const Patch& patch)
{
    EngineRig rig(patch.sampleRate, patch.blockSize, patch.channels);
    setUpLines(rig, patch);
    if (patch.automated)
        automateEverything(rig.processor);
    const auto samples = (juce::int64)(1.5 * patch.sampleRate);
    return checksum(rig.run(samples, testSignal, patch.blockSize), patch.channels);
}

using namespace Stem;

// clang-format off
const Patch patches[] = {
    {"filters low-pass, envelope", 0x5b024c7b33f7dcf7ull, "NO EFFECT", {{FILTERTYPE, 0}, {ENVNAME, 0.6f}, {LFODEPTH, 2}}},
    {"filters band-pass, synced square LFO", 0xa5acafa6b6abc67aull, "NO EFFECT", {{FILTERTYPE, 1}, {LFOSYNC, 1}, {LFOWAVETYPE, 1}, {LFODEPTH, 3}}, true},
    {"filters high-pass, saw LFO", 0x6eb969c6deae4c6eull, "NO EFFECT", {{FILTERTYPE, 2}, {LFOWAVETYPE, 2}, {Q, 4}}},
    {"no filter", 0x0b0e737b793dc6b4ull, "NO EFFECT", {{FILTERTYPE, 3}}},
    {"reverb", 0xe1d5165e13aeca76ull, "REVERB", {{FILTERAPPLYEFFECT, 1}}, true},
    {"reverb gated", 0x1270e47e6328cb29ull, "REVERB", {{REVERBINST, 1}}},
    {"delay", 0x5cc04cba9d9b0fccull, "DELAY", {{DELAYTIMEDELAY, 0.13f}, {DELAYFEEDBACKDELAY, 0.6f}}, true},
    {"delay synced", 0x85f3d38f60048928ull, "DELAY", {{DELAYSYNC, 1}, {DELAYTIMEDELAYSYNC, 4}}},
    {"chorus", 0xcf4d37803668b471ull, "CHORUS-FLANGER", {{CHORUSDELAY, 12}}, true},
    {"decimator", 0x7b1a5183fef1ba64ull, "DECIMATOR", {{RATEDECIMATOR, 8}, {BITDECIMATOR, 6}}, true},
    {"Obs-DIST soft", 0x453880b2fd1a3ef8ull, "Obs-DIST", {{DISTMODE, 0}, {DISTDRIVE, 0.7f}}, true},
    {"Obs-DIST arctan", 0xf4d8c5b2eda8d262ull, "Obs-DIST", {{DISTMODE, 1}}},
    {"Obs-DIST hard", 0x8de92df1c44209b5ull, "Obs-DIST", {{DISTMODE, 2}}},
    {"Obs-DIST square", 0xbe65d4369617c8e6ull, "Obs-DIST", {{DISTMODE, 3}}},
    {"Obs-DIST cubic", 0x8578cc7fe643014cull, "Obs-DIST", {{DISTMODE, 4}}},
    {"Obs-DIST fold", 0x265e5916759bfc06ull, "Obs-DIST", {{DISTMODE, 5}}},
    {"Obs-DIST gloubi", 0x7e11e5d1412d6f60ull, "Obs-DIST", {{DISTMODE, 6}}},
    {"phaser", 0x8f535fb1de1efd51ull, "PHASER", {{PHASERDEPTH, 0.8f}}, true},
    {"pitch", 0x86d6a1197d6ada70ull, "PITCH SHIFT", {{PITCHVALUE, 0.4f}, {PITCHSLIDEVALUE, 0.5f}}, true},
    {"pitch musical", 0x3d5f19978ba8263eull, "PITCH SHIFT", {{PITCHMUSICALSET, 1}, {PITCHMUSICALOCTAVE, 1}, {PITCHMUSICALFINE, 3}}},
    {"comb", 0x05d4bbf790fa961aull, "COMBFILTER", {{COMBFILTERDEPTH, 0.5f}, {COMBFILTEROFWAVE, 2}}, true},
    {"comb synced", 0xdbe615b116e707b9ull, "COMBFILTER", {{COMBFILTERSYNC, 1}, {COMBFILTEROFFREQSYNC, 5}}},
    {"repeater algorithm 1", 0x23fcd60e850d98b5ull, "REPEATER", {{REPEATERTYPE, 0}, {REPEATERDIVIDE, 16}}, true},
    {"repeater algorithm 2", 0x7aad347e6c549b94ull, "REPEATER", {{REPEATERTYPE, 1}, {REPEATERDIVIDE, 8}, {REPEATERWINDOW, 0.2f}}},
    {"vibrato", 0xd93e5bb39361053aull, "VIBRATO", {{VIBRATOINTERPOLATION, 0}, {VIBRATOLFOWAVE, 1}}, true},
    {"vibrato linear", 0xe2b796ecc0474d4cull, "VIBRATO", {{VIBRATOINTERPOLATION, 1}}},
    {"vibrato cubic", 0x3ace7dd2436b3ec4ull, "VIBRATO", {{VIBRATOINTERPOLATION, 2}, {VIBRATOLFOWAVE, 3}}},
    {"tremolo", 0xe1c4ca085e732bafull, "TREMOLO", {{TREMOLOFWAVE, 2}}, true},
    {"tremolo synced", 0x6475f126d9ae70abull, "TREMOLO", {{TREMOLOSYNC, 1}, {TREMOLOFREQSYNC, 3}}},
    {"ring modulator", 0xd42d95065f972b72ull, "RING MOD.", {{RINGLOFWAVE, 1}}, true},
    {"ring modulator musical", 0x41414d0e32ce32dcull, "RING MOD.", {{RINGMUSICALSET, 1}, {RINGMUSICALNOTE, 4}}},
    {"DISTORTION bypass", 0xb4eb75f7b73b40ebull, "DISTORTION", {{DISTMODE2, 0}}, true},
    {"DISTORTION analog clip 1", 0x72366e353a06a12bull, "DISTORTION", {{DISTMODE2, 1}, {DISTDRIVE2, 0.8f}}},
    {"DISTORTION analog clip 2", 0x7ae398382b4d0e88ull, "DISTORTION", {{DISTMODE2, 2}}},
    {"DISTORTION hard clip", 0x68f5d413479b5656ull, "DISTORTION", {{DISTMODE2, 3}}},
    {"DISTORTION hard analog", 0x63944c31b805ad8bull, "DISTORTION", {{DISTMODE2, 4}}},
    {"DISTORTION rectifier", 0xdd20ec945b3b93bfull, "DISTORTION", {{DISTMODE2, 5}}},
    {"DISTORTION fold back", 0x3e44332931eff2cbull, "DISTORTION", {{DISTMODE2, 6}}},
    {"DISTORTION non linear 1", 0x43d335fc69a53dffull, "DISTORTION", {{DISTMODE2, 7}}},
    {"DISTORTION square root", 0x8ed4cc84061167bcull, "DISTORTION", {{DISTMODE2, 8}}},
    {"DISTORTION non linear 2", 0x1b41466135e8df11ull, "DISTORTION", {{DISTMODE2, 9}}},
    {"DISTORTION waveshaper 1", 0x5ec249cbd966d602ull, "DISTORTION", {{DISTMODE2, 10}}, true},
    {"DISTORTION waveshaper 2", 0x76119256e2ed9f31ull, "DISTORTION", {{DISTMODE2, 11}}},
    {"mono delay", 0x83026d793e1bfbc4ull, "DELAY", {{FILTERAPPLYEFFECT, 1}}, true, 1},
    {"mono repeater", 0xaca98720bdcd9c67ull, "REPEATER", {{REPEATERTYPE, 1}}, false, 1},
    {"pitch in blocks of 7", 0x941e61ae09fad350ull, "PITCH SHIFT", {{PITCHVALUE, -0.5f}}, true, 2, 7},
    {"phaser at 44.1 kHz in blocks of 1024", 0x8c78acc951b2cf3eull, "PHASER", {}, false, 2, 1024, 44100.0},
    {"reverb at 96 kHz", 0x146d8f3981a73e0cull, "REVERB", {{REVERBINST, 1}}, true, 2, 512, 96000.0},
};
// clang-format on

// Names the patch in test listings instead of dumping its bytes.
void PrintTo(const Patch& patch, std::ostream* out)
{
    *out << patch.name;
}

class ReferenceRender : public testing::TestWithParam<Patch>
{
};

TEST_P(ReferenceRender, SoundsAsBefore)
{
    const auto& patch = GetParam();
    const auto actual = render(patch);
    if (juce::SystemStats::getEnvironmentVariable("BRAMBLEWAY_PRINT_RENDERS", {}).isNotEmpty())
        std::printf("%s: 0x%016llx\n", patch.name, (unsigned long long) actual);
    EXPECT_EQ(actual, patch.checksum) << patch.name;
}

INSTANTIATE_TEST_SUITE_P(EveryEffectAndOption, ReferenceRender, testing::ValuesIn(patches),
                         [](const auto& test) { return juce::String(test.index).toStdString(); });

// A patch saved by the build before patterns, opened over an instance that was playing another pattern
// of its own, plays the patch as the table has it.
TEST(ReferenceRenderOfAnOlderProject, SoundsAsBefore)
{
    for (const auto* patch : {&patches[0], &patches[4], &patches[44]})
    {
        EngineRig saved(patch->sampleRate, patch->blockSize, patch->channels);
        setUpLines(saved, *patch);
        if (patch->automated)
            automateEverything(saved.processor);
        juce::MemoryBlock block;
        saved.processor.getStateInformation(block);
        const auto older = testing_support::beforePatterns(block);

        EngineRig rig(patch->sampleRate, patch->blockSize, patch->channels);
        rig.processor.editPatternsAndTellHost(
            [](engine::PatternStore& store)
            {
                for (int line = 0; line < numLines; ++line)
                    for (int step = 0; step < numBlocks; ++step)
                        store.setStep(2, line, step, {true, {60, 100, 2}});
            });
        rig.set("PATTERN", 3.0f);
        rig.processor.setStateInformation(older.getData(), (int) older.getSize());
        const auto samples = (juce::int64)(1.5 * patch->sampleRate);
        EXPECT_EQ(checksum(rig.run(samples, testSignal, patch->blockSize), patch->channels), patch->checksum)
            << patch->name;
    }
}
} // namespace
