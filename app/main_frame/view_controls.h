#pragma once

// The main window's small view controls: the four channel toggles, the three toolbar
// popups (render mode, quality target, resolution), the About box and the refresh of the
// render-mode radio items and the toggle tools' looks. The state they change stays the
// window's (its channel mask and its pool of popup ids); what they read of the document
// and the renderer, and what applies a chosen entry, comes through hooks. An entry whose
// apply hook is empty is shown disabled.

#include "app/core/render/preset_tables.h"
#include "app/main_frame/main_window_layout.h"

#include "plexo/ustring.h"

#include <functional>
#include <set>
#include <utility>

class wxActivateEvent;
class wxCommandEvent;
class wxFrame;
class wxMenu;

namespace app {

struct view_control_hooks_t {
    std::function<plexo::ustring()> renderer_type;
    std::function<int()> quality;                   // target samples per pixel
    std::function<std::pair<int, int>()> resolution; // width, height
    std::function<bool()> fit_viewport;             // the document's "fit viewport" setting
    std::function<bool()> rendering;                // the renderer runs (is not paused)
    std::function<void()> repaint;                  // repaint the viewport, erasing first

    std::function<void(wxCommandEvent&)> on_render_mode;
    std::function<void(wxCommandEvent&, std::size_t)> on_quality;
    std::function<void(wxCommandEvent&, const resolution_t*)> on_resolution;

    // Shows a popup menu and returns once it closed; by default at the pointer, over the
    // frame (a modal call on this platform).
    std::function<void(wxMenu&)> show_popup;
};

class ViewControls {
public:
    // Binds the channel tools, the three popup tools, About and activation on the frame.
    ViewControls(wxFrame* frame, main_window_parts_t& parts, unsigned long long& channel_flags,
                 std::set<int>& popup_ids, view_control_hooks_t hooks);

    // The toggle tools' looks, then the radio item of the current renderer type (studio and
    // direct light have none, so the marks stay as they were).
    void update_render_mode_menu();
    // The channel tools from the mask, Fit Viewport from the setting, pause or resume from
    // the renderer.
    void update_toolbar();

    void OnAbout(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnRedChannel(wxCommandEvent& event);
    void OnGreenChannel(wxCommandEvent& event);
    void OnBlueChannel(wxCommandEvent& event);
    void OnAlphaChannel(wxCommandEvent& event);
    void OnChangeRenderMode(wxCommandEvent& event);
    void OnChangeQuality(wxCommandEvent& event);
    void OnChangeResolution(wxCommandEvent& event);

private:
    void toggle_channel(unsigned long long bit);
    void show(wxMenu& menu);

    wxFrame* frame;
    main_window_parts_t& parts;
    unsigned long long& channel_flags;
    std::set<int>& popup_ids;
    view_control_hooks_t hooks;
};

// Disables the menu items and tools of the commands (those whose handlers are not there yet).
void disable_commands(const main_window_parts_t& parts, const std::vector<int>& ids);

} // namespace app
