#pragma once

// A collapsible pane drawn from plain controls: a disclosure button with the label above
// a pane window that holds the caller's controls. The toolkit's own pane on this platform
// is a native expander that sizes its contents by its own rules; this one lays out like
// any other window. Collapsing or expanding lays the parent out again, resizes the
// top-level window only without wxCP_NO_TLW_RESIZE, and sends
// wxEVT_COLLAPSIBLEPANE_CHANGED when the user toggles it.

#include <wx/collpane.h>
#include <wx/containr.h>

class wxButton;
class wxPanel;
class wxBoxSizer;

namespace ZantorisWidgets {

class CollapsiblePane : public wxNavigationEnabled<wxCollapsiblePaneBase> {
public:
    CollapsiblePane(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxCP_DEFAULT_STYLE);

    void Collapse(bool collapse = true) override;
    bool IsCollapsed() const override { return collapsed; }
    wxWindow* GetPane() const override;
    wxString GetLabel() const override { return label; }
    void SetLabel(const wxString& text) override;

    wxButton* toggle_button() const { return button; }

private:
    void OnToggle(wxCommandEvent& event);
    wxString button_text() const;

    wxString label;
    bool collapsed = false;
    wxButton* button;
    wxPanel* pane;
    wxBoxSizer* column;
};

} // namespace ZantorisWidgets
