#pragma once

// Where the rendered image sits inside the viewport canvas and how canvas positions map to
// image pixels. Fitted, the image is letterboxed with room for the canvas's 1-pixel black
// frame; at one image pixel per screen pixel it is centred, and when it does not fit with
// its margin, scroll bars take over its placement along that direction.

namespace app {

// One viewport scroll bar as the layout sees it.
struct scroll_state_t {
    bool shown = false;
    int offset = 0; // content pixels scrolled away
    int range = 0;  // what the bar was ranged to
};

struct image_layout_input_t {
    bool fit = false;
    int render_width = 0, render_height = 0;
    int canvas_width = 0, canvas_height = 0;
    scroll_state_t horizontal, vertical;
};

struct image_rect_t {
    int x = 0, y = 0; // lower-left corner, GL window coordinates (y from the bottom)
    int width = 0, height = 0;
};

// Free room kept around an image shown at 1:1 before scroll bars appear, and a bar's thickness.
inline constexpr int viewport_margin = 20;
inline constexpr int scroll_bar_size = 20;

image_rect_t image_rect(const image_layout_input_t& in);

// A canvas client position (y from the top) to the image pixel under it.
void window_to_image(const image_layout_input_t& in, const int window[2], int image[2]);

// Which scroll bars the image needs and what they are ranged to (range 0 when not needed).
struct scroll_bar_plan_t {
    bool horizontal = false, vertical = false;
    int horizontal_range = 0, vertical_range = 0;
};
scroll_bar_plan_t plan_scroll_bars(const image_layout_input_t& in);

// Top-left corner of the focus-pick hint bubble: centred under the mouse, 20 pixels below it.
void tip_window_origin(const int mouse[2], int bubble_width, int origin[2]);

} // namespace app
