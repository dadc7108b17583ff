// The camera's world-to-camera matrix against GLU's own look-at, run on the display's
// OpenGL (Mesa under Xvfb): its sixteen floats are the model-view matrix GLU builds.

#include "app/core/camera/camera_view.h"

#include "support/wx_test.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <wx/glcanvas.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using scenix::math::vec3f;

TEST(LookAtMatrix, EqualsGluLookAt)
{
    // gluLookAt and glGetDoublev need a current GL context, so a real canvas and context are made
    // first.
    wxFrame* frame = wxtest::make_frame(wxSize(64, 64));
    const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, 0};
    auto* canvas = new wxGLCanvas(frame, wxID_ANY, attributes, wxPoint(0, 0), wxSize(64, 64));
    // The canvas must be on screen before SetCurrent can bind the context to its window.
    ASSERT_TRUE(wxtest::wait_until([&] { return canvas->IsShownOnScreen(); }));
    auto context = std::make_unique<wxGLContext>(canvas);
    ASSERT_TRUE(context->IsOK());
    ASSERT_TRUE(canvas->SetCurrent(*context));

    struct view_t {
        vec3f eye, target, up;
    };
    const view_t views[] = {
        {{500.f, 500.f, 500.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}},
        {{1.f, -2.f, 0.5f}, {3.f, 4.f, -1.f}, {0.2f, 1.f, 0.3f}},
        {{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}},
    };
    for (const view_t& v : views) {
        glMatrixMode(GL_MODELVIEW);
        // Starting from identity leaves the model-view matrix equal to GLU's look-at alone.
        glLoadIdentity();
        gluLookAt(v.eye[0], v.eye[1], v.eye[2], v.target[0], v.target[1], v.target[2], v.up[0], v.up[1], v.up[2]);
        GLdouble expected[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, expected);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        const scenix::matrix_t m = app::look_at_matrix(v.eye, v.target, v.up);
        // The sixteen floats of m.c are compared index for index with GL's column-major array, so
        // both must share one element order.
        const float* got = &m.c[0][0];
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-6 * std::max(1.0, std::abs(expected[i]))) << "element " << i;
    }
    // The context is released before its canvas's frame is destroyed.
    context.reset();
    wxtest::destroy_now(frame);
}

} // namespace
