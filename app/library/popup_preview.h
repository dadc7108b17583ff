#pragma once

// Small frames without a title bar that float over their owner and show a picture in a
// one-pixel frame, with an optional caption over its top. They size themselves to their
// content; their owners place, show and hide them, and they hide themselves when they lose
// activation.

#include "app/library/preview_host.h"

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <memory>

class wxDC;

namespace app {

class app_manager_t;

class PopupPreview : public wxFrame {
public:
    // wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT.
    static constexpr long popup_style = 0x240000C;

    // Without a host the program's (make_app_preview_host) is used.
    PopupPreview(wxWindow* parent, app_manager_t* app, std::shared_ptr<preview_host_t> host = nullptr);

    // Repaints happen only through queued refreshes.
    void Update() override {}

    const wxBitmap& picture() const { return m_picture; }
    const wxString& caption() const { return m_caption; }
    int margin() const { return m_margin; }

    // Paints the frame, the picture and the caption on dc at the client size; the paint
    // handler passes its paint DC, tests a memory DC.
    void paint(wxDC& dc);

protected:
    // Resizes the frame, keeping its position, to hold the picture with the margin around
    // it and at least `min_width` wide, and queues a repaint.
    void fit_to_picture(int min_width = 0);

    app_manager_t* m_app;
    std::shared_ptr<preview_host_t> m_host;
    wxBitmap m_picture;
    wxString m_caption;
    int m_margin;
};

} // namespace app
