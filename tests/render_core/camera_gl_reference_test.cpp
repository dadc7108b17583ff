// The camera's view and projection matrices against Mesa's gluLookAt and glFrustum,
// read back from a GLX context (run under Xvfb when there is no display).

#include "camera_test_support.h"

#include "camera/film_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

using namespace camera_test;
namespace p = scenix::params;

namespace {

// A current GLX context on an unmapped window of the default display.
class gl_context {
public:
    // Each step returns early on failure and leaves the later members at their defaults, so the
    // destructor frees only what was created. A context counts as current only when it was created
    // and glXMakeCurrent succeeded.
    gl_context()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        // GLX_RGBA asks for a true-colour visual; None ends the attribute list.
        int attributes[] = {GLX_RGBA, None};
        XVisualInfo* visual = glXChooseVisual(m_display, DefaultScreen(m_display), attributes);
        if (!visual)
            return;
        const Window root = RootWindow(m_display, visual->screen);
        XSetWindowAttributes swa{};
        // A colormap for the chosen visual, passed through CWColormap, lets the window use a
        // visual other than the root's.
        swa.colormap = XCreateColormap(m_display, root, visual->visual, AllocNone);
        // The 16x16 window is never mapped; it exists only as a drawable the context can be made
        // current on.
        m_window = XCreateWindow(m_display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput, visual->visual,
                                 CWColormap, &swa);
        // The last argument asks for direct rendering. The visual info is freed right after, since
        // nothing later uses it.
        m_context = glXCreateContext(m_display, visual, nullptr, True);
        XFree(visual);
        m_current = m_context && glXMakeCurrent(m_display, m_window, m_context);
    }
    ~gl_context()
    {
        // The context is released before it is destroyed, and the window is destroyed before the
        // display connection is closed.
        if (m_context) {
            glXMakeCurrent(m_display, None, nullptr);
            glXDestroyContext(m_display, m_context);
        }
        if (m_window)
            XDestroyWindow(m_display, m_window);
        if (m_display)
            XCloseDisplay(m_display);
    }
    // Lets SetUp tell "no display" (skip the test) apart from "display but no context" (fail the
    // test).
    bool has_display() const { return m_display != nullptr; }
    bool current() const { return m_current; }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
    GLXContext m_context = nullptr;
    bool m_current = false;
};

// A double-precision vector, so the reference look-at is built from the same doubles that are
// handed to gluLookAt.
struct vec3d {
    double x, y, z;
};
vec3d sub(vec3d a, vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3d cross(vec3d a, vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
vec3d unit(vec3d a)
{
    // There is no check for a zero length; the rows never pass equal eye and centre or an up
    // parallel to the view.
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / l, a.y / l, a.z / l};
}

// The camera placement that looks from `eye` at `centre` with `up` upwards.
math::affine look_at(vec3d eye, vec3d centre, vec3d up)
{
    // z points from the centre back to the eye, so the camera looks down its -z, the convention
    // gluLookAt uses. x = up × z, and y = z × x is already a unit vector because z and x are
    // orthonormal. For eye 0 and centre (0, 0, -1) this gives the identity axes.
    const vec3d z = unit(sub(eye, centre));
    const vec3d x = unit(cross(up, z));
    const vec3d y = cross(z, x);
    // The columns are the camera's x, y and z axes (w = 0) and the eye position (w = 1), narrowed
    // to float for the render core.
    return placement(simd::float4(float(x.x), float(x.y), float(x.z), 0), simd::float4(float(y.x), float(y.y), float(y.z), 0),
                     simd::float4(float(z.x), float(z.y), float(z.z), 0),
                     simd::float4(float(eye.x), float(eye.y), float(eye.z), 1));
}

class CameraGlReference : public testing::Test {
protected:
    // With DISPLAY set but no connection the run fails, since a display was expected. Without
    // DISPLAY the test is skipped.
    void SetUp() override
    {
        if (!gl.has_display()) {
            if (std::getenv("DISPLAY"))
                FAIL() << "cannot open the X display " << std::getenv("DISPLAY");
            GTEST_SKIP() << "no X display: run under xvfb-run";
        }
        ASSERT_TRUE(gl.current()) << "no current GLX context";
    }
    // The fixture constructor builds this member before SetUp runs, so SetUp can inspect the
    // context.
    gl_context gl;
};

} // namespace

TEST_F(CameraGlReference, ViewMatrixEqualsGluLookAt)
{
    // The rows include a z-up camera looking along +y and an up vector that is not perpendicular
    // to the view; gluLookAt and look_at both orthogonalise it through cross products.
    struct row {
        vec3d eye, centre, up;
    } rows[] = {
        {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}},
        {{-4, 1.5, 2}, {1, -0.5, -3}, {0, 1, 0}},
        {{0.5, -2, 1}, {0.5, 3, 1}, {0, 0, 1}},  // looking along +y with z up
        {{2, 2, -2}, {-1, 0, 1}, {0.3, 1, 0.1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "eye " << r.eye.x << " " << r.eye.y << " " << r.eye.z);
        // gluLookAt multiplies the current matrix, so it has to be reset to identity first.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(r.eye.x, r.eye.y, r.eye.z, r.centre.x, r.centre.y, r.centre.z, r.up.x, r.up.y, r.up.z);
        double expected[16];
        // GL returns the matrix column-major, the same layout get_view_matrix writes.
        glGetDoublev(GL_MODELVIEW_MATRIX, expected);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // Default lens parameters with one placement sample.
        const auto cam = make_camera({}, {look_at(r.eye, r.centre, r.up)});
        double m[16];
        ASSERT_TRUE(cam.camera->get_view_matrix(0, m));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], expected[i], 1e-6) << "entry " << i;
    }
}

TEST_F(CameraGlReference, ProjectionMatrixEqualsGlFrustum)
{
    // The rows cover several aspects, a portrait picture, a shifted and scaled film window, and a
    // range of near/far pairs.
    struct row {
        const char* name;
        plexo::any_map params;
        int width, height;
        double near, far;
    } rows[] = {
        {"fov 30, 2:1", {{p::_fov_, boost::any(30.0f)}}, 200, 100, 0.1, 100},
        {"fov 65, 4:3", {{p::_fov_, boost::any(65.0f)}}, 640, 480, 1, 1000},
        {"shifted and scaled",
         {{p::_fov_, boost::any(50.0f)}, {p::_center_, boost::any(scenix::math::vec2f(0.4f, -0.3f))},
          {p::_scale_, boost::any(0.6f)}},
         300, 500, 0.5, 20},
        {"portrait, fov 10", {{p::_fov_, boost::any(10.0f)}}, 90, 160, 2, 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto cam = make_camera(r.params);
        update(cam, r.width, r.height);
        double m[16];
        ASSERT_TRUE(cam.camera->get_projection_matrix(0, r.near, r.far, m));

        // The film window holds bounds at unit distance from the eye; time 0 and width/height give
        // the aspect, e.g. 300/500 = 0.6.
        const film_window_t w = film_window(r.params, 0, float(r.width) / float(r.height));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // glFrustum takes its bounds on the near plane, so each unit-distance bound is scaled by
        // near.
        glFrustum(w.left * r.near, w.right * r.near, w.bottom * r.near, w.top * r.near, r.near, r.far);
        double expected[16];
        glGetDoublev(GL_PROJECTION_MATRIX, expected);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], expected[i], 1e-6 * std::max(1.0, std::fabs(expected[i]))) << "entry " << i;
    }
}
