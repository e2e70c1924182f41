#pragma once

#include "AutomationRows.h"
#include "../SharedTables.h"

// The line filter's automation lines, which the modulation editor shows in place of NO EFFECT's.
inline const AutomationRows lineFilterAutomationRows{-1,
                                                     {{"Cut Off Freq", Stem::CutOff},
                                                      {"Resonance", Stem::Q},
                                                      {"LFO Frequency", Stem::LFOFREQ},
                                                      {"LFO Deprh", Stem::LFODEPTH}},
                                                     {}};
