/*
 * Tests the library's picture items inside a real thumbnail grid on a test frame. Each test writes
 * one-colour or two-colour picture files and appends items that name them as thumbnail and alpha.
 * It then paints the grid into a memory bitmap and reads pixels back. Items read their pictures
 * only when drawn, or when load_picture or a forced Prepare asks for them. The tests cover
 * shrinking, alpha masks, reloading, unreadable files, selection and the grid's tooltip.
 */
#include "app/library/image_thumbnail_item.h"
#include "app/library/thumbnail_ctrl.h"

#include "library_test_support.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>

#include <string>

namespace {

using library_test::temp_folder_t;

// Reads only red, green and blue, so a painted pixel compares directly with an opaque wxColour.
wxColour pixel(const wxImage& image, const wxPoint& p)
{
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

// A picture file of one colour; `right` colours the right half when given.
wxString save_picture(const std::filesystem::path& file, const wxSize& size, const wxColour& left,
                      const wxColour& right = wxNullColour)
{
    // The right half starts at size.x / 2 and spans size.x - size.x / 2 columns, so odd widths are
    // covered too. For width 81 the left colour keeps columns 0..39 and the right takes 40..80.
    wxImage image(size);
    image.SetRGB(wxRect(size), left.Red(), left.Green(), left.Blue());
    if (right.IsOk())
        image.SetRGB(wxRect(size.x / 2, 0, size.x - size.x / 2, size.y), right.Red(), right.Green(), right.Blue());
    std::filesystem::create_directories(file.parent_path());
    // The library's thumbnails are JPEG files; PNG keeps the colours exact, and the item
    // reads either by its content.
    EXPECT_TRUE(image.SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG));
    return wxString(file.string());
}

const wxColour red(220, 20, 20);
const wxColour blue(20, 20, 220);

class LibraryItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = wxtest::make_frame(wxSize(400, 300));
        // wxTHUMB_NAME_LABEL makes the grid draw each item's label, which the unreadable-thumbnail
        // test looks for below the image.
        grid = new app::ThumbnailCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300), wxTHUMB_NAME_LABEL);
        wxtest::pump(30);
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    app::ImageThumbnailItem* add(const std::string& name, const wxString& thumbnail, const wxString& alpha)
    {
        // The item's path under Materials is never created on disk; only the thumbnail and alpha
        // files are read.
        auto* item = new app::ImageThumbnailItem(wxString((dir / "Materials" / (name + ".lxm")).string()), thumbnail, alpha);
        grid->AppendItem(item);
        return item;
    }

    // Draws the whole client area through PaintContent into a 24-bit bitmap, so no shown window or
    // screen capture is needed. The DC's scope ends before ConvertToImage so that it releases the
    // bitmap first.
    wxImage paint()
    {
        wxBitmap target(grid->GetClientSize(), 24);
        {
            wxMemoryDC dc(target);
            grid->PaintContent(dc, wxRegion(wxRect(grid->GetClientSize())));
        }
        return target.ConvertToImage();
    }

    wxRect image_rect(int index)
    {
        wxRect r;
        // The final true asks for the image rectangle of the given item; the test fails if the
        // grid reports none.
        EXPECT_TRUE(grid->GetItemRectImage(index, r, true));
        return r;
    }

    temp_folder_t dir;
    wxFrame* frame = nullptr;
    app::ThumbnailCtrl* grid = nullptr;
};

TEST_F(LibraryItems, PicturesShrinkToFitTheCellAndAreNeverEnlarged)
{
    grid->SetImageSize(wxSize(200, 200));
    grid->SetScaleFactor(1.5);
    struct case_t {
        wxSize file;
        wxSize shown;
    };
    // Each picture shrinks by one factor that fits it into 200 x 200 with its ratio kept. 512 x
    // 256 gives 200 x 100, and 300 x 600 gives 100 x 200. 150 x 150 already fits and stays as it
    // is, never enlarged. The 1.5 scale factor is carried on the bitmap rather than changing its
    // pixel size.
    const case_t cases[] = {
        {{512, 256}, {200, 100}}, {{150, 150}, {150, 150}}, {{300, 600}, {100, 200}}, {{400, 400}, {200, 200}}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(wxString::Format("%dx%d", c.file.x, c.file.y).ToStdString());
        const std::string name = std::to_string(c.file.x) + "x" + std::to_string(c.file.y);
        // The file is PNG despite its .jpg name, which works because the item reads it by its
        // content.
        auto* item = add(name, save_picture(dir / "thumb" / (name + ".jpg"), c.file, red), "");
        // Nothing is read before the item is drawn.
        EXPECT_FALSE(item->GetCachedBitmap().IsOk());
        EXPECT_TRUE(item->load_picture(grid));
        EXPECT_EQ(item->GetCachedBitmap().GetSize(), c.shown);
        EXPECT_EQ(item->GetCachedBitmap().GetScaleFactor(), 1.5);
    }
}

TEST_F(LibraryItems, ADarkAlphaIsTransparentAndOneOfAnotherSizeIsIgnored)
{
    const wxString thumbnail = save_picture(dir / "thumb" / "a.jpg", wxSize(80, 80), red);
    // Item a's alpha is black on the left and white on the right, matching its picture's size.
    // Item b's alpha is 40 x 40 against an 80 x 80 picture, so it is ignored.
    add("a", thumbnail, save_picture(dir / "thumb" / "a_alpha.jpg", wxSize(80, 80), *wxBLACK, *wxWHITE));
    add("b", thumbnail, save_picture(dir / "thumb" / "b_alpha.jpg", wxSize(40, 40), *wxBLACK));
    const wxImage painted = paint();
    const wxColour cell = grid->GetCellColour();

    const wxRect a = image_rect(0);
    // Offsets 10 and 70 fall in the left and right halves of the 80-pixel-wide picture. Dark alpha
    // lets the cell colour through, while item b shows red in both halves.
    EXPECT_EQ(pixel(painted, wxPoint(a.x + 10, a.y + 40)), cell);
    EXPECT_EQ(pixel(painted, wxPoint(a.x + 70, a.y + 40)), red);
    const wxRect b = image_rect(1);
    EXPECT_EQ(pixel(painted, wxPoint(b.x + 10, b.y + 40)), red);
    EXPECT_EQ(pixel(painted, wxPoint(b.x + 70, b.y + 40)), red);
}

TEST_F(LibraryItems, AForcedPrepareReadsTheThumbnailAgainAtTheNextDraw)
{
    const auto file = dir / "thumb" / "m.jpg";
    auto* item = add("m", save_picture(file, wxSize(80, 80), red), "");
    const wxPoint c = image_rect(0).GetPosition() + wxPoint(40, 40);
    EXPECT_EQ(pixel(paint(), c), red);

    // Overwriting the file alone changes nothing, because the cached bitmap stays red. Only the
    // forced Prepare drops the cache, and the next paint reads blue.
    save_picture(file, wxSize(80, 80), blue);
    EXPECT_EQ(pixel(paint(), c), red);
    EXPECT_TRUE(item->Prepare(grid, true));
    EXPECT_FALSE(item->GetCachedBitmap().IsOk());
    EXPECT_EQ(pixel(paint(), c), blue);

    // An item that does not defer loads at once.
    item->deferred = false;
    save_picture(file, wxSize(80, 80), red);
    EXPECT_TRUE(item->Prepare(grid, true));
    EXPECT_TRUE(item->GetCachedBitmap().IsOk());
    EXPECT_EQ(pixel(paint(), c), red);
}

TEST_F(LibraryItems, AnItemWithoutAReadableThumbnailShowsItsLabelAndCanBeSelected)
{
    const auto damaged = dir / "thumb" / "damaged.jpg";
    // Bytes that no image decoder accepts; none.jpg on the next line is never written at all.
    library_test::write_bytes(damaged, std::string("\xFF\xD8\xFF\xE0 not really a JPEG", 22));
    add("Missing", wxString((dir / "thumb" / "none.jpg").string()), "");
    add("Damaged", wxString(damaged.string()), "");
    // A damaged file logs nothing, so no message box can open from a paint.
    wxLogBuffer log;
    // Sends wx log messages to a buffer for the paint only and restores the previous target right
    // after.
    wxLog* const previous = wxLog::SetActiveTarget(&log);
    const wxImage painted = paint();
    wxLog::SetActiveTarget(previous);
    EXPECT_TRUE(log.GetBuffer().empty()) << log.GetBuffer();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* item = static_cast<app::ImageThumbnailItem*>(grid->GetItem(i));
        EXPECT_FALSE(item->GetCachedBitmap().IsOk());
        const wxRect image = image_rect(i);
        EXPECT_EQ(pixel(painted, image.GetPosition() + wxPoint(40, 40)), grid->GetCellColour());
        // The label's text sits below the image, in the label colour.
        wxRect cell;
        grid->GetItemRect(i, cell, true);
        bool label_drawn = false;
        // Scans the strip between the image's bottom and the cell's bottom, 3 pixels in from each
        // side, for any pixel that is not the cell colour.
        for (int y = image.GetBottom() + 1; y < cell.GetBottom(); ++y)
            for (int x = cell.x + 3; x < cell.GetRight() - 3; ++x)
                label_drawn = label_drawn || pixel(painted, wxPoint(x, y)) != grid->GetCellColour();
        EXPECT_TRUE(label_drawn);
    }
    // A click on the empty image area still selects item 1.
    wxtest::click(grid, image_rect(1).GetPosition() + wxPoint(40, 40));
    EXPECT_EQ(grid->GetFirstSelection(), 1);
}

TEST_F(LibraryItems, TheLibraryGridShowsNoTooltipWhereThePlainGridDoes)
{
    // A plain wxThumbnailCtrl in the lower half serves as the comparison. The library grid shrinks
    // to the upper half so the two don't overlap.
    auto* plain = new wxThumbnailCtrl(frame, wxID_ANY, wxPoint(0, 150), wxSize(400, 150), wxTHUMB_NAME_LABEL);
    grid->SetSize(400, 150);
    const wxString thumbnail = save_picture(dir / "thumb" / "t.jpg", wxSize(80, 80), red);
    add("t", thumbnail, "");
    // Both grids hold the same item type, so a difference in tooltip comes from the control, not
    // the item.
    plain->AppendItem(new app::ImageThumbnailItem("/library/Materials/t.lxm", thumbnail, ""));
    wxtest::pump(30);
    for (wxThumbnailCtrl* g : {static_cast<wxThumbnailCtrl*>(grid), plain}) {
        wxRect r;
        g->GetItemRectImage(0, r, true);
        wxtest::mouse_move(g, r.GetPosition() + wxPoint(40, 40));
        wxtest::pump(30);
        // Both grids register the hover on item 0, so the library grid's missing tooltip is not
        // due to a missed hover.
        EXPECT_EQ(g->GetHoverItem(), 0);
    }
    EXPECT_EQ(grid->GetToolTip(), nullptr);
    ASSERT_NE(plain->GetToolTip(), nullptr);
    EXPECT_EQ(plain->GetToolTipText(), "/library/Materials/t.lxm");
}

} // namespace
