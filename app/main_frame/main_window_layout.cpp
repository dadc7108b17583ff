/*
 * Fills a new frame in a fixed order: status line, toolbar, assistant pane, style and background,
 * menu bar, a vertical sizer, toolbar tools, then the viewport grid above the pane. The viewport
 * is a 2 x 2 flex grid holding the GL canvas and two scroll bars, and both bars report position
 * changes to the same on_scroll.
 */
#include "app/main_frame/main_window_layout.h"

#include "app/ui/zanto_scroll_bar.h"
#include "app/viewport/gl_canvas.h"

#include <wx/frame.h>
#include "app/ui/collapsible_pane.h"
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

namespace app {

namespace {

using ZantorisWidgets::ZantoScrollBar;

ZantoScrollBar* make_scroll_bar(wxFrame* frame, int orientation, const wxSize& size,
                                const std::function<void(int)>& on_scroll)
{
    auto* bar = new ZantoScrollBar(frame, orientation, nullptr, false, wxID_ANY, wxDefaultPosition, size, 0);
    bar->SetCallback(on_scroll);
    // Copies the frame's background, so it must be called after build_main_window has set that
    // colour.
    bar->SetBackgroundColour(frame->GetBackgroundColour());
    bar->SetColours(wxColour(100, 100, 100), wxColour(0, 0, 0));
    return bar;
}

void build_viewport(wxFrame* frame, app_manager_t* application, int fsaa_samples,
                    const std::function<void(int)>& on_scroll, main_window_parts_t& parts)
{
    // The grid fills row by row. The three Adds below therefore put the canvas top-left, the
    // vertical bar top-right and the horizontal bar bottom-left. Only row 0 and column 0 grow, so
    // the bars keep their 9-pixel thickness.
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    grid->AddGrowableRow(0, 1);
    grid->AddGrowableCol(0, 1);
    parts.viewport_grid = grid;

    parts.canvas = new GLCanvas(frame, application, fsaa_samples);
    parts.canvas->Move(-1000, 0); // out of sight until the first layout places it
    grid->Add(parts.canvas, 1, wxEXPAND);

    parts.horizontal_bar = make_scroll_bar(frame, 0, wxSize(-1, 9), on_scroll);
    parts.vertical_bar = make_scroll_bar(frame, 1, wxSize(9, -1), on_scroll);
    grid->Add(parts.vertical_bar, 0, wxEXPAND | wxALL, 1);
    grid->Add(parts.horizontal_bar, 0, wxEXPAND | wxALL, 1);
}

} // namespace

void build_main_window(wxFrame* frame, app_manager_t* application, const plexo::any_map& settings,
                       int fsaa_samples, const std::function<void(int)>& on_scroll, main_window_parts_t& parts)
{
    frame->CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0);
    frame->SetStatusText(_("Welcome to Lumivex!"), 0);

    const wxSize em = frame->GetTextExtent("M");
    parts.toolbar = frame->CreateToolBar(wxTB_DEFAULT_STYLE, wxID_ANY);
    parts.assistant = build_assistant_pane(frame, em.y, settings);

    // Derived before the tools are added, because add_main_toolbar_tools colours them from the
    // style.
    parts.style = derive_ui_style(frame);
    frame->SetBackgroundColour(parts.style.background);

    parts.menus = build_main_menu_bar();
    frame->SetMenuBar(parts.menus.bar);

    auto* column = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(column);

    add_main_toolbar_tools(parts.toolbar, parts.tool_bitmaps, parts.style);

    build_viewport(frame, application, fsaa_samples, on_scroll, parts);
    column->Add(parts.viewport_grid, 1, wxEXPAND);
    column->Add(parts.assistant.pane, 0, wxEXPAND);
    frame->Layout();
}

} // namespace app
