#pragma once

// The grid sequencer: the bar clock and its global restarts, each line's step clock, and the gate that
// lets a line's audio through while one of its blocks sounds. It publishes its position for the editor.

#include "DisplayState.h"
#include "Line.h"

#include <array>
#include <limits>
#include <optional>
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
    void timeLines(Lines& lines, double bpm, double sampleRate);

    // Where this block lies on the song when the lines follow it: with the "Song" clock and a position from
    // the host. While the host is stopped the song runs on from the last position at the last tempo.
    std::optional<SongBlock> followTime(const HostTime& time, ClockSource source, double sampleRate);

    // Gates every line's copy of the input through the block; a line that plays nothing is written silent
    // and, when it holds no sound either and skipping is on, marked idle.
    void run(Lines& lines, const juce::AudioBuffer<float>& input, const AudioBlock& audio, int barsPerRestart,
             bool idleSkipping, PatternRequest patternRequest, const LineTriggers& triggers);

    // Where the editor sees the line.
    void publish(const Line& line);

private:
    // A sample at which lines following the clock restart; on the song, where it lies and which period of
    // GlobalRestncBar bars it begins.
    struct Restart
    {
        int sample = 0;
        double origin = 0.0;
        juce::int64 period = 0;
    };

    int runBarClock(const AudioBlock& audio);
    int runSongBarClock(const SongBlock& block, int barsPerRestart, int numSamples);
    int firstSwitchSample(juce::int64 barPosition, int barLength, int numSamples) const;
    int firstSongSwitchSample(const SongBlock& block, int numSamples) const;
    void placeOnSong(Line& line, double sampleRate) const;
    int durationOnSong(const Line& line) const;
    static void placeGateOnSong(Line& line);
    void restartLine(Line& line, const Restart& restart) const;
    std::uint64_t cyclesPerPeriod(const SongGrid& grid) const;
    static bool followsClock(const Line& line);
    void enterSoundingStep(Line& line, double sampleRate) const;
    std::pair<juce::int64, int> lastStepBefore(double origin, SongGrid& grid) const;
    void enterStep(Line& line, const SongGrid& grid, juce::int64 cycle, int step, const StepValue& value,
                   double sampleRate) const;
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

    // A line's lengths at the block's tempo, and the settings they were worked out from: hosts rarely
    // change either, and the arithmetic is a good part of a short block's work.
    struct LineLengths
    {
        struct Settings
        {
            double bpm = std::numeric_limits<double>::quiet_NaN();
            double sampleRate = 0.0;
            float gridNum = 0.0f, speed = 0.0f, swing = 0.0f, duration = 0.0f;
            bool operator==(const Settings& other) const noexcept;
        };
        Settings settings;
        int gridNum = 1, stepLength = 1, firstOfPair = 1, cycleLength = 1, duration = 1;
    };
    const LineLengths& lengthsOf(const Line& line, double bpm, double sampleRate);

    DisplayState& display;
    std::array<LineLengths, numLines> lineLengths;
    // Where in the current block every line following the clock restarts.
    std::vector<Restart> restartPoints;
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
    // The song under this block, and where the last one expected the next to start; a block that starts
    // elsewhere follows a jump (a start, a locate, a loop).
    std::optional<SongBlock> song;
    std::optional<SongBlock> expectedSong;
    bool jumped = false;
    int barsPerRestart = 1;
};
} // namespace engine
