#include "app/viewport/gl_canvas.h"

#include "app/viewport/gl_util.h"

#include <wx/dcclient.h>
#include <wx/frame.h>

#include <GL/gl.h>

namespace app {

GLCanvas::GLCanvas(wxFrame* parent, app_manager_t* application, int fsaa_samples)
    : wxGLCanvas(parent, wxID_ANY, make_gl_attributes(fsaa_samples).data(), wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      app_manager(application), context(std::make_unique<wxGLContext>(this))
{
    Bind(wxEVT_PAINT, &GLCanvas::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &GLCanvas::OnEraseBackground, this);
}

GLCanvas::~GLCanvas() = default;

void GLCanvas::draw()
{
    if (!IsShownOnScreen() || !context->IsOK() || !SetCurrent(*context))
        return;
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    const wxColour background = GetParent()->GetBackgroundColour();
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    check_gl_error();
    SwapBuffers();
}

void GLCanvas::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this); // a paint handler must validate the region even when GL draws
    draw();
}

// GL covers the whole canvas; erasing first would only flicker.
void GLCanvas::OnEraseBackground(wxEraseEvent&) {}

} // namespace app
