#include "MidiNotes.h"

#include <algorithm>

namespace brambleway
{
namespace
{
juce::Result refused(const juce::String& name, const juce::String& why)
{
    return juce::Result::fail("not a standard MIDI file: " + name + (why.isEmpty() ? "" : " (" + why + ")"));
}

// Why the file's division cannot place its events in time, or nothing. SMPTE divisions count frames a
// second in the upper byte and ticks a frame in the lower one.
juce::String whyUntimed(short timeFormat)
{
    if (timeFormat == 0)
        return "its division has no ticks to the quarter note";
    if (timeFormat < 0 && (timeFormat & 0xff) == 0)
        return "its SMPTE division has no ticks to the frame";
    return {};
}

// JUCE takes the bytes after a status byte as its data whatever they are; in a sound file they stay below
// 0x80, and a note numbered past 127 has no key on any keyboard a plug-in keeps.
bool hasSoundData(const juce::MidiMessage& note)
{
    const auto* data = note.getRawData();
    return note.getRawDataSize() == 3 && data[1] < 0x80 && data[2] < 0x80;
}
} // namespace

juce::Result readNotes(const juce::File& file, const SongTimeline& timeline, std::vector<NoteEvent>& notes)
{
    if (!file.existsAsFile())
        return juce::Result::fail("MIDI file not found: " + file.getFullPathName());
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return juce::Result::fail("cannot read MIDI file: " + file.getFullPathName());
    return readNotes(*stream, file.getFullPathName(), timeline, notes);
}

// Quarter notes follow the render's tempo map, not the file's; SMPTE times are seconds from bar 1 as they
// stand.
juce::Result readNotes(juce::InputStream& stream, const juce::String& name, const SongTimeline& timeline,
                       std::vector<NoteEvent>& notes)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock(bytes, (ssize_t) maxMidiFileBytes + 1);
    if ((juce::int64) bytes.getSize() > maxMidiFileBytes)
        return juce::Result::fail("MIDI file too large: " + name + " (more than " +
                                  juce::String(maxMidiFileBytes / (1024 * 1024)) + " MB)");
    juce::MidiFile midiFile;
    juce::MemoryInputStream input(bytes, false);
    if (!midiFile.readFrom(input, false))
        return refused(name, {});

    const auto timeFormat = midiFile.getTimeFormat();
    if (const auto why = whyUntimed(timeFormat); why.isNotEmpty())
        return refused(name, why);
    if (timeFormat < 0)
        midiFile.convertTimestampTicksToSeconds();

    std::vector<NoteEvent> read;
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        for (const auto* event : *midiFile.getTrack(track))
        {
            const auto& message = event->message;
            if (!message.isNoteOnOrOff())
                continue;
            if (!hasSoundData(message))
                return refused(name,
                               "track " + juce::String(track + 1) + " has a note with a data byte above 127");
            const auto time = message.getTimeStamp();
            read.push_back(
                {timeFormat > 0 ? timeline.sampleAt(time / timeFormat) : timeline.sampleAtSeconds(time),
                 message});
        }
    std::stable_sort(read.begin(), read.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.sample < b.sample; });
    notes = std::move(read);
    return juce::Result::ok();
}
} // namespace brambleway
