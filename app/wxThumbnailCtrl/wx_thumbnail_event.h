#pragma once

// The notifications of the thumbnail grid (wxThumbnailCtrl): selection changes, clicks,
// drags and the Return key. Each is sent synchronously through the control's handler.

#include <wx/event.h>
#include <wx/gdicmn.h>

#include <vector>

class wxThumbnailEvent : public wxNotifyEvent {
public:
    explicit wxThumbnailEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}

    // A clone keeps the type, id, object, veto state, index and flags (not the position
    // and the index list), as queued copies of the notification need no more.
    wxEvent* Clone() const override;

    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    int GetFlags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }
    const wxPoint& GetPosition() const { return m_position; }
    void SetPosition(const wxPoint& position) { m_position = position; }
    const std::vector<int>& GetItemIndices() const { return m_indices; }
    void SetItemIndices(const std::vector<int>& indices) { m_indices = indices; }

private:
    int m_index = -1;
    int m_flags = 0;
    wxPoint m_position{0, 0};
    std::vector<int> m_indices;

    wxDECLARE_DYNAMIC_CLASS(wxThumbnailEvent);
};

wxDECLARE_EVENT(wxEVT_THUMBNAIL_BEGIN_DRAG, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_ITEM_DESELECTED, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_ITEM_SELECTED, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_SELECTION_CHANGED, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_LEFT_CLICK, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_LEFT_DCLICK, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_RIGHT_CLICK, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_BACKGROUND_RIGHT_CLICK, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMBNAIL_RETURN, wxThumbnailEvent);
