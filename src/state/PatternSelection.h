#pragma once

// Which pattern is asked for, which plays, which the block parameters show for editing and which the
// editor pins there, and the mirroring between the edited pattern's on bits and the 160 block parameters.
//
// Threads. Who writes what; everything more than one thread touches is an atomic, except `showing`.
// - `request`, `parameterPattern`, `fromFirstSample`: the audio thread alone, in patternRequest(), which
//   reads PATTERN and PATTERNQUANT; prepare() arms `fromFirstSample` while no block runs.
// - `noted`: the audio thread puts a pattern note's choice there, the message thread's timer takes it
//   and shows it in PATTERN (followEngine()).
// - `pinned`: the message thread (pinEditingPattern()).
// - The store's edited pattern: only the showings here, each under `showing` before it writes the block
//   parameters. Showings run on the message thread (its timer following the playing pattern, a pin, the
//   editor's edits) and on a host's thread restoring a state (showRequestedPattern()); `showing` makes
//   them take turns. The audio thread never takes it.
// - `mirroringThread`: the showing that holds `showing`, through MirroringGuard. The block listeners run
//   mirrorBlock() on whichever thread changed a block parameter, the audio thread included (host
//   automation): they read it and skip that thread's writes, which come from the pattern, and write any
//   other thread's into the edited pattern, one atomic on bit.
// - The store's playing pattern of each line and its current pattern: the lines on the audio thread as
//   switches land; the current one also here, when a restored state asks for its pattern, so that it
//   shows before the audio thread switches to it.
// The audio thread may call patternRequest() and the const readers below, and reaches mirrorBlock()
// through the parameters: none locks, waits or allocates.

#include "../SharedTables.h"
#include "../engine/Sequencer.h"
#include "../engine/StepValues.h"
#include "../effects/LineParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

class PatternSelection
{
public:
    // A pattern asked for, and the sample of the block at which it was; pattern -1: none.
    struct PatternNote
    {
        int pattern = -1, sample = 0;
    };

    // The views are read only once the parameters are bound to them.
    PatternSelection(juce::AudioProcessorValueTreeState& parametersToShowIn, engine::PatternStore& store,
                     const std::array<LineParameters, numLines>& lineViews,
                     const GlobalParameters& globalView);
    ~PatternSelection();

    // Called once the parameters exist: listens to the block parameters and starts the edited pattern from
    // their values, as the listeners hear only changes.
    void listenToParameters();

    // Until the first block after prepare() has run, PATTERN lands at once.
    void prepare() noexcept { fromFirstSample = true; }
    // Audio thread. PATTERN asks for a pattern when it changes, a pattern note when it arrives; the latest
    // request holds.
    engine::PatternRequest patternRequest(PatternNote note) noexcept;

    // Any thread.
    int playingPattern() const noexcept { return patterns.currentPattern(); }
    int requestedPattern() const noexcept;
    // Some line still plays another pattern than the requested one.
    bool isPatternSwitchQueued() const noexcept;
    int editingPattern() const noexcept { return patterns.editingPattern(); }
    std::optional<int> pinnedPattern() const noexcept;
    // Whether this thread is showing a pattern in the block parameters: their changes are no edits.
    bool isShowingPatternOnThisThread() const noexcept;

    // Message thread. None: editing follows the playing pattern again.
    void pinEditingPattern(std::optional<int> pattern);
    // Message thread: shows a pattern note's choice in PATTERN and follows the playing pattern.
    void followEngine();
    // Message thread, or a host's thread restoring a state. Sets the block parameters to the on bits of
    // the edited pattern, as values without gestures, never written back into a pattern; after any edit of
    // that pattern that did not go through the parameters.
    void showEditingPattern();
    // After a state or preset: the requested pattern plays and is edited, unless the editor pins another.
    void showRequestedPattern();

    // While a thread shows the edited pattern in the block parameters, the changes it makes to them come
    // from that pattern and are not written back into it; changes from other threads (host automation)
    // still are. One thread at a time.
    class MirroringGuard
    {
    public:
        explicit MirroringGuard(PatternSelection& owner);
        ~MirroringGuard();

    private:
        PatternSelection& selection;
        JUCE_DECLARE_NON_COPYABLE(MirroringGuard)
    };

private:
    // Every block parameter's change sets the on bit of its step in the edited pattern.
    struct BlockListener : juce::AudioProcessorValueTreeState::Listener
    {
        PatternSelection* selection = nullptr;
        int line = 0, block = 0;
        void parameterChanged(const juce::String&, float value) override
        {
            selection->mirrorBlock(line, block, value);
        }
    };
    void mirrorBlock(int line, int block, float value) noexcept;
    void showNotedPattern();
    void followPlayingPattern();
    // Makes the pattern the edited one and shows it.
    void show(int pattern);
    // With `showing` held.
    void writeBlocks();

    juce::AudioProcessorValueTreeState& parameters;
    engine::PatternStore& patterns;
    std::array<std::array<BlockListener, numBlocks>, numLines> blockListeners;
    const std::array<LineParameters, numLines>& lines;
    const GlobalParameters& globals;

    // Audio thread: the pattern asked for last, PATTERN's value when it was last read (-1: not yet), and
    // whether no block has run since prepare().
    PatternNote request{0, 0};
    int parameterPattern = -1;
    bool fromFirstSample = false;

    // A pattern note's choice for the message thread to show in PATTERN, or -1.
    std::atomic<int> noted{-1};
    // The pattern the editor pins for editing, or -1.
    std::atomic<int> pinned{-1};
    // The thread a MirroringGuard holds, or none.
    std::atomic<std::thread::id> mirroringThread{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free);
    // Showings of a pattern one at a time. Never the audio thread.
    std::mutex showing;

    JUCE_DECLARE_NON_COPYABLE(PatternSelection)
};
