/*
 * One library tab: a category choice above a thumbnail grid, listing one kind, `type`. refresh
 * reloads the categories and keeps the chosen label; update_items lists the chosen category's
 * files and appends one item per file with its thumbnail and alpha paths, sizing the images for
 * two columns. Motion, press, release and leave on the grid drive the cursor, the hover preview
 * and the drag handler, and cursor and preview changes are deferred with CallAfter. The menu_open
 * flag keeps the preview hidden while a context menu is up.
 */
#include "app/library/library_page.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/text/utf8_text.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/library/thumbnail_preview.h"
#include "app/ui/icon_bitmap.h"

#include "scenix/path.h"

#include <wx/choice.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <utility>

namespace app {

namespace fs = boost::filesystem;

namespace {

// Distance in pixels between the pointer and the hover preview, on both axes.
constexpr int preview_offset = 40;

wxString wx_path(const fs::path& path)
{
    // Paths cross between wx strings and filesystem paths as UTF-8.
    return wxString::FromUTF8(path.string());
}

fs::path fs_path(const wxString& text)
{
    return fs::path(text.utf8_string());
}

} // namespace

wxPoint hover_preview_position(const wxPoint& mouse, int preview_height, const wxRect& display_area)
{
    // Below the pointer in the top three quarters of the area, else above it: with a height of
    // 1000, y 700 gives 740, while y 800 and a 200-pixel preview give 560.
    const int y = mouse.y < display_area.height * 3 / 4 ? mouse.y + preview_offset : mouse.y - preview_height - preview_offset;
    return {mouse.x + preview_offset, y};
}

int library_thumbnail_side(int client_width, int margin, int spacing)
{
    // Two columns: a width of 400, margin 8 and spacing 10 give (400 - 32 - 30) / 2 = 169; a
    // narrow grid gives zero or less.
    return (client_width - 4 * margin - 3 * spacing) / 2;
}

LibraryPage::LibraryPage(wxWindow* parent, app_manager_t* app, const plexo::ustring& type)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"), app(app), type(type)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    category_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator, "choice");
    sizer->Add(category_choice, 0, wxEXPAND);
    thumbnail_ctrl = new ThumbnailCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       long(wxTHUMB_NAME_LABEL) | wxBORDER_THEME | wxALWAYS_SHOW_SB);
    thumbnail_ctrl->SetScaleFactor(dpi_scale_factor(this));
    sizer->Add(thumbnail_ctrl, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();

    category_choice->Bind(wxEVT_CHOICE, &LibraryPage::OnCategory, this);
    thumbnail_ctrl->Bind(wxEVT_MOTION, &LibraryPage::OnMouse, this);
    thumbnail_ctrl->Bind(wxEVT_LEFT_UP, &LibraryPage::OnMouse, this);
    thumbnail_ctrl->Bind(wxEVT_LEFT_DOWN, &LibraryPage::OnPress, this);
    thumbnail_ctrl->Bind(wxEVT_LEAVE_WINDOW, &LibraryPage::OnLeave, this);

    preview = new ThumbnailPreview(this, app, thumbnail_ctrl);
}

LibraryPage::~LibraryPage() = default;

bool LibraryPage::is_user_category() const
{
    // No category or no application means not a user category.
    const fs::path category = get_category();
    if (category.empty() || !app)
        return false;
    const fs::path user_kind = app->get_path(path_key::usr_lib) / app->get_path(type);
    // The category counts as a user one when base_path finds the user kind folder above it, that
    // is, returns a non-empty path.
    return !scenix::base_path(category.string(), {std::filesystem::path(user_kind.string())}).empty();
}

void LibraryPage::refresh()
{
    const auto categories = library_categories(app->library_folders, type, app->get_path(type), log_library_report);

    wxString remembered;
    // The label is read before Clear, which drops the selection together with the client data.
    const int selected = category_choice->GetSelection();
    if (category_choice->GetCount() > 0 && selected != wxNOT_FOUND)
        remembered = category_choice->GetString(selected);

    category_choice->Clear();
    for (const auto& category : categories)
        category_choice->Append(wxString(category.label), new wxStringClientData(wx_path(category.folder)));
    // The first category is the default; the remembered label wins when some entry has the same
    // text, and an empty list leaves no selection, so update_items returns at once.
    int choice = category_choice->GetCount() > 0 ? 0 : wxNOT_FOUND;
    if (!remembered.empty())
        for (unsigned i = 0; i < category_choice->GetCount(); ++i)
            if (category_choice->GetString(i) == remembered) {
                choice = int(i);
                break;
            }
    if (choice != wxNOT_FOUND)
        category_choice->SetSelection(choice);
    update_items();
}

void LibraryPage::update_items()
{
    // With no selection the grid keeps whatever it shows.
    if (category_choice->GetSelection() == wxNOT_FOUND)
        return;
    const fs::path category = get_category();
    std::set<fs::path> extensions;
    // A kind with no registered extensions lists no items.
    if (const auto it = app->kind_extensions.find(type); it != app->kind_extensions.end())
        extensions = it->second;
    const auto items = library_items(category, extensions, log_library_report);

    // The preview drops its item before the grid's items are cleared.
    preview->forget_item();
    // Frozen, so appending hundreds of items does not repaint after each one.
    thumbnail_ctrl->FreezeUpdates();
    thumbnail_ctrl->ClearItems();
    const int side = library_thumbnail_side(thumbnail_ctrl->GetClientSize().x, thumbnail_ctrl->GetMargin(), thumbnail_ctrl->GetSpacing());
    // A side of zero or less leaves the image size as it was.
    if (side > 0)
        thumbnail_ctrl->SetImageSize(wxSize(side, side));
    const fs::path thumb_ext = app->get_path(path_key::thumb_ext);
    for (const fs::path& item : items) {
        const fs::path root = library_root_of(app->library_folders, type, item);
        fs::path thumbnail;
        if (!root.empty()) {
            try {
                // A thrown error, or an item under no root, leaves the thumbnail path empty; the
                // item then draws with no picture.
                thumbnail = app->get_thumbnail_path(root, item);
                thumbnail.replace_extension(thumb_ext);
            } catch (const std::exception&) {
                thumbnail.clear();
            }
        }
        fs::path alpha = thumbnail;
        if (!alpha.empty()) {
            // With ".jpg" as thumbnail extension, "t/Metal.jpg" gives "t/Metal_alpha.jpg".
            alpha.replace_extension();
            alpha += "_alpha";
            alpha += thumb_ext;
        }
        thumbnail_ctrl->AppendItem(new ImageThumbnailItem(wx_path(item), wx_path(thumbnail), wx_path(alpha)));
    }
    thumbnail_ctrl->ThawUpdates();
    // The client width can change once the items are in, so the image size is measured again and
    // follows it when it differs.
    const int after = library_thumbnail_side(thumbnail_ctrl->GetClientSize().x, thumbnail_ctrl->GetMargin(), thumbnail_ctrl->GetSpacing());
    if (after != side && after > 0)
        thumbnail_ctrl->SetImageSize(wxSize(after, after));
}

void LibraryPage::select_category(const fs::path& folder)
{
    // A folder matching no entry falls back to the first category.
    int choice = category_choice->GetCount() > 0 ? 0 : wxNOT_FOUND;
    for (unsigned i = 0; i < category_choice->GetCount(); ++i) {
        const auto* data = static_cast<wxStringClientData*>(category_choice->GetClientObject(i));
        if (data && fs_path(data->GetData()) == folder) {
            choice = int(i);
            break;
        }
    }
    if (choice != wxNOT_FOUND)
        category_choice->SetSelection(choice);
    update_items();
}

fs::path LibraryPage::get_category() const
{
    const int selected = category_choice->GetSelection();
    if (selected == wxNOT_FOUND)
        return {};
    const auto* data = static_cast<wxStringClientData*>(category_choice->GetClientObject(unsigned(selected)));
    return data ? fs_path(data->GetData()) : fs::path();
}

ImageThumbnailItem* LibraryPage::get_selected_item() const
{
    // Only the first selected item is returned.
    const int first = thumbnail_ctrl->GetFirstSelection();
    if (first < 0)
        return nullptr;
    return dynamic_cast<ImageThumbnailItem*>(thumbnail_ctrl->GetItem(first));
}

ImageThumbnailItem* LibraryPage::item_at(const wxPoint& point, int* index) const
{
    int hit = -1;
    // A miss gives null, and index is written only on a hit.
    if (!thumbnail_ctrl->ItemAtPoint(point, hit) || hit < 0)
        return nullptr;
    if (index)
        *index = hit;
    return dynamic_cast<ImageThumbnailItem*>(thumbnail_ctrl->GetItem(hit));
}

void LibraryPage::set_cursors(const wxCursor& open_hand, const wxCursor& grab)
{
    hover_cursor = open_hand;
    pressed_cursor = grab;
    update_cursor();
}

void LibraryPage::update_cursor()
{
    // The global mouse state lets this work from calls that no mouse event started, such as
    // refresh_mouse.
    const wxMouseState state = wxGetMouseState();
    wxCursor cursor = wxNullCursor;
    // A page not on the screen has no item under the pointer.
    if (thumbnail_ctrl->IsShownOnScreen() && item_at(thumbnail_ctrl->ScreenToClient(state.GetPosition())))
        cursor = state.LeftIsDown() ? pressed_cursor : hover_cursor;
    set_cursor(cursor);
}

void LibraryPage::show_preview(bool show)
{
    // Run after the current event, and menu_open is read then, so a menu opened in between keeps
    // the preview hidden.
    CallAfter([this, show] {
        const bool wanted = show && !menu_open;
        if (preview->IsShown() != wanted)
            preview->Show(wanted);
    });
}

namespace {

LibraryPage::menu_presenter_t& menu_presenter()
{
    // One presenter shared by all pages; while it is empty menus use PopupMenu.
    static LibraryPage::menu_presenter_t presenter;
    return presenter;
}

} // namespace

LibraryPage::menu_presenter_t LibraryPage::set_menu_presenter(menu_presenter_t presenter)
{
    // The previous presenter is returned, so a caller can put it back.
    return std::exchange(menu_presenter(), std::move(presenter));
}

void LibraryPage::show_context_menu(wxMenu& menu, const wxPoint& position)
{
    // Sets menu_open for the popup's duration and clears it on every way out, a throw included.
    struct menu_open_t {
        bool& flag;
        explicit menu_open_t(bool& f) : flag(f) { flag = true; }
        ~menu_open_t() { flag = false; }
    } open(menu_open);
    // Hidden at once, not through the deferred show_preview.
    preview->Hide();
    if (menu_presenter())
        menu_presenter()(*thumbnail_ctrl, menu, position);
    else
        thumbnail_ctrl->PopupMenu(&menu, position);
}

void LibraryPage::UpdateMouse()
{
    const wxMouseState state = wxGetMouseState();
    const wxPoint screen = state.GetPosition();
    ImageThumbnailItem* item = thumbnail_ctrl->IsShownOnScreen() ? item_at(thumbnail_ctrl->ScreenToClient(screen)) : nullptr;
    // A held button or no item under the pointer hides the preview.
    if (state.LeftIsDown() || !item) {
        show_preview(false);
        return;
    }
    preview->set_item(item);
    int display = wxDisplay::GetFromWindow(this);
    // Display 0 is used when the page is on no display.
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay(unsigned(display)).GetClientArea();
    preview->Move(hover_preview_position(screen, preview->GetSize().y, area));
    show_preview(true);
}

void LibraryPage::refresh_mouse()
{
    update_cursor();
    UpdateMouse();
}

void LibraryPage::set_cursor(const wxCursor& cursor)
{
    // Deferred, like the preview changes, until the current event is handled.
    CallAfter([this, cursor] { thumbnail_ctrl->SetCursor(cursor); });
}

void LibraryPage::OnCategory(wxCommandEvent&)
{
    update_items();
}

void LibraryPage::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    update_cursor();
    UpdateMouse();
}

void LibraryPage::OnPress(wxMouseEvent& event)
{
    // OnMouse runs first, so the cursor becomes the grab one and the event is skipped for the
    // grid's own handling; the handler then gets the item under the press.
    OnMouse(event);
    if (!drag_handler)
        return;
    if (ImageThumbnailItem* item = item_at(event.GetPosition()))
        drag_handler(this, item);
}

void LibraryPage::OnLeave(wxMouseEvent&)
{
    // Only the preview is hidden; the cursor is left as it was.
    preview->Hide();
}

} // namespace app
