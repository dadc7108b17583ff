#pragma once

// What the viewport is doing: the main window holds exactly one state at a time and
// replaces it as the user starts and ends an interaction. Only the states without data
// live here; the navigation and drag states join them with the mouse handling.

namespace app {

struct ui_status_t {
    virtual ~ui_status_t() = default;
};

// Nothing is going on; the main window starts in it and every interaction ends in it.
struct idle_ui_status_t : ui_status_t {};

// An animation export drives the renderer frame by frame: reaching a frame's quality target
// must not pause it.
struct rendering_animation_ui_status_t : ui_status_t {};

} // namespace app
