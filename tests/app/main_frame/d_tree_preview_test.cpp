// The D-tree preview on its own and as the main window's SD-tree probe shows it.

#include "app/main_frame/d_tree_preview.h"

#include "app/core/application/app_manager.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/file_chooser.h"
#include "main_frame_test_support.h"

#include "render_api/i_guiding_trees.h"
#include "render_api/ids.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <wx/statbmp.h>

namespace {

// Fills a square picture of `size` in `pixel type` with a left-dark, right-bright ramp.
template <class Image>
boost::shared_ptr<gilext::any_image_t> ramp(int size)
{
    // Each pixel starts at zero in every channel and only channel 0 gets the ramp value, so an RGB
    // image becomes a red ramp and a grey image a grey one. value = x * 255 / (size - 1) puts 0 in
    // the left column and 255 in the right; for size 64, column 32 gives 8160 / 63 = 129. A size
    // below 2 would divide by zero.
    Image image(size, size);
    auto view = boost::gil::view(image);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            typename Image::value_type pixel;
            const auto value = x * 255 / (size - 1);
            boost::gil::static_fill(pixel, 0);
            boost::gil::at_c<0>(pixel) = static_cast<std::uint8_t>(value);
            view(x, y) = pixel;
        }
    return boost::make_shared<gilext::any_image_t>(std::move(image));
}

// Each test gets a fresh 300 × 200 parent frame from the member initializer, and TearDown destroys
// it at once; the tests never delete the previews they create with new.
class DTreePreviewTest : public testing::Test {
protected:
    void TearDown() override { wxtest::destroy_now(parent); }
    wxFrame* parent = wxtest::make_frame(wxSize(300, 200), wxPoint(600, 400));
};

TEST_F(DTreePreviewTest, PicturesShowAt512At10_100)
{
    auto* preview = new app::DTreePreview(parent);
    // The preview must float above its parent without a caption bar, and these style flags are
    // checked before any picture is set.
    EXPECT_TRUE(preview->HasFlag(wxSTAY_ON_TOP));
    EXPECT_TRUE(preview->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_FALSE(preview->HasFlag(wxCAPTION));
    // A 64 and a 128 pixel ramp must both come out as the same 512 × 512 picture at screen point
    // (10, 100), whatever the source size.
    for (const auto& image : {ramp<gilext::rgb8_image_t>(64), ramp<gilext::rgb8_image_t>(128)}) {
        preview->set_image(image);
        // Setting a picture alone does not show the preview; the Hide at the end of the loop makes
        // this hold again on the second pass.
        EXPECT_FALSE(preview->IsShown());
        preview->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return preview->IsShownOnScreen(); }));
        wxtest::pump(200);
        EXPECT_EQ(preview->picture()->GetSize(), wxSize(512, 512));
        EXPECT_EQ(preview->GetScreenPosition(), wxPoint(10, 100));
        const wxImage shown = wxtest::grab_client(preview->picture());
        ASSERT_TRUE(shown.IsOk());
        // The ramp runs from dark on the left to bright on the right, in red.
        EXPECT_LT(shown.GetRed(8, 256), 40);
        EXPECT_GT(shown.GetRed(503, 256), 215);
        EXPECT_LT(shown.GetGreen(503, 256), 40);
        preview->Hide();
    }
}

TEST_F(DTreePreviewTest, AnyPixelTypeIsConverted)
{
    auto* preview = new app::DTreePreview(parent);
    preview->set_image(ramp<gilext::gray8_image_t>(64));
    preview->Show();
    ASSERT_TRUE(wxtest::wait_until([&] { return preview->IsShownOnScreen(); }));
    wxtest::pump(200);
    const wxImage shown = wxtest::grab_client(preview->picture());
    // A grey ramp sets one channel, which must reach all three once converted, so green at the
    // bright end and blue at the dark end both follow the grey values.
    EXPECT_GT(shown.GetGreen(503, 256), 215); // grey: every channel
    EXPECT_LT(shown.GetBlue(8, 256), 40);
}

TEST_F(DTreePreviewTest, LosingTheActivationHidesIt)
{
    auto* preview = new app::DTreePreview(parent);
    preview->set_image(ramp<gilext::rgb8_image_t>(64));
    preview->Show();
    ASSERT_TRUE(wxtest::wait_until([&] { return preview->IsShownOnScreen(); }));
    // A deactivation event addressed to the preview and processed synchronously by its own handler
    // must hide it at once.
    wxActivateEvent lost(wxEVT_ACTIVATE, false, preview->GetId());
    lost.SetEventObject(preview);
    preview->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(preview->IsShown());
    preview->set_image(ramp<gilext::rgb8_image_t>(64));
    EXPECT_FALSE(preview->IsShown()); // shown again only by its caller
}

// A spatial tree of two leaves (x < 0 and x >= 0) that counts the pictures rendered.
struct fake_d_tree_t final : vorta::i_d_tree_t {
    // leaf picks which ramp render_image returns (0 gives 64 pixels, any other value 128); renders
    // points at a counter owned by the test, which must outlive the tree.
    fake_d_tree_t(int leaf, int* renders) : leaf(leaf), renders(renders) {}
    // Hands out this object with one more reference for the D-tree, object and unknown ids; for
    // any other id it clears out and returns false.
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        if (iid == vorta::iid_d_tree || iid == vorta::iid_object || iid == plexo::iid_unknown) {
            *out = this;
            add_ref();
            return true;
        }
        plexo::clear_out(out);
        return false;
    }
    long add_ref() override { return count.increment(); }
    long release() override
    {
        const long n = count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    float get_sum() const override { return 1.f; }
    float get_weight() const override { return 2.f; }
    float get_mean() const override { return 3.f; }
    float get_sampling_fraction() const override { return 0.5f; }
    boost::shared_ptr<gilext::any_image_t> render_image() const override
    {
        ++*renders;
        return ramp<gilext::rgb8_image_t>(leaf == 0 ? 64 : 128);
    }
    // Two trees for the same leaf count as the same even though find_d_tree builds a fresh object
    // for every query; a tree of any other type never matches.
    bool is_same(const plexo::iptr<vorta::i_d_tree_t>& other) const override
    {
        const auto* o = dynamic_cast<const fake_d_tree_t*>(other.get());
        return o && o->leaf == leaf;
    }
    int leaf;
    int* renders;
    plexo::ref_count_t count;
};

struct fake_sd_tree_t final : vorta::i_sd_tree_t {
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        if (iid == vorta::iid_sd_tree || iid == vorta::iid_object || iid == plexo::iid_unknown) {
            *out = this;
            add_ref();
            return true;
        }
        plexo::clear_out(out);
        return false;
    }
    long add_ref() override { return count.increment(); }
    long release() override
    {
        const long n = count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    const std::vector<vorta::math::vec<float, 3>>& get_leaf_centers() const override { return centres; }
    const std::vector<vorta::math::box>& get_leaf_boxes() const override { return boxes; }
    float get_leaf_sum(std::uint64_t) const override { return 0.f; }
    float get_leaf_weight(std::uint64_t) const override { return 0.f; }
    float get_leaf_mean(std::uint64_t) const override { return 0.f; }
    float get_leaf_sampling_fraction(std::uint64_t) const override { return 0.f; }
    boost::shared_ptr<gilext::any_image_t> get_leaf_image(std::uint64_t) const override { return {}; }
    // Chooses the leaf by the sign of x alone: (-1, 0, 0) and (-2, 0, 0) both land in leaf 0,
    // while (1, 0, 0) and x = 0 land in leaf 1.
    plexo::iptr<vorta::i_d_tree_t> find_d_tree(const vorta::math::vec<float, 3>& p) const override
    {
        return plexo::iptr<vorta::i_d_tree_t>(new fake_d_tree_t(p[0] < 0.f ? 0 : 1, renders));
    }
    plexo::iptr<vorta::i_d_tree_t> get_d_tree(std::uint64_t) const override { return {}; }
    std::vector<vorta::math::vec<float, 3>> centres;
    std::vector<vorta::math::box> boxes;
    int* renders = nullptr;
    plexo::ref_count_t count;
};

TEST(DTreeProbe, EachLeafIsRenderedOnceWhileHovered)
{
    // Resources and a history list are set up before the main window is built, and the manager is
    // pointed at the window.
    mwtest::use_built_resources();
    app::app_manager_t manager{nullptr};
    manager.history = std::make_shared<app::recent_files_t>();
    auto* frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(1000, 720), 0, wxDEFAULT_FRAME_STYLE);
    manager.main_frame = frame;
    frame->Show();
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
    int renders = 0;
    auto* tree = new fake_sd_tree_t;
    tree->renders = &renders;
    // The counter is wired in before the tree is handed to the window, so every render the probe
    // starts is counted.
    frame->sd_tree = plexo::iptr<vorta::i_object_t>(tree);

    // Two hovers in the same leaf must cost one render, which the count of 1 after the second
    // hover shows.
    frame->show_d_tree_at({-1.f, 0.f, 0.f});
    frame->show_d_tree_at({-2.f, 0.f, 0.f}); // the same leaf
    EXPECT_EQ(renders, 1);
    ASSERT_NE(frame->d_tree_preview, nullptr);
    EXPECT_TRUE(frame->d_tree_preview->IsShown());
    // Hidden first, so that the check after the next hover proves the probe showed the preview
    // again for the new leaf.
    frame->d_tree_preview->Hide();
    frame->show_d_tree_at({1.f, 0.f, 0.f}); // another leaf: rendered and shown again
    EXPECT_EQ(renders, 2);
    EXPECT_TRUE(frame->d_tree_preview->IsShown());
    wxtest::destroy_now(frame);
}

} // namespace
