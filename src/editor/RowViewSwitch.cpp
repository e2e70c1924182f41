/*
 * Keeps two radio toggles and the session's row view in step. A click sets the view on the
 * session, and the session calls rowViewChanged back to set both toggles. The destructor
 * unregisters the listener.
 */
#include "RowViewSwitch.h"

namespace
{
constexpr int radioGroup = 1;
}

RowViewSwitch::RowViewSwitch(EditorSession& sessionToUse) : session(sessionToUse)
{
    gridButton.setButtonText("Grid");
    gridButton.setTooltip("Show each line's grid count, speed and duration beside its steps");
    gridButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    grooveButton.setButtonText("Groove");
    grooveButton.setTooltip("Show each line's swing and how MIDI notes or hits trigger it beside its steps");
    grooveButton.setConnectedEdges(juce::Button::ConnectedOnLeft);

    const std::pair<FittedTextButton*, RowView> buttons[] = {{&gridButton, RowView::grid},
                                                             {&grooveButton, RowView::groove}};
    for (auto [button, view] : buttons)
    {
        makeOrangeToggle(*button);
        button->setRadioGroupId(radioGroup, juce::dontSendNotification);
        button->onClick = [this, view = view] { session.setRowView(view); };
        addAndMakeVisible(*button);
    }
    // The toggles match the current view before the listener is registered, so they are right from
    // the start.
    rowViewChanged(session.rowView());
    session.addListener(*this);
}

RowViewSwitch::~RowViewSwitch()
{
    session.removeListener(*this);
}

void RowViewSwitch::resized()
{
    auto area = getLocalBounds();
    // With an odd width the extra pixel goes to the Groove button: 101 pixels give 50 and 51.
    gridButton.setBounds(area.removeFromLeft(getWidth() / 2));
    grooveButton.setBounds(area);
}

void RowViewSwitch::rowViewChanged(RowView view)
{
    // States are set without notification, so this never fires onClick and loops back into the
    // session.
    gridButton.setToggleState(view == RowView::grid, juce::dontSendNotification);
    grooveButton.setToggleState(view == RowView::groove, juce::dontSendNotification);
}
