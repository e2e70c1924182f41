#pragma once

// Standard MIDI files put together byte by byte, so that a test can damage them where it means to.

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>

namespace midiBytes
{
inline juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (const auto value : values)
    {
        const auto byte = (juce::uint8) value;
        block.append(&byte, 1);
    }
    return block;
}

inline juce::MemoryBlock joined(std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock whole;
    for (const auto& part : parts)
        whole.append(part.getData(), part.getSize());
    return whole;
}

// The unit over and over, in one allocation however long.
inline juce::MemoryBlock repeated(const juce::MemoryBlock& unit, int times)
{
    juce::MemoryBlock whole(unit.getSize() * (size_t) times);
    for (int i = 0; i < times; ++i)
        whole.copyFrom(unit.getData(), (int) (unit.getSize() * (size_t) i), unit.getSize());
    return whole;
}

inline juce::MemoryBlock bigEndian(juce::uint32 value, int size)
{
    juce::MemoryBlock block;
    for (int b = size - 1; b >= 0; --b)
    {
        const auto byte = (juce::uint8)(value >> (8 * b));
        block.append(&byte, 1);
    }
    return block;
}

// The header chunk; its length is six bytes unless a test says otherwise. The division is ticks to the
// quarter note, or SMPTE frames a second (negative, in the upper byte) and ticks a frame.
inline juce::MemoryBlock header(int format, juce::uint32 tracks, juce::uint32 division,
                                juce::uint32 length = 6)
{
    return joined({bytes({'M', 'T', 'h', 'd'}), bigEndian(length, 4), bigEndian((juce::uint32) format, 2),
                   bigEndian(tracks, 2), bigEndian(division, 2)});
}

// A track chunk of the events, claiming the given length, or their own.
inline juce::MemoryBlock track(const juce::MemoryBlock& events,
                               std::optional<juce::uint32> length = std::nullopt)
{
    return joined({bytes({'M', 'T', 'r', 'k'}),
                   bigEndian(length.value_or((juce::uint32) events.getSize()), 4), events});
}

inline const juce::MemoryBlock endOfTrack = bytes({0x00, 0xFF, 0x2F, 0x00});

// A file of one track holding the events, then the end of the track.
inline juce::MemoryBlock singleTrack(juce::uint32 division, const juce::MemoryBlock& events)
{
    return joined({header(0, 1, division), track(joined({events, endOfTrack}))});
}
} // namespace midiBytes
