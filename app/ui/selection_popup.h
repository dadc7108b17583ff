#pragma once

// The popup menu of a Shift-click in the viewport: "Asset", "All by" > "Same Material",
// and "Group" > one entry per path node along the clicked object's path. The menu is
// modal on GTK, so showing it goes through a handler that tests replace.

#include "app/core/outliner/pick_selection.h"

#include <wx/gdicmn.h>

#include <functional>
#include <memory>
#include <vector>

class wxMenu;
class wxWindow;

namespace app {

struct selection_popup_ids_t {
    int asset = 0;
    int same_material = 0;
    std::vector<int> groups; // one per offered group, in order
};

// The menu for `groups` with the given ids. An entry whose path node has no `_name_`
// shows its path element (a menu item needs a label).
std::unique_ptr<wxMenu> build_selection_popup(const std::vector<pick_group_t>& groups, const selection_popup_ids_t& ids);

// What the chosen id means; wxID_NONE (closed without a choice) or an unknown id: none.
pick_answer_t selection_popup_answer(int chosen, const selection_popup_ids_t& ids);

// Shows `menu` over `window` at `position` (window coordinates) and returns the chosen
// id, wxID_NONE when it was closed without a choice.
using popup_menu_handler_t = std::function<int(wxWindow& window, wxMenu& menu, const wxPoint& position)>;
int show_popup_menu(wxWindow& window, wxMenu& menu, const wxPoint& position);
// Replaces the handler and returns the previous one; an empty handler restores the
// toolkit's popup. GUI thread only.
popup_menu_handler_t set_popup_menu_handler(popup_menu_handler_t handler);

} // namespace app
