/*
 * Keeps the pattern chosen for playing, the one shown for editing and the block parameters in step
 * with each other. The audio thread calls patternRequest once a block, turning a change of PATTERN
 * or a pattern note into a request for the engine. It leaves a note's choice in noted for the
 * message thread, which shows it in PATTERN and follows the playing or pinned pattern through
 * show. show and showEditingPattern take the showing mutex, change the edited pattern and write
 * its on bits into the block parameters under a MirroringGuard. mirrorBlock then skips those
 * writes and stores any other thread's block change into the edited pattern.
 */
#include "PatternSelection.h"
#include "ParameterLayout.h"

#include <utility>

PatternSelection::PatternSelection(juce::AudioProcessorValueTreeState& parametersToShowIn,
                                   engine::PatternStore& store,
                                   const std::array<LineParameters, numLines>& lineViews,
                                   const GlobalParameters& globalView)
    : parameters(parametersToShowIn), patterns(store), lines(lineViews), globals(globalView)
{
}

// The parameters may outlive the selection.
PatternSelection::~PatternSelection()
{
    // Only listeners that listenToParameters set up have a selection, so a selection that never
    // listened removes nothing.
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < numBlocks; ++block)
            if (auto& listener = blockListeners[(size_t) line][(size_t) block]; listener.selection != nullptr)
                parameters.removeParameterListener(blockParameterID(line, block), &listener);
}

void PatternSelection::listenToParameters()
{
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < numBlocks; ++block)
        {
            const auto id = blockParameterID(line, block);
            auto& listener = blockListeners[(size_t) line][(size_t) block];
            // The listener's fields are set before it is registered, so a callback always finds
            // its line and block.
            listener.selection = this;
            listener.line = line;
            listener.block = block;
            parameters.addParameterListener(id, &listener);
            // Seeds the edited pattern from the parameter's current value, since listeners hear
            // only later changes.
            mirrorBlock(line, block, lines[(size_t) line].block(block));
        }
}

engine::PatternRequest PatternSelection::patternRequest(PatternNote note) noexcept
{
    // PATTERN counts as a request only when its value differs from the last read; the first call
    // always counts because parameterPattern starts at -1.
    if (const int fromParameter = requestedPattern(); fromParameter != parameterPattern)
    {
        parameterPattern = fromParameter;
        request = {fromParameter, 0};
    }
    // A note is taken after the parameter, so a note in the same block wins.
    if (note.pattern >= 0)
    {
        request = note;
        noted.store(note.pattern, std::memory_order_relaxed);
    }
    const auto quantisation = (engine::PatternQuantisation) juce::jlimit(
        0, patternQuantisationChoices.size() - 1, (int) GlobalParameters::read(globals.patternQuantisation));
    // Counted from the note's sample in its own block, from the start of every later one.
    return {request.pattern, quantisation, std::exchange(fromFirstSample, false),
            std::exchange(request.sample, 0)};
}

int PatternSelection::requestedPattern() const noexcept
{
    // PATTERN counts from 1: a value of 3 asks for pattern 2, clamped into the store's range.
    return juce::jlimit(0, engine::PatternStore::numPatterns - 1,
                        (int) GlobalParameters::read(globals.pattern) - 1);
}

bool PatternSelection::isPatternSwitchQueued() const noexcept
{
    for (int line = 0; line < numLines; ++line)
        if (patterns.playingPattern(line) != requestedPattern())
            return true;
    return false;
}

std::optional<int> PatternSelection::pinnedPattern() const noexcept
{
    const int pattern = pinned.load(std::memory_order_relaxed);
    return pattern >= 0 ? std::optional<int>(pattern) : std::nullopt;
}

void PatternSelection::pinEditingPattern(std::optional<int> pattern)
{
    // A pin is clamped into range; none is stored as -1.
    pinned.store(pattern ? juce::jlimit(0, engine::PatternStore::numPatterns - 1, *pattern) : -1,
                 std::memory_order_relaxed);
    followPlayingPattern();
}

void PatternSelection::followEngine()
{
    showNotedPattern();
    followPlayingPattern();
}

// A pattern note asked for a pattern: PATTERN shows it to the host, as a value without a gesture.
void PatternSelection::showNotedPattern()
{
    // The exchange takes each note's choice once, so a later timer tick does not set PATTERN
    // again.
    const int pattern = noted.exchange(-1, std::memory_order_relaxed);
    if (pattern >= 0 && pattern != requestedPattern())
        setParameterPlain(parameters, appendedParameterID(Appended::PATTERN, 0), (float) (pattern + 1));
}

void PatternSelection::followPlayingPattern()
{
    // A pin wins over the playing pattern, and nothing is rewritten when the edited pattern
    // already matches.
    const int wanted = pinnedPattern().value_or(patterns.currentPattern());
    if (wanted != patterns.editingPattern())
        show(wanted);
}

void PatternSelection::showRequestedPattern()
{
    // A restored project or preset plays the pattern it asks for; the editor keeps the one it pins.
    const int pattern = requestedPattern();
    // The current pattern is set before showing, so an unpinned editor edits the requested pattern
    // at once.
    patterns.setCurrentPattern(pattern);
    show(pinnedPattern().value_or(pattern));
}

void PatternSelection::show(int pattern)
{
    // The edited pattern changes and its bits are written under one lock, so two showings cannot
    // interleave.
    const std::scoped_lock lock(showing);
    patterns.setEditingPattern(pattern);
    writeBlocks();
}

void PatternSelection::showEditingPattern()
{
    const std::scoped_lock lock(showing);
    writeBlocks();
}

void PatternSelection::writeBlocks()
{
    // While the guard holds, mirrorBlock skips this thread's writes, so showing a pattern cannot
    // edit it.
    const MirroringGuard guard(*this);
    const int pattern = patterns.editingPattern();
    for (int line = 0; line < numLines; ++line)
        for (int block = 0; block < numBlocks; ++block)
        {
            const float on = patterns.step(pattern, line, block).on ? 1.0f : 0.0f;
            // Only parameters whose value differs are set, which spares the host needless changes.
            if (lines[(size_t) line].block(block) != on)
                setParameterPlain(parameters, blockParameterID(line, block), on);
        }
}

bool PatternSelection::isShowingPatternOnThisThread() const noexcept
{
    return mirroringThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void PatternSelection::mirrorBlock(int line, int block, float value) noexcept
{
    if (isShowingPatternOnThisThread())
        return;
    // On exactly as the engine read the parameter before: a host may leave it at an in-between value.
    patterns.setOn(patterns.editingPattern(), line, block, value == 1.0f);
}

PatternSelection::MirroringGuard::MirroringGuard(PatternSelection& owner) : selection(owner)
{
    // Checks that no other showing holds a guard; the showing mutex is what keeps guards from
    // overlapping.
    jassert(selection.mirroringThread.load() == std::thread::id{});
    selection.mirroringThread.store(std::this_thread::get_id());
}

PatternSelection::MirroringGuard::~MirroringGuard()
{
    selection.mirroringThread.store(std::thread::id{});
}
