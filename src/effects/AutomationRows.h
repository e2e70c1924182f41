#pragma once

// The automation lines an effect offers in the modulation editor: a row is a label and the stem whose
// line it edits. A deciding toggle (an on/off stem) may choose between two lists.

#include <vector>

struct AutomationRow
{
    const char* label;
    int stem;
};

struct AutomationRows
{
    // The deciding stem, -1 for none; without one only the first list is used.
    int toggle = -1;
    std::vector<AutomationRow> on, off;
};
