#pragma once

// The notes of a standard MIDI file, as a clip that starts at bar 1 of the render's song. A file that is not
// one, or whose notes could not be sent to a plug-in as they stand, gives no notes and one line saying why.

#include "SongTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace brambleway
{
// A note-on or note-off from the MIDI file and the song's sample it falls on.
struct NoteEvent
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// A MIDI file of a song is some kilobytes; megabytes of events are no clip to render, and reading them would
// hold many times their size in memory.
inline constexpr juce::int64 maxMidiFileBytes = 4 * 1024 * 1024;

// The file's notes in time order, at one time in the file's order, in place of what notes held; notes is
// left as it was when the file is refused.
juce::Result readNotes(const juce::File& file, const SongTimeline& timeline, std::vector<NoteEvent>& notes);
// The same from a stream; name stands for the file in the message.
juce::Result readNotes(juce::InputStream& stream, const juce::String& name, const SongTimeline& timeline,
                       std::vector<NoteEvent>& notes);
} // namespace brambleway
