/*
 * Places the rendered image on the viewport canvas and maps canvas clicks back to image pixels,
 * all from one input of render size, canvas size and scroll-bar state. image_rect and
 * window_to_image must place the image the same way, or a click lands on a pixel other than the
 * one drawn under it. plan_scroll_bars works out, from the same input, which bars are needed and
 * how far they range.
 */
#include "app/viewport/image_layout.h"

namespace app {

namespace {

image_rect_t fitted_rect(const image_layout_input_t& in)
{
    const double rw = in.render_width, rh = in.render_height;
    const double cw = in.canvas_width, ch = in.canvas_height;
    image_rect_t r;
    // The image is relatively wider than the canvas, so its width fills the canvas less the
    // 1-pixel frame on each side. Example: a 400x200 render on a 202x202 canvas gives 200x100 at
    // (1, 51).
    if (rw / cw > rh / ch) {
        r.width = in.canvas_width - 2;
        r.height = int((cw - 2) / rw * rh);
        r.x = 1;
        r.y = int((ch - r.height) * 0.5);
    } else {
        r.width = int((ch - 2) / rh * rw);
        r.height = in.canvas_height - 2;
        r.x = int((cw - r.width) * 0.5);
        r.y = 1;
    }
    return r;
}

} // namespace

image_rect_t image_rect(const image_layout_input_t& in)
{
    if (in.fit)
        return fitted_rect(in);
    // Centred; with an odd spare height the extra row goes below the image, so that the top
    // edge is where window_to_image puts image row 0.
    const int spare_height = in.canvas_height - in.render_height;
    // Example: a spare height of 5 gives y = 3, so three rows lie below the image and two above
    // it.
    image_rect_t r{(in.canvas_width - in.render_width) / 2, spare_height - spare_height / 2, in.render_width,
                   in.render_height};
    // Once a bar is shown, it places the image along its axis: x = 20 - offset. With a vertical
    // range of 100, offset 0 gives y = -79 and offset 100 gives y = 21.
    if (in.horizontal.shown)
        r.x = viewport_margin - in.horizontal.offset;
    // GL counts y from the bottom: scrolling down moves the image up.
    if (in.vertical.shown)
        r.y = in.vertical.offset + viewport_margin - in.vertical.range + 1;
    return r;
}

void window_to_image(const image_layout_input_t& in, const int window[2], int image[2])
{
    if (in.fit) {
        const image_rect_t r = image_rect(in);
        // The fitted rect is centred to within a pixel, so its bottom-up y also serves as the
        // top-down gap here.
        image[0] = r.width > 0 ? int(double(in.render_width) / r.width * (window[0] - r.x)) : 0;
        image[1] = r.height > 0 ? int(double(in.render_height) / r.height * (window[1] - r.y)) : 0;
        return;
    }
    const int ex = in.horizontal.shown ? viewport_margin - in.horizontal.offset
                                       : (in.canvas_width - in.render_width) / 2;
    // The spare height is halved and rounded down, which matches the top edge image_rect leaves.
    // With a shown vertical bar at offset 0, image row 0 sits at window row 20.
    const int ey = in.vertical.shown ? viewport_margin - in.vertical.offset : (in.canvas_height - in.render_height) / 2;
    image[0] = window[0] - ex;
    image[1] = window[1] - ey;
}

scroll_bar_plan_t plan_scroll_bars(const image_layout_input_t& in)
{
    // A shown bar's room goes back to the canvas when the bar is no longer needed.
    const int available_width = in.canvas_width + (in.vertical.shown ? scroll_bar_size : 0);
    const int available_height = in.canvas_height + (in.horizontal.shown ? scroll_bar_size : 0);
    scroll_bar_plan_t plan;
    // A bar is needed when the image plus a 20-pixel margin on each side exceeds the room. Its
    // range is that excess plus the other bar's thickness if that bar is also planned. Example: a
    // render width of 500 needs 540; 480 available gives a range of 60, or 80 with a vertical bar.
    plan.horizontal = !in.fit && available_width < in.render_width + 2 * viewport_margin;
    plan.vertical = !in.fit && available_height < in.render_height + 2 * viewport_margin;
    if (plan.horizontal)
        plan.horizontal_range = in.render_width + 2 * viewport_margin - available_width +
                                (plan.vertical ? scroll_bar_size : 0);
    if (plan.vertical)
        plan.vertical_range = in.render_height + 2 * viewport_margin - available_height +
                              (plan.horizontal ? scroll_bar_size : 0);
    return plan;
}

void tip_window_origin(const int mouse[2], int bubble_width, int origin[2])
{
    origin[0] = mouse[0] - bubble_width / 2;
    origin[1] = mouse[1] + 20;
}

} // namespace app
