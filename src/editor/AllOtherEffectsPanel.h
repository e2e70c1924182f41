/*
 * Declares one parameter panel class per effect, each bound to a single line given at
 * construction. Each panel keeps its controls as public Bound members and overrides resized to
 * place them. Because the members are destroyed before the EffectParameterPanel base, each
 * control's attachment is released before the base goes. NoEffectPanel stands apart: it derives
 * straight from juce::Component and only paints.
 */
#pragma once

// The per-line effect parameter panels, one class per effect, built from one shared base.

#include "EffectParameterPanel.h"

class NoEffectPanel : public juce::Component
{
public:
    NoEffectPanel(BramblewayAudioProcessor& processor, int line);
    void paint(juce::Graphics& g) override;

private:
    // Held by reference, so the processor must outlive the panel.
    BramblewayAudioProcessor& processor;
    // Fixed at construction: the panel shows the same line for its whole life.
    const int line;
};

// Each constructor takes the processor and the line, so one class serves every line.
class ReverbePanel : public EffectParameterPanel
{
public:
    ReverbePanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    // Members are destroyed in reverse order of declaration, so noTail goes before the knobs.
    BoundKnob room, damp, wet, dry, width;
    BoundToggle noTail;
};

class DelayPanel : public EffectParameterPanel
{
public:
    DelayPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    // The delay knob and the syncKnob both stay members, whichever one the sync toggle favours.
    BoundKnob dryWet, delay, syncKnob, feedback;
    BoundToggle sync;
};

class ChorusPanel : public EffectParameterPanel
{
public:
    ChorusPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob rate, depth, chorusDelay, feedback, mix;
};

class DecimatorPanel : public EffectParameterPanel
{
public:
    DecimatorPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob rate, bit, cutOff;
};

class DistortionPanel : public EffectParameterPanel
{
public:
    DistortionPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob drive, mix, treshold;
    BoundBox mode;
};

class PhaserPanel : public EffectParameterPanel
{
public:
    PhaserPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob depth, feedback, mix, center, rate;
};

class PitchShifterPanel : public EffectParameterPanel
{
public:
    PitchShifterPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob pitch, slide, octave, semi;
    BoundToggle musical;
};

class CombFilterPanel : public EffectParameterPanel
{
public:
    CombFilterPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob delay, depth, freq, syncFreq;
    BoundToggle sync;
    BoundBox wave;
};

class RepeaterPanel : public EffectParameterPanel
{
public:
    RepeaterPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob repeate, fadeOut, windowLength;
    BoundBox type;
};

class VibratoPanel : public EffectParameterPanel
{
public:
    VibratoPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob width, freq;
    // Attached but given no area.
    BoundBox wave, interpolation;
};

class TremoloPanel : public EffectParameterPanel
{
public:
    TremoloPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob depth, freq, syncFreq;
    BoundBox wave;
    BoundToggle sync;
};

class RingModulatorPanel : public EffectParameterPanel
{
public:
    RingModulatorPanel(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob depth, freq, note, octave, cent;
    BoundBox wave;
    BoundToggle musical;
};

// Repeats DistortionPanel's controls plus a cutOff knob, as a class of its own rather than a
// subclass.
class DistortionPanel2 : public EffectParameterPanel
{
public:
    DistortionPanel2(BramblewayAudioProcessor& processor, int line);
    void resized() override;
    BoundKnob drive, mix, treshold, cutOff;
    BoundBox mode;
};
