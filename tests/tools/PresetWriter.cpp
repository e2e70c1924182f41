// Saves presets into a presets file as an instance's editor does, for tests that need several processes
// writing one file at once.
//
//     preset_writer FILE TAG COUNT [START_MS]
//
// Waits until START_MS (milliseconds since the epoch) if given, then saves COUNT presets named TAG0,
// TAG1, ... Exits with 1 when a save was not written.

#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: preset_writer FILE TAG COUNT [START_MS]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    BramblewayAudioProcessor processor{juce::File(argv[1])};
    const juce::String tag(argv[2]);
    const int count = juce::String(argv[3]).getIntValue();

    if (argc > 4)
        while (juce::Time::currentTimeMillis() < juce::String(argv[4]).getLargeIntValue())
            juce::Thread::sleep(1);

    for (int k = 0; k < count; ++k)
        if (processor.saveProgram(tag + juce::String(k)).position < 0)
            return 1;
    return 0;
}
