#include "engine/FilterEnvelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Parameters = juce::ADSR::Parameters;

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Drives the framework's envelope and ours through the same events, ours filling stretches of varying length
// where the framework's steps sample by sample, and reports the first sample that differs.
class Pair
{
public:
    explicit Pair(double sampleRate)
    {
        reference.setSampleRate(sampleRate);
        ours.setSampleRate(sampleRate);
    }

    void setParameters(const Parameters& parameters)
    {
        reference.setParameters(parameters);
        ours.setParameters(parameters);
    }
    void noteOn()
    {
        reference.noteOn();
        ours.noteOn();
    }
    void noteOff()
    {
        reference.noteOff();
        ours.noteOff();
    }
    void reset()
    {
        reference.reset();
        ours.reset();
    }

    // -1 when every sample matches bit for bit and both end in the same activity, else the index of the
    // first sample that does not match (or of the end).
    int run(int samples, int stretch)
    {
        std::vector<float> filled((size_t) samples);
        for (int start = 0; start < samples; start += stretch)
            ours.fill(filled.data() + start, std::min(stretch, samples - start));
        int firstDifference = -1;
        for (int i = 0; i < samples; ++i)
            if (!sameBits(reference.getNextSample(), filled[(size_t) i]) && firstDifference < 0)
                firstDifference = checked + i;
        checked += samples;
        if (firstDifference < 0 && reference.isActive() != ours.isActive())
            firstDifference = checked;
        return firstDifference;
    }

private:
    juce::ADSR reference;
    engine::FilterEnvelope ours;
    int checked = 0;
};

struct EnvelopeCase
{
    const char* name;
    Parameters parameters;
};

// Every shape the four settings allow: zero times skip their stage, sustain at either end, and times short
// enough that a stage ends within one stretch.
const EnvelopeCase cases[] = {
    {"default", {0.1f, 0.1f, 1.0f, 0.1f}},
    {"all stages", {0.01f, 0.02f, 0.4f, 0.03f}},
    {"no attack", {0.0f, 0.02f, 0.4f, 0.03f}},
    {"no decay", {0.01f, 0.0f, 0.4f, 0.03f}},
    {"no attack or decay", {0.0f, 0.0f, 0.4f, 0.03f}},
    {"no release", {0.01f, 0.02f, 0.4f, 0.0f}},
    {"silent sustain", {0.01f, 0.02f, 0.0f, 0.03f}},
    {"full sustain", {0.01f, 0.02f, 1.0f, 0.03f}},
    {"single samples", {1.0e-5f, 1.0e-5f, 0.5f, 1.0e-5f}},
    {"long", {2.0f, 3.0f, 0.7f, 5.0f}},
};
} // namespace

// Notes that end in every stage, parameters changed in the middle of a stage and resets, each in stretches of
// 1, 7, 64 and 512 samples.
TEST(FilterEnvelope, FillsEveryStretchAsTheFrameworkEnvelopeStepsSampleBySample)
{
    for (const auto& c : cases)
        for (const int stretch : {1, 7, 64, 512})
            for (const double rate : {44100.0, 96000.0})
            {
                Pair pair(rate);
                pair.setParameters(c.parameters);
                const auto at = [&](int samples) { return pair.run(samples, stretch); };
                EXPECT_EQ(at(100), -1) << c.name << ": idle before any note";
                for (const int held : {50, 700, 2000, 30000})
                {
                    pair.noteOn();
                    EXPECT_EQ(at(held), -1) << c.name << ", note of " << held << ", stretch " << stretch;
                    pair.noteOff();
                    EXPECT_EQ(at(held), -1)
                        << c.name << ", release after " << held << ", stretch " << stretch;
                }
                pair.noteOn();
                EXPECT_EQ(at(300), -1) << c.name << ": before a change";
                pair.setParameters({0.001f, 0.5f, 0.25f, 0.2f});
                EXPECT_EQ(at(3000), -1) << c.name << ": after a change mid-note";
                pair.setParameters(c.parameters);
                pair.noteOff();
                EXPECT_EQ(at(200), -1) << c.name << ": release";
                pair.setParameters({0.0f, 0.0f, 0.5f, 0.0f});
                EXPECT_EQ(at(200), -1) << c.name << ": release cut short by a change";
                pair.noteOn();
                EXPECT_EQ(at(50), -1) << c.name << ": retriggered";
                pair.reset();
                EXPECT_EQ(at(50), -1) << c.name << ": reset";
            }
}
