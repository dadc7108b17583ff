/*
 * Tests the popup builders on bare wxMenu objects, without any window: the quality, resolution and
 * render mode popups. It also tests the document readers for the renderer type and the fit
 * viewport setting, the popup id pool and the about box. Each fill function adds entries, ticks
 * the one that matches the current value and connects the entries to a handler. The quality and
 * resolution fillers draw entry ids from a shared std::set pool through next_popup_id and return
 * the ids they used, in entry order. A choice is simulated by processing a wxEVT_MENU on the menu
 * itself.
 */
#include "app/main_frame/view_popups.h"

#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/main_frame/about_box.h"
#include "app/ui/command_ids.h"

#include "render_api/params.h"
#include "scenix/params.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace id = app::command_id;

// One popup entry as shown: its full label and whether it is ticked.
struct shown_entry_t {
    std::string label;
    bool checked;
};

// Fails the test for any entry that cannot be ticked. GetItemLabel keeps any mnemonic and
// accelerator text, unlike GetItemLabelText.
std::vector<shown_entry_t> entries(const wxMenu& menu)
{
    std::vector<shown_entry_t> out;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        EXPECT_TRUE(item->IsCheckable()) << item->GetItemLabel();
        out.push_back({item->GetItemLabel().utf8_string(), item->IsChecked()});
    }
    return out;
}

std::vector<std::string> ticked(const wxMenu& menu)
{
    std::vector<std::string> out;
    for (const shown_entry_t& e : entries(menu))
        if (e.checked)
            out.push_back(e.label);
    return out;
}

// Sends a menu command for the entry with that id, as choosing it does.
void choose(wxMenu& menu, int entry_id)
{
    // Processed by the menu itself, where the handlers connected by the fill functions receive it.
    wxCommandEvent event(wxEVT_MENU, entry_id);
    event.SetEventObject(&menu);
    menu.ProcessEvent(event);
}

TEST(QualityPopup, PresetValueTicksItsPresetAndLeavesCustomPlain)
{
    std::set<int> pool;
    wxMenu menu;
    // An empty handler is enough to build the popup.
    app::fill_quality_popup(menu, 256, pool, {});
    const auto shown = entries(menu);
    // Five presets, then Custom; 256 matches the middle preset.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(ticked(menu), std::vector<std::string>{"Medium (256 spp)"});
    EXPECT_EQ(shown[0].label, "Very Low (16 spp)");
    EXPECT_EQ(shown[4].label, "Very High (4096 spp)");
    EXPECT_EQ(shown.back().label, "Custom");
    // While a preset is ticked, the Custom entry keeps its plain label and stays unticked.
    EXPECT_FALSE(shown.back().checked);
}

TEST(QualityPopup, OtherValueIsTheTickedCustomEntry)
{
    // None of 100, 0 or 17 is a preset, so the last entry becomes the ticked custom line; 100
    // gives "100 spp (Custom)".
    for (int q : {100, 0, 17}) {
        std::set<int> pool;
        wxMenu menu;
        app::fill_quality_popup(menu, q, pool, {});
        const std::string custom = std::to_string(q) + " spp (Custom)";
        EXPECT_EQ(ticked(menu), std::vector<std::string>{custom}) << q;
        EXPECT_EQ(entries(menu).back().label, custom);
    }
}

TEST(QualityPopup, EntryIndexReachesTheHandlerAndIdsAreReused)
{
    std::set<int> pool;
    std::vector<std::size_t> chosen;
    auto handler = [&](wxCommandEvent&, std::size_t i) { chosen.push_back(i); };
    wxMenu first;
    // The fill returns the ids it used and records them in the pool.
    const std::vector<int> ids = app::fill_quality_popup(first, 64, pool, handler);
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(pool, std::set<int>(ids.begin(), ids.end()));
    choose(first, ids[5]);
    choose(first, ids[1]);
    // The handler receives the entry's position, not its id: ids[5] gives 5 and ids[1] gives 1.
    EXPECT_EQ(chosen, (std::vector<std::size_t>{5, 1}));

    wxMenu second;
    // A second popup over the same pool walks it from the start and gets the same six ids, so the
    // pool stays at six.
    EXPECT_EQ(app::fill_quality_popup(second, 64, pool, handler), ids);
    EXPECT_EQ(pool.size(), 6u);

    // A longer popup takes the same ids first, then grows the pool.
    wxMenu resolutions;
    const std::vector<int> more = app::fill_resolution_popup(resolutions, 800, 600, pool, {});
    ASSERT_EQ(more.size(), app::render_resolutions.size());
    // The first six ids come from the pool; the rest are new and are added to it.
    EXPECT_TRUE(std::equal(ids.begin(), ids.end(), more.begin()));
    EXPECT_EQ(pool.size(), more.size());
}

TEST(ResolutionPopup, TicksTheMatchingPresetOrTheCustomSize)
{
    struct tcase {
        int w, h;
        std::string ticked;
        std::string last;
    };
    // A preset is ticked only when both width and height match. 1920 x 1000 shares FullHD's width
    // and still becomes custom, while 1080 x 1920 is a preset of its own. The last entry reads
    // Custom unless the size is custom.
    for (const tcase& c : {tcase{1000, 600, "1000 x 600 (Custom)", "1000 x 600 (Custom)"},
                           tcase{1920, 1080, "1920 x 1080 (FullHD)", "Custom"},
                           tcase{1080, 1920, "1080 x 1920 (FullHD Portrait)", "Custom"},
                           tcase{1920, 1000, "1920 x 1000 (Custom)", "1920 x 1000 (Custom)"}}) {
        std::set<int> pool;
        wxMenu menu;
        app::fill_resolution_popup(menu, c.w, c.h, pool, {});
        EXPECT_EQ(ticked(menu), std::vector<std::string>{c.ticked}) << c.w << "x" << c.h;
        EXPECT_EQ(entries(menu).back().label, c.last);
    }
}

TEST(ResolutionPopup, EntryHandsOverItsTableRecord)
{
    std::set<int> pool;
    wxMenu menu;
    const app::resolution_t* chosen = nullptr;
    // Choosing an entry hands over a pointer into render_resolutions at the entry's position; 10 x
    // 10 matches no preset.
    const std::vector<int> ids =
        app::fill_resolution_popup(menu, 10, 10, pool, [&](wxCommandEvent&, const app::resolution_t* r) { chosen = r; });
    choose(menu, ids[2]);
    EXPECT_EQ(chosen, &app::render_resolutions[2]);
    choose(menu, ids.back());
    ASSERT_NE(chosen, nullptr);
    EXPECT_LE(chosen->width, 0); // the custom entry
}

TEST(RenderModePopup, TicksTheCurrentModeOnly)
{
    namespace vp = vorta::params;
    struct tcase {
        const plexo::ustring* type;
        std::vector<std::string> ticked;
    };
    // Studio and dl tick nothing; each of the other four types ticks its own entry.
    for (const tcase& c : {tcase{&vp::_gi_renderer_, {"Global Illumination"}},
                           tcase{&vp::_albedo_renderer_, {"Albedo"}},
                           tcase{&vp::_normal_renderer_, {"Normal"}},
                           tcase{&vp::_depth_renderer_, {"Depth"}},
                           tcase{&vp::_studio_renderer_, {}}, tcase{&vp::_dl_renderer_, {}}}) {
        wxMenu menu;
        std::vector<int> chosen;
        app::fill_render_mode_popup(menu, *c.type, [&](wxCommandEvent& e) { chosen.push_back(e.GetId()); });
        // The popup always has four entries.
        ASSERT_EQ(menu.GetMenuItemCount(), 4u);
        std::vector<std::string> got;
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (item->IsChecked())
                got.push_back(item->GetItemLabelText().utf8_string());
        EXPECT_EQ(got, c.ticked) << c.type->c_str();
        // Depth can be chosen whatever is ticked, and the handler gets the menu command id.
        choose(menu, id::render_depth);
        EXPECT_EQ(chosen, std::vector<int>{id::render_depth});
    }
}

TEST(RenderModePopup, EntriesAreTheMenuIdsInMenuOrder)
{
    wxMenu menu;
    // An empty type and an empty handler still build all four entries.
    app::fill_render_mode_popup(menu, {}, {});
    // The entries use the menu's own command ids, so a choice acts as the menu command.
    const std::vector<int> want = {id::render_gi, id::render_albedo, id::render_normal, id::render_depth};
    std::vector<int> got;
    for (const wxMenuItem* item : menu.GetMenuItems())
        got.push_back(item->GetId());
    EXPECT_EQ(got, want);
    // The shortcut shows beside each entry.
    for (std::size_t i = 0; i < want.size(); ++i) {
        // GetAccel returns a new entry that the caller must delete, hence the unique_ptr.
        std::unique_ptr<wxAcceleratorEntry> accel(menu.FindItemByPosition(i)->GetAccel());
        ASSERT_NE(accel, nullptr) << i;
        EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
        // Ctrl+1 to Ctrl+4, in entry order.
        EXPECT_EQ(accel->GetKeyCode(), int('1' + i));
    }
}

TEST(RendererType, ReadFromTheDocumentSettings)
{
    namespace vp = vorta::params;
    const plexo::ustring& type_key = scenix::params::_type_;
    // The type sits in a map stored under the renderer key.
    plexo::any_map with_type{{app::document_key::renderer, plexo::any_map{{type_key, vp::_albedo_renderer_}}}};
    EXPECT_EQ(app::renderer_type_of(with_type), vp::_albedo_renderer_);
    // A missing renderer entry, a renderer value that is not a map, a type that is not text and a
    // map without a type all give an empty string.
    EXPECT_EQ(app::renderer_type_of({}), plexo::ustring());
    plexo::any_map not_a_map{{app::document_key::renderer, 3}};
    EXPECT_EQ(app::renderer_type_of(not_a_map), plexo::ustring());
    plexo::any_map not_text{{app::document_key::renderer, plexo::any_map{{type_key, 5}}}};
    EXPECT_EQ(app::renderer_type_of(not_text), plexo::ustring());
    plexo::any_map no_type{{app::document_key::renderer, plexo::any_map{}}};
    EXPECT_EQ(app::renderer_type_of(no_type), plexo::ustring());
}

TEST(FitViewportSetting, OnlyABoolTrueCountsAsOn)
{
    using app::document_key::fit_viewport;
    // Only a bool true counts; the int 1, the text "true" and a missing entry all read as off.
    EXPECT_TRUE(app::fit_viewport_of({{fit_viewport, true}}));
    EXPECT_FALSE(app::fit_viewport_of({{fit_viewport, false}}));
    EXPECT_FALSE(app::fit_viewport_of({}));
    EXPECT_FALSE(app::fit_viewport_of({{fit_viewport, 1}}));
    EXPECT_FALSE(app::fit_viewport_of({{fit_viewport, std::string("true")}}));
}

TEST(PopupIds, CursorWalksThePoolThenGrowsIt)
{
    std::set<int> pool;
    // The pool is empty, so the cursor starts at its end and the first call must add an id.
    auto cursor = std::set<int>::const_iterator(pool.begin());
    const int a = app::next_popup_id(pool, cursor);
    const int b = app::next_popup_id(pool, cursor);
    // Each call past the end adds a distinct new id.
    EXPECT_NE(a, b);
    EXPECT_EQ(pool, (std::set<int>{a, b}));
    std::set<int>::const_iterator again = pool.begin();
    // A cursor restarted at the pool's start yields the stored ids in order, then adds a third
    // one.
    EXPECT_EQ(app::next_popup_id(pool, again), a);
    EXPECT_EQ(app::next_popup_id(pool, again), b);
    const int c = app::next_popup_id(pool, again);
    EXPECT_EQ(pool.size(), 3u);
    EXPECT_TRUE(pool.count(c));
}

TEST(AboutBox, TitleCarriesTheVersionAndTheTextOnlyLinkedLibraries)
{
    // The title has a fixed prefix and ends with the version; the message lists the libraries in
    // use and leaves out two others.
    EXPECT_TRUE(app::about_title().EndsWith("4.13.0")) << app::about_title();
    EXPECT_TRUE(app::about_title().StartsWith("About Lumivex "));
    const wxString text = app::about_message();
    EXPECT_TRUE(text.Contains("Lumivex uses the following Open Source libraries: \n"));
    EXPECT_TRUE(text.Contains("Intel Embree"));
    EXPECT_TRUE(text.Contains("Embree is licensed under the Apache 2.0 Licence:\n"));
    EXPECT_FALSE(text.Contains("Open Image Denoise"));
    EXPECT_FALSE(text.Contains("OpenVDB"));

    wxString caption, message;
    long style = 0;
    // The stub records what show_about_box passes, and the previous handler is put back right
    // after.
    auto previous = app::set_message_box_handler([&](const wxString& m, const wxString& c, long s) {
        message = m;
        caption = c;
        style = s;
        return wxOK;
    });
    app::show_about_box();
    app::set_message_box_handler(previous);
    EXPECT_EQ(caption, app::about_title());
    EXPECT_EQ(message, text);
    // The box has an OK button and the information icon.
    EXPECT_TRUE(style & wxOK);
    EXPECT_TRUE(style & wxICON_INFORMATION);
}

} // namespace
