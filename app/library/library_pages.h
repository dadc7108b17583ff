#pragma once

// The four kinds of library pages. Each adds a context menu on its grid: a right press on
// an item offers its actions. Materials can be assigned to the selected objects; items of
// the user library can be deleted from disk after a confirmation; the standard library is
// never changed. The asset page has no menu.

#include "app/library/library_page.h"

#include <wx/menu.h>

#include <memory>

namespace app {

class MatLibraryPage;

class KindLibraryPage : public LibraryPage {
public:
    KindLibraryPage(wxWindow* parent, app_manager_t* app, const plexo::ustring& type);

    // The menu for the item at `index`; null when the kind offers nothing for it. The
    // entries' handlers are bound to the menu.
    virtual std::unique_ptr<wxMenu> make_menu(ImageThumbnailItem* item, int index) = 0;

private:
    void OnRightDown(wxMouseEvent& event);
};

// Environments and backgrounds: the delete entry for user-library items.
class ImageLibraryPage : public KindLibraryPage {
public:
    ImageLibraryPage(wxWindow* parent, app_manager_t* app, const plexo::ustring& type, const wxString& delete_label,
                     const wxString& confirmation);

    std::unique_ptr<wxMenu> make_menu(ImageThumbnailItem* item, int index) override;
    void delete_item(int index);

private:
    wxString delete_label;
    wxString confirmation;
};

class EnvLibraryPage : public ImageLibraryPage {
public:
    EnvLibraryPage(wxWindow* parent, app_manager_t* app);
};

class BkgLibraryPage : public ImageLibraryPage {
public:
    BkgLibraryPage(wxWindow* parent, app_manager_t* app);
};

class MatLibraryPage : public KindLibraryPage {
public:
    using assign_handler_t = std::function<void(LibraryPage*, ImageThumbnailItem*)>;

    MatLibraryPage(wxWindow* parent, app_manager_t* app);

    std::unique_ptr<wxMenu> make_menu(ImageThumbnailItem* item, int index) override;
    void set_assign_handler(assign_handler_t handler) { assign_handler = std::move(handler); }
    // Confirms, then removes the material file and the textures that belong to it alone
    // (see material_deletion.h). A file that cannot be read: a message, nothing removed.
    void delete_item(int index);

private:
    assign_handler_t assign_handler;
};

class AstLibraryPage : public KindLibraryPage {
public:
    AstLibraryPage(wxWindow* parent, app_manager_t* app);

    // Asset files are no materials and asset categories never lie in the user materials
    // folder: nothing to offer.
    std::unique_ptr<wxMenu> make_menu(ImageThumbnailItem*, int) override { return nullptr; }
};

} // namespace app
