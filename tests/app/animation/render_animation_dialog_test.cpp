// The animation dialog: which cameras it offers and in what order, what its choices show
// for stored settings, what each choice writes, and what closing puts back.

#include "app/animation/render_animation_dialog.h"
#include "app/core/jobs/message_box.h"
#include "support/recorded_message_boxes.h"
#include "support/wx_test.h"

#include "render_api/params.h"
#include "scenix/params.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

namespace {

using app::RenderAnimationDialog;
using vec2i = scenix::math::vec<int, 2>;

// Every scene lasts 1 s with a 1 s transition; a name may be empty.
plexo::any_map camera_with(std::vector<const char*> names)
{
    std::vector<plexo::any_map> scenes;
    for (const char* name : names) {
        scenes.push_back({{scenix::params::_name_, std::string(name)}, {scenix::params::_scene_dt_, 1.f}, {scenix::params::_transition_dt_, 1.f}});
    }
    return {{scenix::params::_scenes_, scenes}};
}

struct dialog_fixture : ::testing::Test {
    // The values checked after closing: time 0.25, shutter 60 and quality 256 must come back
    // unchanged.
    plexo::any_map document{{"renderer", plexo::any_map{{vorta::params::_quality_, 256}}},
                            {"current sensor", std::vector<boost::any>{plexo::ustring("root")}},
                            {"current time", 0.25f},
                            {"motion blur", false},
                            {scenix::params::_shutter_speed_, 60.f}};
    // Every execute call with its old settings, new settings and flags, in order.
    std::vector<std::tuple<plexo::any_map, plexo::any_map, int>> executed;
    // Each set_document_params call, which choosing a row in a choice produces.
    std::vector<plexo::any_map> stored;
    int pauses = 0;
    int releases = 0;
    std::vector<std::pair<wxString, wxString>> boxes;
    // record_message_boxes returns the handler it replaced; the destructor puts it back so later
    // tests show boxes as before.
    app::message_box_handler_t previous_boxes;
    wxFrame* frame = wxtest::make_frame();

    dialog_fixture()
    {
        previous_boxes = test_support::record_message_boxes(boxes);
    }
    ~dialog_fixture() override
    {
        app::set_message_box_handler(previous_boxes);
        wxtest::destroy_now(frame);
    }

    app::animation_dialog_hooks_t hooks()
    {
        app::animation_dialog_hooks_t h;
        h.execute = [this](const plexo::any_map& old_settings, const plexo::any_map& new_settings, int flags) {
            executed.emplace_back(old_settings, new_settings, flags);
        };
        h.set_document_params = [this](const plexo::any_map& params) { stored.push_back(params); };
        h.pause_renderer = [this] { ++pauses; };
        // Always hands out id 7, so remove_pass_observer can check it gets back the same id.
        h.add_pass_observer = [](vorta::pass_observer_t) { return 7; };
        h.remove_pass_observer = [this](int id) {
            EXPECT_EQ(id, 7) << "the observer it registered";
            ++releases;
        };
        return h;
    }

    std::unique_ptr<RenderAnimationDialog> make(std::vector<app::animation_camera_t> cameras, scenix::path_t current = {})
    {
        return std::make_unique<RenderAnimationDialog>(frame, document, std::move(cameras), current, hooks());
    }

    // Setting a wxChoice's selection in code emits no event, so the test sends the choice event
    // itself.
    static void choose(wxChoice* choice, int row)
    {
        choice->SetSelection(row);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(row);
        choice->ProcessWindowEvent(event);
    }

    static std::vector<wxString> rows(wxChoice* choice)
    {
        std::vector<wxString> out;
        for (unsigned i = 0; i < choice->GetCount(); ++i) {
            out.push_back(choice->GetString(i));
        }
        return out;
    }
};

TEST_F(dialog_fixture, without_a_camera_of_two_scenes_it_warns_and_changes_nothing)
{
    // An empty camera list: ShowModal returns at once after the warning, with no renderer pause
    // and no command.
    auto dialog = make({});
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].first.StartsWith("No camera is suitable for animation.\n"));
    EXPECT_EQ(boxes[0].second, "Warning");
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(executed.empty());
}

TEST_F(dialog_fixture, is_at_least_500_wide_and_its_boxes_belong_to_it)
{
    auto dialog = make({});
    EXPECT_GE(dialog->GetMinSize().x, 500);
    EXPECT_GE(dialog->GetSize().x, 500);
    std::vector<wxWindow*> parents;
    const auto recorder = app::set_message_box_handler([&](const wxString&, const wxString&, long) {
        parents.push_back(app::message_box_parent());
        return wxOK;
    });
    dialog->ShowModal(); // no camera: the warning
    app::set_message_box_handler(recorder);
    EXPECT_EQ(parents, std::vector<wxWindow*>{dialog.get()});
    // The parent is set only while a box is up and cleared afterwards.
    EXPECT_EQ(app::message_box_parent(), nullptr) << "only while the box is shown";
}

TEST_F(dialog_fixture, cameras_in_ordinal_order_the_current_one_selected_and_closing_restores)
{
    auto dialog = make({{"beta", camera_with({"b1", "b2"}), {"root", "b", "beta"}},
                        {"Zed", camera_with({"z1", "z2", "z3"}), {"root", "z", "Zed"}},
                        {"alpha", camera_with({"a1", "a2"}), {"root", "a", "alpha"}},
                        {"alpha", camera_with({"", "x2"}), {"root", "a2", "alpha"}}},
                       {"root", "b", "beta"});
    bool answered = false;
    wxtest::answer_next_modal([&](wxDialog&) {
        answered = true;
        // Ordinal order puts the capital Z before lowercase names; both cameras named alpha stay
        // listed.
        EXPECT_EQ(rows(dialog->camera_choice), (std::vector<wxString>{"Zed", "alpha", "alpha", "beta"}));
        // The current camera, beta, lands last after sorting, at row 3.
        EXPECT_EQ(dialog->camera_choice->GetSelection(), 3);
        EXPECT_EQ(rows(dialog->start_choice), (std::vector<wxString>{"b1", "b2"}));
        // Opening paused the renderer once.
        EXPECT_EQ(pauses, 1);

        // Another camera: exactly its scenes, from its first to its last.
        choose(dialog->camera_choice, 0);
        wxtest::pump(50);
        EXPECT_EQ(rows(dialog->start_choice), (std::vector<wxString>{"z1", "z2", "z3"}));
        EXPECT_EQ(rows(dialog->end_choice), (std::vector<wxString>{"z1", "z2", "z3"}));
        EXPECT_EQ(dialog->start_choice->GetSelection(), 0);
        // A newly chosen camera's end defaults to its last scene.
        EXPECT_EQ(dialog->end_choice->GetSelection(), 2);
        choose(dialog->camera_choice, 2);
        wxtest::pump(50);
        EXPECT_EQ(rows(dialog->start_choice), (std::vector<wxString>{"", "x2"})); // a scene without a name

        // Render with the start scene not before the end scene: only the warning.
        dialog->start_choice->SetSelection(1);
        dialog->end_choice->SetSelection(1);
        wxCommandEvent press(wxEVT_BUTTON, dialog->render_button->GetId());
        dialog->render_button->ProcessWindowEvent(press);
        ASSERT_EQ(boxes.size(), 1u);
        // The warning is the first box, and no render command follows it.
        EXPECT_EQ(boxes[0].first, "Please make sure the Start Scene is before the End Scene.");
        dialog->EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(answered);
    EXPECT_EQ(releases, 1);
    // The only command is the restore sent on closing, after the observer was removed once.
    ASSERT_EQ(executed.size(), 1u);
    const auto& [old_settings, restored, flags] = executed[0];
    EXPECT_EQ(flags, 0x1333);
    EXPECT_EQ(restored.size(), 5u);
    EXPECT_EQ(boost::any_cast<float>(restored.at("current time")), 0.25f);
    EXPECT_EQ(boost::any_cast<float>(restored.at(scenix::params::_shutter_speed_)), 60.f);
    EXPECT_EQ(boost::any_cast<int>(boost::any_cast<const plexo::any_map&>(restored.at("renderer")).at(vorta::params::_quality_)), 256);
}

TEST_F(dialog_fixture, a_current_camera_not_offered_selects_the_first)
{
    // The current path names no offered camera, so the first row after sorting, "a", is chosen.
    auto dialog = make({{"b", camera_with({"1", "2"}), {"root", "b"}}, {"a", camera_with({"1", "2"}), {"root", "a"}}}, {"root", "gone"});
    wxtest::answer_next_modal([&](wxDialog&) {
        EXPECT_EQ(dialog->camera_choice->GetSelection(), 0);
        EXPECT_EQ(dialog->camera_choice->GetStringSelection(), "a");
        dialog->EndModal(wxID_CANCEL);
    });
    dialog->ShowModal();
}

// For each stored case: the expected selection of each choice and the text of its custom row.
struct stored_row {
    const char* what;
    plexo::any_map anim;
    int resolution_row;
    const char* resolution_last;
    int quality_row;
    const char* quality_last;
    int fps_row;
    const char* fps_last;
};

TEST_F(dialog_fixture, stored_settings_show_in_the_choices)
{
    // Quality 64 selects a preset row while the custom row keeps its plain label; fps 24 and 1024
    // x 768 go to the custom rows, which then show the values; zero size, zero quality and
    // negative fps show as if absent.
    const stored_row cases[] = {
        {"no anim keys", {}, 2, "720 x 480 (1.5:1)", 0, "Custom", 1, "15 fps"},
        {"quality 64", {{"anim quality", 64.f}}, 2, "720 x 480 (1.5:1)", 2, "Custom", 1, "15 fps"},
        {"fps 24", {{"anim fps", 24.f}}, 2, "720 x 480 (1.5:1)", 0, "Custom", 2, "Custom (24 fps)"},
        {"1024 x 768", {{"anim resolution", vec2i(1024, 768)}}, 2, "1024 x 768 (Custom)", 0, "Custom", 1, "15 fps"},
        {"unusable values", {{"anim resolution", vec2i(0, 768)}, {"anim quality", 0.f}, {"anim fps", -5.f}}, 2, "720 x 480 (1.5:1)", 0, "Custom", 1, "15 fps"},
    };
    for (const stored_row& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys are added here and erased at the end of the loop, so each case starts from the
        // fixture's document.
        for (const auto& [key, value] : c.anim) {
            document[key] = value;
        }
        auto dialog = make({});
        dialog->update_controls();
        EXPECT_EQ(dialog->resolution_choice->GetSelection(), c.resolution_row);
        EXPECT_EQ(dialog->resolution_choice->GetString(2), c.resolution_last);
        EXPECT_EQ(dialog->quality_choice->GetSelection(), c.quality_row);
        EXPECT_EQ(dialog->quality_choice->GetString(5), c.quality_last);
        EXPECT_EQ(dialog->fps_choice->GetSelection(), c.fps_row);
        EXPECT_EQ(dialog->fps_choice->GetString(2), c.fps_last);
        for (const auto& entry : c.anim) {
            document.erase(entry.first);
        }
    }
}

TEST_F(dialog_fixture, choosing_a_custom_row_writes_its_preset_value)
{
    // With custom values stored, choosing the custom rows writes the preset values 15 fps and 720
    // x 480 instead.
    document["anim fps"] = 24.f;
    document["anim resolution"] = vec2i(1024, 768);
    auto dialog = make({});
    dialog->update_controls();
    choose(dialog->fps_choice, 2);
    choose(dialog->resolution_choice, 2);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(boost::any_cast<float>(stored[0].at("anim fps")), 15.f);
    const auto resolution = boost::any_cast<vec2i>(stored[1].at("anim resolution"));
    EXPECT_EQ(resolution.x(), 720);
    EXPECT_EQ(resolution.y(), 480);
}

TEST_F(dialog_fixture, a_custom_quality_is_kept_within_4_to_8192)
{
    struct typed_case {
        const char* typed;
        float kept;
        const char* label;
    };
    // Typed 2 is raised to 4, which matches a preset row and takes its label; 100000 is lowered to
    // 8192; 300 is kept as typed.
    const typed_case cases[] = {{"2", 4.f, "Very Low (4 spp)"}, {"100000", 8192.f, "Custom (8192 spp)"}, {"300", 300.f, "Custom (300 spp)"}};
    for (const typed_case& c : cases) {
        SCOPED_TRACE(c.typed);
        stored.clear();
        auto dialog = make({});
        dialog->update_controls();
        // Answers the box that choosing the custom quality row opens, typing the value into its
        // text fields and confirming.
        wxtest::answer_next_modal([&](wxDialog& quality) {
            for (wxWindow* child : quality.GetChildren()) {
                if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
                    text->SetValue(c.typed);
                }
            }
            quality.EndModal(wxID_OK);
        });
        choose(dialog->quality_choice, 5);
        wxtest::pump(50);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(boost::any_cast<float>(stored[0].at("anim quality")), c.kept);
        EXPECT_EQ(dialog->quality_choice->GetStringSelection(), c.label);
    }
}

} // namespace
