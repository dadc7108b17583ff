/*
 * Wraps one ColorPanel in a titled static box inside a PopupCtrl and keeps the shared recent list.
 * Show(true) passes the list to the panel before showing, and Show(false) stores the panel's
 * colour before hiding and calling on_hidden.
 */
#include "app/widgets/rgb_ctrl.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace app {

std::list<colour3> RGBCtrl::recent_colours;

std::list<colour3> RGBCtrl::preset_colours()
{
    return {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
            {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};
}

void RGBCtrl::remember(std::list<colour3>& list, const colour3& c)
{
    // Only a repeat of the newest entry is skipped, so {red, blue} plus red gives {red, blue,
    // red}.
    if (list.empty() || list.back()[0] != c[0] || list.back()[1] != c[1] || list.back()[2] != c[2])
        list.push_back(c);
    // Reaching ten drops the oldest entry, which holds the list at nine.
    if (list.size() == 10)
        list.pop_front();
}

RGBCtrl::RGBCtrl(wxWindow* parent, const picker_style_t& style, std::function<void(const colour3&)> on_colour,
                 std::function<void(bool)> on_activate)
    : PopupCtrl(parent, "Color Dialog", std::move(on_activate))
{
    auto* sizer = new wxStaticBoxSizer(wxHORIZONTAL, this, wxGetTranslation("Color Picker"));
    wxStaticBox* box = sizer->GetStaticBox();
    panel = new ColorPanel(box, style, preset_colours(), recent_colours, std::move(on_colour));
    SetBackgroundColour(box->GetBackgroundColour());
    sizer->Add(panel, 0, wxEXPAND, 0);
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);
}

void RGBCtrl::SetColour(const colour3& c) { panel->SetColour(c); }

bool RGBCtrl::Show(bool show)
{
    if (show) {
        panel->SetHistory(recent_colours);
        return PopupCtrl::Show(true);
    }
    const bool was_shown = IsShown();
    remember(recent_colours, panel->colour);
    const bool changed = PopupCtrl::Show(false);
    // The colour is stored on every hide request, but on_hidden runs only if the popup was
    // visible.
    if (was_shown && on_hidden)
        on_hidden();
    return changed;
}

} // namespace app
