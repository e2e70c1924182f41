/*
 * Fills a line's or the whole plug-in's parameter pointers by looking each one up by its ID
 * through find. A line ID is a stem's name followed by the line number, and a step ID adds the
 * step number after that. Global IDs are the bare name.
 */
#include "LineParameters.h"

void LineParameters::bind(int line, const FindParameterValue& find)
{
    const juce::String digit(line);
    // Only stems that belong to a line have a slot, and setting() turns the stem into its packed
    // place in settings.
    for (int stem = 0; stem < numStems; ++stem)
        if (isLineSettingStem(stem))
            setting(stem) = find(valueTreeNames[stem] + digit);
    for (int number = 0; number < numBlocks; ++number)
        blocks[(size_t) number] = find(valueTreeNames[Stem::block] + digit + juce::String(number));
    const auto appended = [&](int stem) { return find(appendedStemNames[stem] + digit); };
    swing = appended(Appended::SWING);
    triggerMode = appended(Appended::TRIGMODE);
    triggerNote = appended(Appended::TRIGNOTE);
    triggerVelocity = appended(Appended::TRIGVELOCITY);
}

void GlobalParameters::bind(const FindParameterValue& find)
{
    restartBars = find(valueTreeNames[Stem::GlobalRestncBar]);
    mixVolume = find(valueTreeNames[Stem::GLOBALMIXVOLUME]);
    dryWet = find(valueTreeNames[Stem::GLOBALDRYWET]);
    // The same appended names as the line version, but without a line number after them.
    const auto appended = [&](int stem) { return find(appendedStemNames[stem]); };
    pattern = appended(Appended::PATTERN);
    patternQuantisation = appended(Appended::PATTERNQUANT);
    patternNote = appended(Appended::PATTERNNOTE);
    hitThreshold = appended(Appended::HITTHRESHOLD);
    hitHold = appended(Appended::HITHOLD);
    clock = appended(Appended::CLOCK);
}
