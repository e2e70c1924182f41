/*
 * Copies the original and applies one to eight random edits to the copy, each with a position and
 * a token drawn before the kind of edit is chosen, so a fixed Random seed replays the same damage.
 * The other helpers read the fuzzing time from the environment, turn text into byte tokens and
 * test that a message is one non-empty line.
 */
#include "Mutations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace fuzz
{
int seconds()
{
    const auto* text = std::getenv("BRAMBLEWAY_FUZZ_SECONDS");
    // Unset gives ten; otherwise clamped to 1..3600, so text atoi reads as zero becomes one
    // second.
    return text != nullptr ? juce::jlimit(1, 3600, std::atoi(text)) : 10;
}

Tokens textTokens(std::initializer_list<const char*> texts)
{
    Tokens tokens;
    for (const auto* text : texts)
        tokens.emplace_back(text, std::strlen(text));
    return tokens;
}

const Tokens& numberTokens()
{
    static const auto tokens =
        textTokens({"2000000000", "-2147483648", "1e308", "nan", "-0", "99999999999999999999"});
    return tokens;
}

juce::MemoryBlock mutate(const juce::MemoryBlock& original, juce::Random& random, const Tokens& tokens)
{
    juce::MemoryBlock data(original);
    // nextInt(8) gives 0..7, so edits run from 1 to 8.
    const int edits = 1 + random.nextInt(8);
    // Stops once an edit empties the data, since a position below zero size cannot be drawn.
    for (int e = 0; e < edits && data.getSize() > 0; ++e)
    {
        auto* bytes = static_cast<juce::uint8*>(data.getData());
        const auto at = (size_t) random.nextInt((int) data.getSize());
        const auto& token = tokens[(size_t) random.nextInt((int) tokens.size())];
        switch (random.nextInt(7))
        {
        case 0:
            bytes[at] ^= (juce::uint8)(1 << random.nextInt(8));
            break;
        case 1:
            bytes[at] = (juce::uint8) random.nextInt(256);
            break;
        case 2:
            // Cuts the data to at bytes: size 100, at 40 leaves 40; at 0 empties it and ends the
            // loop.
            data.setSize(at);
            break;
        case 3:
            data.removeSection(at, (size_t) random.nextInt(64));
            break;
        case 4:
            data.insert(token.getData(), token.getSize(), at);
            break;
        case 5:
            // Written over, so that lengths and offsets the data records still hold.
            data.copyFrom(token.getData(), (int) at, juce::jmin(token.getSize(), data.getSize() - at));
            break;
        default:
        {
            // A slice of the data repeated elsewhere; copied first, since inserting may move the data.
            const auto from = (size_t) random.nextInt((int) data.getSize());
            // Capped to the bytes left after from: size 10, from 7, a draw of 20 gives 3.
            const auto length = juce::jmin((size_t) random.nextInt(32), data.getSize() - from);
            const juce::MemoryBlock slice(bytes + from, length);
            data.insert(slice.getData(), slice.getSize(), at);
            break;
        }
        }
    }
    return data;
}

bool isOneLine(const juce::String& message)
{
    const juce::String breaks{juce::CharPointer_UTF8("\n\r\v\f\xc2\x85\xe2\x80\xa8\xe2\x80\xa9")};
    // Breaks include NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR, written in UTF-8.
    return message.isNotEmpty() && !message.containsAnyOf(breaks);
}
} // namespace fuzz
