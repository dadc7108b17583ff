// The animation preview window: what it sends to the document while playing, dragging,
// jumping and pausing, and what it puts back when it closes.

#include "app/animation/animation_preview_dialog.h"
#include "app/ui/zanto_slider.h"
#include "support/wx_test.h"

#include "render_api/params.h"
#include "scenix/params.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bmpbuttn.h>

namespace {

using app::AnimationPreviewDialog;

// Scenes: Intro 0…2 s, moving 2…3, Middle 3…4, moving 4…5, "50% End" 5…6.
plexo::any_map camera_params()
{
    // Each scene holds for dt seconds and then takes the transition time to move to the next,
    // which lays out the timeline given above.
    auto scene = [](const char* name, float dt, float transition) {
        return plexo::any_map{{scenix::params::_name_, std::string(name)},
                              {scenix::params::_scene_dt_, dt},
                              {scenix::params::_transition_dt_, transition}};
    };
    return {{scenix::params::_scenes_, std::vector<plexo::any_map>{scene("Intro", 2, 1), scene("Middle", 1, 1), scene("50% End", 1, 1)}}};
}

// One call of the dialog's execute callback, kept in the order it arrived.
struct sent_command {
    plexo::any_map old_settings;
    plexo::any_map new_settings;
    int flags;
};

struct preview_fixture : ::testing::Test {
    // A fake clock in nanoseconds, handed to the dialog through open's last callback; timer_step
    // advances it so elapsed time is exact.
    std::int64_t now = 5'000'000'000;
    std::vector<sent_command> sent;
    // The five settings the dialog replaces while previewing; time 0.5, quality 256 and motion
    // blur off are what a restore must bring back.
    plexo::any_map document{{"renderer", plexo::any_map{{vorta::params::_quality_, 256}}},
                            {"current sensor", std::vector<boost::any>{plexo::ustring("old cam")}},
                            {"current time", 0.5f},
                            {"motion blur", false},
                            {scenix::params::_shutter_speed_, 50.f}};
    // Dialogs are held in locals of each test body, so they are gone before the destructor
    // destroys this parent frame.
    wxFrame* frame = wxtest::make_frame();

    ~preview_fixture() override { wxtest::destroy_now(frame); }

    // start and end are scene indices; restore decides whether closing sends the document's
    // settings back.
    std::unique_ptr<AnimationPreviewDialog> open(int start, int end, bool restore)
    {
        return std::make_unique<AnimationPreviewDialog>(
            frame, "Preview", document, camera_params(), scenix::path_t{"root", "cam group", "cam"}, start, end,
            scenix::math::vec<int, 2>(64, 48), 25.f, restore,
            [this](const plexo::any_map& old_settings, const plexo::any_map& new_settings, int flags) {
                sent.push_back({old_settings, new_settings, flags});
            },
            [this] { return now; });
    }

    // Reads the time from the latest command; at throws if that command carries no time.
    float last_time() const { return boost::any_cast<float>(sent.back().new_settings.at("current time")); }

    void timer_step(AnimationPreviewDialog& dialog, double seconds)
    {
        // The clock moves first so the timer handler sees the new elapsed time.
        now += std::int64_t(seconds * 1e9);
        wxTimerEvent event(dialog.timer);
        dialog.ProcessWindowEvent(event);
    }

    void slider_event(AnimationPreviewDialog& dialog, wxEventType type, int value)
    {
        // The slider's value is set as well as the event's, as a real drag would leave both.
        dialog.slider->value = value;
        wxScrollEvent event(type, dialog.slider->GetId(), value);
        event.SetEventObject(dialog.slider);
        dialog.slider->ProcessWindowEvent(event);
    }

    void press(wxBitmapButton* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
};

TEST_F(preview_fixture, opening_starts_playback_with_the_preview_settings)
{
    auto dialog = open(0, 1, false);
    EXPECT_TRUE(dialog->clock().playing());
    EXPECT_TRUE(dialog->timer.IsRunning());
    EXPECT_TRUE(dialog->pause_button->GetBitmap().IsSameAs(dialog->pause_bitmap));
    EXPECT_EQ(dialog->slider->value, 0);
    EXPECT_EQ(dialog->GetMinSize().GetWidth(), 1000);

    // Other commands may be sent too, so the settings command is found by its flags rather than
    // taken from the front.
    const auto start = std::find_if(sent.begin(), sent.end(), [](const sent_command& c) { return c.flags == 0x1333; });
    ASSERT_NE(start, sent.end());
    const plexo::any_map& settings = start->new_settings;
    ASSERT_EQ(settings.size(), 5u);
    const auto& renderer = boost::any_cast<const plexo::any_map&>(settings.at("renderer"));
    const auto resolution = boost::any_cast<scenix::math::vec<int, 2>>(renderer.at(vorta::params::_resolution_));
    EXPECT_EQ(resolution.x(), 64);
    EXPECT_EQ(resolution.y(), 48);
    EXPECT_EQ(boost::any_cast<int>(renderer.at(vorta::params::_quality_)), 4);
    EXPECT_EQ(boost::any_cast<float>(renderer.at(vorta::params::_clamping_)), 2.f);
    const auto& sensor = boost::any_cast<const std::vector<boost::any>&>(settings.at("current sensor"));
    ASSERT_EQ(sensor.size(), 2u); // the camera node's parent
    EXPECT_EQ(boost::any_cast<plexo::ustring>(sensor[1]), plexo::ustring("cam group"));
    EXPECT_EQ(boost::any_cast<float>(settings.at("current time")), 0.f);
    EXPECT_TRUE(boost::any_cast<bool>(settings.at("motion blur")));
    EXPECT_EQ(boost::any_cast<float>(settings.at(scenix::params::_shutter_speed_)), 50.f);
    // The old side is the document as it was.
    EXPECT_EQ(boost::any_cast<float>(start->old_settings.at("current time")), 0.5f);
}

TEST_F(preview_fixture, timer_steps_move_the_time_slider_and_text)
{
    auto dialog = open(0, 1, false);
    // 2.5 s after opening the time is 2.5 and the slider 625, so the slider runs 250 steps per
    // second.
    timer_step(*dialog, 2.5);
    EXPECT_FLOAT_EQ(last_time(), 2.5f);
    EXPECT_EQ(sent.back().flags, 0x101);
    EXPECT_EQ(sent.back().new_settings.size(), 1u);
    EXPECT_EQ(dialog->slider->value, 625);

    // 2.5 + 1.49 + 0.02 = 4.01 s passes the 0…4 s span of scenes 0 to 1 and wraps to 0.01 s.
    timer_step(*dialog, 1.49);
    timer_step(*dialog, 0.02);
    EXPECT_NEAR(last_time(), 0.01f, 1e-4);

    // Dragging holds the time against timer steps; release sets it from the slider.
    slider_event(*dialog, wxEVT_SCROLL_THUMBTRACK, 500);
    EXPECT_FLOAT_EQ(last_time(), 2.f);
    const size_t before = sent.size();
    timer_step(*dialog, 1.0);
    // While the thumb is held, timer steps send nothing.
    EXPECT_EQ(sent.size(), before);
    slider_event(*dialog, wxEVT_SCROLL_THUMBRELEASE, 750);
    EXPECT_FLOAT_EQ(last_time(), 3.f);
    timer_step(*dialog, 0.5);
    // Playback resumes from the released 3 s, not from where the clock would have been.
    EXPECT_FLOAT_EQ(last_time(), 3.5f);
}

TEST_F(preview_fixture, pause_keeps_the_time_and_scene_buttons_cycle)
{
    // Starting at scene 1 puts the time at that scene's start, 3 s.
    auto dialog = open(1, 1, false);
    EXPECT_EQ(last_time(), 3.f);
    press(dialog->pause_button);
    EXPECT_FALSE(dialog->timer.IsRunning());
    EXPECT_TRUE(dialog->pause_button->GetBitmap().IsSameAs(dialog->resume_bitmap));
    now += 7'000'000'000;
    press(dialog->next_button);
    EXPECT_EQ(last_time(), 5.f);
    // The name is shown as typed, "%" and all.
    EXPECT_EQ(dialog->clock().slider_text(), "    5.0s - 50% End");
    press(dialog->next_button);
    EXPECT_EQ(last_time(), 3.f);
    press(dialog->previous_button);
    EXPECT_EQ(last_time(), 5.f);

    press(dialog->pause_button); // resume: settings again, the paused seconds not counted
    EXPECT_TRUE(dialog->timer.IsRunning());
    // One settings command at opening and one at resume.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const sent_command& c) { return c.flags == 0x1333; }), 2);
    timer_step(*dialog, 0.25);
    // Past the span's end (3…4 s): brought back into it.
    EXPECT_GE(last_time(), 3.f);
    EXPECT_LT(last_time(), 4.f);
}

TEST_F(preview_fixture, closing_restores_the_five_settings_only_when_asked)
{
    // Both cases run in one test, each with a fresh dialog and an empty command list.
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore);
        sent.clear();
        auto dialog = open(0, 2, restore);
        // Queued so EndModal runs inside ShowModal's own event loop and the ordinary closing path
        // is taken.
        wxTheApp->CallAfter([&] { dialog->EndModal(wxID_CANCEL); });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        EXPECT_FALSE(dialog->timer.IsRunning());
        // The restore is recognised by its flags; without restore the last command is something
        // else.
        const bool restored = sent.back().flags == 0x133;
        EXPECT_EQ(restored, restore);
        if (restore) {
            const plexo::any_map& back = sent.back().new_settings;
            EXPECT_EQ(back.size(), 5u);
            EXPECT_EQ(boost::any_cast<float>(back.at("current time")), 0.5f);
            EXPECT_FALSE(boost::any_cast<bool>(back.at("motion blur")));
            EXPECT_EQ(boost::any_cast<int>(boost::any_cast<const plexo::any_map&>(back.at("renderer")).at(vorta::params::_quality_)), 256);
        }
    }
}

TEST_F(preview_fixture, a_start_scene_after_the_end_scene_stays_at_the_start)
{
    // Start scene 2 lies after end scene 0; the time stays at scene 2's start of 5 s and the
    // slider at 0.
    auto dialog = open(2, 0, false);
    timer_step(*dialog, 0.7);
    EXPECT_EQ(last_time(), 5.f);
    EXPECT_EQ(dialog->slider->value, 0);
}

} // namespace
