#include "app/main_frame/tip_window.h"

namespace app {

TipWindow::TipWindow(wxWindow* parent, const wxString& text, std::function<void()> click,
                     std::function<void()> close, int max_width, TipWindow** window_ptr, wxRect* bounds)
    : wxTipWindow(parent, text, max_width, reinterpret_cast<wxTipWindow**>(window_ptr), bounds),
      on_click(std::move(click)), on_close(std::move(close))
{
    Bind(wxEVT_LEFT_DOWN, &TipWindow::OnLeftDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &TipWindow::OnCaptureLost, this);
    // A click anywhere picks: the bubble takes every mouse event while it is open.
    if (!HasCapture())
        CaptureMouse();
}

TipWindow::~TipWindow()
{
    if (HasCapture())
        ReleaseMouse();
    on_click = nullptr;
    on_close = nullptr;
}

void TipWindow::dismiss()
{
    if (closing)
        return;
    closing = true;
    if (HasCapture())
        ReleaseMouse();
    // The callback may end the interaction that owns this bubble; take it out first so that
    // it runs once.
    if (auto close = std::exchange(on_close, nullptr))
        close();
    Close();
}

void TipWindow::OnDismiss() { dismiss(); }

// Not passed on: the base's own click handler would close the bubble a second time.
void TipWindow::OnLeftDown(wxMouseEvent&)
{
    if (on_click)
        on_click();
    dismiss();
}

// The capture goes with the bubble; nothing to undo.
void TipWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {}

} // namespace app
