// The engine's side-by-side line filters against its scalar reference path: whole processors fed the
// same input and settings must put out the same bits, block after block.

#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using testing_support::EngineRig;
using testing_support::Recording;
using namespace Stem;

struct Case
{
    const char* name;
    // Settings given to every line; each line then differs in filter type, pan and pattern.
    std::initializer_list<std::pair<int, float>> settings;
    // Lines whose filter runs after their effect.
    std::initializer_list<int> afterEffect;
    const char* effect = "NO EFFECT";
    int channels = 2;
    int blockSize = 512;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// clang-format off
const Case cases[] = {
    {"envelope and sine LFO", {{ENVNAME, 0.7f}, {LFODEPTH, 4.0f}, {LFOFREQ, 3.0f}, {Q, 0.4f}}, {}},
    {"high resonance, square LFO", {{Q, 0.99f}, {LFOWAVETYPE, 1}, {LFODEPTH, 10.0f}, {CutOff, 300.0f}}, {}},
    {"synced saw LFO, long release", {{LFOSYNC, 1}, {LFOWAVETYPE, 2}, {RELEASENAME, 2.0f}, {ENVNAME, 1.0f}}, {}},
    {"some lines after a distortion", {{ENVNAME, 0.5f}, {Q, 0.8f}}, {0, 2, 4}, "DISTORTION"},
    {"all lines after a delay", {{LFODEPTH, 2.0f}}, {0, 1, 2, 3, 4}, "DELAY"},
    {"mono in odd blocks", {{ENVNAME, 0.6f}, {Q, 0.7f}, {LFODEPTH, 5.0f}}, {1, 3}, "TREMOLO", 1, 7},
    {"one sample at a time", {{ENVNAME, 0.3f}, {LFOWAVETYPE, 3}}, {2}, "NO EFFECT", 2, 1},
    {"blocks of 509", {{Q, 0.95f}, {CutOff, 20.0f}}, {}, "NO EFFECT", 2, 509},
};
// clang-format on

void setUp(EngineRig& rig, const Case& c)
{
    for (int line = 0; line < numLines; ++line)
    {
        for (int block = 0; block < numBlocks; ++block)
            rig.set(blockParameterID(line, block), (block + line) % 3 != 0 ? 1.0f : 0.0f);
        rig.set(lineParameterID(GridNum, line), (float) (5 + 2 * line));
        rig.set(lineParameterID(FILTERTYPE, line), (float) (line % 4));
        rig.set(lineParameterID(LINEPAN, line), -0.5f + 0.25f * (float) line);
        rig.set(lineParameterID(EFFECT, line), (float) effectChoicesStr.indexOf(c.effect));
        for (const auto& [stem, value] : c.settings)
            rig.set(lineParameterID(stem, line), value);
    }
    for (const int line : c.afterEffect)
        rig.set(lineParameterID(FILTERAPPLYEFFECT, line), 1.0f);
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class LineFilterLanes : public testing::TestWithParam<Case>
{
};

TEST_P(LineFilterLanes, SoundBitIdenticalToTheScalarFilters)
{
    const auto& c = GetParam();
    EngineRig lanes(48000.0, c.blockSize, c.channels), scalar(48000.0, c.blockSize, c.channels);
    scalar.processor.lineFilterStage.filterLanesEnabled = false;
    setUp(lanes, c);
    setUp(scalar, c);

    const auto samples = (juce::int64) 48000;
    const Recording a = lanes.run(samples, testing_support::music, c.blockSize);
    const Recording b = scalar.run(samples, testing_support::music, c.blockSize);
    for (int channel = 0; channel < c.channels; ++channel)
    {
        EXPECT_TRUE(sameBits(a.output[channel], b.output[channel])) << "channel " << channel;
        for (int line = 0; line < numLines; ++line)
            EXPECT_TRUE(sameBits(a.lines[line][channel], b.lines[line][channel]))
                << "line " << line << " channel " << channel;
    }
    // The run must have filtered something audible, or the comparison proves nothing.
    EXPECT_GT(testing_support::rms(a.output[0]), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Patches, LineFilterLanes, testing::ValuesIn(cases));
} // namespace
