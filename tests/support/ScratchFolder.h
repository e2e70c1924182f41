#pragma once

// Where a test keeps files of its own.

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace testing_support
{
// A path under the temporary folder that no other test takes. Test processes run side by side, and a name
// that is free when one of them looks can be taken by another a moment later, so the name carries the
// process and a random number.
inline juce::File scratchFolderPath(const juce::String& prefix)
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile(prefix + "-" + juce::String((int) ::getpid()) + "-" +
                      juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
}
} // namespace testing_support
