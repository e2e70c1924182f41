#pragma once

// Controls bound to a parameter. Each control owns its attachment: C++ destroys a class's members before
// its bases, so the attachment always goes before the control it binds, whoever owns the control.

#include "MyLookAndFeel.h"
#include "ValueReadout.h"

#include <memory>
#include <type_traits>

// Lets a panel bind controls it keeps only as a list.
class Attachable
{
public:
    virtual ~Attachable() = default;
    // The control takes the parameter's value at once and writes it from then on.
    virtual void attach(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID) = 0;
};

template <typename Control> class Bound : public Control, public Attachable
{
public:
    using Control::Control;

    void attach(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID) override;

private:
    using Tree = juce::AudioProcessorValueTreeState;
    using Attachment =
        std::conditional_t<std::is_base_of_v<juce::Slider, Control>, Tree::SliderAttachment,
                           std::conditional_t<std::is_base_of_v<juce::ComboBox, Control>,
                                              Tree::ComboBoxAttachment, Tree::ButtonAttachment>>;

    std::unique_ptr<Attachment> attachment;
};

// Every write the editor makes to a parameter outside an attachment. Through the parameter, not the state
// tree's value: the tree trails host and attachment changes by up to a timer tick, and a write equal to
// its stale copy would be dropped. A user's single change comes in a gesture, which a host in touch or
// write mode records; the steps of a drag and the block switches of the automation screen come without.
enum class Gesture
{
    none,
    wrapped
};
inline void writeParameter(juce::RangedAudioParameter& parameter, float normalisedValue, Gesture gesture)
{
    if (gesture == Gesture::wrapped)
        parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalisedValue);
    if (gesture == Gesture::wrapped)
        parameter.endChangeGesture();
}

template <typename Control>
void Bound<Control>::attach(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    attachment = std::make_unique<Attachment>(tree, parameterID, *this);
    const int stem = stemOfParameterID(parameterID);
    this->setTooltip(describeStem(stem));
    if constexpr (std::is_base_of_v<CustomRoratySlider, Control>)
    {
        this->setReadoutStem(stem);
        // A note reads as its name on the face too: a bare 60 means little to a player.
        if (unitKindOf(stem) == UnitKind::noteName)
            this->textFromValueFunction = [](double value) { return noteName(juce::roundToInt(value)); };
        this->onTypedValue = [&parameter = *tree.getParameter(parameterID)](double value)
        { writeParameter(parameter, parameter.convertTo0to1((float) value), Gesture::wrapped); };
    }
}

using BoundKnob = Bound<CustomRoratySlider>;
using BoundBox = Bound<EditorComboBox>;
using BoundToggle = Bound<juce::TextButton>;
// A toggle too small for the framework to set its text whole.
using BoundFittedToggle = Bound<FittedTextButton>;
