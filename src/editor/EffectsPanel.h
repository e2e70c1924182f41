#pragma once

// The effect panel host under the all-lines strip: the selected line's filter panel, one column per line
// with its solo button, effect box and effect panel, and the global panel at the right edge.

#include "AllOtherEffectsPanel.h"
#include "FilterPanel.h"
#include "GlobalPanel.h"
#include "MyLookAndFeel.h"
#include "../PluginProcessor.h"
#include "EditorSession.h"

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

    // The selected line's filter panel, the only one that exists.
    FilterPanel& filterPanel() { return *shownFilter; }
    // The panel of the effect a line plays, the only one of the line's effect panels that exists.
    juce::Component& effectPanel(int line) { return *shownEffects[(size_t) line].panel; }

private:
    int currentChoice(int line) const;
    void lineSelected(int) override;
    // Builds what the selection and the effect choices show, and drops what they no longer show.
    void showPanels();

    // An effect panel and the EFFECT choice it was built for.
    struct ShownEffect
    {
        std::unique_ptr<juce::Component> panel;
        int choice = -1;
    };

    BramblewayAudioProcessor& processor;
    EditorSession& session;
    std::unique_ptr<FilterPanel> shownFilter;
    std::array<ShownEffect, numLines> shownEffects;
    std::array<juce::RangedAudioParameter*, numLines> effectParameters{};

public:
    GlobalPanel globalPanel;
    juce::OwnedArray<BoundBox> effectBoxes;
    juce::OwnedArray<BoundToggle> soloButtons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectPanel)
};
