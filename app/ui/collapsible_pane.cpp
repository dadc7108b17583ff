/*
 * Builds a collapsible pane from a flat button and a panel stacked in one vertical sizer. The
 * button shows the label prefixed by a glyph for the state, and each click flips the state through
 * Collapse before sending the change event.
 */
#include "app/ui/collapsible_pane.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace ZantorisWidgets {

CollapsiblePane::CollapsiblePane(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                                 const wxSize& size, long style)
    : label(text)
{
    Create(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, "collapsiblePane");
    button = new wxButton(this, wxID_ANY, button_text(), wxDefaultPosition, wxDefaultSize,
                          wxBU_EXACTFIT | wxBU_LEFT | wxBORDER_NONE);
    pane = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    column = new wxBoxSizer(wxVERTICAL);
    column->Add(button, 0, wxLEFT | wxTOP | wxBOTTOM, 2);
    column->Add(pane, 1, wxEXPAND);
    SetSizer(column);
    // The toggle's click ends here: button clicks from inside the pane still reach the parent.
    button->Bind(wxEVT_BUTTON, &CollapsiblePane::OnToggle, this);
}

wxWindow* CollapsiblePane::GetPane() const
{
    return pane;
}

wxString CollapsiblePane::button_text() const
{
    // One glyph while collapsed, another while expanded, then the caller's label.
    return wxString::FromUTF8(collapsed ? "\u25B8 " : "\u25BE ") + label;
}

void CollapsiblePane::SetLabel(const wxString& text)
{
    label = text;
    button->SetLabel(button_text());
    InvalidateBestSize();
}

void CollapsiblePane::Collapse(bool collapse)
{
    // Asking for the current state does nothing: no relayout and no resize.
    if (collapse == collapsed)
        return;
    collapsed = collapse;
    button->SetLabel(button_text());
    // Hiding the pane through the sizer lets the best size shrink to the button alone.
    column->Show(pane, !collapsed);
    InvalidateBestSize();
    if (!HasFlag(wxCP_NO_TLW_RESIZE)) {
        if (wxWindow* top = wxGetTopLevelParent(this))
            top->Fit();
    }
    if (GetParent())
        GetParent()->Layout();
    else
        Layout();
}

void CollapsiblePane::OnToggle(wxCommandEvent&)
{
    Collapse(!collapsed);
    // Sent after Collapse, so the event reports the new state.
    wxCollapsiblePaneEvent event(this, GetId(), collapsed);
    ProcessWindowEvent(event);
}

} // namespace ZantorisWidgets
