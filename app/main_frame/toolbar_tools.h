#pragma once

// The main window's toolbar: its tools declared once as a table, the two ways of adding a
// tool, and the switch between a toggle tool's two looks. Every tool is a plain push tool;
// a toggle tool shows its state through its bitmap alone, so the table keeps, per tool id,
// the bitmap shown now and the "on" and "off" bitmaps.

#include "app/ui/ui_style.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/string.h>

#include <array>
#include <map>
#include <vector>

class wxToolBar;

namespace app {

// Per tool id: { current, on, off }. A plain tool has no "on" bitmap and never switches.
using tool_bitmap_table_t = std::map<int, std::array<wxBitmap, 3>>;
enum tool_bitmap_slot { tool_current = 0, tool_on = 1, tool_off = 2 };

// The icons are 32 by 32 logical pixels, loaded for the toolbar's display scale.
// Empty short help becomes the label, empty long help the short help.
void add_tool(wxToolBar* toolbar, tool_bitmap_table_t& table, int id, const wxString& icon, const wxColour& colour,
              const wxString& label, const wxString& short_help = {}, const wxString& long_help = {});
// The tool starts with its "off" look; its "on" icon is also its disabled bitmap.
void add_toggle_tool(wxToolBar* toolbar, tool_bitmap_table_t& table, int id, const wxString& off_icon,
                     const wxColour& off_colour, const wxString& on_icon, const wxColour& on_colour,
                     const wxString& label, const wxString& short_help = {}, const wxString& long_help = {});
// Shows the tool's "on" or "off" look; does not touch the toolbar when that look is
// already shown.
void set_tool_state(wxToolBar* toolbar, tool_bitmap_table_t& table, int id, bool on);

// The toolbar of the main window, left to right.
struct toolbar_entry_t {
    enum kind_t { plain, toggle, separator };
    enum colour_t { icon, dim, lit };
    kind_t kind = separator;
    int id = 0;
    const char* off_icon = "";
    colour_t off_colour = icon;
    const char* on_icon = "";
    colour_t on_colour = icon;
    const char* label = "";
};
std::vector<toolbar_entry_t> main_toolbar_entries();

const wxColour& style_colour(const ui_style_t& style, toolbar_entry_t::colour_t colour);

// Adds the tools of main_toolbar_entries (translated labels, the style's icon colours)
// and realizes the toolbar.
void add_main_toolbar_tools(wxToolBar* toolbar, tool_bitmap_table_t& table, const ui_style_t& style);

// What the toggle tools show. Channel bits: 1 red, 2 green, 4 blue, 8 alpha.
struct toolbar_state_t {
    unsigned long long channel_flags = 7;
    bool fit_viewport = false;
    bool rendering = false; // the renderer runs: the tool offers to pause
};
void update_toolbar_states(wxToolBar* toolbar, tool_bitmap_table_t& table, const toolbar_state_t& state);

} // namespace app
