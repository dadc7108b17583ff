#pragma once

// One kind of library items (materials, environments, backgrounds or assets) from both
// libraries: a list of categories above a grid of thumbnails of the chosen category's
// items. The page shows a large preview of the item under the pointer, sets the hand
// cursors, and hands a press on an item to its drag handler.

#include "app/library/library_listing.h"

#include "plexo/ustring.h"

#include <wx/cursor.h>
#include <wx/panel.h>

#include <functional>

class wxChoice;
class wxMenu;
class wxMouseEvent;

namespace app {

class app_manager_t;
class ImageThumbnailItem;
class ThumbnailCtrl;
class ThumbnailPreview;

// Where the hover preview goes: 40 pixels right of the pointer and 40 below it, or 40
// above it (the preview's bottom there) when the pointer is in the lowest quarter of the
// display area.
wxPoint hover_preview_position(const wxPoint& mouse, int preview_height, const wxRect& display_area);

// The thumbnail side that fills two columns of a grid of `client_width`; 0 or less when
// the grid is too narrow.
int library_thumbnail_side(int client_width, int margin, int spacing);

class LibraryPage : public wxPanel {
public:
    using drag_handler_t = std::function<void(LibraryPage*, ImageThumbnailItem*)>;
    // Shows a context menu over the grid at `position` (grid coordinates) and returns when
    // it is closed. The default pops it up; tests answer it themselves.
    using menu_presenter_t = std::function<void(wxWindow& grid, wxMenu& menu, const wxPoint& position)>;
    // Replaces the presenter and returns the previous one; an empty one restores the default.
    static menu_presenter_t set_menu_presenter(menu_presenter_t presenter);

    // Empty until refresh.
    LibraryPage(wxWindow* parent, app_manager_t* app, const plexo::ustring& type);
    ~LibraryPage() override;

    void refresh();
    void update_items();
    void select_category(const boost::filesystem::path& folder);
    boost::filesystem::path get_category() const;
    ImageThumbnailItem* get_selected_item() const;
    ThumbnailCtrl* get_thumbnail_ctrl() const { return thumbnail_ctrl; }
    wxChoice* get_category_choice() const { return category_choice; }
    ThumbnailPreview* get_preview() const { return preview; }
    const plexo::ustring& get_type() const { return type; }

    void set_cursors(const wxCursor& open_hand, const wxCursor& grab);
    void set_drag_handler(drag_handler_t handler) { drag_handler = std::move(handler); }
    void update_cursor();
    void UpdateMouse();
    void refresh_mouse();
    void set_cursor(const wxCursor& cursor);

    // Whether the selected category lies in the user library's folder of this kind.
    bool is_user_category() const;

protected:
    app_manager_t* app;

    // The item under `point` of the grid, or null.
    ImageThumbnailItem* item_at(const wxPoint& point, int* index = nullptr) const;

    // The context menu of the grid. The hover preview would open over the menu (both sit
    // by the pointer), so it is hidden while the menu is up, and a show still queued from
    // the pointer's last motion does not bring it back.
    void show_context_menu(wxMenu& menu, const wxPoint& position);

private:
    void OnCategory(wxCommandEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnPress(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void show_preview(bool show);

    wxChoice* category_choice = nullptr;
    ThumbnailCtrl* thumbnail_ctrl = nullptr;
    plexo::ustring type;
    ThumbnailPreview* preview = nullptr;
    wxCursor hover_cursor;
    wxCursor pressed_cursor;
    drag_handler_t drag_handler;
    bool menu_open = false;
};

} // namespace app
