/*
 * Exercises the library's preview popups: texture previews fed by a scripted host, thumbnail
 * previews built from image files written to a temporary folder, the application's own preview
 * host, and the video popup. test_host_t gives every popup a fixed line colour and em width, and
 * either a fixed DPI scale or a real window's. It returns whatever levels the test stored and
 * counts each request, so a test can check both the level shown and whether the scene was asked
 * again. Pictures are checked by painting a popup into a white memory bitmap or by grabbing it
 * from the screen, then reading pixels: the frame in line_colour at the middle of each side, and
 * the picture's grey, which grey_of ties to one mip level. Each fixture test gets a fresh frame
 * and host in SetUp, and TearDown destroys the frame.
 */
#include "app/library/image_thumbnail_item.h"
#include "app/library/popup_video.h"
#include "app/library/texture_preview.h"
#include "app/library/preview_host.h"
#include "app/library/thumbnail_preview.h"
#include "app/ui/ui_style.h"

#include "library_test_support.h"
#include "support/wx_test.h"

#include "imaging/tiled_image.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mediactrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

namespace gil = boost::gil;
using library_test::temp_folder_t;

// Differs from white and from every grey that grey_of yields, so a pixel matching it belongs to
// neither the background nor the picture.
const wxColour line_colour(10, 200, 30);

// The popups' view of the program: a fixed style, a DPI scale (or a real window's), and
// a render scene that answers with prepared levels and counts the questions.
struct test_host_t : app::preview_host_t {
    wxColour line_colour() const override { return ::line_colour; }
    int em_width() const override { return 40; }
    // With dpi_window set, the scale follows that window, as FollowsTheDisplayScale needs;
    // otherwise the fixed dpi value is returned.
    double dpi_scale_factor() const override { return dpi_window ? dpi_window->GetDPIScaleFactor() : dpi; }
    gilext::tiled_levels_t image_levels(const plexo::any_map&, const plexo::iptr<plexo::i_unknown_t>&) override
    {
        // Counted on every call, so a test can tell whether the popup reused its picture or asked
        // again.
        ++questions;
        // An empty levels is the no-image case, for which set_texture is expected to return false.
        return levels;
    }

    double dpi = 1.0;
    wxWindow* dpi_window = nullptr;
    int questions = 0;
    gilext::tiled_levels_t levels;
};

// Grey level of the mip level of that edge length, so a picture tells which level it shows.
unsigned char grey_of(int edge) { return static_cast<unsigned char>(20 + 10 * (__builtin_ctz(unsigned(edge)) % 20)); }

// A power-of-two chain from edge × edge down to 1 × 1, each level one grey.
gilext::tiled_levels_t chain(int edge)
{
    gilext::tiled_levels_t levels;
    // Halving down to 1 gives levels in descending size: 4096 yields 13 levels, from 4096 down to
    // 1. The level of edge 256 is filled with grey 20 + 10 × 8 = 100, since 256 has 8 trailing
    // zero bits.
    for (int e = edge; e >= 1; e /= 2) {
        gilext::tiled_image_of<gilext::gray8_pixel_t> level(e, e);
        gil::fill_pixels(gil::view(level), gilext::gray8_pixel_t(grey_of(e)));
        // Each level is wrapped in a shared any_tiled_image_t, the form image_levels returns.
        levels.push_back(boost::make_shared<gilext::any_tiled_image_t>(std::move(level)));
    }
    return levels;
}

wxColour pixel(const wxImage& image, const wxPoint& p)
{
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

// Draws through the popup's own paint method into a 24-bit bitmap of its client size, so the check
// needs no display; the white clear shows any area the popup leaves unpainted.
wxImage paint(app::PopupPreview* popup)
{
    wxBitmap target(popup->GetClientSize(), 24);
    {
        // The DC lives only in this block, so the bitmap is released from it before ConvertToImage
        // reads it.
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        popup->paint(dc);
    }
    return target.ConvertToImage();
}

// The one-pixel frame, tested at the middle of each side (the corners are blended).
void expect_frame(const wxImage& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    // For a 260 × 260 popup the samples are (130,0), (0,130), (259,130) and (130,259).
    for (const wxPoint p : {wxPoint(w / 2, 0), wxPoint(0, h / 2), wxPoint(w - 1, h / 2), wxPoint(w / 2, h - 1)}) {
        SCOPED_TRACE(wxString::Format("%d,%d", p.x, p.y).ToStdString());
        EXPECT_EQ(pixel(image, p), line_colour);
    }
}

// Logical size: a 512-pixel bitmap with scale factor 2 shows as 256 × 256, and that is what the
// popup's window size is compared against.
wxSize shown_size(const wxBitmap& bitmap) { return wxSize(int(bitmap.GetScaledWidth()), int(bitmap.GetScaledHeight())); }

// Two parameter maps that differ only in the file path, so switching between them counts as new
// parameters.
const plexo::any_map wood{{plexo::ustring("_file_path_"), plexo::ustring("wood.jpg")}};
const plexo::any_map stone{{plexo::ustring("_file_path_"), plexo::ustring("stone.jpg")}};

class Previews : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = wxtest::make_frame(wxSize(300, 200));
        host = std::make_shared<test_host_t>();
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    wxFrame* frame = nullptr;
    std::shared_ptr<test_host_t> host;
};

TEST_F(Previews, ATextureShowsItsLargestLevelWithinTheLimitInAFrameOfTheMargin)
{
    // 4096 is larger than any edge expected below, so the chosen level depends on the scale alone.
    host->levels = chain(4096);
    struct case_t {
        double dpi;
        int edge;
    };
    // The edge stays at 256 for scale 1.25 and doubles only at 2.0, while the picture's scale
    // factor always equals the DPI scale.
    for (const case_t c : {case_t{1.0, 256}, case_t{1.25, 256}, case_t{2.0, 512}}) {
        SCOPED_TRACE(c.dpi);
        host->dpi = c.dpi;
        auto* preview = new app::TexturePreview(frame, nullptr, host);
        // A margin of 2 on each side is the + 4 in the window size below.
        EXPECT_EQ(preview->margin(), 2);
        ASSERT_TRUE(preview->set_texture(wood, nullptr));
        EXPECT_EQ(preview->picture().GetSize(), wxSize(c.edge, c.edge));
        EXPECT_EQ(preview->picture().GetScaleFactor(), c.dpi);
        EXPECT_EQ(preview->GetSize(), shown_size(preview->picture()) + wxSize(4, 4));
        EXPECT_TRUE(preview->caption().empty());

        const wxImage painted = paint(preview);
        expect_frame(painted);
        const unsigned char g = grey_of(c.edge);
        // (2,2) is the first pixel inside the margin and width − 3 is the last; at scale 1 the
        // popup is 260 wide, so pixel 257 is the picture's last column, which shows the picture
        // filling the inner area exactly.
        EXPECT_EQ(pixel(painted, wxPoint(2, 2)), wxColour(g, g, g));
        EXPECT_EQ(pixel(painted, wxPoint(painted.GetWidth() - 3, painted.GetHeight() - 3)), wxColour(g, g, g));
        // Each case destroys its popup at once, so the next one starts without a previous picture.
        wxtest::destroy_now(preview);
    }
}

TEST_F(Previews, TheSameTextureAgainAsksTheSceneNothing)
{
    host->levels = chain(64);
    auto* preview = new app::TexturePreview(frame, nullptr, host);
    auto node = plexo::make_uany_map();
    auto other_node = plexo::make_uany_map();
    struct step_t {
        const char* name;
        const plexo::any_map& params;
        plexo::iptr<plexo::i_unknown_t> node;
        int questions;
    };
    // questions is cumulative. An equal copy of the map with the same node reuses the picture and
    // stays at 1. A different map raises it to 2, and a different node with the same map raises it
    // to 3, so both the parameters and the node identify the texture.
    const step_t steps[] = {
        {"first", wood, node, 1},
        {"same again", wood, node, 1},
        {"an equal copy of the parameters", plexo::any_map(wood), node, 1},
        {"other parameters", stone, node, 2},
        {"another node", stone, other_node, 3},
    };
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(preview->set_texture(s.params, s.node));
        EXPECT_EQ(host->questions, s.questions);
    }

    // No image: false, and the picture shown stays.
    const wxSize before = preview->picture().GetSize();
    host->levels.clear();
    // wood with node differs from the last step's stone with other_node, so the scene is still
    // asked (4), but nothing comes back.
    EXPECT_FALSE(preview->set_texture(wood, node));
    EXPECT_EQ(preview->picture().GetSize(), before);
    EXPECT_EQ(host->questions, 4);
}

TEST_F(Previews, FollowsTheDisplayScale)
{
    host->dpi_window = frame;
    host->levels = chain(4096);
    // When the run sets GDK_SCALE to 2, the frame must report that scale, so the 512 branch below
    // is really exercised in such a run.
    const char* scale = std::getenv("GDK_SCALE");
    if (scale && std::strcmp(scale, "2") == 0) {
        EXPECT_EQ(frame->GetDPIScaleFactor(), 2.0);
    }
    // 1.5 separates the scales the first test covers: 1.25 expects 256 and 2.0 expects 512.
    const int edge = frame->GetDPIScaleFactor() >= 1.5 ? 512 : 256;
    auto* preview = new app::TexturePreview(frame, nullptr, host);
    ASSERT_TRUE(preview->set_texture(wood, nullptr));
    EXPECT_EQ(preview->picture().GetSize(), wxSize(edge, edge));
    EXPECT_EQ(preview->GetSize(), shown_size(preview->picture()) + wxSize(4, 4));
    preview->Show();
    EXPECT_TRUE(wxtest::wait_until([&] { return preview->IsShownOnScreen(); }));
    // The popup repaints only through queued refreshes: wait for the first one.
    const unsigned char g = grey_of(edge);
    wxImage screen;
    // The screen is grabbed again until the centre shows the level's grey, because a single early
    // grab could come before the first queued repaint.
    EXPECT_TRUE(wxtest::wait_until([&] {
        screen = wxtest::grab_client(preview);
        return pixel(screen, wxPoint(screen.GetWidth() / 2, screen.GetHeight() / 2)) == wxColour(g, g, g);
    }));
    expect_frame(screen);
}

class ThumbnailPreviews : public Previews {
protected:
    app::ImageThumbnailItem& item(const std::string& name, const wxSize& size, const wxColour& colour,
                                  const wxSize& alpha_size = wxDefaultSize)
    {
        // Both files are written as PNG even though their names end in .jpg.
        const auto thumbnail = dir / (name + ".jpg");
        const auto alpha = dir / (name + "_alpha.jpg");
        wxImage image(size);
        image.SetRGB(wxRect(size), colour.Red(), colour.Green(), colour.Blue());
        EXPECT_TRUE(image.SaveFile(wxString(thumbnail.string()), wxBITMAP_TYPE_PNG));
        // Without alpha_size no coverage file is written, but its path is still given to the item.
        if (alpha_size != wxDefaultSize) {
            wxImage coverage(alpha_size); // black: transparent
            // Left half black and right half white: in a 100-wide picture, x = 10 falls in the
            // transparent half and x = 90 in the opaque one.
            coverage.SetRGB(wxRect(alpha_size.x / 2, 0, alpha_size.x - alpha_size.x / 2, alpha_size.y), 255, 255, 255);
            EXPECT_TRUE(coverage.SaveFile(wxString(alpha.string()), wxBITMAP_TYPE_PNG));
        }
        // The fixture owns the items, so the pointers passed to set_item stay valid for the whole
        // test; captions are expected to be the .lxm name without its extension.
        items.push_back(std::make_unique<app::ImageThumbnailItem>(wxString((dir / (name + ".lxm")).string()),
                                                                  wxString(thumbnail.string()), wxString(alpha.string())));
        return *items.back();
    }

    // Measured with a client DC of the popup, so the width uses the same font the popup uses for
    // its caption.
    int text_width(wxWindow* window, const wxString& text)
    {
        wxClientDC dc(window);
        return dc.GetTextExtent(text).GetWidth();
    }

    temp_folder_t dir;
    std::vector<std::unique_ptr<app::ImageThumbnailItem>> items;
};

TEST_F(ThumbnailPreviews, SquareThumbnailsShowAt256AndOthersAtTheirOwnSize)
{
    struct case_t {
        double dpi;
        wxSize file;
        wxSize picture;
    };
    // Square files show at 256 logical pixels, whether scaled up from 128 or down from 512, and at
    // 512 physical pixels at scale 2; the 300 × 200 file keeps its own size.
    const case_t cases[] = {
        {1.0, {512, 512}, {256, 256}}, {1.0, {128, 128}, {256, 256}}, {1.0, {300, 200}, {300, 200}},
        {2.0, {512, 512}, {512, 512}},
    };
    int n = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(n);
        host->dpi = c.dpi;
        auto* preview = new app::ThumbnailPreview(frame, nullptr, nullptr, host);
        // n++ gives each case its own file names, so a case never reads a file written by an
        // earlier one.
        app::ImageThumbnailItem& shown = item("T" + std::to_string(n++), c.file, *wxRED);
        preview->set_item(&shown);
        EXPECT_EQ(preview->picture().GetSize(), c.picture);
        EXPECT_EQ(preview->caption(), wxString("T" + std::to_string(n - 1)));
        const wxSize picture = shown_size(preview->picture());
        EXPECT_EQ(preview->GetSize().y, picture.y + 4);
        // The width is the larger of 1.3 × the caption's text width and the picture plus margins;
        // the height is the picture plus margins only.
        EXPECT_EQ(preview->GetSize().x, std::max(int(1.3 * text_width(preview, preview->caption())), picture.x + 4));
        const wxImage painted = paint(preview);
        expect_frame(painted);
        wxtest::destroy_now(preview);
    }
}

TEST_F(ThumbnailPreviews, ALongNameWidensThePopup)
{
    auto* preview = new app::ThumbnailPreview(frame, nullptr, nullptr, host);
    const std::string name = "A brushed stainless steel with fine scratches and a warm tint";
    preview->set_item(&item(name, wxSize(60, 40), *wxRED));
    // The 60 × 40 picture would make a 64-wide popup, so once the caption's 1.3 × width exceeds 64
    // it sets the width, while the height stays 40 + 4.
    const int width = int(1.3 * text_width(preview, wxString(name)));
    ASSERT_GT(width, 64);
    EXPECT_EQ(preview->GetSize(), wxSize(width, 44));
}

TEST_F(ThumbnailPreviews, AlphaMakesThePictureTransparentAndAMismatchedOneIsIgnored)
{
    auto* preview = new app::ThumbnailPreview(frame, nullptr, nullptr, host);
    preview->set_item(&item("with alpha", wxSize(100, 80), *wxRED, wxSize(100, 80)));
    wxImage picture = preview->picture().ConvertToImage();
    ASSERT_TRUE(picture.HasAlpha());
    EXPECT_EQ(picture.GetAlpha(10, 40), 0);
    EXPECT_EQ(picture.GetAlpha(90, 40), 255);

    // A 50 × 50 coverage does not match the 100 × 80 picture, so the picture must stay opaque,
    // either with no alpha or with 255 at the sample.
    preview->set_item(&item("mismatched", wxSize(100, 80), *wxBLUE, wxSize(50, 50)));
    picture = preview->picture().ConvertToImage();
    EXPECT_EQ(pixel(picture, wxPoint(10, 40)), *wxBLUE);
    EXPECT_FALSE(picture.HasAlpha() && picture.GetAlpha(10, 40) != 255);
}

TEST_F(ThumbnailPreviews, AnUnreadableThumbnailKeepsWhatIsShown)
{
    auto* preview = new app::ThumbnailPreview(frame, nullptr, nullptr, host);
    app::ImageThumbnailItem& first = item("First", wxSize(100, 80), *wxRED);
    preview->set_item(&first);
    const wxSize size = preview->GetSize();

    // The item already shown is not read again.
    wxImage blue(wxSize(100, 80));
    blue.SetRGB(wxRect(0, 0, 100, 80), 0, 0, 255);
    // Red surviving the overwrite shows that setting the same item again did not reload its file.
    blue.SaveFile(first.thumbnail_path(), wxBITMAP_TYPE_PNG);
    preview->set_item(&first);
    EXPECT_EQ(pixel(preview->picture().ConvertToImage(), wxPoint(5, 5)), *wxRED);

    app::ImageThumbnailItem& broken = item("Broken", wxSize(10, 10), *wxBLUE);
    library_test::write_bytes(broken.thumbnail_path().ToStdString(), "not an image");
    wxLogBuffer log;
    // Logging is redirected around this one call only, so the check sees messages from set_item
    // alone.
    wxLog* const previous = wxLog::SetActiveTarget(&log);
    preview->set_item(&broken);
    wxLog::SetActiveTarget(previous);
    // The broken file must log nothing, and the caption, picture and size of First must stay
    // unchanged.
    EXPECT_TRUE(log.GetBuffer().empty()) << log.GetBuffer();
    EXPECT_EQ(preview->caption(), "First");
    EXPECT_EQ(pixel(preview->picture().ConvertToImage(), wxPoint(5, 5)), *wxRED);
    EXPECT_EQ(preview->GetSize(), size);
}

TEST(PreviewHost, FramesInTheLineColourOfTheMainWindowsStyle)
{
    const auto host = app::make_app_preview_host(nullptr);
    // A light and a dark background: the colour must follow each top window's derived style and
    // never equal its background.
    for (const wxColour& background : {wxColour(240, 240, 240), wxColour(40, 40, 40)}) {
        wxFrame* main = wxtest::make_frame(wxSize(200, 100));
        main->SetBackgroundColour(background);
        // The host is made without a window, so each frame is made the top window before the
        // query.
        wxTheApp->SetTopWindow(main);
        EXPECT_EQ(host->line_colour(), app::derive_ui_style(main).contrast) << background.GetAsString().utf8_string();
        EXPECT_NE(host->line_colour(), background);
        wxtest::destroy_now(main);
    }
}

TEST_F(Previews, PopupsHideThemselvesWhenDeactivated)
{
    auto* preview = new app::TexturePreview(frame, nullptr, host);
    host->levels = chain(16);
    ASSERT_TRUE(preview->set_texture(wood, nullptr));
    preview->Show();
    EXPECT_TRUE(wxtest::wait_until([&] { return preview->IsShownOnScreen(); }));
    // A made-up deactivation is handled synchronously, so the popup must already be hidden when
    // ProcessEvent returns.
    wxActivateEvent lost(wxEVT_ACTIVATE, false, preview->GetId());
    lost.SetEventObject(preview);
    preview->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(preview->IsShown());
}

bool a_dialog_is_open()
{
    // Any shown dialog among the top-level windows counts; this is used to check that a video that
    // cannot play opens no message box.
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<wxDialog*>(window) && window->IsShown())
            return true;
    return false;
}

TEST_F(Previews, AVideoThatCannotPlayGivesAnEmptyPopupThatClosesOnDeactivation)
{
    temp_folder_t dir;
    const auto text = dir / "notes.mp4";
    library_test::write_bytes(text, "this is a text file, not a video\n");
    // A file that does not exist, and a text file with a video extension.
    for (const auto& file : {dir / "missing.mp4", text}) {
        SCOPED_TRACE(file.string());
        wxLogBuffer log;
        wxLog* const previous = wxLog::SetActiveTarget(&log);
        auto* popup = new app::PopupVideo(frame, wxString(file.string()));
        popup->CentreOnParent();
        popup->Show();
        // The weak reference becomes null when the popup is destroyed, which is how the test sees
        // it close itself.
        wxWeakRef<wxWindow> alive(popup);
        EXPECT_TRUE(wxtest::wait_until([&] { return popup->IsShownOnScreen(); }));
        // Half a second gives a failed load time to raise a dialog or a log message before the
        // checks.
        wxtest::pump(500);
        EXPECT_FALSE(a_dialog_is_open());
        ASSERT_TRUE(alive);

        wxActivateEvent lost(wxEVT_ACTIVATE, false, popup->GetId());
        lost.SetEventObject(popup);
        popup->GetEventHandler()->ProcessEvent(lost);
        // Deactivation must destroy this popup, not just hide it.
        EXPECT_TRUE(wxtest::wait_until([&] { return !alive; }));
        wxtest::pump(100);
        // The log target is restored only after pumping, so messages raised while the popup is
        // destroyed are captured as well.
        wxLog::SetActiveTarget(previous);
        EXPECT_FALSE(a_dialog_is_open());
        EXPECT_TRUE(log.GetBuffer().empty()) << log.GetBuffer();
    }
}

TEST_F(Previews, AVideoLoops)
{
    temp_folder_t dir;
    const auto clip = dir / "clip.mp4";
    // One second of a test picture, made by the encoder the project installs.
    const wxString command = wxString::Format(
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -c:v mpeg4 -pix_fmt yuv420p %s",
        wxString(clip.string()));
    // Needs ffmpeg on the path; a non-zero exit code stops the test before any popup is made.
    ASSERT_EQ(wxExecute(command, wxEXEC_SYNC | wxEXEC_HIDE_CONSOLE), 0);

    auto* popup = new app::PopupVideo(frame, wxString(clip.string()));
    popup->CentreOnParent();
    popup->Show();
    ASSERT_NE(popup->media_ctrl(), nullptr);
    wxMediaCtrl* media = popup->media_ctrl();
    ASSERT_TRUE(wxtest::wait_until([&] { return media->GetState() == wxMEDIASTATE_PLAYING; }, 5000));
    // Past the end of the clip the position goes back to the start and it plays on.
    wxLongLong furthest = 0;
    EXPECT_TRUE(wxtest::wait_until(
        [&] {
            const wxLongLong position = media->Tell();
            furthest = std::max(furthest, position);
            // The clip lasts 1000 ms. Having gone past 500 ms and then reading a position more
            // than 300 ms earlier than the furthest one means playback wrapped: for example,
            // furthest 900 and position 100.
            return furthest > 500 && position < furthest - 300;
        },
        5000));
    // After wrapping, the control must still report that it is playing.
    EXPECT_TRUE(wxtest::wait_until([&] { return media->GetState() == wxMEDIASTATE_PLAYING; }, 2000));
    wxtest::destroy_now(popup);
}

} // namespace
