#pragma once

// The value behind an entry of a choice control: choices list their entries sorted by
// label, so the dialogs find and read entries by this value, never by position.

#include "plexo/ustring.h"

#include <wx/clntdata.h>

#include <vector>

namespace app {

class ChoiceData : public wxClientData {
public:
    explicit ChoiceData(const plexo::ustring& value) : value(value) {}

    plexo::ustring value;
};

// Clears `out` and appends one new ChoiceData per value, in order; returns out's first
// element (null when there are no values), ready for wxItemContainer::Append with a list of
// labels, which hands the objects' ownership to the control.
wxClientData** make_choice_data(const std::vector<plexo::ustring>& values, std::vector<wxClientData*>& out);

} // namespace app
