// The side-by-side line filters against the scalar filters they replace: every output sample and the
// state left behind must be bit-identical, for any mix of lines, modes, settings and block lengths.

#include "effects/FilterLanes.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// One line's test setup: its filter mode and settings, plus generators for its per-sample cutoff
// offsets and its two input channels.
struct LineSetting
{
    // The cases use modes 0 to 3 and also 7.
    int mode;
    double cutoff;
    double resonance;
    // Cutoff offset of sample i.
    float (*offset)(int i);
    // Input of channel c, sample i.
    float (*input)(int c, int i);
};

// Holds the cutoff offset still, so only the input changes from sample to sample.
float steadyOffset(int)
{
    return 0.2f;
}
// i % 97 runs from 0 to 96, so the offset ramps from 0.001 at i = 0 to 0.001 + 0.999 = 1.0 at i =
// 96, then starts again.
float sweptOffset(int i)
{
    return 0.001f + 0.999f * (float) (i % 97) / 96.0f;
}
// A cutoff jumping between its limits at high resonance drives the stages to infinity.
float jumpingOffset(int i)
{
    return i % 2 == 0 ? 0.001f : 1.0f;
}

float musicInput(int c, int i)
{
    return testing_support::music(c, i);
}
// Values close to the largest float, alternating in sign. The (i + c) term gives the two channels
// different patterns.
float hugeInput(int c, int i)
{
    return (i + c) % 5 == 0 ? 3.0e38f : -3.0e38f;
}
// Only channel 1 receives a NaN: its lane alone must lose its stages.
float nanInRightLane(int c, int i)
{
    // Only sample 3 of channel 1 is NaN; every other sample is the music signal.
    return c == 1 && i == 3 ? std::numeric_limits<float>::quiet_NaN() : musicInput(c, i);
}
float silentInput(int, int)
{
    return 0.0f;
}

struct Case
{
    const char* name;
    std::vector<LineSetting> lines;
    int numSamples;
};

// The block lengths include 1, 7, 509 and 333, none of them even, and the line counts run from one
// to five, so partly filled groups of lanes are exercised as well.
const Case cases[] = {
    {"one low-pass line", {{0, 0.3, 0.3, sweptOffset, musicInput}}, 512},
    {"one sample", {{0, 0.3, 0.9, sweptOffset, musicInput}, {2, 0.05, 0.2, steadyOffset, musicInput}}, 1},
    {"odd block, every mode",
     {{0, 0.1, 0.1, sweptOffset, musicInput},
      {1, 0.5, 0.6, steadyOffset, musicInput},
      {2, 0.9, 0.99, sweptOffset, musicInput},
      {3, 0.2, 0.4, sweptOffset, musicInput},
      {7, 0.2, 0.4, steadyOffset, musicInput}},
     509},
    {"four lines, high resonance", std::vector<LineSetting>(4, {1, 0.7, 0.99, sweptOffset, musicInput}), 7},
    {"blow-up and recovery",
     {{0, 0.001, 0.99, jumpingOffset, hugeInput},
      {2, 0.5, 0.99, jumpingOffset, musicInput},
      {1, 0.4, 0.5, sweptOffset, nanInRightLane}},
     333},
    {"silence", {{0, 0.3, 0.3, sweptOffset, silentInput}, {1, 0.3, 0.99, steadyOffset, silentInput}}, 64},
};

// Lets gtest print a case by its name rather than its raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// One line's filters, offsets and channels, filled from its setting.
struct LineData
{
    // Both channel filters get the same mode, cutoff and resonance. The offsets and inputs are
    // generated in full up front, so the lane path and the scalar path read identical data.
    explicit LineData(const LineSetting& setting, int numSamples)
        : offsets((size_t) numSamples), channels{std::vector<float>((size_t) numSamples),
                                                 std::vector<float>((size_t) numSamples)}
    {
        for (auto& filter : filters)
        {
            filter.mode = setting.mode;
            filter.setCutoff(setting.cutoff);
            filter.setResonance(setting.resonance);
        }
        for (int i = 0; i < numSamples; ++i)
        {
            offsets[(size_t) i] = setting.offset(i);
            for (int c = 0; c < 2; ++c)
                channels[(size_t) c][(size_t) i] = setting.input(c, i);
        }
    }

    // Points into this object's own storage. The LineData must therefore not move while the job is
    // in use.
    FilterLaneJob job() { return {filters.data(), offsets.data(), {channels[0].data(), channels[1].data()}}; }

    std::array<Filter, 2> filters;
    std::vector<float> offsets;
    std::vector<float> channels[2];
};

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// The double overload compares the filters' own members, which are doubles.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// An empty fixture; TEST_P needs one to take its parameter.
class FilterLanes : public testing::TestWithParam<Case>
{
};

// ASSERT_TRUE returns from this helper at the first sample that differs, so later lines go
// unchecked once one fails.
void expectSame(const std::vector<LineData>& lanes, const std::vector<LineData>& scalar, int numSamples)
{
    for (size_t n = 0; n < lanes.size(); ++n)
        for (size_t channel = 0; channel < 2; ++channel)
        {
            for (size_t i = 0; i < (size_t) numSamples; ++i)
                ASSERT_TRUE(sameBits(lanes[n].channels[channel][i], scalar[n].channels[channel][i]))
                    << "line " << n << " channel " << channel << " sample " << i << ": "
                    << lanes[n].channels[channel][i] << " vs " << scalar[n].channels[channel][i];
            const auto& a = lanes[n].filters[channel];
            const auto& b = scalar[n].filters[channel];
            EXPECT_TRUE(sameBits(a.getCutoffMod(), b.getCutoffMod())) << "line " << n;
            EXPECT_TRUE(sameBits(a.getFeedbackAmount(), b.getFeedbackAmount())) << "line " << n;
            // The stages left behind decide the next sample.
            auto nextA = a, nextB = b;
            EXPECT_TRUE(sameBits(nextA.process(0.25), nextB.process(0.25))) << "line " << n;
        }
}

// The lane widths this processor can run.
std::vector<filterLanes::Width> widths()
{
    // SSE2 is always tested; AVX is added only when widest reports it.
    if (filterLanes::widest() == filterLanes::Width::avx)
        return {filterLanes::Width::sse2, filterLanes::Width::avx};
    return {filterLanes::Width::sse2};
}

TEST_P(FilterLanes, MatchTheScalarFiltersBitForBit)
{
    const auto& c = GetParam();
    for (const auto width : widths())
    {
        SCOPED_TRACE(width == filterLanes::Width::avx ? "AVX" : "SSE2");
        // Fresh lines for each width, so every width starts from the same settings.
        std::vector<LineData> lanes, scalar;
        std::vector<FilterLaneJob> jobs;
        for (const auto& setting : c.lines)
        {
            lanes.emplace_back(setting, c.numSamples);
            scalar.emplace_back(setting, c.numSamples);
        }
        // Jobs are taken only after every emplace_back. A reallocation would move each LineData's
        // filters array and leave earlier pointers dangling.
        for (auto& line : lanes)
            jobs.push_back(line.job());

        // Twice, so the second block starts from the state the first left behind.
        for (int pass = 0; pass < 2; ++pass)
        {
            filterLanes::process(jobs.data(), (int) jobs.size(), c.numSamples, width);
            for (auto& line : scalar)
                filterLanes::processScalar(line.job(), c.numSamples);
        }
        expectSame(lanes, scalar, c.numSamples);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, FilterLanes, testing::ValuesIn(cases),
                         [](const auto& param)
                         {
                             // Test names allow only letters, digits and underscores. For example,
                             // "blow-up and recovery" becomes blow_up_and_recovery.
                             std::string name = param.param.name;
                             for (auto& ch : name)
                                 if (!std::isalnum((unsigned char) ch))
                                     ch = '_';
                             return name;
                         });

TEST(FilterLanesEdges, NoSamplesAndNoLinesChangeNothing)
{
    LineData line({0, 0.3, 0.5, sweptOffset, musicInput}, 8);
    auto job = line.job();
    // A copy taken before the calls, to compare against afterwards.
    const auto before = line.filters;
    // A zero-length block, then a null job list with a count of 0. Neither call passes a width.
    filterLanes::process(&job, 1, 0);
    filterLanes::process(nullptr, 0, 8);
    for (size_t channel = 0; channel < 2; ++channel)
    {
        EXPECT_TRUE(sameBits(line.filters[channel].getCutoffMod(), before[channel].getCutoffMod()));
        auto a = line.filters[channel], b = before[channel];
        // Equal next outputs show that the stages were left untouched.
        EXPECT_TRUE(sameBits(a.process(0.5), b.process(0.5)));
    }
}
} // namespace
