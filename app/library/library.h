#pragma once

// The library window: the standard and user libraries' materials, environments,
// backgrounds and assets, one notebook tab per kind, beside the main window. It owns the
// hand cursors of library drags and keeps the items' JPEG thumbnails up to date: a scan on
// a thread of its own finds the stale items, which are then made under a progress dialog
// while the renderer is paused.

#include "app/library/library_page.h"
#include "app/library/thumbnail_maker.h"
#include "app/library/thumbnail_runs.h"

#include <wx/cursor.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <array>
#include <memory>
#include <mutex>

class wxAuiNotebook;

namespace app {

class MatLibraryPage;

// "<name>-48.png" at a bitmap scale above 1, else "<name>-24.png".
wxString cursor_file_name(const wxString& name, int bitmap_scale);
// The cursor picture with its hot spot at the fractions (fx, fy) of its size, clamped to
// the picture; not ok when the file cannot be read.
wxImage cursor_image(const wxString& file, double fx, double fy);

class Library : public wxFrame {
public:
    static constexpr int page_count = 4;

    Library(wxWindow* parent, app_manager_t* app, const wxString& title, const wxPoint& position, const wxSize& size, long style);
    ~Library() override;

    // Starts one scan on a detached thread and returns at once.
    void update_thumbnails();
    void refresh_pages();
    void select_page(int index);
    LibraryPage* current_page() const;
    LibraryPage* page(int index) const { return pages[std::size_t(index)]; }
    MatLibraryPage* material_page() const;
    wxAuiNotebook* get_notebook() const { return notebook; }

    void make_thumbnail(const boost::filesystem::path& item, const boost::filesystem::path& thumbnail,
                        std::function<bool(float)> progress) const;
    thumbnail_settings_t thumbnail_settings() const;

    const wxCursor& get_open_hand_cursor() const { return open_hand_cursor; }
    const wxCursor& get_grab_cursor() const { return grab_cursor; }

    // What a press on an item and the material page's "Assign to Selection" start; the main
    // window installs them.
    void set_drag_handler(const LibraryPage::drag_handler_t& handler);
    void set_assign_handler(const LibraryPage::drag_handler_t& handler);

    // Makes a job list: by default behind the "Updating thumbnails..." dialog; tests
    // replace it.
    std::function<void(const thumbnail_job_list_t&)> run_thumbnail_list;
    // Whether the scans have ended for good (the main window is going).
    bool is_closing() const;

private:
    struct scan_state_t {
        std::mutex mutex;
        bool closing = false;
    };

    wxCursor load_cursor(const wxString& name, double fx, double fy) const;
    void run_with_dialog(const thumbnail_job_list_t& jobs);
    void take_job_list(thumbnail_job_list_t jobs);
    void stop_scans();
    void OnClose(wxCloseEvent& event);
    void OnMainDestroy(wxWindowDestroyEvent& event);

    app_manager_t* app;
    wxAuiNotebook* notebook = nullptr;
    std::array<LibraryPage*, page_count> pages{};
    wxCursor open_hand_cursor;
    wxCursor grab_cursor;
    // Shared with every scan thread, so a scan that outlives the window never touches a
    // destroyed mutex.
    std::shared_ptr<scan_state_t> scan_state = std::make_shared<scan_state_t>();
    thumbnail_runs_t runs;
};

} // namespace app
