#pragma once

// The effect panel host under the all-lines strip: the selected line's filter panel, one column per line
// with its solo button, effect box and effect panel, and the global panel at the right edge.

#include "AllOtherEffectsPanel.h"
#include "FilterPanel.h"
#include "editor/GlobalPanel.h"
#include "MyLookAndFeel.h"
#include "PluginProcessor.h"
#include "editor/EditorSession.h"

#include <array>
#include <memory>

// Shows the session's selected line: its filter panel, its column highlighted.
class EffectPanel : public juce::Component, private EditorSession::Listener
{
public:
    EffectPanel(BramblewayAudioProcessor& processor, EditorSession& session);
    ~EffectPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    FilterPanel& filterPanel(int line) { return *filterPanels[line]; }
    // The panel a line shows for an effect choice index (the order of effectChoicesStr).
    juce::Component& effectPanel(int line, int choice) { return *effectPanels[(size_t) choice][line]; }

private:
    int currentChoice(int line) const;
    void lineSelected(int) override;

    BramblewayAudioProcessor& processor;
    EditorSession& session;
    juce::OwnedArray<FilterPanel> filterPanels;
    std::array<juce::OwnedArray<juce::Component>, numEffectTypes> effectPanels;
    std::array<juce::RangedAudioParameter*, numLines> effectParameters{};

public:
    GlobalPanel globalPanel;
    juce::OwnedArray<BoundBox> effectBoxes;
    juce::OwnedArray<BoundToggle> soloButtons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectPanel)
};
