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

// The picture's texture goes with the context.
GLCanvas::~GLCanvas() = default;

void GLCanvas::set_picture_source(std::function<canvas_picture_t()> source)
{
    picture_source = std::move(source);
    Refresh(false);
}

// One textured quad at the picture's size, centred in the viewport; what lies outside the
// canvas is clipped by the viewport.
void GLCanvas::draw_picture(const canvas_picture_t& picture, const wxSize& viewport)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < std::size_t(picture.width) * std::size_t(picture.height) * 3)
        return;
    if (!texture)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, picture.width, picture.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 picture.rgb.data());

    // Window pixels with y down, so the picture's first row is its top.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, viewport.x, viewport.y, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const int x0 = (viewport.x - picture.width) / 2, y0 = (viewport.y - picture.height) / 2;
    const int x1 = x0 + picture.width, y1 = y0 + picture.height;
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2i(x1, y0);
    glTexCoord2f(1, 1);
    glVertex2i(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2i(x0, y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLCanvas::draw()
{
    if (!IsShownOnScreen() || !context->IsOK() || !SetCurrent(*context))
        return;
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    const wxColour background = GetParent()->GetBackgroundColour();
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (picture_source)
        draw_picture(picture_source(), size);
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
