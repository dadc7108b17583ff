#include "app/viewport/gl_canvas.h"

#include "support/screenshot.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdlib>

namespace {

const wxColour background(40, 80, 120);

bool near(const wxColour& a, const wxColour& b, int tolerance = 2)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

wxColour pixel(const wxImage& image, const wxPoint& p)
{
    return {image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)};
}

// A picture whose left half is red, right half green, with a blue top row: where it lands
// and which way up it is can both be read off the screen.
app::canvas_picture_t test_picture(int w, int h)
{
    app::canvas_picture_t p{w, h, std::vector<unsigned char>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* rgb = &p.rgb[(std::size_t(y) * w + x) * 3];
            if (y == 0)
                rgb[2] = 255;
            else if (x < w / 2)
                rgb[0] = 255;
            else
                rgb[1] = 255;
        }
    return p;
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
        frame->SetClientSize(300, 200);
        frame->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return canvas->IsShownOnScreen(); }));
        wxtest::pump(200);
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    wxImage shot_of_canvas()
    {
        canvas->Refresh(false);
        canvas->Update();
        wxtest::pump(200);
        const wxImage shot = wxtest::screenshot();
        EXPECT_TRUE(shot.IsOk());
        return shot.IsOk() ? shot.GetSubImage(canvas->GetScreenRect()) : shot;
    }

    wxFrame* frame = nullptr;
    app::GLCanvas* canvas = nullptr;
};

TEST_F(GLCanvasTest, EmptyCanvasIsTheParentsBackground)
{
    const wxImage image = shot_of_canvas();
    ASSERT_EQ(image.GetSize(), wxSize(300, 200));
    int off = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            off += !near(pixel(image, {x, y}), background);
    EXPECT_EQ(off, 0);

    // It follows the parent's colour, not one taken at construction.
    frame->SetBackgroundColour(wxColour(200, 190, 10));
    EXPECT_TRUE(near(pixel(shot_of_canvas(), {150, 100}), wxColour(200, 190, 10)));
}

TEST_F(GLCanvasTest, PictureIsCentredOnePixelPerPixel)
{
    canvas->set_picture_source([] { return test_picture(100, 60); });
    const wxImage image = shot_of_canvas();
    ASSERT_EQ(image.GetSize(), wxSize(300, 200));
    // Picture at x 100..199, y 70..129; its top row (blue) at y 70.
    struct probe {
        wxPoint at;
        wxColour colour;
    };
    for (const probe& p : {probe{{100, 71}, *wxRED}, probe{{149, 129}, *wxRED}, probe{{150, 71}, wxColour(0, 255, 0)},
                           probe{{199, 129}, wxColour(0, 255, 0)}, probe{{120, 70}, *wxBLUE},
                           probe{{99, 100}, background}, probe{{200, 100}, background},
                           probe{{150, 69}, background}, probe{{150, 130}, background}, probe{{5, 5}, background}})
        EXPECT_TRUE(near(pixel(image, p.at), p.colour)) << p.at.x << "," << p.at.y << " shows "
                                                          << pixel(image, p.at).GetAsString(wxC2S_CSS_SYNTAX);
}

TEST_F(GLCanvasTest, LargerPictureIsClippedAroundItsCentre)
{
    canvas->set_picture_source([] { return test_picture(400, 300); });
    const wxImage image = shot_of_canvas();
    // Picture x from -50: the red/green edge (picture x 200) is at canvas x 150.
    EXPECT_TRUE(near(pixel(image, {149, 100}), *wxRED));
    EXPECT_TRUE(near(pixel(image, {150, 100}), wxColour(0, 255, 0)));
    EXPECT_TRUE(near(pixel(image, {0, 0}), *wxRED));
    EXPECT_TRUE(near(pixel(image, {299, 199}), wxColour(0, 255, 0)));
}

TEST_F(GLCanvasTest, BrokenPictureShowsOnlyTheBackground)
{
    canvas->set_picture_source([] {
        app::canvas_picture_t p = test_picture(50, 50);
        p.rgb.resize(10); // fewer bytes than the size claims
        return p;
    });
    EXPECT_TRUE(near(pixel(shot_of_canvas(), {150, 100}), background));
}

} // namespace
