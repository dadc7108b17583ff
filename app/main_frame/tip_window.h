#pragma once

// The hint bubble of the focus-point pick: a tip window that reports a click anywhere (it
// holds the mouse capture while open) and its own closing.

#include <wx/tipwin.h>

#include <functional>

namespace app {

class TipWindow : public wxTipWindow {
public:
    // window_ptr is cleared when the bubble closes; bounds: where the pointer may move without
    // closing it (none when empty).
    TipWindow(wxWindow* parent, const wxString& text, std::function<void()> on_click, std::function<void()> on_close,
              int max_width, TipWindow** window_ptr, wxRect* bounds = nullptr);
    ~TipWindow() override;

    // Closes the bubble: releases the capture, reports the close, hides and destroys it.
    void dismiss();

protected:
    // The popup's own dismissal (a click outside, a key) closes through dismiss as well.
    void OnDismiss() override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    std::function<void()> on_click;
    std::function<void()> on_close;
    bool closing = false; // a click both reaches the handler and dismisses the popup
};

} // namespace app
