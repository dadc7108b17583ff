// GLEW must come before any other GL header, the canvas's own included.
#include <GL/glew.h>

#include "app/viewport/gl_canvas.h"

#include "app/core/application/app_manager.h"
#include "app/viewport/gl_util.h"

#include <GL/glu.h>

#include <wx/dcclient.h>
#include <wx/frame.h>

namespace app {

namespace {

// Anything smaller has no room for the image inside its frame.
constexpr int smallest_drawn_side = 3;

// Four corners in the current matrices, counter-clockwise when x1 > x0 and y1 > y0.
void quad(double x0, double y0, double x1, double y1)
{
    glBegin(GL_QUADS);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
}

// The render-resolution quad with a texture of (tw, th) texels, its first row at the top.
void textured_quad_flipped(double rw, double rh, double tw, double th)
{
    // Rectangle-texture coordinates are in texels, so the quad spans the whole texture. The bottom
    // vertices (y = 0 under push_ortho) take row th, the texture's last row.
    glBegin(GL_QUADS);
    glTexCoord2d(0, th);
    glVertex2d(0, 0);
    glTexCoord2d(tw, th);
    glVertex2d(rw, 0);
    glTexCoord2d(tw, 0);
    glVertex2d(rw, rh);
    glTexCoord2d(0, 0);
    glVertex2d(0, rh);
    glEnd();
}

// The same quad with texture coordinates equal to the vertices (a frame buffer's texels).
void textured_quad_identity(double rw, double rh)
{
    // Used for the blur passes, whose source textures are sized by resize_selection_fbos(rw, rh).
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2d(0, 0);
    glTexCoord2d(rw, 0);
    glVertex2d(rw, 0);
    glTexCoord2d(rw, rh);
    glVertex2d(rw, rh);
    glTexCoord2d(0, rh);
    glVertex2d(0, rh);
    glEnd();
}

// One unit per render pixel, with the origin at the lower left. Leaves the modelview matrix
// current; pair it with pop_projection.
void push_ortho(double w, double h)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void pop_projection()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

// The attribute list is built from fsaa_samples. wxWANTS_CHARS lets the canvas receive keys such
// as Tab that would otherwise move focus.
GLCanvas::GLCanvas(wxFrame* parent, app_manager_t* application, int fsaa_samples)
    : wxGLCanvas(parent, wxID_ANY, make_gl_attributes(fsaa_samples).data(), wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, "GLCanvas"),
      app_manager(application), context(std::make_unique<GLContext>(this))
{
    Bind(wxEVT_PAINT, &GLCanvas::OnPaint, this);
    // Painting happens only in OnPaint; erase is bound to a no-op.
    Bind(wxEVT_ERASE_BACKGROUND, &GLCanvas::OnEraseBackground, this);
}

// The GL objects go with the context.
GLCanvas::~GLCanvas() = default;

void GLCanvas::set_frame_source(canvas_frame_source_t source)
{
    frame_source = std::move(source);
    // Refresh(false) queues a repaint without erasing, so the new source shows at the next paint.
    Refresh(false);
}

void GLCanvas::set_camera_source(camera_matrices_source_t source) { camera_source = std::move(source); }

// The state is shared; draw and pick_gizmo only read it, through its const methods.
void GLCanvas::set_gizmo(const std::shared_ptr<gizmo_state_t>& state) { gizmo = state; }

// Client size is in logical pixels; the content scale converts to GL pixels, rounded to nearest:
// 800 at scale 1.5 becomes 1200.
wxSize GLCanvas::gl_size() const
{
    const double scale = GetContentScaleFactor();
    const wxSize size = GetClientSize();
    return {int(size.x * scale + 0.5), int(size.y * scale + 0.5)};
}

bool GLCanvas::make_current()
{
    // Fails while the canvas is hidden, the context is not OK, or SetCurrent fails; init_gl runs
    // after each successful switch.
    if (!IsShownOnScreen() || !context->IsOK() || !SetCurrent(*context))
        return false;
    context->init_gl();
    return true;
}

bool GLCanvas::camera_matrices(double near_plane, double far_plane, double view[16], double projection[16]) const
{
    // A camera source set by the owner takes precedence over the renderer.
    if (camera_source)
        return camera_source(near_plane, far_plane, view, projection);
    if (!app_manager || !app_manager->renderer)
        return false;
    const float t = app_manager->get_current_time();
    double v[16], p[16];
    // The outputs are written only when both matrices came back, so a failure leaves the caller's
    // arrays as they were.
    if (!app_manager->renderer->get_view_matrix(t, v) ||
        !app_manager->renderer->get_projection_matrix(t, near_plane, far_plane, p))
        return false;
    std::copy(v, v + 16, view);
    std::copy(p, p + 16, projection);
    return true;
}

void GLCanvas::draw()
{
    const wxSize size = gl_size();
    // At least 1 x 1, so a collapsed canvas still has a valid viewport.
    glViewport(0, 0, std::max(size.x, 1), std::max(size.y, 1));
    const wxColour background = GetParent()->GetBackgroundColour();
    // The clear colour follows the parent's background.
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f, 1.0f);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A canvas squeezed below 3 x 3 pixels shows only its background: no empty viewport.
    if (frame_source && size.x >= smallest_drawn_side && size.y >= smallest_drawn_side)
        frame_source([this](const canvas_frame_t& frame) { draw_frame(frame); });
    check_gl_error();
}

void GLCanvas::draw_frame(const canvas_frame_t& frame)
{
    const image_rect_t& rect = frame.image_rect;
    // Nothing is drawn for an empty image rectangle or a zero render resolution, which push_ortho
    // would turn into a degenerate projection.
    if (rect.width <= 0 || rect.height <= 0 || frame.render_resolution[0] <= 0 || frame.render_resolution[1] <= 0)
        return;
    // The 2D layers draw in order without depth, each covering the one before. draw_gizmo and
    // draw_debug_views then load their own matrices.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    draw_border_and_checker(rect);
    draw_image(frame);
    draw_selection_glow(frame);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    draw_gizmo();
    draw_debug_views(frame);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

void GLCanvas::draw_border_and_checker(const image_rect_t& rect)
{
    // The frame: a black rectangle one pixel larger on every side, then the image area over it.
    glViewport(rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glColor3f(0, 0, 0);
    // With identity projection and modelview, quad(-1, -1, 1, 1) fills the current viewport, so
    // the black quad shows as a one-pixel frame around the image.
    quad(-1, -1, 1, 1);

    // One checker period per 24 screen pixels, anchored at the rectangle's lower-left corner.
    glViewport(rect.x, rect.y, rect.width, rect.height);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // Texture coordinate 1 becomes width / checker_size across the image: a width of 480 with a
    // checker_size of 24 reads 20.
    glScaled(double(rect.width) / context->checker_size, double(rect.height) / context->checker_size, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, context->checker_texture);
    // MODULATE with white leaves the checker texture's colours unchanged.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0);
    glVertex2d(-1, -1);
    glTexCoord2d(1, 0);
    glVertex2d(1, -1);
    glTexCoord2d(1, 1);
    glVertex2d(1, 1);
    glTexCoord2d(0, 1);
    glVertex2d(-1, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    // Pops the projection pushed at the start. The viewport stays at the image rectangle, which
    // draw_image relies on.
    pop_projection();
}

void GLCanvas::draw_image(const canvas_frame_t& frame)
{
    // Without pixels the checker stays visible.
    if (!frame.framebuffer || frame.framebuffer_size[0] <= 0 || frame.framebuffer_size[1] <= 0)
        return;
    const double rw = frame.render_resolution[0], rh = frame.render_resolution[1];
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, context->framebuffer_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The frame is uploaded again on each draw. The texture takes the framebuffer size, which may
    // differ from the render resolution.
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, frame.framebuffer_size[0], frame.framebuffer_size[1], 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, frame.framebuffer);
    // The viewport is still the image rectangle, so render pixels are stretched to fill it.
    push_ortho(rw, rh);
    const unsigned long long flags = frame.channel_flags;
    // Bits 1, 2 and 4 pass red, green and blue through MODULATE; with flags 5, green is dropped.
    // Bit 8 blends by alpha so the checker shows through.
    glColor3f(flags & 1 ? 1.0f : 0.0f, flags & 2 ? 1.0f : 0.0f, flags & 4 ? 1.0f : 0.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (flags & 8) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    textured_quad_flipped(rw, rh, frame.framebuffer_size[0], frame.framebuffer_size[1]);
    pop_projection();
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
    // Blending is switched off whether or not bit 8 turned it on.
    glDisable(GL_BLEND);
}

void GLCanvas::draw_selection_glow(const canvas_frame_t& frame)
{
    if (!frame.selection_mask || frame.selection_mask_size[0] <= 0 || frame.selection_mask_size[1] <= 0 ||
        !context->selection_program)
        return;
    const int rw = frame.render_resolution[0], rh = frame.render_resolution[1];
    const image_rect_t& rect = frame.image_rect;
    // Called on each draw with the render resolution, before either frame buffer is bound.
    context->resize_selection_fbos(rw, rh);

    // Edges of the mask at render resolution.
    glBindFramebuffer(GL_FRAMEBUFFER, context->selection_fbos[0]);
    push_ortho(rw, rh);
    // The frame-buffer passes work at render resolution, not at the image rectangle's size.
    glViewport(0, 0, rw, rh);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, context->selection_mask_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_LUMINANCE, frame.selection_mask_size[0], frame.selection_mask_size[1], 0,
                 GL_LUMINANCE, GL_UNSIGNED_BYTE, frame.selection_mask);
    // The mask texture is read through selection_program into selection_fbos[0].
    glUseProgram(context->selection_program);
    textured_quad_flipped(rw, rh, frame.selection_mask_size[0], frame.selection_mask_size[1]);

    // Blurred across, then down, and laid over the image as yellow.
    glBindFramebuffer(GL_FRAMEBUFFER, context->selection_fbos[1]);
    // Pass two reads pass one's result and writes into selection_fbos[1].
    glBindTexture(GL_TEXTURE_RECTANGLE, context->selection_fbo_textures[0]);
    glUseProgram(context->hblur_program);
    textured_quad_identity(rw, rh);

    // Back to the window for the last pass, in the image rectangle and alpha-blended over the
    // image.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(rect.x, rect.y, rect.width, rect.height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_RECTANGLE, context->selection_fbo_textures[1]);
    glUseProgram(context->vblur_program);
    textured_quad_identity(rw, rh);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_BLEND);
    // Pops the projection pushed for the first pass.
    pop_projection();
}

// The camera's view, and a projection whose depth range fits the gizmo tightly.
bool GLCanvas::gizmo_matrices(double view[16], double projection[16]) const
{
    double near_plane = 0, far_plane = 0, unused[16];
    // The first call only supplies the view, which get_depth_range needs to place the gizmo; its
    // projection is discarded.
    if (!camera_matrices(0.1, 1000, view, unused))
        return false;
    // Uses the scale from the gizmo's last update_projection; both callers check that gizmo is
    // set.
    gizmo->get_depth_range(view, near_plane, far_plane);
    // The second call asks for a projection whose planes hug the gizmo, so the gizmo's depth test
    // spans only its own extent.
    return camera_matrices(near_plane, far_plane, view, projection);
}

void GLCanvas::draw_gizmo()
{
    // Drawn in the viewport draw_frame left, the image rectangle. Both matrix stacks are restored
    // afterwards.
    if (!gizmo)
        return;
    double view[16], projection[16];
    if (!gizmo_matrices(view, projection))
        return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(view);
    gizmo->draw(false);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

int GLCanvas::pick_gizmo(const gizmo_vec2_t& point, gizmo_vec3_t& hit)
{
    // Draws the gizmo in pick colours into the back buffer's lower-left 4 x 4 pixels. Returns the
    // first handle id found there and puts its world point in `hit`; returns -1 when no handle
    // shows or nothing could be drawn.
    if (!gizmo || !make_current())
        return -1;
    // Black clears to -1 under decode_pick_id.
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glViewport(0, 0, 4, 4);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double view[16], projection[16];
    if (!gizmo_matrices(view, projection))
        return -1;

    // The 4 x 4 target shows a 4 x 4 window of a virtual 1024 x 1024 view around the point.
    GLint virtual_viewport[4] = {0, 0, 1024, 1024};
    // Converts image fractions (y from the top) to the virtual view's window coordinates: point
    // (0.5, 0.25) gives (512, 768).
    const double wx = point[0] * 1024.0, wy = (1 - point[1]) * 1024.0;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // gluPickMatrix widens the 4 x 4 region around (wx, wy) to fill the viewport, itself 4 x 4,
    // ahead of the camera projection.
    gluPickMatrix(wx, wy, 4, 4, virtual_viewport);
    glMultMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(view);
    gizmo->draw(true);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    unsigned char colours[16 * 3];
    float depths[16];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 4, 4, GL_RGB, GL_UNSIGNED_BYTE, colours);
    // Depth is read too, so the hit point can be unprojected.
    glReadPixels(0, 0, 4, 4, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
    check_gl_error();
    // Scans from the bottom-left pixel, row by row; the first pixel showing a handle wins.
    for (int i = 0; i < 16; ++i) {
        const int id = decode_pick_id(colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]);
        if (id < 0)
            continue;
        double x = 0, y = 0, z = 0;
        // Unprojects the pick centre at that pixel's depth, through the same gizmo projection and
        // virtual viewport used for the pick.
        gluUnProject(wx, wy, depths[i], view, projection, virtual_viewport, &x, &y, &z);
        hit = {float(x), float(y), float(z), 0};
        return id;
    }
    return -1;
}

std::vector<unsigned char> GLCanvas::draw_and_read(int& width, int& height)
{
    // Zero sizes and an empty buffer are returned when the context cannot be made current.
    width = height = 0;
    if (!make_current())
        return {};
    draw();
    // Waits for the draw to finish before reading the back buffer.
    glFinish();
    const wxSize size = gl_size();
    width = size.x;
    height = size.y;
    // Tightly packed RGB rows, bottom row first: a 4 x 2 canvas gives 24 bytes.
    std::vector<unsigned char> pixels(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // A zero side leaves the buffer empty and skips the read.
    if (!pixels.empty())
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    check_gl_error();
    return pixels;
}

void GLCanvas::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this); // a paint handler must validate the region even when GL draws
    if (!make_current())
        return;
    // Draws, flushes and swaps; nothing is swapped when the context cannot be made current.
    draw();
    glFlush();
    SwapBuffers();
}

// GL covers the whole canvas; erasing first would only flicker.
void GLCanvas::OnEraseBackground(wxEraseEvent&) {}

namespace {

// Each point is drawn in world space at `size` pixels in the current colour.
void points(const std::vector<vorta::math::vec<float, 3>>& at, float size)
{
    glPointSize(size);
    glBegin(GL_POINTS);
    for (const auto& p : at)
        glVertex3f(p[0], p[1], p[2]);
    glEnd();
}

// The six faces, each wound so that culling shows the outside.
void box_faces(const vorta::math::box& b)
{
    const float x0 = b.lower[0], y0 = b.lower[1], z0 = b.lower[2];
    const float x1 = b.upper[0], y1 = b.upper[1], z1 = b.upper[2];
    // Six quads built from the box's lower and upper corners, one per face.
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, z0), glVertex3f(x0, y1, z0), glVertex3f(x1, y1, z0), glVertex3f(x1, y0, z0);
    glVertex3f(x1, y0, z1), glVertex3f(x1, y1, z1), glVertex3f(x0, y1, z1), glVertex3f(x0, y0, z1);
    glVertex3f(x0, y0, z0), glVertex3f(x0, y0, z1), glVertex3f(x0, y1, z1), glVertex3f(x0, y1, z0);
    glVertex3f(x1, y1, z0), glVertex3f(x1, y1, z1), glVertex3f(x1, y0, z1), glVertex3f(x1, y0, z0);
    glVertex3f(x0, y0, z0), glVertex3f(x1, y0, z0), glVertex3f(x1, y0, z1), glVertex3f(x0, y0, z1);
    glVertex3f(x0, y1, z0), glVertex3f(x0, y1, z1), glVertex3f(x1, y1, z1), glVertex3f(x1, y1, z0);
    glEnd();
}

} // namespace

void GLCanvas::draw_debug_views(const canvas_frame_t& frame)
{
    // With none of the views set there is nothing to draw and no camera query.
    if (!sd_tree_view && !c_tree_view && !light_bvh_view)
        return;
    double view[16], projection[16];
    // Wide planes keep the debug geometry from being clipped. These matrices are separate from the
    // gizmo's tight ones.
    if (!camera_matrices(0.1, 100000, view, projection))
        return;
    const image_rect_t& rect = frame.image_rect;
    glViewport(rect.x, rect.y, rect.width, rect.height);
    // Loads the camera into both stacks around `draw` and restores them after.
    const auto with_camera = [&](const std::function<void()>& draw) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadMatrixd(projection);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixd(view);
        draw();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    };
    if (sd_tree_view)
        with_camera([&] {
            glColor3f(1, 0, 0);
            points(sd_tree_view->get_leaf_centers(), 5);
        });
    if (c_tree_view)
        with_camera([&] {
            glColor3f(0, 0, 1);
            points(c_tree_view->get_points(), 8);
        });
    if (!light_bvh_view)
        return;
    // The image at half brightness, so that the boxes' red shows.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    push_ortho(frame.render_resolution[0], frame.render_resolution[1]);
    glEnable(GL_BLEND);
    // Destination times source colour, so each pixel keeps half its value.
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glColor3f(0.5f, 0.5f, 0.5f);
    quad(0, 0, frame.render_resolution[0], frame.render_resolution[1]);
    pop_projection();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    with_camera([&] {
        // Filled faces add up: where boxes overlap the red is brighter.
        glBlendFunc(GL_ONE, GL_ONE);
        // Culling is off so back faces add too. Depth testing is still off from draw_frame, so
        // every face counts: five overlapping faces sum to 0.5 red.
        glDisable(GL_CULL_FACE);
        glColor3f(0.1f, 0.f, 0.f);
        for (const vorta::math::box& b : light_bvh_view->get_boxes())
            box_faces(b);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // The second pass draws outlines in black with culling on, so only the edges of
        // front-facing faces are drawn.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor3f(0.f, 0.f, 0.f);
        for (const vorta::math::box& b : light_bvh_view->get_boxes())
            box_faces(b);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Culling is left off after the outline pass, and blending is turned off once the function
        // ends.
        glDisable(GL_CULL_FACE);
    });
    glDisable(GL_BLEND);
}

} // namespace app
