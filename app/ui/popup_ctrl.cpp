#include "app/ui/popup_ctrl.h"

namespace app {

PopupCtrl::PopupCtrl(wxWindow* parent, const wxString& title, std::function<void(bool)> callback)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxFRAME_FLOAT_ON_PARENT | wxSTAY_ON_TOP | wxWANTS_CHARS | wxCLIP_CHILDREN,
              wxASCII_STR(wxFrameNameStr)),
      on_activate(std::move(callback))
{
    Bind(wxEVT_ACTIVATE, &PopupCtrl::OnActivate, this);
    Bind(wxEVT_CHAR_HOOK, &PopupCtrl::OnCharHook, this);
}

void PopupCtrl::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    const bool active = event.GetActive();
    // Hidden through the virtual Show, so a derived popup does its own closing work, and
    // before the callback, so the creator sees the popup already hidden.
    if (!active)
        Show(false);
    if (on_activate)
        on_activate(active);
}

void PopupCtrl::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && IsShown()) {
        Show(false);
        return;
    }
    event.Skip();
}

} // namespace app
