// Mutated standard MIDI files, read by the renderer's note reader. A file it refuses leaves the notes it was
// given as they were and says why in one line; a file it takes gives only notes a plug-in can be sent, on
// samples from bar 1 on, in time order.

#include "MidiBytes.h"
#include "MidiNotes.h"
#include "Mutations.h"

#include <gtest/gtest.h>

namespace
{
using brambleway::NoteEvent;
using namespace midiBytes;

// A note as the model of a file knows it: its tick in the file, its status byte, key and velocity.
struct Note
{
    int tick, status, key, velocity;
};

// The notes, after a tempo, a meter, a controller and a system-exclusive message that the reader passes
// over, a track each, in a file with the division the file has. Written by JUCE's writer, which uses running
// status.
juce::MemoryBlock writtenFile(juce::MidiFile file, const std::vector<std::vector<Note>>& tracks)
{
    for (const auto& notes : tracks)
    {
        juce::MidiMessageSequence track;
        track.addEvent(juce::MidiMessage::tempoMetaEvent(500'000), 0);
        track.addEvent(juce::MidiMessage::timeSignatureMetaEvent(7, 8), 0);
        track.addEvent(juce::MidiMessage::controllerEvent(3, 7, 100), 1);
        const juce::uint8 sysex[] = {0x7E, 0x7F, 0x09, 0x01};
        track.addEvent(juce::MidiMessage::createSysExMessage(sysex, sizeof(sysex)), 2);
        for (const auto& note : notes)
            track.addEvent(juce::MidiMessage(note.status, note.key, note.velocity), note.tick);
        file.addTrack(track);
    }
    juce::MemoryOutputStream out;
    EXPECT_TRUE(file.writeTo(out, tracks.size() > 1 ? 1 : 0));
    return out.getMemoryBlock();
}

// Files damaged by hand where the reader is most easily misled: cut short, counts huge, lengths negative or
// past the end, a data byte where a status byte must come, a division that cannot place events in time.
std::vector<juce::MemoryBlock> damagedFiles(const juce::MemoryBlock& good)
{
    const auto note = bytes({0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00});
    return {
        juce::MemoryBlock(good.getData(), good.getSize() / 2),
        juce::MemoryBlock(good.getData(), good.getSize() - 2),
        joined({header(1, 0xFFFF, 96), track(joined({note, endOfTrack}))}),
        joined({header(0, 1, 96), track(joined({note, endOfTrack}), 0xFFFFFFFFu)}),
        joined({header(0, 1, 96, 0xFFFFFFFFu), track(joined({note, endOfTrack}))}),
        joined({header(0, 1, 96), track(joined({note, endOfTrack}), 0x80000000u)}),
        joined({header(0, 1, 96), track(note, 4), endOfTrack}),
        joined({header(3, 1, 96), track(joined({note, endOfTrack}))}),
        joined({bytes({'R', 'I', 'F', 'F'}), bigEndian(12, 4), bytes({'R', 'M', 'I', 'D'})}),
        singleTrack(96, bytes({0x00, 0x3C, 0x40, 0x10, 0x3E, 0x40})), // running status, none set
        singleTrack(96, bytes({0x00, 0xFF, 0x51, 0x8F, 0xFF, 0xFF, 0x7F, 0x07, 0xA1})), // meta past the end
        singleTrack(96, bytes({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0x01, 0x02})), // system exclusive too
        singleTrack(96, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40})), // a delay of five bytes
        singleTrack(96, bytes({0x00, 0x90, 0x3C})),                               // a note cut short
        singleTrack(0, note),                                                     // no ticks to the quarter
        singleTrack(0xE700, note),                                                // SMPTE, no ticks a frame
    };
}

const fuzz::Tokens& eventTokens()
{
    static const fuzz::Tokens tokens{
        bytes({0xFF, 0xFF, 0xFF, 0xFF}),
        bytes({0x80, 0x00, 0x00, 0x00}),
        bytes({0x8F, 0xFF, 0xFF, 0x7F}),
        bytes({0xFF, 0x2F, 0x00}),
        bytes({0xFF, 0x51, 0x03}),
        bytes({0xF0}),
        bytes({0xF7}),
        bytes({0x90}),
        bytes({0x9F, 0x7F, 0x7F}),
        bytes({0x00, 0x00}),
        bytes({'M', 'T', 'r', 'k'}),
        bytes({'M', 'T', 'h', 'd'}),
        bytes({0xE7, 0x28}),
        bytes({0x00, 0x00, 0x00, 0x06}),
    };
    return tokens;
}

testing::AssertionResult isSendable(const std::vector<NoteEvent>& notes)
{
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& message = notes[i].message;
        const auto* data = message.getRawData();
        const auto status = message.getRawDataSize() > 0 ? data[0] & 0xF0 : 0;
        if (message.getRawDataSize() != 3 || (status != 0x80 && status != 0x90) || data[1] > 127 ||
            data[2] > 127)
            return testing::AssertionFailure() << "note " << i << " is " << message.getDescription();
        if (notes[i].sample < 0 || (i > 0 && notes[i].sample < notes[i - 1].sample))
            return testing::AssertionFailure() << "note " << i << " on sample " << notes[i].sample;
    }
    return testing::AssertionSuccess();
}

bool isMarker(const std::vector<NoteEvent>& notes, const NoteEvent& marker)
{
    return notes.size() == 1 && notes[0].sample == marker.sample &&
           notes[0].message.getDescription() == marker.message.getDescription();
}
} // namespace

TEST(Fuzz, MutatedMidiFilesGiveSendableNotesOrNoneAndOneLine)
{
    // 120 bpm at 48 kHz: 25 samples a tick of 960 to the quarter, 48 a millisecond.
    const brambleway::SongTimeline timeline(120.0, 48000.0);
    const std::vector<Note> first{{0, 0x90, 60, 100},   {480, 0x80, 60, 64}, {960, 0x9F, 127, 127},
                                  {1920, 0x8F, 127, 0}, {2400, 0x99, 0, 1},  {2880, 0x99, 0, 0}};
    const std::vector<Note> second{{3840, 0x91, 36, 64}, {4800, 0x81, 36, 0}};
    const std::vector<Note> smpte{{250, 0x90, 64, 90}, {750, 0x80, 64, 0}};
    juce::MidiFile quarters, frames;
    quarters.setTicksPerQuarterNote(960);
    frames.setSmpteTimeFormat(25, 40);
    const auto inQuarters = writtenFile(quarters, {first, second});
    const auto inSmpte = writtenFile(frames, {smpte});

    // What the two files hold, on the samples the model puts them.
    struct Written
    {
        const juce::MemoryBlock& file;
        std::vector<Note> notes;
        int samplesPerTick;
    };
    std::vector<Note> both(first);
    both.insert(both.end(), second.begin(), second.end());
    for (const auto& written : {Written{inQuarters, both, 25}, Written{inSmpte, smpte, 48}})
    {
        std::vector<NoteEvent> notes;
        juce::MemoryInputStream stream(written.file, false);
        const auto result = brambleway::readNotes(stream, "written.mid", timeline, notes);
        ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
        ASSERT_EQ(notes.size(), written.notes.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& expected = written.notes[i];
            EXPECT_EQ(notes[i].sample, (juce::int64) expected.tick * written.samplesPerTick) << i;
            EXPECT_EQ(notes[i].message.getRawData()[0], expected.status) << i;
            EXPECT_EQ(notes[i].message.getNoteNumber(), expected.key) << i;
            EXPECT_EQ(notes[i].message.getVelocity(), expected.velocity) << i;
        }
    }

    auto seeds = damagedFiles(inQuarters);
    seeds.push_back(inQuarters);
    seeds.push_back(inSmpte);
    const NoteEvent marker{-7, juce::MidiMessage::controllerEvent(5, 70, 7)};
    fuzz::fuzzSeeds(seeds, eventTokens(), 8,
                    [&](const juce::MemoryBlock& data, const juce::String& what)
                    {
                        std::vector<NoteEvent> notes{marker};
                        juce::MemoryInputStream stream(data, false);
                        const auto result = brambleway::readNotes(stream, "fuzzed.mid", timeline, notes);
                        if (result.wasOk())
                        {
                            EXPECT_TRUE(isSendable(notes)) << what;
                            return true;
                        }
                        EXPECT_TRUE(fuzz::isOneLine(result.getErrorMessage()))
                            << what << ": " << result.getErrorMessage();
                        EXPECT_TRUE(isMarker(notes, marker)) << what << " was refused but changed the notes";
                        return false;
                    });
}
