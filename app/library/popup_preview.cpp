/*
 * Gives every preview popup its frame: the constructor falls back to the program's host and
 * derives the margin from the host's em width. Subclasses fill m_picture and m_caption and then
 * call fit_to_picture, whose queued refresh reaches paint through the paint handler.
 */
#include "app/library/popup_preview.h"

#include <wx/dcclient.h>
#include <wx/pen.h>

#include <algorithm>

namespace app {

PopupPreview::PopupPreview(wxWindow* parent, app_manager_t* app, std::shared_ptr<preview_host_t> host)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, popup_style),
      m_app(app),
      m_host(host ? std::move(host) : make_app_preview_host(app)),
      m_margin(std::max(1, int(0.05 * m_host->em_width())))
{
    SetDoubleBuffered(true);
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        // Skipped so the frame's default activation handling still runs; deactivation only hides
        // the frame, it is not destroyed.
        event.Skip();
        if (!event.GetActive())
            Hide();
    });
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        paint(dc);
    });
}

void PopupPreview::paint(wxDC& dc)
{
    const wxSize client = GetClientSize();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(m_host->line_colour(), 1));
    dc.DrawRectangle(wxPoint(0, 0), client);
    if (m_picture.IsOk())
        dc.DrawBitmap(m_picture, client.x / 2 - int(m_picture.GetScaledWidth()) / 2, m_margin, false);
    if (!m_caption.empty()) {
        const wxSize text = dc.GetTextExtent(m_caption);
        dc.DrawText(m_caption, client.x / 2 - text.x / 2, text.y / 4);
    }
}

void PopupPreview::fit_to_picture(int min_width)
{
    // The picture's size in window units: a bitmap of scale 2 covers half its pixels.
    const int width = int(m_picture.GetScaledWidth()) + 2 * m_margin;
    const int height = int(m_picture.GetScaledHeight()) + 2 * m_margin;
    SetSize(wxRect(GetPosition(), wxSize(std::max(min_width, width), height)));
    Refresh();
}

} // namespace app
