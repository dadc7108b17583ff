#pragma once

// The viewport: an OpenGL canvas in the main window's viewport grid. It owns the GL
// context it draws with; with nothing to show it clears to its parent's background colour,
// so an empty viewport blends into the window. The main window binds its mouse handlers on
// the canvas itself, since mouse events do not travel up to the frame.

#include <wx/glcanvas.h>

#include <memory>

class wxFrame;

namespace app {

class app_manager_t;

class GLCanvas : public wxGLCanvas {
public:
    // fsaa_samples: the multisample count the start-up's OpenGL test found (0: none).
    GLCanvas(wxFrame* parent, app_manager_t* application, int fsaa_samples);
    ~GLCanvas() override;

    app_manager_t* application() const { return app_manager; }

    // Makes the canvas's context current and draws one frame (paint does the same).
    void draw();

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    app_manager_t* app_manager;
    std::unique_ptr<wxGLContext> context;
};

} // namespace app
