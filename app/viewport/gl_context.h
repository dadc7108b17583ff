#pragma once

// The viewport's GL context and the GL objects it draws with: the image and selection-mask
// textures, the checkerboard, the two frame buffers of the selection glow and its three
// fragment programs. They are made once, at the first paint, and live as long as the program.

#include <wx/glcanvas.h>

namespace app {

class GLContext : public wxGLContext {
public:
    explicit GLContext(wxGLCanvas* canvas);

    // One-time set-up; later calls return at once.
    void init_gl();
    // (Re)allocates the glow's two frame buffers for a render resolution; an unchanged size
    // allocates nothing.
    void resize_selection_fbos(int width, int height);

    bool initialised = false;
    unsigned framebuffer_texture = 0;
    unsigned selection_mask_texture = 0;
    unsigned selection_program = 0; // 0: no fragment programs, no glow
    unsigned checker_texture = 0;
    int checker_size = 24; // pixels per checkerboard period
    int selection_fbo_size[2] = {0, 0};
    unsigned selection_fbos[2] = {0, 0};         // [0] edges, [1] horizontal blur
    unsigned selection_fbo_textures[2] = {0, 0}; // their colour attachments
    unsigned hblur_program = 0;
    unsigned vblur_program = 0;
};

// One byte per pixel of the checkerboard texture: 255 where the row and the column lie in
// the same half of the period, 160 elsewhere.
unsigned char checker_value(int row, int column, int size);

} // namespace app
