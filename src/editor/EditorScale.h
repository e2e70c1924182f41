#pragma once

// The editor's size. Its layout is always the one at 1040 by 550; a window of another size shows that
// layout scaled as a whole, by one factor in both directions.

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace editorScale
{
constexpr int baseWidth = 1040;
constexpr int baseHeight = 550;
constexpr double smallest = 0.7;
constexpr double largest = 2.0;

// The state tree's property that keeps the scale; a state without it opens the editor at 1.
inline const juce::Identifier property{"editorScale"};

// A scale the editor can take: stored values out of range are brought into it; one that is no size at
// all (zero, negative, not finite, or text that reads as none) gives the 100 % size.
inline double limited(double scale)
{
    return std::isfinite(scale) && scale > 0.0 ? juce::jlimit(smallest, largest, scale) : 1.0;
}

// The largest scale at which the whole layout fits a window of that size.
inline double fitting(int width, int height)
{
    return limited(juce::jmin((double) width / baseWidth, (double) height / baseHeight));
}

// The window size for a scale, each side rounded to whole pixels.
inline juce::Point<int> windowSize(double scale)
{
    scale = limited(scale);
    return {juce::roundToInt(baseWidth * scale), juce::roundToInt(baseHeight * scale)};
}
} // namespace editorScale
