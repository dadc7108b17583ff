// The display scale is fixed when the toolkit starts, so this program asks for a doubled
// scale before main() runs.

#include "app/main_frame/toolbar_tools.h"

#include "app/ui/command_ids.h"
#include "main_frame_test_support.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/toolbar.h>

#include <cstdlib>

namespace {

const bool doubled_scale_requested = ::setenv("GDK_SCALE", "2", 1) == 0;

TEST(MainToolbarHiDpi, ToolsCarryTheDoubleSizeFilesAtTheSameLogicalHeight)
{
    ASSERT_TRUE(doubled_scale_requested);
    mwtest::use_built_resources();
    wxFrame* frame = wxtest::make_frame(wxSize(500, 200), wxPoint(10, 10));
    ASSERT_DOUBLE_EQ(frame->GetContentScaleFactor(), 2.0);
    wxToolBar* toolbar = frame->CreateToolBar();
    app::tool_bitmap_table_t table;
    const app::ui_style_t style = app::make_ui_style({220, 220, 220}, {10, 17}, *wxBLACK, 14);
    app::add_main_toolbar_tools(toolbar, table, style);
    wxtest::pump(100);

    for (const auto& [id, looks] : table) {
        const wxBitmap& shown = looks[app::tool_current];
        EXPECT_EQ(shown.GetSize(), wxSize(64, 64)) << id;
        EXPECT_DOUBLE_EQ(shown.GetScaleFactor(), 2.0) << id;
        EXPECT_EQ(shown.GetLogicalSize(), wxSize(32, 32)) << id;
    }
    EXPECT_TRUE(mwtest::shows_icon(table.at(app::command_id::import_model)[app::tool_current], "ImportAsset",
                                   style.icon_colour, 64));
    EXPECT_TRUE(mwtest::shows_icon(table.at(app::command_id::red_channel)[app::tool_on], "RedChannel",
                                   style.icon_lit_colour, 64));
    // Laid out at 32 logical pixels, as on a plain display: room for one icon, not two.
    const int height = toolbar->GetSize().y;
    EXPECT_GE(height, 32);
    EXPECT_LT(height, 64);
    wxtest::destroy_now(frame);
}

} // namespace
