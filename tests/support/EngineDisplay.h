#pragma once

#include "PluginProcessor.h"

// Tests stand in for the audio thread: they write what the engine would publish for the editor.
inline DisplayState& engineDisplay(BramblewayAudioProcessor& processor)
{
    return const_cast<DisplayState&>(processor.display());
}
