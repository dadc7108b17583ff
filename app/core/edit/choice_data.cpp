/*
 * Builds the per-entry client data array that wxWidgets choice controls take when appending
 * labels.
 */
#include "app/core/edit/choice_data.h"

namespace app {

wxClientData** make_choice_data(const std::vector<plexo::ustring>& values, std::vector<wxClientData*>& out)
{
    out.clear();
    out.reserve(values.size());
    for (const plexo::ustring& value : values)
        out.push_back(new ChoiceData(value));
    // The pointer stays valid only while `out` is not changed.
    return out.empty() ? nullptr : out.data();
}

} // namespace app
