/*
 * Builds the assistant pane's widgets inside a collapsible pane and returns the pointers the main
 * window keeps; helper_expanded reads the setting that decides whether the pane starts collapsed.
 */
#include "app/main_frame/assistant_pane.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace app {

QuestionField::QuestionField(wxWindow* parent)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER)
{
}

bool helper_expanded(const plexo::any_map& settings)
{
    // true is the value returned when try_get_param leaves it unset.
    bool expanded = true;
    try_get_param(settings, settings_key::helper_expanded, expanded);
    return expanded;
}

assistant_pane_t build_assistant_pane(wxWindow* parent, int em_height, const plexo::any_map& settings)
{
    assistant_pane_t a;
    a.pane = new ZantorisWidgets::CollapsiblePane(parent, wxID_ANY, "Lumivex Assistant", wxDefaultPosition, wxDefaultSize,
                                          wxCP_NO_TLW_RESIZE);
    wxWindow* window = a.pane->GetPane();
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Ten em heights tall, so an em of 16 pixels gives 160; width -1 leaves it to the sizer.
    a.helper_view = new wxHtmlWindow(window, wxID_ANY, wxDefaultPosition, wxSize(-1, 10 * em_height),
                                     wxHW_SCROLLBAR_AUTO);
    column->Add(a.helper_view, 0, wxEXPAND | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The label and the button keep their natural widths; only the field, with proportion 1, takes
    // the extra width of the row.
    row->Add(new wxStaticText(window, wxID_ANY, _("Enter your question: ")), 0, wxEXPAND);
    a.helper_input = new QuestionField(window);
    row->Add(a.helper_input, 1, wxEXPAND);
    a.helper_button = new wxButton(window, wxID_ANY, _("Send"));
    row->Add(a.helper_button, 0, wxEXPAND);
    column->Add(row, 0, wxEXPAND | wxALL, 5);
    window->SetSizer(column);
    if (!helper_expanded(settings))
        a.pane->Collapse(true);
    // Sets the pane window's minimum size from the finished column.
    column->SetSizeHints(window);
    return a;
}

} // namespace app
