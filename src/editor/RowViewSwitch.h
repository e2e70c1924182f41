#pragma once

// Turns the settings columns of the grid rows between the grid's and the groove's, for every row at once.

#include "EditorSession.h"
#include "MyLookAndFeel.h"

class RowViewSwitch : public juce::Component, private EditorSession::Listener
{
public:
    explicit RowViewSwitch(EditorSession& session);
    ~RowViewSwitch() override;

    void resized() override;

    FittedTextButton gridButton;
    FittedTextButton grooveButton;

private:
    void rowViewChanged(RowView view) override;

    EditorSession& session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RowViewSwitch)
};
