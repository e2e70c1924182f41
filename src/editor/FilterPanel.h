#pragma once

// The line filter's panel: knobs for the filter, its envelope and its LFO, and two small graphs that
// draw the filter's response and the envelope and let the user drag them.

#include "BoundControls.h"
#include "../PluginProcessor.h"
#include "EditorSession.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Calls back whenever one of some of a line's parameters changes, on whatever thread changes it, for as
// long as it lives. Its owner declares it as its last member: it then starts listening once everything
// else is built and stops before anything is torn down, so no call reaches a half-built or half-destroyed
// owner.
class LineParameterListener final : private juce::AudioProcessorParameter::Listener
{
public:
    LineParameterListener(BramblewayAudioProcessor& processor, int line, std::initializer_list<int> stems,
                          std::function<void()> onChange);
    ~LineParameterListener() override;

private:
    void parameterValueChanged(int, float) override { onChange(); }
    void parameterGestureChanged(int, bool) override {}

    const std::function<void()> onChange;
    std::vector<juce::AudioProcessorParameter*> parameters;

    JUCE_DECLARE_NON_COPYABLE(LineParameterListener)
};

// A small graph that repaints at most every 50 ms after its parameters change, and tracks the mouse.
class FilterGraph : public juce::Component, private juce::Timer
{
public:
    FilterGraph(BramblewayAudioProcessor& processor, int line, std::initializer_list<int> stems);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;

protected:
    // Sets a normalised value as the drags do: no change gesture.
    void setNormalised(int stem, float value);
    float normalised(int stem) const;
    void drawBackground(juce::Graphics& g);
    void drawCurve(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke);
    void drawHover(juce::Graphics& g);
    void startDrag(juce::Point<int> position);
    // The drag's effect on the parameters, from one drag step to the next.
    virtual void dragBy(juce::Point<int> delta) = 0;

    // The change limits of every drag: never past 0.99 of the range, never below 0.
    static float dragLimit(float value);

    BramblewayAudioProcessor& processor;
    const int line;
    bool hover = false;
    bool dragging = false;
    juce::Point<int> mouse;
    juce::Point<int> lastDrag;

private:
    void timerCallback() override;

    std::atomic<bool> repaintPending{false};
    LineParameterListener listener;
};

class FreqResPanel : public FilterGraph
{
public:
    FreqResPanel(BramblewayAudioProcessor& processor, int line);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    // The level in dB the graph draws at a frequency for a filter's normalised cutoff, resonance and mode.
    static double responseDb(double frequency, double cutoff, double resonance, int mode);

private:
    void dragBy(juce::Point<int> delta) override;
};

class CurvePanel : public FilterGraph
{
public:
    CurvePanel(BramblewayAudioProcessor& processor, int line);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    // Handle positions of the last paint.
    int attackX = 0, decayX = 0, sustainY = 0;

private:
    void dragBy(juce::Point<int> delta) override;

    int dragTarget = Stem::ATTACKNAME;
    juce::Path path;
    float attack = 0.0f, decay = 1.0f, sustain = 1.0f, release = 0.0f;
};

class FilterPanel : public juce::Component
{
public:
    FilterPanel(BramblewayAudioProcessor& processor, int line);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void randomise();
    int getLine() const noexcept { return line; }

    juce::Label title;

private:
    BramblewayAudioProcessor& processor;
    const int line;

public:
    BoundKnob lfoFreq, lfoDepth, cutOff, q, attack, decay, sustain, release, env;
    BoundBox filterType, lfoWave;
    BoundToggle sync;
    FreqResPanel freqRes;
    CurvePanel curve;
    BoundKnob syncFreq;
    BoundToggle afterEffect;
    juce::TextButton randButton, modLineButton;

private:
    void attachControls();

    // Hands envelope changes to the processor.
    LineParameterListener envelopeListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilterPanel)
};
