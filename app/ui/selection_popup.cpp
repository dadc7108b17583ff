/*
 * Builds the Shift-click selection menu from the offered pick groups and caller-chosen ids, and
 * maps the id the user picked back to a pick answer. Showing goes through a handler kept in a
 * function-local static, shared by show_popup_menu and set_popup_menu_handler; while it is empty
 * the window's own popup is used.
 */
#include "app/ui/selection_popup.h"

#include "app/core/text/display_text.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace app {

namespace {

popup_menu_handler_t& popup_handler()
{
    static popup_menu_handler_t handler;
    return handler;
}

// Names are shown as they are: an ampersand is no mnemonic here.
wxString menu_label(const pick_group_t& group)
{
    wxString label = display_text(group.label);
    // A group with no label falls back to the last element of its path; when both are empty the
    // entry keeps an empty label.
    if (label.empty() && !group.path.empty())
        label = display_text(group.path.back().string());
    // Doubles each ampersand so "A&B" shows as written instead of underlining B.
    label.Replace("&", "&&");
    return label;
}

} // namespace

std::unique_ptr<wxMenu> build_selection_popup(const std::vector<pick_group_t>& groups, const selection_popup_ids_t& ids)
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(ids.asset, wxGetTranslation("Asset"));

    auto* by = new wxMenu;
    by->Append(ids.same_material, wxGetTranslation("Same Material"));
    menu->AppendSubMenu(by, wxGetTranslation("All by"), wxGetTranslation("All objects having the same material as the selected object"));

    auto* group_menu = new wxMenu;
    // Stops at the shorter list: groups beyond the supplied ids get no entry, and surplus ids stay
    // unused.
    for (std::size_t i = 0; i < groups.size() && i < ids.groups.size(); ++i)
        group_menu->Append(ids.groups[i], menu_label(groups[i]));
    menu->AppendSubMenu(group_menu, wxGetTranslation("Group"), wxGetTranslation("Select all objects in the group"));
    return menu;
}

pick_answer_t selection_popup_answer(int chosen, const selection_popup_ids_t& ids)
{
    if (chosen == wxID_NONE)
        return {};
    if (chosen == ids.asset)
        return {pick_answer_t::asset};
    if (chosen == ids.same_material)
        return {pick_answer_t::same_material};
    // The index returned is the id's position in ids.groups, which is the groups[i] it labelled;
    // with duplicate ids the first position wins.
    for (std::size_t i = 0; i < ids.groups.size(); ++i)
        if (ids.groups[i] == chosen)
            return {pick_answer_t::group, i};
    return {};
}

int show_popup_menu(wxWindow& window, wxMenu& menu, const wxPoint& position)
{
    if (popup_handler())
        return popup_handler()(window, menu, position);
    return window.GetPopupMenuSelectionFromUser(menu, position);
}

popup_menu_handler_t set_popup_menu_handler(popup_menu_handler_t handler)
{
    return std::exchange(popup_handler(), std::move(handler));
}

} // namespace app
