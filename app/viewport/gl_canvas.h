#pragma once

// The viewport: an OpenGL canvas in the main window's viewport grid. It owns the GL
// context it draws with; it clears to its parent's background colour, so an empty viewport
// blends into the window, and shows the picture its source hands it centred, one picture
// pixel per display pixel. The main window binds its mouse handlers on the canvas itself,
// since mouse events do not travel up to the frame.

#include <wx/glcanvas.h>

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

class GLCanvas : public wxGLCanvas {
public:
    // fsaa_samples: the multisample count the start-up's OpenGL test found (0: none).
    GLCanvas(wxFrame* parent, app_manager_t* application, int fsaa_samples);
    ~GLCanvas() override;

    app_manager_t* application() const { return app_manager; }

    // Where each paint takes the picture from (called on the GUI thread); none: nothing
    // but the background is drawn.
    void set_picture_source(std::function<canvas_picture_t()> source);

    // Makes the canvas's context current and draws one frame (paint does the same).
    void draw();

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    void draw_picture(const canvas_picture_t& picture, const wxSize& viewport);

    app_manager_t* app_manager;
    std::unique_ptr<wxGLContext> context;
    std::function<canvas_picture_t()> picture_source;
    unsigned texture = 0;
};

} // namespace app
