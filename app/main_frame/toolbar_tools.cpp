/*
 * Builds the main toolbar from a fixed entry list and keeps a bitmap table beside it so that
 * toggle tools can switch looks. add_main_toolbar_tools walks main_toolbar_entries, loads each
 * icon tinted with a style colour and records the bitmaps per id. update_toolbar_states later
 * turns a toolbar_state_t into set_tool_state calls, which swap only a tool's normal bitmap. The
 * add functions must fill the table before any state update, since ids missing from it are
 * ignored.
 */
#include "app/main_frame/toolbar_tools.h"

#include "app/ui/command_ids.h"
#include "app/ui/icon_bitmap.h"

#include <wx/intl.h>
#include <wx/toolbar.h>

namespace app {

namespace {

const wxSize tool_icon_size(32, 32);

wxBitmap tool_icon(wxToolBar* toolbar, const wxString& name, const wxColour& colour)
{
    wxBitmap bitmap;
    return load_icon_bitmap(toolbar, bitmap, name, tool_icon_size, colour);
}

void add_push_tool(wxToolBar* toolbar, int id, const wxString& label, const wxBitmap& normal,
                   const wxBitmap& disabled, const wxString& short_help, const wxString& long_help)
{
    const wxString tooltip = short_help.empty() ? label : short_help;
    const wxString help = long_help.empty() ? tooltip : long_help;
    toolbar->AddTool(id, label, normal, disabled, wxITEM_NORMAL, tooltip, help);
}

} // namespace

void add_tool(wxToolBar* toolbar, tool_bitmap_table_t& table, int id, const wxString& icon, const wxColour& colour,
              const wxString& label, const wxString& short_help, const wxString& long_help)
{
    const wxBitmap bitmap = tool_icon(toolbar, icon, colour);
    // A plain tool stores a null "on" slot. set_tool_state then finds that look not OK when asked
    // for on, and for off it equals the current look, so the tool never switches.
    table[id] = {bitmap, wxNullBitmap, bitmap};
    add_push_tool(toolbar, id, label, bitmap, wxNullBitmap, short_help, long_help);
}

void add_toggle_tool(wxToolBar* toolbar, tool_bitmap_table_t& table, int id, const wxString& off_icon,
                     const wxColour& off_colour, const wxString& on_icon, const wxColour& on_colour,
                     const wxString& label, const wxString& short_help, const wxString& long_help)
{
    const wxBitmap off = tool_icon(toolbar, off_icon, off_colour);
    const wxBitmap on = tool_icon(toolbar, on_icon, on_colour);
    // Current starts as the off bitmap, the same one the toolbar is given as the normal bitmap.
    table[id] = {off, on, off};
    add_push_tool(toolbar, id, label, off, on, short_help, long_help);
}

void set_tool_state(wxToolBar* toolbar, tool_bitmap_table_t& table, int id, bool on)
{
    auto it = table.find(id);
    if (it == table.end())
        return;
    auto& looks = it->second;
    const wxBitmap& wanted = looks[on ? tool_on : tool_off];
    // Skips a null look (a plain tool asked for on) and the look already shown, so a repeated
    // update with an unchanged state redraws nothing.
    if (!wanted.IsOk() || wanted.IsSameAs(looks[tool_current]))
        return;
    // The table's current slot changes together with the toolbar; otherwise the next comparison
    // would test against a stale look.
    looks[tool_current] = wanted;
    toolbar->SetToolNormalBitmap(id, wanted);
}

std::vector<toolbar_entry_t> main_toolbar_entries()
{
    using namespace command_id;
    using T = toolbar_entry_t;
    // A default entry is a separator, since kind defaults to separator.
    const T sep{};
    auto plain = [](int id, const char* icon, const char* label) {
        return T{T::plain, id, icon, T::icon, "", T::icon, label};
    };
    auto channel = [](int id, const char* icon, const char* label) {
        // A channel tool uses the same icon for both looks and shows its state only by colour: dim
        // when off, lit when on.
        return T{T::toggle, id, icon, T::dim, icon, T::lit, label};
    };
    return {
        plain(import_model, "ImportAsset", "Import Model"),
        plain(reimport_model, "ReimportAsset", "Re-import Model"),
        sep,
        T{T::toggle, toggle_pause, "ResumeRendering", T::icon, "PauseRendering", T::icon, "Pause/Resume Rendering"},
        plain(render_animation, "RenderAnimation", "Render Animation"),
        plain(save_image, "SaveImage", "Save Image"),
        sep,
        plain(wxID_UNDO, "Undo", "Undo"),
        plain(wxID_REDO, "Redo", "Redo"),
        sep,
        channel(fit_viewport, "FitViewport", "Fit Viewport"),
        sep,
        plain(change_render_mode, "ChangeRenderMode", "Change Render Mode"),
        plain(change_resolution, "ChangeResolution", "Change Resolution"),
        plain(change_quality, "ChangeQuality", "Change Quality"),
        sep,
        plain(zoom_extents, "ZoomExtents", "Zoom Extents"),
        plain(zoom_extents_selected, "ZoomExtentsSelected", "Zoom Extents Selected"),
        sep,
        channel(red_channel, "RedChannel", "Toggle Red Channel"),
        channel(green_channel, "GreenChannel", "Toggle Green Channel"),
        channel(blue_channel, "BlueChannel", "Toggle Blue Channel"),
        channel(alpha_channel, "AlphaChannel", "Toggle Alpha Channel"),
    };
}

const wxColour& style_colour(const ui_style_t& style, toolbar_entry_t::colour_t colour)
{
    switch (colour) {
    case toolbar_entry_t::dim:
        return style.icon_dim_colour;
    case toolbar_entry_t::lit:
        return style.icon_lit_colour;
    case toolbar_entry_t::icon:
        break;
    }
    // The icon case lands here and takes the plain icon colour.
    return style.icon_colour;
}

void add_main_toolbar_tools(wxToolBar* toolbar, tool_bitmap_table_t& table, const ui_style_t& style)
{
    for (const toolbar_entry_t& t : main_toolbar_entries()) {
        switch (t.kind) {
        case toolbar_entry_t::separator:
            toolbar->AddSeparator();
            break;
        case toolbar_entry_t::plain:
            // Labels stay untranslated in the entry table and are translated when the tool is
            // added.
            add_tool(toolbar, table, t.id, t.off_icon, style_colour(style, t.off_colour), wxGetTranslation(t.label));
            break;
        case toolbar_entry_t::toggle:
            add_toggle_tool(toolbar, table, t.id, t.off_icon, style_colour(style, t.off_colour), t.on_icon,
                            style_colour(style, t.on_colour), wxGetTranslation(t.label));
            break;
        }
    }
    // Called once, after all tools are added, as wxToolBar needs before it lays out and shows
    // them.
    toolbar->Realize();
}

void update_toolbar_states(wxToolBar* toolbar, tool_bitmap_table_t& table, const toolbar_state_t& state)
{
    using namespace command_id;
    // The bit values follow toolbar_state_t. For example, the default mask 7 lights red, green and
    // blue and leaves alpha dim.
    const std::pair<int, unsigned long long> channels[] = {
        {red_channel, 1}, {green_channel, 2}, {blue_channel, 4}, {alpha_channel, 8}};
    for (const auto& [id, bit] : channels)
        set_tool_state(toolbar, table, id, (state.channel_flags & bit) != 0);
    set_tool_state(toolbar, table, fit_viewport, state.fit_viewport);
    set_tool_state(toolbar, table, toggle_pause, state.rendering);
}

} // namespace app
