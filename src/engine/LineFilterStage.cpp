/*
 * Filters each line's buffer for the block in one of two passes, chosen by comparing afterEffect
 * with the line's FILTERAPPLYEFFECT setting. An idle line only advances its filter LFO. Every
 * other line is prepared first: its LFO, cutoff, resonance and one cutoff offset per sample. Then
 * it is filtered, either with all lines together in SIMD lanes or one by one through the scalar
 * reference. Afterwards each filter settles and the buffer is sanitised. prepare must run first,
 * sized for the largest block that run will see.
 */
#include "LineFilterStage.h"

#include "../dsp/BlockLoop.h"

namespace engine
{
namespace
{
// Hosts set parameters between blocks, so one reading serves the whole block, and the loop runs in vector
// lanes.
BRAMBLEWAY_BLOCK_LOOP void addCutoffModulation(float* offsets, const float* lfoValues, int count,
                                               float amount, float cutoffAutomation, float depth)
{
    // Example: envelope 0.5 at amount 1, automation 0.2 and LFO 0.5 at depth 40 give 0.5 + 0.2 +
    // 0.2 = 0.9; an LFO of -1 at depth 100 would give -0.3, which is clamped to 0.001.
    for (int i = 0; i < count; ++i)
        offsets[i] = juce::jlimit(
            0.001f, 1.0f,
            (float) ((offsets[i] * amount + cutoffAutomation) + (double) (lfoValues[i] * depth) / 100.0));
}
} // namespace

void LineFilterStage::prepare(int maximumBlockSize)
{
    lfoScratch.assign((size_t) maximumBlockSize, 0.0f);
}

void LineFilterStage::run(Lines& lines, const AudioBlock& audio, bool afterEffect)
{
    std::array<Line*, numLines> filtered{};
    int count = 0;
    for (auto& line : lines)
    {
        // This test fixes each line's pass, so one call with false and one with true between them
        // take every line once.
        if ((line.live(Stem::FILTERAPPLYEFFECT) != 0.0f) != afterEffect)
            continue;
        if (line.idle)
            keepFilterTime(line, audio);
        else
            filtered[(size_t) count++] = &line;
    }

    if (filterLanesEnabled)
    {
        std::array<FilterLaneJob, numLines> jobs;
        // All jobs are prepared before any filtering, because the lanes process the lines
        // together; lfoScratch is reused for each line but is consumed inside prepareLineFilter
        // before the next line is prepared.
        for (int n = 0; n < count; ++n)
            jobs[(size_t) n] = prepareLineFilter(*filtered[(size_t) n], audio);
        filterLanes::process(jobs.data(), count, audio.numSamples);
    }
    else
    {
        for (int n = 0; n < count; ++n)
            processBlockFilter(*filtered[(size_t) n], audio);
    }
    for (int n = 0; n < count; ++n)
    {
        auto& line = *filtered[(size_t) n];
        for (auto& filter : line.lineFilters)
            filter.settle();
        line.sanitise(audio.numSamples);
    }
}

void LineFilterStage::processBlockFilter(Line& line, const AudioBlock& audio)
{
    filterLanes::processScalar(prepareLineFilter(line, audio), audio.numSamples);
}

void LineFilterStage::keepFilterTime(Line& line, const AudioBlock& audio)
{
    setUpFilterLfo(line, audio);
    line.lfos.filter.skip(audio.numSamples);
}

void LineFilterStage::setUpFilterLfo(Line& line, const AudioBlock& audio)
{
    auto& lfo = line.lfos.filter;
    const int wave = (int) line.live(Stem::LFOWAVETYPE);
    if (line.live(Stem::LFOSYNC) != 0.0f)
    {
        const auto sync = juce::jlimit(0, syncValuesString.size() - 1, (int) line.live(Stem::LFOSYNCFREQ));
        tempo::syncLfo(lfo, sync, wave, audio.bpm, audio.song);
        return;
    }
    const float modulation = line.settings().automation(Stem::LFOFREQ).first;
    // Example: LFOFREQ 2 with automation 0.5 gives 7; with automation -0.5 it gives -3, which is
    // floored to 0.
    lfo.update(juce::jmax(0.0f, line.live(Stem::LFOFREQ) + 10.0f * modulation), wave);
}

// Everything of the line filter but the filtering: the LFO, cutoff and resonance, and the cutoff offset of
// every sample.
FilterLaneJob LineFilterStage::prepareLineFilter(Line& line, const AudioBlock& audio)
{
    setUpFilterLfo(line, audio);

    const auto settings = line.settings();
    const auto cutoff = Filter::cutoffFraction(line.live(Stem::CutOff));
    const float resonance =
        juce::jlimit(0.01f, 0.99f, line.live(Stem::Q) + settings.automation(Stem::Q).first);
    for (auto& filter : line.lineFilters)
        filter.setCutoffAndResonance(cutoff, (double) resonance);

    // Clears the buffer's cleared flag, so the mixer's meters, which pass over cleared buffers,
    // read what the filters write.
    line.markHoldingData();
    const float depth = line.live(Stem::LFODEPTH) + 10.0f * settings.automation(Stem::LFODEPTH).first;
    // The lower half of the CutOff automation line has no effect beyond 0.01.
    const float cutoffAutomation = juce::jlimit(0.01f, 1.0f, settings.automation(Stem::CutOff).first);

    float* offsets = line.cutoffOffsets.data();
    float* lfoValues = lfoScratch.data();
    line.filterEnvelope.fill(offsets, audio.numSamples);
    line.lfos.filter.fill(lfoValues, audio.numSamples);
    addCutoffModulation(offsets, lfoValues, audio.numSamples, line.live(Stem::ENVNAME), cutoffAutomation,
                        depth);
    return {
        line.lineFilters.data(), offsets, {line.buffer.getWritePointer(0), line.buffer.getWritePointer(1)}};
}
} // namespace engine
