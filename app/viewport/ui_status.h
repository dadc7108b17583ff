#pragma once

// What the viewport is doing: the main window holds exactly one state at a time and
// replaces it as the user starts and ends an interaction. The states without a drag
// live here; camera navigation and the gizmo drag have their own files.

#include <cstdint>
#include <memory>

namespace app {

class app_manager_t;

struct ui_status_t {
    virtual ~ui_status_t() = default;
};

// Nothing is going on; the main window starts in it and every interaction ends in it.
struct idle_ui_status_t : ui_status_t {
    static std::shared_ptr<idle_ui_status_t> create() { return std::make_shared<idle_ui_status_t>(); }
};

// The next click in the image picks the camera's focus distance.
struct pick_focus_point_ui_status_t : ui_status_t {
    static std::shared_ptr<pick_focus_point_ui_status_t> create() { return std::make_shared<pick_focus_point_ui_status_t>(); }
};

// An animation export drives the renderer frame by frame: reaching a frame's quality target
// must not pause it.
struct rendering_animation_ui_status_t : ui_status_t {
    static std::shared_ptr<rendering_animation_ui_status_t> create()
    {
        return std::make_shared<rendering_animation_ui_status_t>();
    }
};

// A library item dragged over the viewport. `page` and `item` are the library's own
// handles: it gave them when the drag started and reads them back at the drop.
struct library_drag_ui_status_t : ui_status_t {
    library_drag_ui_status_t(app_manager_t* app, std::uint64_t page, std::uint64_t item)
        : app_manager(app), page(page), item(item)
    {
    }
    static std::shared_ptr<library_drag_ui_status_t> create(app_manager_t* app, std::uint64_t page, std::uint64_t item)
    {
        return std::make_shared<library_drag_ui_status_t>(app, page, item);
    }

    app_manager_t* app_manager;
    std::uint64_t page;
    std::uint64_t item;
};

} // namespace app
