// Renders a table of patches that between them reach every effect, every mode and option, the filter
// in every type and position, automation lines, mono and odd block sizes, and compares a checksum of
// every output sample with the one the engine gave when the table was written. Restructuring the
// engine must not change a single bit of what it plays; a deliberate change of sound updates the table
// (BRAMBLEWAY_PRINT_RENDERS=1 prints the new checksums). The table was last written when a new
// instance's blend and line volumes began where their parameters stand instead of gliding in: that
// changed the first 2,400 samples of each stereo render (12,000 of the mono ones, 2,205 at 44.1 kHz,
// 4,800 at 96 kHz) and nothing after them.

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
    {"filters low-pass, envelope", 0x290c9a82fe9afc55ull, "NO EFFECT", {{FILTERTYPE, 0}, {ENVNAME, 0.6f}, {LFODEPTH, 2}}},
    {"filters band-pass, synced square LFO", 0x5c2849a3456ca924ull, "NO EFFECT", {{FILTERTYPE, 1}, {LFOSYNC, 1}, {LFOWAVETYPE, 1}, {LFODEPTH, 3}}, true},
    {"filters high-pass, saw LFO", 0x7d6453e88f845334ull, "NO EFFECT", {{FILTERTYPE, 2}, {LFOWAVETYPE, 2}, {Q, 4}}},
    {"no filter", 0x2646e37141795cc6ull, "NO EFFECT", {{FILTERTYPE, 3}}},
    {"reverb", 0x0898afa56ea5487cull, "REVERB", {{FILTERAPPLYEFFECT, 1}}, true},
    {"reverb gated", 0x0bd24ad2d83a1a27ull, "REVERB", {{REVERBINST, 1}}},
    {"delay", 0xd7711079784624e2ull, "DELAY", {{DELAYTIMEDELAY, 0.13f}, {DELAYFEEDBACKDELAY, 0.6f}}, true},
    {"delay synced", 0x29448c122a48f8f2ull, "DELAY", {{DELAYSYNC, 1}, {DELAYTIMEDELAYSYNC, 4}}},
    {"chorus", 0xa8e99647d2466ab3ull, "CHORUS-FLANGER", {{CHORUSDELAY, 12}}, true},
    {"decimator", 0xd97b5337aa9ea57eull, "DECIMATOR", {{RATEDECIMATOR, 8}, {BITDECIMATOR, 6}}, true},
    {"Obs-DIST soft", 0x14237f617b9e02eaull, "Obs-DIST", {{DISTMODE, 0}, {DISTDRIVE, 0.7f}}, true},
    {"Obs-DIST arctan", 0x08fc84c54a3f2674ull, "Obs-DIST", {{DISTMODE, 1}}},
    {"Obs-DIST hard", 0x109eb59b7a813f83ull, "Obs-DIST", {{DISTMODE, 2}}},
    {"Obs-DIST square", 0x3d139d774f06fc98ull, "Obs-DIST", {{DISTMODE, 3}}},
    {"Obs-DIST cubic", 0xf335119ecfcf5bfaull, "Obs-DIST", {{DISTMODE, 4}}},
    {"Obs-DIST fold", 0xf200a2d16b55daccull, "Obs-DIST", {{DISTMODE, 5}}},
    {"Obs-DIST gloubi", 0xcca6fa486de87bf2ull, "Obs-DIST", {{DISTMODE, 6}}},
    {"phaser", 0x1a16cd08e95b2cd3ull, "PHASER", {{PHASERDEPTH, 0.8f}}, true},
    {"pitch", 0x1b9f511fb9ee6b4aull, "PITCH SHIFT", {{PITCHVALUE, 0.4f}, {PITCHSLIDEVALUE, 0.5f}}, true},
    {"pitch musical", 0xd79fa672414e9588ull, "PITCH SHIFT", {{PITCHMUSICALSET, 1}, {PITCHMUSICALOCTAVE, 1}, {PITCHMUSICALFINE, 3}}},
    {"comb", 0x131145ff14def52cull, "COMBFILTER", {{COMBFILTERDEPTH, 0.5f}, {COMBFILTEROFWAVE, 2}}, true},
    {"comb synced", 0xbfc7162fa8ffafcfull, "COMBFILTER", {{COMBFILTERSYNC, 1}, {COMBFILTEROFFREQSYNC, 5}}},
    {"repeater algorithm 1", 0x8b2b486a9b0836b7ull, "REPEATER", {{REPEATERTYPE, 0}, {REPEATERDIVIDE, 16}}, true},
    {"repeater algorithm 2", 0x052edf09e9a1dc3eull, "REPEATER", {{REPEATERTYPE, 1}, {REPEATERDIVIDE, 8}, {REPEATERWINDOW, 0.2f}}},
    {"vibrato", 0xeb87b15b0f01ddacull, "VIBRATO", {{VIBRATOINTERPOLATION, 0}, {VIBRATOLFOWAVE, 1}}, true},
    {"vibrato linear", 0x7d56fe02c92ba43eull, "VIBRATO", {{VIBRATOINTERPOLATION, 1}}},
    {"vibrato cubic", 0x73af1bede195411eull, "VIBRATO", {{VIBRATOINTERPOLATION, 2}, {VIBRATOLFOWAVE, 3}}},
    {"tremolo", 0xdc6a1adc688e62a1ull, "TREMOLO", {{TREMOLOFWAVE, 2}}, true},
    {"tremolo synced", 0xa00d7e4db504c229ull, "TREMOLO", {{TREMOLOSYNC, 1}, {TREMOLOFREQSYNC, 3}}},
    {"ring modulator", 0x067d9798cbe0e448ull, "RING MOD.", {{RINGLOFWAVE, 1}}, true},
    {"ring modulator musical", 0x9fa875234224fefaull, "RING MOD.", {{RINGMUSICALSET, 1}, {RINGMUSICALNOTE, 4}}},
    {"DISTORTION bypass", 0x9003e5d51b9245a1ull, "DISTORTION", {{DISTMODE2, 0}}, true},
    {"DISTORTION analog clip 1", 0xa31dfd20d8e42a55ull, "DISTORTION", {{DISTMODE2, 1}, {DISTDRIVE2, 0.8f}}},
    {"DISTORTION analog clip 2", 0x66b9ad9aa3bb1c32ull, "DISTORTION", {{DISTMODE2, 2}}},
    {"DISTORTION hard clip", 0xff226415de5842fcull, "DISTORTION", {{DISTMODE2, 3}}},
    {"DISTORTION hard analog", 0xa3d5947681a4d669ull, "DISTORTION", {{DISTMODE2, 4}}},
    {"DISTORTION rectifier", 0xa3d4858f0fdfa441ull, "DISTORTION", {{DISTMODE2, 5}}},
    {"DISTORTION fold back", 0x250a9e8568ed818dull, "DISTORTION", {{DISTMODE2, 6}}},
    {"DISTORTION non linear 1", 0xa0ddf8181c055329ull, "DISTORTION", {{DISTMODE2, 7}}},
    {"DISTORTION square root", 0x1452458a6a0ed8baull, "DISTORTION", {{DISTMODE2, 8}}},
    {"DISTORTION non linear 2", 0xd8001422fdaab0abull, "DISTORTION", {{DISTMODE2, 9}}},
    {"DISTORTION waveshaper 1", 0x47e2fe6ac74cb434ull, "DISTORTION", {{DISTMODE2, 10}}, true},
    {"DISTORTION waveshaper 2", 0x2ce7f98201333463ull, "DISTORTION", {{DISTMODE2, 11}}},
    {"mono delay", 0x9035437ac8a5e7d6ull, "DELAY", {{FILTERAPPLYEFFECT, 1}}, true, 1},
    {"mono repeater", 0xaf009d33b2f667e5ull, "REPEATER", {{REPEATERTYPE, 1}}, false, 1},
    {"pitch in blocks of 7", 0x3c35308769af4f42ull, "PITCH SHIFT", {{PITCHVALUE, -0.5f}}, true, 2, 7},
    {"phaser at 44.1 kHz in blocks of 1024", 0x240817566dd0a338ull, "PHASER", {}, false, 2, 1024, 44100.0},
    {"reverb at 96 kHz", 0x93cc2e32482e5661ull, "REVERB", {{REVERBINST, 1}}, true, 2, 512, 96000.0},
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
