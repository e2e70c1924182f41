#pragma once

// What the editor's components share, kept by the processor so that it outlives every editor window: the
// selected line, the line and pattern clipboards, the file dialog, the requests to open the automation-line
// screen and the notices between the panels. Message thread only.

#include "LineOperations.h"
#include "../state/PatternFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

// Which settings the grid rows show beside their blocks: the grid's (count, speed, duration) or the
// groove's (swing, trigger mode, note, velocity).
enum class RowView
{
    grid,
    groove
};

class EditorSession
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        // Also when the line was already selected: its panels may have changed meanwhile.
        virtual void lineSelected(int) {}
        virtual void modulationScreenRequested(int /*effectType*/, int /*line*/) {}
        virtual void rowViewChanged(RowView) {}
    };

    void addListener(Listener& listener);
    void removeListener(Listener& listener);

    // The line whose panels the editor shows: line 0 until one is picked.
    int selectedLine() const noexcept { return picked.value_or(0); }
    // The grid rows mark no line until one is picked.
    std::optional<int> pickedLine() const noexcept { return picked; }
    void selectLine(int line);

    // The rows' view lasts as long as the plug-in instance, not in its saved state: a window opened
    // again shows what the last one did, a new instance the grid.
    RowView rowView() const noexcept { return view; }
    void setRowView(RowView newView);

    // Asks an open editor to show the automation-line screen for an effect type (0: the line filter) and
    // a line. Without an editor nothing keeps the request: a window opened later starts on the grid.
    void setEffectModulationScreen(int effectType, int line);

    // The line the user copied last, for pasting into another.
    std::optional<LineSetup> lineClipboard;
    // The pattern the user copied last.
    std::optional<patternFiles::PatternSteps> patternClipboard;

    // The open dialog for a pattern or line file, if any, and the folder the last one was chosen in.
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::File stepFilesFolder;

    // The first asks the automation-line screen to rebuild its rows; the second tells its rows that one
    // of them switched a block.
    juce::ChangeBroadcaster myReCreateLineChangeListener;
    juce::ChangeBroadcaster myGridChangeListener;

private:
    template <typename Call> void tell(Call&& call);

    std::optional<int> picked;
    RowView view = RowView::grid;
    std::vector<Listener*> listeners;
};
