#pragma once

// The viewport: one OpenGL canvas that shows the renderer's latest 8-bit image inside its
// image rectangle, framed by a black line, over a grey-and-white checkerboard (seen where the
// image is transparent and alpha display is on), with a soft yellow glow around the selected
// objects and the transform handle on top. It never renders the scene itself. It clears to
// its parent's background colour, so the space around the image blends into the window. The
// main window binds its mouse handlers on the canvas itself, since mouse events do not travel
// up to the frame.

#include "app/viewport/gizmo_state.h"
#include "app/viewport/gl_context.h"
#include "app/viewport/image_layout.h"

#include "render_api/i_guiding_trees.h"
#include "render_api/i_object.h"

#include <wx/glcanvas.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class wxFrame;

namespace app {

class app_manager_t;

// An 8-bit RGB picture, rows from the top.
struct canvas_picture_t {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// What one frame shows. The pointers stay valid while the frame is drawn.
struct canvas_frame_t {
    const std::uint32_t* framebuffer = nullptr; // RGBA bytes, first row at the top; null: no image
    int framebuffer_size[2] = {0, 0};
    const std::uint8_t* selection_mask = nullptr; // 255 selected, 0 not; null: no glow
    int selection_mask_size[2] = {0, 0};
    unsigned long long channel_flags = 7; // 1 red, 2 green, 4 blue, 8 alpha over the checkerboard
    int render_resolution[2] = {0, 0};
    image_rect_t image_rect; // GL window pixels of the canvas
};

// Calls `draw` once with the frame while whatever guards the frame's buffers is held, or not
// at all when there is nothing to show (the canvas then shows only its background).
using canvas_frame_source_t = std::function<void(const std::function<void(const canvas_frame_t&)>& draw)>;

// The renderer's camera matrices (OpenGL column-major) for the given depth range; false when
// there is no camera.
using camera_matrices_source_t = std::function<bool(double near_plane, double far_plane, double view[16],
                                                    double projection[16])>;

class GLCanvas : public wxGLCanvas {
public:
    // fsaa_samples: the multisample count the start-up's OpenGL test found (0: none).
    GLCanvas(wxFrame* parent, app_manager_t* application, int fsaa_samples);
    ~GLCanvas() override;

    app_manager_t* application() const { return app_manager; }

    void set_frame_source(canvas_frame_source_t source);
    // By default the matrices come from the application's renderer at the document's time.
    void set_camera_source(camera_matrices_source_t source);
    // Shared with the main window, which updates the same object. Does not repaint.
    void set_gizmo(const std::shared_ptr<gizmo_state_t>& state);
    const std::shared_ptr<gizmo_state_t>& get_gizmo() const { return gizmo; }
    // The renderer's debug objects drawn over the image: the guiding tree's leaf centres (red
    // points), the caustic tree's points (blue) and the light hierarchy's boxes (red over the
    // image darkened to half). Empty turns a view off. None repaints.
    void set_sd_tree_view(const plexo::iptr<vorta::i_sd_tree_t>& view) { sd_tree_view = view; }
    void set_c_tree_view(const plexo::iptr<vorta::i_c_tree_t>& view) { c_tree_view = view; }
    void set_light_bvh_view(const plexo::iptr<vorta::i_light_bvh_t>& view) { light_bvh_view = view; }

    // Draws one frame into the back buffer of the current context (paint makes it current
    // and swaps).
    void draw();

    // Draws one frame and reads it back from the back buffer without showing it: RGB bytes,
    // rows from the bottom, the canvas's size in GL pixels. Empty when GL is not available.
    std::vector<unsigned char> draw_and_read(int& width, int& height);

    // The gizmo handle under `point` (fractions of the image, y from the top), with the world
    // position of the handle's surface there in `hit`; -1 (hit untouched) for none.
    int pick_gizmo(const gizmo_vec2_t& point, gizmo_vec3_t& hit);

    // The canvas's size in GL pixels (physical pixels on scaled screens).
    wxSize gl_size() const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    bool make_current();
    bool camera_matrices(double near_plane, double far_plane, double view[16], double projection[16]) const;
    bool gizmo_matrices(double view[16], double projection[16]) const;

    void draw_frame(const canvas_frame_t& frame);
    void draw_border_and_checker(const image_rect_t& rect);
    void draw_image(const canvas_frame_t& frame);
    void draw_selection_glow(const canvas_frame_t& frame);
    void draw_gizmo();
    void draw_debug_views(const canvas_frame_t& frame);

    app_manager_t* app_manager;
    std::unique_ptr<GLContext> context;
    canvas_frame_source_t frame_source;
    camera_matrices_source_t camera_source;
    std::shared_ptr<gizmo_state_t> gizmo;
    plexo::iptr<vorta::i_sd_tree_t> sd_tree_view;
    plexo::iptr<vorta::i_c_tree_t> c_tree_view;
    plexo::iptr<vorta::i_light_bvh_t> light_bvh_view;
};

} // namespace app
