/*
 * Connects the main window's channel tools and three popup tools to handlers that change the
 * window's channel mask or build a popup menu. Every read of document or renderer state goes
 * through an optional hook via ask. When the hook is empty, ask gives a fixed fallback: false,
 * zero, an empty type, or 0 by 0. A channel change refreshes the tool looks and then repaints.
 * Each popup handler builds a fresh menu on the stack and shows it before returning.
 */
#include "app/main_frame/view_controls.h"

#include "app/main_frame/about_box.h"
#include "app/main_frame/view_popups.h"
#include "app/ui/command_ids.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

namespace app {

namespace {

constexpr unsigned long long red_bit = 1, green_bit = 2, blue_bit = 4, alpha_bit = 8;

template <class T>
T ask(const std::function<T()>& hook, T otherwise)
{
    return hook ? hook() : otherwise;
}

void disable_all(wxMenu& menu)
{
    // Used when a popup's apply hook is empty, so its entries show but cannot be chosen.
    for (wxMenuItem* item : menu.GetMenuItems())
        item->Enable(false);
}

} // namespace

ViewControls::ViewControls(wxFrame* frame, main_window_parts_t& parts, unsigned long long& channel_flags,
                           std::set<int>& popup_ids, view_control_hooks_t hooks)
    : frame(frame), parts(parts), channel_flags(channel_flags), popup_ids(popup_ids), hooks(std::move(hooks))
{
    using namespace command_id;
    frame->Bind(wxEVT_MENU, &ViewControls::OnAbout, this, wxID_ABOUT);
    frame->Bind(wxEVT_ACTIVATE, &ViewControls::OnActivate, this);
    frame->Bind(wxEVT_TOOL, &ViewControls::OnRedChannel, this, red_channel);
    frame->Bind(wxEVT_TOOL, &ViewControls::OnGreenChannel, this, green_channel);
    frame->Bind(wxEVT_TOOL, &ViewControls::OnBlueChannel, this, blue_channel);
    frame->Bind(wxEVT_TOOL, &ViewControls::OnAlphaChannel, this, alpha_channel);
    frame->Bind(wxEVT_TOOL, &ViewControls::OnChangeRenderMode, this, change_render_mode);
    frame->Bind(wxEVT_TOOL, &ViewControls::OnChangeQuality, this, change_quality);
    frame->Bind(wxEVT_TOOL, &ViewControls::OnChangeResolution, this, change_resolution);
}

void ViewControls::update_toolbar()
{
    toolbar_state_t state;
    state.channel_flags = channel_flags;
    state.fit_viewport = ask(hooks.fit_viewport, false);
    state.rendering = ask(hooks.rendering, false);
    update_toolbar_states(parts.toolbar, parts.tool_bitmaps, state);
}

void ViewControls::update_render_mode_menu()
{
    update_toolbar();
    // Without a render-mode menu, only the toolbar is refreshed.
    if (!parts.menus.render_mode)
        return;
    const plexo::ustring type = ask(hooks.renderer_type, plexo::ustring());
    // Only the matching item gets checked, and checking a radio item clears the others. A type
    // with no entry, including the empty fallback, changes nothing.
    for (const render_mode_choice_t& mode : render_mode_choices())
        if (type == *mode.type)
            parts.menus.render_mode->Check(mode.id, true);
}

void ViewControls::OnAbout(wxCommandEvent&)
{
    show_about_box();
}

void ViewControls::OnActivate(wxActivateEvent& event)
{
    // Skipped so the frame's default activation handling still runs.
    event.Skip();
}

void ViewControls::toggle_channel(unsigned long long bit)
{
    // XOR flips one bit: with the mask at 7, alpha gives 15, and red then gives 14.
    channel_flags ^= bit;
    update_render_mode_menu();
    if (hooks.repaint)
        hooks.repaint();
}

void ViewControls::OnRedChannel(wxCommandEvent&) { toggle_channel(red_bit); }
void ViewControls::OnGreenChannel(wxCommandEvent&) { toggle_channel(green_bit); }
void ViewControls::OnBlueChannel(wxCommandEvent&) { toggle_channel(blue_bit); }
void ViewControls::OnAlphaChannel(wxCommandEvent&) { toggle_channel(alpha_bit); }

void ViewControls::show(wxMenu& menu)
{
    // Either way the menu must be finished before the handler returns, since it lives on the
    // handler's stack.
    if (hooks.show_popup)
        hooks.show_popup(menu);
    else
        frame->PopupMenu(&menu);
}

void ViewControls::OnChangeRenderMode(wxCommandEvent&)
{
    wxMenu menu;
    fill_render_mode_popup(menu, ask(hooks.renderer_type, plexo::ustring()), hooks.on_render_mode);
    if (!hooks.on_render_mode)
        disable_all(menu);
    show(menu);
}

void ViewControls::OnChangeQuality(wxCommandEvent&)
{
    wxMenu menu;
    // The quality falls back to 0, so without a hook the custom entry reads "0 spp (Custom)"
    // unless a preset has the value 0.
    fill_quality_popup(menu, ask(hooks.quality, 0), popup_ids, hooks.on_quality);
    if (!hooks.on_quality)
        disable_all(menu);
    show(menu);
}

void ViewControls::OnChangeResolution(wxCommandEvent&)
{
    wxMenu menu;
    const auto [w, h] = ask(hooks.resolution, std::pair<int, int>(0, 0));
    fill_resolution_popup(menu, w, h, popup_ids, hooks.on_resolution);
    if (!hooks.on_resolution)
        disable_all(menu);
    show(menu);
}

void disable_commands(const main_window_parts_t& parts, const std::vector<int>& ids)
{
    for (int id : ids) {
        // Each id is looked up first, so an id missing from the menu bar or toolbar is passed
        // over.
        if (parts.menus.bar && parts.menus.bar->FindItem(id))
            parts.menus.bar->Enable(id, false);
        if (parts.toolbar && parts.toolbar->FindById(id))
            parts.toolbar->EnableTool(id, false);
    }
}

} // namespace app
