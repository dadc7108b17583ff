// The renderer page on the real main window with a real renderer: the choices show and set
// the resolution and quality target as one undo step each, the custom dialogs are typed
// into, and tone drags apply live without restarting the render.

#include "app/editor/render_settings_page.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"
#include "editor_pages_test_support.h"

#include "render_api/params.h"
#include "scenix/factory.h"
#include "scenix/params.h"

#include <wx/choice.h>

namespace {

namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec2i;

// Position of the renderer page among the main window's pages, passed to page<>() in SetUp.
constexpr std::size_t renderer_tab = 5;
constexpr int full_hd = 2; // "1920 x 1080 (FullHD)"

// SetSelection alone sends no event, so this also sends the wxEVT_CHOICE a user's pick would. The
// page's handler, and any dialog it opens, run inside this call, so the renderer can be checked as
// soon as it returns.
void choose(wxChoice* choice, int index)
{
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->ProcessWindowEvent(event);
}

// A drag of the row's slider through the values (each reported live), released on the last.
void drag(app::FloatParam& row, const std::vector<float>& values, float slider_min, float slider_max)
{
    ZantorisWidgets::ZantoSlider* slider = row.slider;
    for (float v : values) {
        // Maps a value in [slider_min, slider_max] onto the slider's integer positions 0..max,
        // rounded to the nearest one. For a max of 1000, gain 3.0 on 0.01..10 gives int(2.99 *
        // 1000 / 9.99 + 0.5) = 299. That rounding is why the gain checks allow 0.02.
        slider->SetValue(int((v - slider_min) * float(slider->max) / (slider_max - slider_min) + 0.5f));
        // Each position is reported as a thumb-track event, the live update. The one release after
        // the loop ends the drag, and the tests expect the whole drag as a single undo step.
        wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId());
        track.SetEventObject(slider);
        slider->ProcessWindowEvent(track);
    }
    wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, slider->GetId());
    release.SetEventObject(slider);
    slider->ProcessWindowEvent(release);
}

// Opens a document on the real main window with the albedo renderer, puts a sphere in view and
// fetches the renderer page. manager, open, page, settle, pass_count, last_size, frame, undo_flags
// and executed_flags come from MainFramePages.
class RendererPage : public pagetest::MainFramePages {
protected:
    void SetUp() override
    {
        // The albedo renderer keeps the default 1920 x 1080 quick.
        open({{sp::_type_, vp::_albedo_renderer_}});
        // open reports problems as gtest failures. After a fatal one there is no document to build
        // the scene in, so SetUp stops here.
        if (HasFatalFailure())
            return;
        // A grey ball in front of the default camera: tone changes show in its pixels.
        const auto graph = manager.scene_graph;
        // The scene graph is changed only between the renderer's lock and unlock, as every
        // document change in these tests is.
        manager.renderer->lock();
        // The sphere is made a child of this named transform node, so the group is added to the
        // graph before the sphere that refers to its path.
        const auto group = scenix::create_transform_path_node(graph, graph->get_root_path(),
                                                              {{sp::_name_, std::string("Ball")}}, {}, 1, 0, 0);
        graph->add_path_nodes({group});
        graph->add_path_nodes({scenix::create_sphere_path_node(
            graph, group->get_path(), {{sp::_radius_, 200.0f}},
            {{sp::_type_, sp::_principled_},
             {sp::_front_, plexo::any_map{{sp::_basecolor_, scenix::math::vec3f(0.5f, 0.5f, 0.5f)}, {sp::_specular_, 0.0f}}}})});
        manager.renderer->unlock({}, true);
        page_ = page<app::RndEditorPage>(renderer_tab);
        ASSERT_NE(page_, nullptr);
        // Lets queued window events run, so the page shows the document's values before a test
        // reads them.
        wxtest::pump(200);
    }

    // at() throws for a name the page has no row for. The static_pointer_cast assumes a
    // FloatParam, so use this only for float rows such as gain and gamma.
    app::FloatParam& row(const plexo::ustring& name) { return *std::static_pointer_cast<app::FloatParam>(page_->rows.at(name)); }
    // A copy of the document's renderer map. at() throws when the document has no renderer entry,
    // so call it only once one exists.
    plexo::any_map renderer_settings() { return boost::any_cast<plexo::any_map>(manager.document_settings.at(dk::renderer)); }

    app::RndEditorPage* page_ = nullptr;
};

TEST_F(RendererPage, ChoicesShowTheRenderersValuesAndCustomOnes)
{
    EXPECT_EQ(page_->resolution_choice->GetSelection(), full_hd);
    EXPECT_EQ(page_->quality_choice->GetStringSelection(), "Low (64 spp)");
    struct case_t {
        vec2i resolution;
        int quality;
        wxString resolution_text;
        wxString quality_text;
        wxString last_resolution; // the custom entries' texts
        wxString last_quality;
    };
    // Each case sets both values and reads back the selection and the last, custom entry. A value
    // that matches no preset (1000 x 500, 100 spp) is shown in that entry itself, while a preset
    // value leaves the entry reading just "Custom".
    const case_t cases[] = {
        {{1000, 500}, 100, "1000 x 500 (Custom)", "Custom (100 spp)", "1000 x 500 (Custom)", "Custom (100 spp)"},
        {{1280, 720}, 256, "1280 x 720 (HDTV)", "Medium (256 spp)", "Custom", "Custom"},
        {{720, 1280}, 4096, "720 x 1280 (HDTV Portrait)", "Very High (4096 spp)", "Custom", "Custom"},
    };
    for (const auto& c : cases) {
        manager.renderer->lock();
        manager.set_document_params({{dk::renderer, plexo::any_map{{vp::_resolution_, c.resolution}, {vp::_quality_, c.quality}}}});
        manager.renderer->unlock({}, true);
        page_->update_page();
        EXPECT_EQ(page_->resolution_choice->GetStringSelection(), c.resolution_text);
        EXPECT_EQ(page_->quality_choice->GetStringSelection(), c.quality_text);
        EXPECT_EQ(page_->resolution_choice->GetString(page_->resolution_choice->GetCount() - 1), c.last_resolution);
        EXPECT_EQ(page_->quality_choice->GetString(page_->quality_choice->GetCount() - 1), c.last_quality);
    }

    // A preset chosen while a custom size is in force: the custom entry reads "Custom" again.
    manager.renderer->lock();
    manager.set_document_params({{dk::renderer, plexo::any_map{{vp::_resolution_, vec2i(1000, 500)}}}});
    manager.renderer->unlock({}, true);
    page_->update_page();
    ASSERT_EQ(page_->resolution_choice->GetStringSelection(), "1000 x 500 (Custom)");
    // Entry 3 is the 1280 x 720 preset, as the expected resolution shows. The renderer changes at
    // once, but the custom entry's text is reset by a later refresh, hence the wait.
    choose(page_->resolution_choice, 3);
    EXPECT_EQ(manager.renderer->get_resolution(), vec2i(1280, 720));
    ASSERT_TRUE(wxtest::wait_until([&] {
        return page_->resolution_choice->GetString(page_->resolution_choice->GetCount() - 1) == "Custom";
    }));
    EXPECT_EQ(page_->resolution_choice->GetStringSelection(), "1280 x 720 (HDTV)");
}

TEST_F(RendererPage, TypedCustomResolutionIsOneUndoStepThatTheNextBufferHas)
{
    // The top of the undo stack before the edit. After one undo, peek_undo must return this again,
    // which shows that the edit pushed exactly one step.
    const auto bottom = manager.command_manager->peek_undo();
    // Queues the answers, width and height then OK, before the choice. The dialog opens inside
    // choose's handler, so afterwards would be too late.
    pagetest::answer_dialog({"1000", "500"}, wxID_OK);
    choose(page_->resolution_choice, int(page_->resolution_choice->GetCount() - 1));
    EXPECT_EQ(manager.renderer->get_resolution(), vec2i(1000, 500));
    EXPECT_EQ(undo_flags(), 0x12B3);
    // The render grows to the full size within its first passes.
    EXPECT_TRUE(wxtest::wait_until([&] { return last_size() == vec2i(1000, 500); }, 60000));
    wxtest::pump(300); // the queued editor refresh
    EXPECT_EQ(page_->resolution_choice->GetStringSelection(), "1000 x 500 (Custom)");

    manager.command_manager->undo();
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom) << "one undo step";
    EXPECT_EQ(manager.renderer->get_resolution(), vec2i(1920, 1080));
    EXPECT_TRUE(wxtest::wait_until([&] { return last_size() == vec2i(1920, 1080); }, 60000));
}

TEST_F(RendererPage, CancelOrTheValueInForceRunsNothingAndRestoresTheSelection)
{
    const auto bottom = manager.command_manager->peek_undo();
    // A cancelled dialog must put back the entry that was selected before, FullHD here, and run no
    // command.
    pagetest::answer_dialog({"1000", "500"}, wxID_CANCEL);
    choose(page_->resolution_choice, int(page_->resolution_choice->GetCount() - 1));
    EXPECT_EQ(page_->resolution_choice->GetSelection(), full_hd);
    pagetest::answer_dialog({"100"}, wxID_CANCEL);
    choose(page_->quality_choice, int(page_->quality_choice->GetCount() - 1));
    EXPECT_EQ(page_->quality_choice->GetStringSelection(), "Low (64 spp)");
    // Choosing the entry already in force runs nothing either; executed_flags stays empty across
    // all three attempts.
    choose(page_->resolution_choice, full_hd);
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom);
    EXPECT_TRUE(executed_flags.empty());
    EXPECT_EQ(manager.renderer->get_resolution(), vec2i(1920, 1080));
}

TEST_F(RendererPage, UndoOfTheFirstQualityChoiceBringsBackTheRenderersTarget)
{
    // A new document stores no quality, so the renderer's own 64 spp target is in force. Undo must
    // bring that target back even though no stored value existed to restore.
    ASSERT_FALSE(renderer_settings().count(vp::_quality_)) << "a new document stores no quality";
    ASSERT_EQ(manager.renderer->get_quality(), 64);
    // Entry 3 of the quality choice is the 1024 spp preset, as the expectation shows.
    choose(page_->quality_choice, 3);
    EXPECT_EQ(manager.renderer->get_quality(), 1024);
    EXPECT_EQ(undo_flags(), 0x1223);
    manager.command_manager->undo();
    EXPECT_EQ(manager.renderer->get_quality(), 64);
    wxtest::pump(300);
    EXPECT_EQ(page_->quality_choice->GetStringSelection(), "Low (64 spp)");
    // After the undo, a typed quality of 100 is taken and later shown in the custom entry itself.
    pagetest::answer_dialog({"100"}, wxID_OK);
    choose(page_->quality_choice, int(page_->quality_choice->GetCount() - 1));
    EXPECT_EQ(manager.renderer->get_quality(), 100);
    wxtest::pump(300);
    EXPECT_EQ(page_->quality_choice->GetStringSelection(), "Custom (100 spp)");
}

TEST_F(RendererPage, GainDragIsLiveWithoutRestartAndOneUndoStep)
{
    // Paused: a lock and unlock would resume it and passes would come.
    manager.renderer->pause();
    // The pass count taken after settling must not grow while the render stays paused.
    settle();
    const std::size_t seen_before = pass_count();
    const auto bottom = manager.command_manager->peek_undo();
    drag(row(sp::_gain_), {1.5f, 2.0f, 2.5f, 3.0f}, 0.01f, 10.0f);
    // A four-value drag applies at least three times while the thumb moves, and each apply must
    // carry the same flags value.
    ASSERT_GE(executed_flags.size(), 3u);
    for (int flags : executed_flags)
        EXPECT_EQ(flags, 0x20);
    EXPECT_EQ(undo_flags(), 0x1222);
    EXPECT_NEAR(boost::any_cast<float>(renderer_settings().at(sp::_gain_)), 3.0f, 0.02f);
    wxtest::pump(500);
    // Tone changes are applied without locking the renderer, and an unlock would have resumed it.
    // So the render is still paused and no pass has run.
    EXPECT_TRUE(manager.renderer->is_paused()) << "never locked, so never resumed";
    EXPECT_EQ(pass_count(), seen_before);

    manager.command_manager->undo();
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom);
    EXPECT_EQ(boost::any_cast<float>(renderer_settings().at(sp::_gain_)), 1.0f);
    wxtest::pump(300);
    EXPECT_FLOAT_EQ(row(sp::_gain_).GetValue(), 1.0f);
    EXPECT_TRUE(manager.renderer->is_paused());
}

TEST_F(RendererPage, MissingToneValuesShowGainZeroGammaOne)
{
    // Edits the document settings directly, with no command and no renderer lock, and update_page
    // reads them back.
    plexo::any_map renderer = renderer_settings();
    renderer.erase(sp::_gain_);
    renderer[sp::_gamma_] = 2.0f;
    manager.document_settings[dk::renderer] = renderer;
    page_->update_page();
    // Each row has its own fallback when its key is missing: gain shows 0 here, while gamma shows
    // 1 at the end of this test.
    EXPECT_EQ(row(sp::_gain_).GetValue(), 0.0f);
    EXPECT_EQ(row(sp::_gamma_).GetValue(), 2.0f);
    renderer.erase(sp::_gamma_);
    manager.document_settings[dk::renderer] = renderer;
    page_->update_page();
    EXPECT_EQ(row(sp::_gamma_).GetValue(), 1.0f);
}

TEST_F(RendererPage, UndoOfTheFirstGammaDragGivesBackTheFrameBufferBitForBit)
{
    ASSERT_FALSE(renderer_settings().count(sp::_gamma_)) << "a new document stores no gamma";
    // Settling and then pausing stops new passes, so any later change of the frame buffer comes
    // from the gamma alone.
    settle();
    manager.renderer->pause();
    wxtest::pump(500);
    // The buffer is copied under framebuffer_mutex, the lock that guards frame->framebuffer.
    const auto framebuffer = [&] {
        std::lock_guard lock(frame->framebuffer_mutex);
        return frame->framebuffer;
    };
    const auto before = framebuffer();
    ASSERT_FALSE(before.empty());
    drag(row(sp::_gamma_), {1.5f, 2.0f}, 0.1f, 3.0f);
    // The gamma reaches the frame buffer while the render stays paused.
    ASSERT_TRUE(wxtest::wait_until([&] { return framebuffer() != before; })) << "the gamma reaches the frame buffer";
    EXPECT_NO_THROW(manager.command_manager->undo());
    // Undo of the first drag writes 1.0 into the settings rather than removing the gamma key the
    // new document lacked.
    EXPECT_EQ(boost::any_cast<float>(renderer_settings().at(sp::_gamma_)), 1.0f);
    // The buffer is compared in full with the copy taken before the drag.
    EXPECT_TRUE(wxtest::wait_until([&] { return framebuffer() == before; })) << "bit for bit as before the drag";
    EXPECT_TRUE(manager.renderer->is_paused());
}

TEST_F(RendererPage, ToneEditsOfSettingsWithoutARendererMapWork)
{
    // With no renderer map at all, the tone edit must create one. Undo then leaves a map with gain
    // 1.0 instead of removing the map.
    manager.document_settings.erase(dk::renderer);
    const auto bottom = manager.command_manager->peek_undo();
    EXPECT_NO_THROW(drag(row(sp::_gain_), {2.0f}, 0.01f, 10.0f));
    EXPECT_NEAR(boost::any_cast<float>(renderer_settings().at(sp::_gain_)), 2.0f, 0.02f);
    manager.command_manager->undo();
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom);
    EXPECT_EQ(boost::any_cast<float>(renderer_settings().at(sp::_gain_)), 1.0f);
}

} // namespace
