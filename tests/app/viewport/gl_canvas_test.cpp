// The viewport canvas drawn into its back buffer and read back with glReadPixels: image
// placement and orientation, the black frame, channel flags, the alpha checkerboard, the
// selection glow, tiny canvases and gizmo picking. The same tests run at display scale 2,
// where every size is in physical pixels.

#include "app/viewport/gl_canvas.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <cmath>
#include <cstdlib>

namespace {

const wxColour background(40, 80, 120);

struct rgb_t {
    int r, g, b;
};

// Collects what is logged, so that a GL error shows up as a failed expectation.
class log_collector_t : public wxLog {
public:
    std::vector<wxString> messages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { messages.push_back(msg); }
};

// A 64 x 48 RGBA render whose pixels are all different: (x * 3, y * 5, 200, alpha).
std::vector<std::uint32_t> gradient(int w, int h, unsigned char alpha)
{
    std::vector<std::uint32_t> pixels(std::size_t(w) * h);
    auto* bytes = reinterpret_cast<unsigned char*>(pixels.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = bytes + 4 * (std::size_t(y) * w + x);
            p[0] = static_cast<unsigned char>(x * 3);
            p[1] = static_cast<unsigned char>(y * 5);
            p[2] = 200;
            p[3] = alpha;
        }
    return pixels;
}

class GLCanvasTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxPoint(50, 50), wxDefaultSize, wxBORDER_NONE);
        frame->SetBackgroundColour(background);
        canvas = new app::GLCanvas(frame, nullptr, 0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(canvas, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return canvas->IsShownOnScreen(); }));
        resize_gl(200, 200);
        old_log = wxLog::SetActiveTarget(&log);
    }
    void TearDown() override
    {
        wxLog::SetActiveTarget(old_log);
        // The source may point at pixels of the test body, gone by now; the paints while
        // the frame goes must not read them.
        canvas->set_frame_source({});
        wxtest::destroy_now(frame);
    }

    // Sizes the canvas to w x h GL pixels (logical pixels times the display scale).
    void resize_gl(int w, int h)
    {
        const double scale = canvas->GetContentScaleFactor();
        frame->SetClientSize(int(std::lround(w / scale)), int(std::lround(h / scale)));
        wxtest::wait_until([&] { return canvas->gl_size() == wxSize(w, h); }, 3000);
        wxtest::pump(100);
    }

    // Shows `pixels` (w x h) at 1:1, centred, with these flags and mask.
    void show(int w, int h, unsigned long long flags, const std::uint8_t* mask = nullptr)
    {
        image = gradient(w, h, 255);
        canvas->set_frame_source([this, w, h, flags, mask](const auto& draw) {
            app::canvas_frame_t f;
            f.framebuffer = pixels ? pixels->data() : image.data();
            f.framebuffer_size[0] = w;
            f.framebuffer_size[1] = h;
            f.channel_flags = flags;
            f.selection_mask = mask;
            f.selection_mask_size[0] = w;
            f.selection_mask_size[1] = h;
            f.render_resolution[0] = w;
            f.render_resolution[1] = h;
            app::image_layout_input_t in;
            in.render_width = w;
            in.render_height = h;
            const wxSize size = canvas->gl_size();
            in.canvas_width = size.x;
            in.canvas_height = size.y;
            f.image_rect = app::image_rect(in);
            draw(f);
        });
    }

    void read()
    {
        shot = canvas->draw_and_read(width, height);
        ASSERT_EQ(shot.size(), std::size_t(width) * height * 3);
    }

    // GL coordinates: x from the left, y from the bottom.
    rgb_t at(int x, int y) const
    {
        const unsigned char* p = &shot[3 * (std::size_t(y) * width + x)];
        return {p[0], p[1], p[2]};
    }

    static bool near(const rgb_t& a, const rgb_t& b, int tolerance = 1)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }

    int gl_errors() const
    {
        int n = 0;
        for (const wxString& m : log.messages)
            n += m.Contains("OpenGL error");
        return n;
    }

    wxFrame* frame = nullptr;
    app::GLCanvas* canvas = nullptr;
    log_collector_t log;
    wxLog* old_log = nullptr;
    std::vector<std::uint32_t> image;
    const std::vector<std::uint32_t>* pixels = nullptr; // overrides `image` when set
    std::vector<unsigned char> shot;
    int width = 0, height = 0;
};

const rgb_t bg{background.Red(), background.Green(), background.Blue()};

TEST_F(GLCanvasTest, WithoutAFrameOnlyTheParentsBackground)
{
    read();
    ASSERT_EQ(width, 200);
    int off = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            off += !near(at(x, y), bg);
    EXPECT_EQ(off, 0);

    // It follows the parent's colour, not one taken at construction.
    frame->SetBackgroundColour(wxColour(200, 190, 10));
    read();
    EXPECT_TRUE(near(at(100, 100), {200, 190, 10}));
}

TEST_F(GLCanvasTest, RenderSitsCentredInsideABlackFrameFirstRowOnTop)
{
    show(64, 48, 7);
    read();
    ASSERT_EQ(width, 200);
    ASSERT_EQ(height, 200);
    // The image's lower-left corner at (68, 76); its first row is the top one.
    const auto* src = reinterpret_cast<const unsigned char*>(image.data());
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned char* p = src + 4 * (std::size_t(y) * 64 + x);
            wrong += !near(at(68 + x, 76 + 47 - y), {p[0], p[1], p[2]});
        }
    EXPECT_EQ(wrong, 0);
    const rgb_t black{0, 0, 0};
    for (int x = 67; x <= 132; ++x) {
        EXPECT_TRUE(near(at(x, 75), black)) << x;
        EXPECT_TRUE(near(at(x, 124), black)) << x;
    }
    for (int y = 75; y <= 124; ++y) {
        EXPECT_TRUE(near(at(67, y), black)) << y;
        EXPECT_TRUE(near(at(132, y), black)) << y;
    }
    for (const auto& p : {std::pair{66, 100}, {133, 100}, {100, 74}, {100, 125}, {0, 0}, {199, 199}})
        EXPECT_TRUE(near(at(p.first, p.second), bg)) << p.first << "," << p.second;
}

TEST_F(GLCanvasTest, ChannelFlagsAndTheAlphaCheckerboard)
{
    // Red only: green and blue go black.
    show(64, 48, 1);
    read();
    const rgb_t red_only = at(68 + 40, 76 + 47 - 20);
    EXPECT_NEAR(red_only.r, 40 * 3, 1);
    EXPECT_EQ(red_only.g, 0);
    EXPECT_EQ(red_only.b, 0);

    // A fully transparent render with alpha shown: the 255/160 checkerboard in 12-pixel
    // squares from the rectangle's lower-left corner.
    const std::vector<std::uint32_t> clear = gradient(64, 48, 0);
    pixels = &clear;
    show(64, 48, 15);
    read();
    for (int j = 0; j < 48; j += 3)
        for (int i = 0; i < 64; i += 3) {
            const bool light = (i % 24 < 12) == (j % 24 < 12);
            const bool on_edge = i % 12 == 0 || i % 12 == 11 || j % 12 == 0 || j % 12 == 11;
            if (on_edge)
                continue; // linear filtering may blend the two neighbours there
            const int v = light ? 255 : 160;
            EXPECT_TRUE(near(at(68 + i, 76 + j), {v, v, v})) << i << "," << j;
        }

    // Alpha ignored (7): the transparent pixels show their colour.
    show(64, 48, 7);
    read();
    EXPECT_TRUE(near(at(68 + 10, 76 + 47), {30, 0, 200}));
}

TEST_F(GLCanvasTest, SelectionGlowHugsTheBorderOfTheMask)
{
    const std::vector<std::uint32_t> grey(64 * 48, 0xff646464u); // (100, 100, 100), opaque
    pixels = &grey;
    // A selected 20 x 16 block at mask x 22..41, y 16..31.
    std::vector<std::uint8_t> mask(64 * 48, 0);
    for (int y = 16; y < 32; ++y)
        for (int x = 22; x < 42; ++x)
            mask[std::size_t(y) * 64 + x] = 255;
    show(64, 48, 7, mask.data());
    read();
    // Pixels from the block's edge ring: the rows and columns on both sides of its border
    // (the last selected and the first unselected one) are 0, Chebyshev distance beyond.
    auto distance = [](int x, int y) {
        const bool inside = x >= 22 && x <= 41 && y >= 16 && y <= 31;
        if (inside)
            return std::min(std::min(x - 22, 41 - x), std::min(y - 16, 31 - y));
        const int dx = x < 22 ? 21 - x : (x > 41 ? x - 42 : 0);
        const int dy = y < 16 ? 15 - y : (y > 31 ? y - 32 : 0);
        return std::max(dx, dy);
    };
    int glowing = 0, stray = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const rgb_t p = at(68 + x, 76 + 47 - y);
            const bool tinted = p.r - p.b > 3; // yellow over grey raises red and green over blue
            if (distance(x, y) > 3)
                stray += !near(p, {100, 100, 100});
            else if (tinted)
                ++glowing;
        }
    EXPECT_EQ(stray, 0) << "glow farther than 3 pixels from the border";
    EXPECT_GT(glowing, 2 * (20 + 16)) << "no glow along the border";
    EXPECT_TRUE(near(at(68 + 32, 76 + 47 - 24), {100, 100, 100})) << "the block's middle is not tinted";
}

TEST_F(GLCanvasTest, TinyCanvasesDrawOnlyTheBackgroundWithoutGLErrors)
{
    show(64, 48, 7);
    // Logical sizes: each stays under 3 GL pixels across at display scale 1 and 2.
    for (const wxSize& size : {wxSize(0, 0), wxSize(1, 1), wxSize(1, 40)}) {
        frame->SetClientSize(size);
        wxtest::pump(100);
        canvas->Refresh(false);
        canvas->Update();
        int w = 0, h = 0;
        const std::vector<unsigned char> small = canvas->draw_and_read(w, h);
        EXPECT_LT(std::min(w, h), 3);
        for (std::size_t i = 0; i + 2 < small.size(); i += 3)
            EXPECT_TRUE(near({small[i], small[i + 1], small[i + 2]}, bg)) << size.x << "x" << size.y;
    }
    resize_gl(200, 200);
    read();
    EXPECT_TRUE(near(at(67, 100), {0, 0, 0})) << "the frame is back";
    EXPECT_EQ(gl_errors(), 0);
}

// A camera at (0, 0, 10) looking down -z with a 60-degree square frustum.
bool camera(double n, double f, double view[16], double projection[16])
{
    const double v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    const double c = 1 / std::tan(30 * 3.14159265358979 / 180);
    const double p[16] = {c, 0, 0, 0, 0, c, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0};
    std::copy(v, v + 16, view);
    std::copy(p, p + 16, projection);
    return true;
}

TEST_F(GLCanvasTest, PickGizmoFindsTheHandleUnderThePoint)
{
    show(64, 48, 7);
    canvas->set_camera_source(camera);
    auto gizmo = std::make_shared<app::gizmo_state_t>();
    double view[16], projection[16];
    camera(0.1, 1000, view, projection);
    const int viewport[4] = {0, 0, 1024, 1024};
    ASSERT_TRUE(gizmo->update_projection(view, projection, viewport, 1));
    app::gizmo_vec3_t hit{-7, -7, -7, 0};
    EXPECT_EQ(canvas->pick_gizmo({0.5f, 0.5f}, hit), -1) << "no gizmo yet";
    canvas->set_gizmo(gizmo);

    // Just inside the x arrow's head, near its tip at 1.8 gizmo units.
    const float s = float(gizmo->scale);
    const app::gizmo_vec2_t tip = gizmo->project({1.7f * s, 0, 0, 0});
    EXPECT_EQ(canvas->pick_gizmo(tip, hit), 0);
    EXPECT_NEAR(hit[0], 1.7f * s, 0.1f * s);
    EXPECT_NEAR(hit[2], 0, 0.2f * s);

    const app::gizmo_vec2_t cube = gizmo->project({0, 1.95f * s, 0, 0});
    EXPECT_EQ(canvas->pick_gizmo(cube, hit), 9);

    hit = {-7, -7, -7, 0};
    EXPECT_EQ(canvas->pick_gizmo({0.05f, 0.05f}, hit), -1);
    EXPECT_EQ(hit[0], -7) << "a miss leaves the hit alone";
    EXPECT_EQ(gl_errors(), 0);

    // Without camera matrices nothing can be picked.
    canvas->set_camera_source([](double, double, double*, double*) { return false; });
    EXPECT_EQ(canvas->pick_gizmo(tip, hit), -1);
}

} // namespace
