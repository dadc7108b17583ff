// The scene page on the real main window with the path tracer: a fog drag renders fog and
// is one undo step that gives back the render from before it bit for bit; the fog object
// stays at its paths; the render settings and the fog survive saving and opening.

#include "app/editor/fog_page.h"
#include "app/editor/render_settings_page.h"

#include "app/core/document/app_keys.h"
#include "app/core/render/fog_object.h"
#include "editor_pages_test_support.h"

#include "imaging/image_io.h"
#include "render_api/params.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <boost/filesystem.hpp>
#include <boost/gil/image.hpp>

#include <wx/choice.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec2i;
using scenix::math::vec3f;

// Tab indices in the Editor's order: Scene is 4 and Renderer is 5.
constexpr std::size_t scene_tab = 4;
constexpr std::size_t renderer_tab = 5;

// Simulates a slider drag: each value is mapped to a slider step and sent as a thumb-track event,
// then one thumb-release ends the gesture.
void drag(app::FloatParam& row, const std::vector<float>& values, float slider_min, float slider_max)
{
    ZantorisWidgets::ZantoSlider* slider = row.slider;
    for (float v : values) {
        // Rounds to the nearest step; with slider max m, a value of 0.1 on the range 0 to 1 gives
        // int(0.1*m+0.5). The range given must match the row's slider, or the value lands
        // elsewhere.
        slider->SetValue(int((v - slider_min) * float(slider->max) / (slider_max - slider_min) + 0.5f));
        wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId());
        track.SetEventObject(slider);
        slider->ProcessWindowEvent(track);
    }
    // The release event carries no new value; it closes the gesture, so the whole drag becomes one
    // undo step.
    wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, slider->GetId());
    release.SetEventObject(slider);
    slider->ProcessWindowEvent(release);
}

double mean_luminance(const pagetest::pixels_t& pixels)
{
    double sum = 0;
    for (const auto& p : pixels)
        sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    return pixels.empty() ? 0.0 : sum / double(pixels.size());
}

std::string file_bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads a whole file as bytes so two saved projects can be compared exactly; a missing file
    // gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScenePage : public pagetest::MainFramePages {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs from sharing files.
        folder = std::filesystem::temp_directory_path() / ("lumivex_fog_page_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // A 64 by 48 path-tracer render laid over the new document's renderer settings.
        open({{sp::_type_, vp::_gi_renderer_}, {vp::_resolution_, vec2i(64, 48)}, {vp::_quality_, 16}});
        // open's ASSERTs only leave open itself, so a fatal failure is checked here before the
        // renderer is used.
        if (HasFatalFailure())
            return;
        light_the_scene();
        // Pictures up to here show the unlit scene; next_picture(lit_pictures) waits for the first
        // picture after lighting.
        lit_pictures = picture_count();
        page_ = page<app::ScnEditorPage>(scene_tab);
        ASSERT_NE(page_, nullptr);
        wxtest::pump(200);
    }
    void TearDown() override
    {
        MainFramePages::TearDown();
        std::filesystem::remove_all(folder);
    }

    // A white environment, so the fog has light to take away; the render starts again.
    void light_the_scene()
    {
        // An 8 by 4 all-white PNG, used as the environment texture of the document's HDRI light.
        gilext::rgb8_image_t white(8, 4);
        auto v = boost::gil::view(white);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                v(x, y) = gilext::rgb8_pixel_t(255, 255, 255);
        gilext::write_view((folder / "white.png").string(), gilext::any_image_view_t(v), 90);
        // The lookup returns a pair, and .second is the light node itself.
        const auto light = scenix::find_light_by_type(manager.scene_graph, sp::_hdri_).second;
        ASSERT_TRUE(light);
        // Params change only while the renderer is locked; unlocking with true starts the render
        // again, so later passes show the lit scene.
        manager.renderer->lock();
        light->set_local_params(manager.scene_graph->make_params(
            {{sp::_image_, plexo::any_map{{sp::_type_, sp::_env_texture_},
                                          {sp::_file_path_, plexo::ustring((folder / "white.png").string())},
                                          {sp::_gain_, 1.0f}}}}));
        manager.renderer->unlock({}, true);
    }

    // The scene page's float row for a parameter; at() throws when the page has no such row.
    app::FloatParam& row(const plexo::ustring& name) { return *std::static_pointer_cast<app::FloatParam>(page_->rows.at(name)); }
    // Counts root-level nodes whose name starts with Fog Transform, so a second fog transform
    // would be caught.
    std::size_t fog_transforms()
    {
        std::size_t n = 0;
        for (const auto& node : *manager.scene_graph->get_path_nodes())
            if (node->get_path().size() == 1 && node->get_path()[0].string().rfind("Fog Transform", 0) == 0)
                ++n;
        return n;
    }

    std::filesystem::path folder;
    app::ScnEditorPage* page_ = nullptr;
    std::size_t lit_pictures = 0; // the pictures before the environment was lit
};

TEST_F(ScenePage, DensityDragThenUndoGivesBackTheRenderBitForBitAndRedoBringsTheFogBack)
{
    const pagetest::pixels_t clear = next_picture(lit_pictures);
    // The clear picture must be bright enough for the darkening caused by fog to show.
    ASSERT_GT(mean_luminance(clear), 0.2);
    // The undo top before the drag, used to prove the drag adds exactly one step.
    const auto bottom = manager.command_manager->peek_undo();
    std::size_t seen = picture_count();
    drag(row(sp::_fog_density_), {0.05f, 0.1f}, 0.0f, 1.0f);
    // Two thumb-track events give two executions with the material flags; the release executes
    // nothing but leaves 0x1223 on top of the undo stack.
    for (int flags : executed_flags)
        EXPECT_EQ(flags, 0x21);
    EXPECT_EQ(executed_flags.size(), 2u);
    EXPECT_EQ(undo_flags(), 0x1223);
    const auto fog = app::find_fog_nodes(manager.scene_graph);
    ASSERT_EQ(fog.size(), 2u) << "the transform and the outer sphere";
    // settle waits for the renderer to pause at its quality target; the last compared picture is
    // then the fog render.
    settle();
    seen = picture_count() - 1;
    const pagetest::pixels_t foggy = picture(seen);
    EXPECT_LT(mean_luminance(foggy), 0.5 * mean_luminance(clear));

    seen = picture_count();
    manager.command_manager->undo();
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom) << "the drag is one undo step";
    EXPECT_TRUE(app::find_fog_nodes(manager.scene_graph).empty());
    // The clear and undone scenes are equal, so the next compared picture must match the clear one
    // exactly.
    EXPECT_TRUE(pagetest::same_pixels(next_picture(seen), clear)) << "the render from before the drag, bit for bit";
    // Lets the Editor refresh, so the row shows the undone density of 0.
    wxtest::pump(300);
    EXPECT_EQ(row(sp::_fog_density_).GetValue(), 0.0f);

    seen = picture_count();
    manager.command_manager->redo();
    // Redo brings back the very same fog nodes.
    EXPECT_EQ(app::find_fog_nodes(manager.scene_graph), fog);
    EXPECT_LT(mean_luminance(next_picture(seen)), 0.5 * mean_luminance(clear)) << "the fog is rendered again";
}

TEST_F(ScenePage, AfterManyEditsThereIsOneFogTransformAtItsPath)
{
    // Five separate gestures over four rows; each must reuse the one Fog Transform rather than add
    // another.
    drag(row(sp::_fog_density_), {0.02f, 0.04f}, 0.0f, 1.0f);
    drag(row(sp::_fog_start_), {10.0f, 20.0f}, 0.0f, 200.0f);
    drag(row(sp::_fog_end_), {1500.0f, 1200.0f}, 0.0f, 2000.0f);
    drag(row(sp::_fog_density_), {0.06f}, 0.0f, 1.0f);
    drag(row(sp::_fog_albedo_), {0.8f}, 0.0f, 1.0f);
    EXPECT_EQ(fog_transforms(), 1u);
    EXPECT_TRUE(scenix::find_path_node(manager.scene_graph, {"Fog Transform"}));
    // Three fog nodes once a start is set, against two with density alone.
    EXPECT_EQ(app::find_fog_nodes(manager.scene_graph).size(), 3u);
    const auto end = scenix::find_path_node(manager.scene_graph, {"Fog Transform", "Fog End"});
    ASSERT_TRUE(end);
    // The end sphere's radius follows the last dragged value, 1200, within 2 to allow for slider
    // rounding.
    EXPECT_NEAR(scenix::get(end->get_params(), sp::_radius_, 0.0f, 0.0f), 1200.0f, 2.0f);
}

TEST_F(ScenePage, AGestureStillOpenWhenTheDocumentIsReplacedIsDroppedWithIt)
{
    // A finished gesture on fog end, then a density gesture left open because no final change
    // follows.
    page_->FloatParamChanged(nullptr, sp::_fog_end_, 500.0f, false);
    page_->FloatParamChanged(nullptr, sp::_fog_end_, 500.0f, true);
    // A drag whose end never came before the document went.
    page_->FloatParamChanged(nullptr, sp::_fog_density_, 0.1f, false);
    // The observer belongs to the renderer in use before new_project; it is removed first and
    // watched again afterwards.
    manager.renderer->remove_pass_observer(observer);
    observer = -1;
    frame->new_project();
    watch_passes();
    // The new document's params, compared after undo.
    const scenix::map_ptr fresh = manager.scene_graph->get_params();

    // A fresh density gesture on the new document must record its own single step, with nothing
    // carried over from the open one.
    ASSERT_TRUE(page_->FloatParamChanged(nullptr, sp::_fog_density_, 0.2f, false));
    ASSERT_TRUE(page_->FloatParamChanged(nullptr, sp::_fog_density_, 0.2f, true));
    ASSERT_TRUE(manager.command_manager->peek_undo());
    EXPECT_FALSE(app::find_fog_nodes(manager.scene_graph).empty());
    manager.command_manager->undo();
    // EXPECT_EQ on map pointers compares identity, so undo must restore the very params object of
    // the new document.
    EXPECT_EQ(manager.scene_graph->get_params(), fresh) << "the new document as it was, nothing of the old one";
    EXPECT_TRUE(app::find_fog_nodes(manager.scene_graph).empty());
    EXPECT_FALSE(manager.command_manager->peek_undo()) << "one step";
}

TEST_F(ScenePage, RenderSettingsAndFogSurviveSavingAndOpening)
{
    auto* renderer_page = page<app::RndEditorPage>(renderer_tab);
    ASSERT_NE(renderer_page, nullptr);
    // Queued answers for the custom-resolution dialog that choosing the last entry opens: 1000 and
    // 500, then OK.
    pagetest::answer_dialog({"1000", "500"}, wxID_OK);
    renderer_page->resolution_choice->SetSelection(int(renderer_page->resolution_choice->GetCount() - 1));
    // SetSelection sends no event, so the choice event is processed by hand.
    wxCommandEvent resolution(wxEVT_CHOICE, renderer_page->resolution_choice->GetId());
    renderer_page->resolution_choice->ProcessWindowEvent(resolution);
    // The custom-quality dialog is answered with 100, later shown as Custom (100 spp).
    pagetest::answer_dialog({"100"}, wxID_OK);
    renderer_page->quality_choice->SetSelection(int(renderer_page->quality_choice->GetCount() - 1));
    wxCommandEvent quality(wxEVT_CHOICE, renderer_page->quality_choice->GetId());
    renderer_page->quality_choice->ProcessWindowEvent(quality);
    for (const auto& [name, value] : {std::pair{sp::_gain_, 2.0f}, std::pair{sp::_gamma_, 1.8f}}) {
        // Each change is sent as one step and then its final step, so each one forms a single
        // gesture.
        renderer_page->FloatParamChanged(nullptr, name, value, false);
        renderer_page->FloatParamChanged(nullptr, name, value, true);
    }
    const vec3f tone(1.0f, 0.8f, 0.6f);
    renderer_page->ColorParamChanged(nullptr, sp::_scale_, tone, false);
    renderer_page->ColorParamChanged(nullptr, sp::_scale_, tone, true);
    for (const auto& [name, value] : {std::pair{sp::_fog_density_, 0.01f}, std::pair{sp::_fog_start_, 0.5f}}) {
        page_->FloatParamChanged(nullptr, name, value, false);
        page_->FloatParamChanged(nullptr, name, value, true);
    }
    ASSERT_EQ(manager.renderer->get_resolution(), vec2i(1000, 500));
    ASSERT_EQ(app::find_fog_nodes(manager.scene_graph).size(), 3u);
    // The picture as it stands: a fresh render's first pass.
    std::size_t firsts = 0;
    {
        std::lock_guard lock(passes_mutex);
        firsts = first_pictures.size();
    }
    // Forces a fresh render, so first_pictures gains the first pass of the scene as it now stands.
    manager.renderer->lock();
    manager.renderer->unlock({}, true);
    ASSERT_TRUE(wxtest::wait_until([&] {
        std::lock_guard lock(passes_mutex);
        return first_pictures.size() > firsts;
    }, 60000));
    pagetest::pixels_t before_saving;
    {
        std::lock_guard lock(passes_mutex);
        before_saving = first_pictures[firsts];
    }
    ASSERT_FALSE(before_saving.empty());

    const auto file = folder / "fog.lxp";
    manager.save_scene(boost::filesystem::path(file.string()));
    // The observer belongs to the renderer from before opening, so it is removed before
    // open_project.
    manager.renderer->remove_pass_observer(observer);
    observer = -1;
    ASSERT_TRUE(frame->open_project(boost::filesystem::path(file.string())));
    ASSERT_TRUE(manager.renderer);
    {
        std::lock_guard lock(passes_mutex);
        // Clearing passes makes the next pass count as a first pass; firsts marks where the
        // reopened document's pictures start.
        passes.clear();
        firsts = first_pictures.size();
    }
    watch_passes();
    manager.renderer->lock();
    manager.renderer->unlock({}, true);
    // Refreshes the pages from the opened document before their rows are read.
    editor->update_controls();

    EXPECT_EQ(renderer_page->resolution_choice->GetStringSelection(), "1000 x 500 (Custom)");
    EXPECT_EQ(renderer_page->quality_choice->GetStringSelection(), "Custom (100 spp)");
    const auto& rows = renderer_page->rows;
    EXPECT_FLOAT_EQ(std::static_pointer_cast<app::FloatParam>(rows.at(sp::_gain_))->GetValue(), 2.0f);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<app::FloatParam>(rows.at(sp::_gamma_))->GetValue(), 1.8f);
    EXPECT_EQ(std::static_pointer_cast<app::ColorParam>(rows.at(sp::_scale_))->GetValue(), tone);
    EXPECT_FLOAT_EQ(row(sp::_fog_density_).GetValue(), 0.01f);
    EXPECT_FLOAT_EQ(row(sp::_fog_start_).GetValue(), 0.5f);
    EXPECT_EQ(app::find_fog_nodes(manager.scene_graph).size(), 3u);

    ASSERT_TRUE(wxtest::wait_until([&] {
        std::lock_guard lock(passes_mutex);
        return first_pictures.size() > firsts;
    }, 60000));
    {
        std::lock_guard lock(passes_mutex);
        // The first pass after opening must match the one from before saving, bit for bit.
        EXPECT_TRUE(pagetest::same_pixels(first_pictures[firsts], before_saving)) << "the first pass, bit for bit";
    }
    const auto again = folder / "again.lxp";
    manager.save_scene(boost::filesystem::path(again.string()));
    // Saving the opened document again must give the same bytes as the first file.
    EXPECT_EQ(file_bytes(again), file_bytes(file));
}

} // namespace
