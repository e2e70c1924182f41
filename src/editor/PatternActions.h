#pragma once

// What the pattern bar and the menus do to patterns, each one step of the user's history: choosing the
// pattern that plays, and exporting and importing patterns and lines. The parts that take a file are
// apart from the dialogs that ask for one, so they can be driven without a window.

#include "../PluginProcessor.h"
#include "../state/PatternFiles.h"
#include "EditorSession.h"

namespace patternActions
{
// Changes the patterns through edit(PatternStore&) as one step, and shows the edited pattern afterwards.
template <typename Edit> void editPatterns(BramblewayAudioProcessor& processor, Edit&& edit)
{
    const EditHistory::Step step(processor.history());
    processor.editPatternsAndTellHost(std::forward<Edit>(edit));
}

// Asks for the pattern to play, as the user's gesture; it lands when PATTERNQUANT says.
void play(BramblewayAudioProcessor& processor, int pattern);

// Each returns nothing when done, else the one-line reason nothing changed. A line's steps go to and come
// from the edited pattern.
juce::String exportPattern(const BramblewayAudioProcessor& processor, int pattern, const juce::File& file);
juce::String importPattern(BramblewayAudioProcessor& processor, int pattern, const juce::File& file);
juce::String exportLine(const BramblewayAudioProcessor& processor, int line, const juce::File& file);
juce::String importLine(BramblewayAudioProcessor& processor, int line, const juce::File& file);

// The same after asking for the file, without waiting; a failure is shown in a message box.
void chooseAndExportPattern(BramblewayAudioProcessor& processor, EditorSession& session, int pattern);
void chooseAndImportPattern(BramblewayAudioProcessor& processor, EditorSession& session, int pattern);
void chooseAndExportLine(BramblewayAudioProcessor& processor, EditorSession& session, int line);
void chooseAndImportLine(BramblewayAudioProcessor& processor, EditorSession& session, int line);
} // namespace patternActions
