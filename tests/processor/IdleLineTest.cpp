// Two processors fed the same input and the same parameter changes, one processing every line in full, the
// other passing over idle lines: their outputs and meters must agree bit for bit, before, during and after
// every idle stretch.

#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

namespace
{
using testing_support::EngineRig;

using Change = std::function<void(EngineRig&)>;

struct Event
{
    double seconds;
    Change change;
};

struct Case
{
    const char* name;
    double sampleRate;
    int preparedBlockSize;
    int channels;
    std::initializer_list<int> blockSizes; // cycled through
    double seconds;
    Change setUp;
    std::initializer_list<Event> events;
    // Lines that must go idle at some point, so the case reaches what it is about.
    std::initializer_list<int> idleAtSomePoint;
};

void setBlocks(EngineRig& rig, int line, bool on)
{
    for (int block = 0; block < numBlocks; ++block)
        rig.set(blockParameterID(line, block), on && block % 3 != 1 ? 1.0f : 0.0f);
}

Change blocks(std::initializer_list<int> lines, bool on)
{
    return [lines = std::vector<int>(lines), on](EngineRig& rig)
    {
        for (const int line : lines)
            setBlocks(rig, line, on);
    };
}

Change lineSettings(std::initializer_list<std::pair<int, std::pair<int, float>>> settings)
{
    return [settings = std::vector<std::pair<int, std::pair<int, float>>>(settings)](EngineRig& rig)
    {
        for (const auto& [line, setting] : settings)
            rig.set(lineParameterID(setting.first, line), setting.second);
    };
}

// Every line moves its cutoff with an LFO of its own wave, free or synced, and an envelope, so that a
// phase or a glide that an idle stretch left behind shows in the filtered sound.
void modulatedFilters(EngineRig& rig)
{
    for (int line = 0; line < numLines; ++line)
    {
        rig.set(lineParameterID(Stem::EFFECT, line), (float) effectChoicesStr.indexOf("NO EFFECT"));
        rig.set(lineParameterID(Stem::FILTERTYPE, line), (float) (line % 3));
        // Low and middle cutoffs and a ringing resonance too: the stages must still come to rest.
        rig.set(lineParameterID(Stem::CutOff, line), 300.0f + 3000.0f * (float) line);
        rig.set(lineParameterID(Stem::Q, line), line == 2 ? 0.9f : 0.2f);
        rig.set(lineParameterID(Stem::LFODEPTH, line), 30.0f);
        rig.set(lineParameterID(Stem::LFOFREQ, line), 0.7f + 1.3f * (float) line);
        rig.set(lineParameterID(Stem::LFOWAVETYPE, line), (float) (line % MyLfo::numWaves));
        rig.set(lineParameterID(Stem::LFOSYNC, line), line >= 3 ? 1.0f : 0.0f);
        rig.set(lineParameterID(Stem::LFOSYNCFREQ, line), (float) (2 + line));
        rig.set(lineParameterID(Stem::ENVNAME, line), -0.2f);
        rig.set(lineParameterID(Stem::RELEASENAME, line), 0.8f);
        rig.set(lineParameterID(Stem::GridNum, line), (float) (3 + 2 * line));
        rig.set(lineParameterID(Stem::Speed, line), (float) (9 + line));
        rig.set(lineParameterID(Stem::FILTERAPPLYEFFECT, line), (float) (line % 2));
    }
}

std::uint32_t bits(float value)
{
    std::uint32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

float signal(int channel, juce::int64 sample)
{
    auto noise = (std::uint32_t)(sample * 2 + channel) * 2654435761u;
    noise ^= noise >> 13;
    return 0.6f * std::sin(0.031f * (float) sample + (float) channel) +
           0.2f * ((float) (noise & 0xFFFF) / 32768.0f - 1.0f);
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

using namespace Stem;

// clang-format off
const Case cases[] = {
    {"all blocks off", 48000.0, 512, 2, {512}, 2.0, modulatedFilters, {}, {0, 1, 2, 3, 4}},
    {"delay and reverb ringing when the blocks go off", 16000.0, 512, 2, {512, 509}, 12.0,
     lineSettings({{0, {CutOff, 20000.0f}}, {2, {CutOff, 20000.0f}}, {0, {EFFECT, 2}}, {0, {DELAYTIMEDELAY, 0.05f}}, {0, {DELAYFEEDBACKDELAY, 0.3f}},
                   {1, {EFFECT, 1}}, {2, {EFFECT, 2}}, {2, {DELAYSYNC, 1}}, {2, {DELAYFEEDBACKDELAY, 0.5f}}}),
     {{0.0, blocks({0, 1, 2}, true)}, {0.6, blocks({0, 1, 2}, false)},
      {7.0, lineSettings({{0, {DELAYTIMEDELAY, 0.4f}}})}},
     {0}},
    {"blocks back on after an idle stretch", 48000.0, 512, 2, {512}, 4.0, modulatedFilters,
     {{0.0, blocks({0, 1, 2, 3, 4}, true)}, {0.4, blocks({0, 1, 2, 3, 4}, false)},
      {2.2, lineSettings({{0, {LFOFREQ, 5.0f}}, {4, {LFOSYNCFREQ, 7}}, {1, {LineVolume, -12.0f}}})},
      {2.8, blocks({0, 1, 2, 3, 4}, true)}},
     {0, 1, 2, 3, 4}},
    {"global restarts inside idle stretches", 48000.0, 512, 2, {512, 7, 333}, 4.0,
     [](EngineRig& rig) { modulatedFilters(rig); rig.set("GlobalRestncBar", 1.0f); rig.playHead.bpm = 137.0; },
     {{0.0, blocks({0, 2, 4}, true)}, {0.3, blocks({0, 2, 4}, false)},
      {1.1, [](EngineRig& rig) { rig.playHead.playing = false; }},
      {1.5, [](EngineRig& rig) { rig.playHead.playing = true; }},
      {3.1, blocks({0, 1, 2, 3, 4}, true)}},
     {0, 1, 2, 3, 4}},
    {"mono, blocks of 1 and 7", 44100.0, 64, 1, {7, 1, 7, 64}, 2.5, modulatedFilters,
     {{0.0, blocks({1, 3}, true)}, {0.2, blocks({1, 3}, false)}, {1.6, blocks({1, 3}, true)}},
     {0, 1, 2, 3, 4}},
    {"blocks above the prepared size", 48000.0, 256, 2, {700, 509, 1024}, 3.0, modulatedFilters,
     {{0.0, blocks({0, 4}, true)}, {0.3, blocks({0, 4}, false)}, {2.0, blocks({0, 4}, true)}},
     {0, 1, 2, 3, 4}},
    {"reverb that never heard a sound, settings and gate moving", 48000.0, 512, 2, {512}, 2.0,
     lineSettings({{3, {EFFECT, 1}}, {3, {REVERBINST, 1}}}),
     {{0.5, lineSettings({{3, {REVERBROOMSIZE, 0.9f}}, {3, {REVERBWETLEVEL, 0.8f}}})},
      {1.2, blocks({3}, true)}},
     {3}},
};
// clang-format on

class IdleLines : public testing::TestWithParam<Case>
{
};

TEST_P(IdleLines, SoundAndMetersAsWithEveryLineProcessed)
{
    const auto& c = GetParam();
    std::unique_ptr<EngineRig> rigs[2];
    for (auto& rig : rigs)
    {
        rig = std::make_unique<EngineRig>(c.sampleRate, c.preparedBlockSize, c.channels);
        c.setUp(*rig);
    }
    rigs[0]->processor.setIdleSkipping(false);

    const auto total = (juce::int64)(c.seconds * c.sampleRate);
    std::vector<Event> events(c.events);
    std::vector<int> blockSizes(c.blockSizes);
    bool wentIdle[numLines] = {};
    juce::int64 position = 0, outputMismatches = 0, meterMismatches = 0;
    size_t nextEvent = 0, block = 0;
    while (position < total)
    {
        for (;
             nextEvent < events.size() && (juce::int64)(events[nextEvent].seconds * c.sampleRate) <= position;
             ++nextEvent)
            for (auto& rig : rigs)
                events[nextEvent].change(*rig);

        const int length =
            (int) std::min<juce::int64>(blockSizes[block++ % blockSizes.size()], total - position);
        juce::AudioBuffer<float> buffers[2] = {{c.channels, length}, {c.channels, length}};
        juce::MidiBuffer midi;
        for (size_t r = 0; r < 2; ++r)
        {
            for (int channel = 0; channel < c.channels; ++channel)
                for (int i = 0; i < length; ++i)
                    buffers[r].setSample(channel, i, signal(channel, position + i));
            rigs[r]->processor.processBlock(buffers[r], midi);
            rigs[r]->playHead.samplePosition += length;
        }
        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < length; ++i)
                outputMismatches +=
                    bits(buffers[0].getSample(channel, i)) != bits(buffers[1].getSample(channel, i));
        for (int line = 0; line < numLines; ++line)
        {
            wentIdle[line] = wentIdle[line] || rigs[1]->processor.lines[(size_t) line].idle;
            for (size_t channel = 0; channel < (size_t) maxChannels; ++channel)
                meterMismatches +=
                    bits(rigs[0]->processor.lines[(size_t) line].levels[channel].getCurrentValue()) !=
                    bits(rigs[1]->processor.lines[(size_t) line].levels[channel].getCurrentValue());
        }
        position += length;
    }

    EXPECT_EQ(outputMismatches, 0) << c.name;
    EXPECT_EQ(meterMismatches, 0) << c.name;
    for (const int line : c.idleAtSomePoint)
        EXPECT_TRUE(wentIdle[line]) << c.name << ": line " << line << " never went idle";
    for (int line = 0; line < numLines; ++line)
        EXPECT_FALSE(rigs[0]->processor.lines[(size_t) line].idle) << "skipping switched off, line " << line;
}

INSTANTIATE_TEST_SUITE_P(Table, IdleLines, testing::ValuesIn(cases),
                         [](const auto& test) { return juce::String(test.index).toStdString(); });
} // namespace
