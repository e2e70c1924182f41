/*
 * Carries out pattern edits and file transfers on the processor. Imports parse the file first and
 * hand steps to editPatterns only when the parse produced them; exports read the store and write
 * the file. The chooseAnd functions wrap these in an asynchronous file dialog through chooseFile,
 * which turns a returned reason into a warning box.
 */
#include "PatternActions.h"
#include "BoundControls.h"
#include "../state/ParameterLayout.h"

namespace patternActions
{
namespace
{
juce::File withExtension(const juce::File& file, const juce::String& extension)
{
    return file.hasFileExtension(extension) ? file : file.withFileExtension(extension);
}

// The chooser lives in the session, so a window closed meanwhile leaves nothing to call back into.
void chooseFile(EditorSession& session, bool saving, const juce::String& title, const juce::String& extension,
                std::function<juce::String(const juce::File&)> act)
{
    using Chooser = juce::FileChooser;
    // Assigning a new chooser destroys any one the session still holds, so only the latest dialog
    // is kept; it opens in the last folder used and lists only files with the given extension.
    session.fileChooser = std::make_unique<Chooser>(title, session.stepFilesFolder, "*" + extension);
    using Browser = juce::FileBrowserComponent;
    const int flags = Browser::canSelectFiles |
                      (saving ? Browser::saveMode | Browser::warnAboutOverwriting : Browser::openMode);
    session.fileChooser->launchAsync(
        flags,
        [&session, saving, title, extension, act = std::move(act)](const Chooser& chooser)
        {
            const auto chosen = chooser.getResult();
            // A cancelled dialog yields a default File: nothing is remembered or done then.
            if (chosen == juce::File())
                return;
            // The chosen file's folder becomes where the next dialog opens.
            session.stepFilesFolder = chosen.getParentDirectory();
            // Only a file being saved gets the extension; a name already ending in it is left as
            // it is, and any other extension is replaced.
            const auto error = act(saving ? withExtension(chosen, extension) : chosen);
            if (error.isNotEmpty())
                juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, error);
        });
}
} // namespace

void play(BramblewayAudioProcessor& processor, int pattern)
{
    // While in scope, the step object groups the parameter write into one entry of the user's
    // history.
    const EditHistory::Step step(processor.history());
    auto& parameter = *processor.getParameterTree().getParameter(appendedParameterID(Appended::PATTERN, 0));
    // The parameter counts patterns from 1: pattern 0 is written as the value 1, converted to the
    // parameter's normalised range.
    writeParameter(parameter, parameter.convertTo0to1((float) pattern + 1.0f), Gesture::wrapped);
}

juce::String exportPattern(const BramblewayAudioProcessor& processor, int pattern, const juce::File& file)
{
    return patternFiles::writeFile(
        file, patternFiles::writePattern(patternFiles::patternSteps(processor.stepStore(), pattern)));
}

juce::String importPattern(BramblewayAudioProcessor& processor, int pattern, const juce::File& file)
{
    const auto read = patternFiles::readPatternFile(file);
    // Steps reach the store only when the file parsed; otherwise the store is untouched and
    // read.error is passed back.
    if (read.steps)
        editPatterns(processor, [&](engine::PatternStore& store)
                     { patternFiles::putPattern(store, pattern, *read.steps); });
    return read.error;
}

juce::String exportLine(const BramblewayAudioProcessor& processor, int line, const juce::File& file)
{
    const auto& store = processor.stepStore();
    // The line is taken from the pattern shown in the grid.
    return patternFiles::writeFile(
        file, patternFiles::writeLine(patternFiles::lineSteps(store, store.editingPattern(), line)));
}

juce::String importLine(BramblewayAudioProcessor& processor, int line, const juce::File& file)
{
    const auto read = patternFiles::readLineFile(file);
    if (read.steps)
        editPatterns(processor, [&](engine::PatternStore& store)
                     { patternFiles::putLine(store, store.editingPattern(), line, *read.steps); });
    return read.error;
}

void chooseAndExportPattern(BramblewayAudioProcessor& processor, EditorSession& session, int pattern)
{
    // Titles number patterns from 1; the callback keeps the 0-based index by value and the
    // processor by reference.
    chooseFile(session, true, "Export pattern " + juce::String(pattern + 1), patternFiles::patternExtension,
               [&processor, pattern](const juce::File& file)
               { return exportPattern(processor, pattern, file); });
}

void chooseAndImportPattern(BramblewayAudioProcessor& processor, EditorSession& session, int pattern)
{
    chooseFile(
        session, false, "Import into pattern " + juce::String(pattern + 1), patternFiles::patternExtension,
        [&processor, pattern](const juce::File& file) { return importPattern(processor, pattern, file); });
}

void chooseAndExportLine(BramblewayAudioProcessor& processor, EditorSession& session, int line)
{
    chooseFile(session, true, "Export the steps of line " + juce::String(line + 1),
               patternFiles::lineExtension,
               [&processor, line](const juce::File& file) { return exportLine(processor, line, file); });
}

void chooseAndImportLine(BramblewayAudioProcessor& processor, EditorSession& session, int line)
{
    chooseFile(session, false, "Import steps into line " + juce::String(line + 1),
               patternFiles::lineExtension,
               [&processor, line](const juce::File& file) { return importLine(processor, line, file); });
}
} // namespace patternActions
