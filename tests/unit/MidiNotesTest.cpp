// The renderer's MIDI file reader: a file it refuses leaves the notes as they were and says why in one line;
// the notes of a file it takes are ones a plug-in can be sent, in time order from bar 1.

#include "MidiBytes.h"
#include "MidiNotes.h"

#include <gtest/gtest.h>

using namespace midiBytes;

namespace
{
const brambleway::NoteEvent marker{-7, juce::MidiMessage::controllerEvent(5, 70, 7)};

juce::Result readInto(std::vector<brambleway::NoteEvent>& notes, const juce::MemoryBlock& file,
                      double sampleRate = 48000.0)
{
    juce::MemoryInputStream stream(file, false);
    return brambleway::readNotes(stream, "clip.mid", brambleway::SongTimeline(120.0, sampleRate), notes);
}

// A delay of one tick, then a note-on of the key and velocity bytes as they are given.
juce::MemoryBlock noteOn(int key, int velocity)
{
    return bytes({0x01, 0x90, key, velocity});
}
} // namespace

TEST(MidiNotes, RefusesFilesWhoseNotesCannotBeSentAndKeepsTheNotesItHad)
{
    // A sound file, only longer than any clip: empty meta events just past the size limit.
    const auto emptyMeta = bytes({0x00, 0xFF, 0x7F, 0x00});
    const auto huge = singleTrack(96, repeated(emptyMeta, (int) brambleway::maxMidiFileBytes / 4));
    ASSERT_GT((juce::int64) huge.getSize(), brambleway::maxMidiFileBytes);

    struct Case
    {
        const char* what;
        juce::MemoryBlock file;
        const char* reasonMentions;
    };
    const Case cases[] = {
        {"a key byte of 128", singleTrack(96, joined({noteOn(60, 64), noteOn(0x80, 64)})),
         "data byte above 127"},
        {"a velocity byte of 255", singleTrack(96, noteOn(60, 0xFF)), "data byte above 127"},
        {"a note-off's key a status byte", singleTrack(96, bytes({0x00, 0x8F, 0xF0, 0x00})),
         "data byte above 127"},
        {"a division of no ticks", singleTrack(0, noteOn(60, 64)), "no ticks to the quarter"},
        {"SMPTE frames of no ticks", singleTrack(0xE700, noteOn(60, 64)), "no ticks to the frame"},
        {"over the size limit", huge, "too large"},
        {"text", bytes({'n', 'o', 't', 'e', 's', '\n'}), "not a standard MIDI file"},
    };
    for (const auto& c : cases)
    {
        std::vector<brambleway::NoteEvent> notes{marker};
        const auto result = readInto(notes, c.file);
        ASSERT_TRUE(result.failed()) << c.what;
        const auto message = result.getErrorMessage();
        EXPECT_TRUE(message.contains("clip.mid") && message.contains(c.reasonMentions))
            << c.what << ": " << message;
        EXPECT_FALSE(message.containsAnyOf("\r\n")) << c.what;
        ASSERT_EQ(notes.size(), 1u) << c.what;
        EXPECT_EQ(notes[0].sample, marker.sample) << c.what;
    }
}

TEST(MidiNotes, ANoteFarPastAnyRenderStaysAfterTheOnesBeforeIt)
{
    // SMPTE at one frame of one tick a second, so that each delay of 2^28 - 1 ticks is as many seconds: at
    // 192 kHz the last note lies further in than a 64-bit sample count reaches.
    constexpr int farDelays = 200'000;
    const auto longestPause = bytes({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0x00}); // then an empty meta event
    const auto events = joined({bytes({0x00, 0x90, 0x3C, 0x40}), repeated(longestPause, farDelays),
                                bytes({0x00, 0x90, 0x3E, 0x40})});
    const auto file = singleTrack(0xFF01, events);
    ASSERT_LT((juce::int64) file.getSize(), brambleway::maxMidiFileBytes);
    ASSERT_GT(farDelays * (double) 0x0FFFFFFF * 192000.0, (double) std::numeric_limits<juce::int64>::max());

    std::vector<brambleway::NoteEvent> notes{marker};
    const auto result = readInto(notes, file, 192000.0);
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].sample, 0);
    EXPECT_EQ(notes[0].message.getNoteNumber(), 0x3C);
    EXPECT_EQ(notes[1].message.getNoteNumber(), 0x3E);
    EXPECT_GT(notes[1].sample, (juce::int64) 1e18);
}
