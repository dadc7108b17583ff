/*
 * Registers the thumbnail event class with the wx runtime type system, defines its nine event
 * types and copies events. Handlers bound to these types receive a wxThumbnailEvent, which can
 * carry an item index, flags, a position and a list of item indices.
 */
#include "app/wxThumbnailCtrl/wx_thumbnail_event.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxThumbnailEvent, wxNotifyEvent);

wxDEFINE_EVENT(wxEVT_THUMBNAIL_BEGIN_DRAG, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_ITEM_DESELECTED, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_ITEM_SELECTED, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_SELECTION_CHANGED, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_LEFT_CLICK, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_LEFT_DCLICK, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_RIGHT_CLICK, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_BACKGROUND_RIGHT_CLICK, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMBNAIL_RETURN, wxThumbnailEvent);

wxEvent* wxThumbnailEvent::Clone() const
{
    auto* clone = new wxThumbnailEvent(GetEventType(), GetId());
    clone->SetEventObject(GetEventObject());
    // A veto carries over, so a queued copy of a vetoed notification still reports IsAllowed() as
    // false.
    if (!IsAllowed())
        clone->Veto();
    clone->m_index = m_index;
    clone->m_flags = m_flags;
    return clone;
}
