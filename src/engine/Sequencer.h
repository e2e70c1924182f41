#pragma once

// The grid sequencer: the bar clock and its global restarts, each line's step clock, and the gate that
// lets a line's audio through while one of its blocks sounds. It publishes its position for the editor.

#include "DisplayState.h"
#include "Line.h"

#include <array>
#include <vector>

namespace engine
{
// The pattern asked for and when the change lands, counted from the sample of the block at which it was
// asked (a note's); on the first block after the engine is prepared it lands at once, whatever the
// quantisation.
struct PatternRequest
{
    int pattern = 0;
    PatternQuantisation quantisation = PatternQuantisation::bar;
    bool fromFirstSample = false;
    int fromSample = 0;
};

class Sequencer
{
public:
    explicit Sequencer(DisplayState& displayToPublish);

    void prepare(int maximumBlockSize);

    // The lengths of every line's steps, cycle and blocks, and the shape of its gate, at this tempo.
    void timeLines(Lines& lines, double bpm, double sampleRate) const;

    // Gates every line's copy of the input through the block; a line that plays nothing is written silent
    // and, when it holds no sound either and skipping is on, marked idle.
    void run(Lines& lines, const juce::AudioBuffer<float>& input, const AudioBlock& audio, int barsPerRestart,
             bool idleSkipping, PatternRequest patternRequest, const LineTriggers& triggers);

    // Where the editor sees the line.
    void publish(const Line& line);

private:
    int runBarClock(const AudioBlock& audio, int barsPerRestart);
    int firstSwitchSample(juce::int64 barPosition, int barLength, int numSamples) const;
    bool isSwitchQueued(const Line& line) const;
    void gateLine(Line& line, const float* const* input, const AudioBlock& audio, int restarts,
                  const TriggerEvents& events);
    static int samplesBeforeBoundary(const Line& line);
    static void followTriggerMode(Line& line);
    static void applyTrigger(Line& line, const TriggerEvent& event);
    static bool isSilentThroughBlock(const Line& line);
    void countSilentBlock(Line& line, int restarts, int numSamples) const;
    static void writeSilence(Line& line, const float* const* input, const AudioBlock& audio);
    void advanceLineClock(Line& line, int sample, double sampleRate) const;
    static void countCycle(TriggerState& trigger);
    void beginStep(Line& line, int sample, double sampleRate) const;
    static void startRepeat(Line& line, int sample, double sampleRate);

    DisplayState& display;
    // Samples of the current block at which every line restarts.
    std::vector<int> restartSamples;
    // The gate of the line being worked on, per sample of the block.
    std::vector<float> gateGains;
    PatternRequest request;
    // The sample of the block at which lines switch to the requested pattern, for the quantisations
    // that switch all lines at once; -1 when none falls in this block.
    int switchSample = -1;
    int barSampleCounter = 0;
    int barCounter = 0;
    bool wasPlaying = false;
    // The transport started at this block: the lines count their cycles afresh.
    bool transportStarted = false;
};
} // namespace engine
