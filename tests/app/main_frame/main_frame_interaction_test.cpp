// The main window's interaction state: idle at the start, the library drag, and the return
// to idle that brings the selection outline back after a drag.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "main_frame_test_support.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands for a camera or gizmo drag: a state that is none of the waiting ones. Reports
// what the main window's state was when it went.
struct drag_probe_t : app::ui_status_t {
    // The callback is only stored here; the destructor below is what runs it.
    explicit drag_probe_t(std::function<void()> on_destroy) : on_destroy(std::move(on_destroy)) {}
    // Runs when the frame lets go of its last reference to the probe, so the callback sees
    // whatever state the frame had already switched to before dropping the old one.
    ~drag_probe_t() override { on_destroy(); }
    std::function<void()> on_destroy;
};

// Each test gets a freshly shown 800 x 600 main window with an empty recent-files list, and
// TearDown destroys it at once.
class MainFrameInteraction : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        manager.history = std::make_shared<app::recent_files_t>();
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(800, 600)));
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
};

TEST_F(MainFrameInteraction, LibraryDragCapturesTheMouseOnlyFromIdle)
{
    EXPECT_TRUE(frame->is_idle());
    // Page 3 and item 77 should be kept on the new drag state, as the checks below show.
    frame->start_library_drag(3, 77);
    const auto drag = std::dynamic_pointer_cast<app::library_drag_ui_status_t>(frame->interaction);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->page, 3u);
    EXPECT_EQ(drag->item, 77u);
    EXPECT_EQ(drag->app_manager, &manager);
    EXPECT_FALSE(frame->is_idle());
    EXPECT_TRUE(frame->canvas->HasCapture());

    // Comparing the shared pointers proves the frame kept the very same drag object, not merely
    // one of the same type.
    frame->start_library_drag(4, 1);
    EXPECT_EQ(frame->interaction, drag) << "a second drag while one runs is ignored";

    frame->end_interaction();
    EXPECT_TRUE(frame->is_idle());
    EXPECT_FALSE(frame->canvas->HasCapture());

    // Setting the animation render state by hand shows that only idle lets a drag start: the
    // render's state stays and the mouse is not captured.
    frame->interaction = app::rendering_animation_ui_status_t::create();
    frame->start_library_drag(3, 77);
    EXPECT_TRUE(std::dynamic_pointer_cast<app::rendering_animation_ui_status_t>(frame->interaction))
        << "an animation render keeps its state";
    EXPECT_FALSE(frame->canvas->HasCapture());
}

TEST_F(MainFrameInteraction, EndingADragBringsTheOutlineBackAndEndingIdleDoesNot)
{
    // Navigation hid the outline and started the timer that would bring it back.
    const auto navigating = [&] {
        // Mirrors what navigation leaves behind: outline off, nothing dirty, and a 60 s timer that
        // cannot fire while the test runs.
        frame->mask_enabled = false;
        frame->mask_dirty = false;
        frame->selection_timer.StartOnce(60000);
    };

    navigating();
    frame->end_interaction();
    EXPECT_TRUE(frame->is_idle());
    EXPECT_FALSE(frame->mask_enabled) << "idle to idle leaves the outline alone";
    EXPECT_TRUE(frame->selection_timer.IsRunning());

    for (const bool drag : {false, true}) {
        navigating();
        bool idle_when_destroyed = false;
        if (drag)
            frame->interaction = std::make_shared<drag_probe_t>([&] { idle_when_destroyed = frame->is_idle(); });
        else
            frame->interaction = app::pick_focus_point_ui_status_t::create();
        // Capturing first lets the check below show that ending the interaction releases the
        // mouse.
        frame->capture_mouse();
        frame->end_interaction();
        EXPECT_TRUE(frame->is_idle());
        EXPECT_FALSE(frame->canvas->HasCapture());
        EXPECT_EQ(frame->mask_enabled, drag) << "drag " << drag;
        EXPECT_EQ(frame->selection_timer.IsRunning(), !drag) << "drag " << drag;
        if (drag) {
            EXPECT_TRUE(idle_when_destroyed) << "the drag ends with the idle state already in place";
        }
    }
    // Leaves no timer running into TearDown if an expectation above failed.
    frame->selection_timer.Stop();
}

TEST_F(MainFrameInteraction, CaptureLostEndsTheDrag)
{
    frame->start_library_drag(1, 2);
    ASSERT_TRUE(frame->canvas->HasCapture());
    // The lost-capture event is built and sent straight to the canvas handler after the capture is
    // released, as the toolkit would do when another window takes the mouse.
    wxMouseCaptureLostEvent lost(frame->canvas->GetId());
    lost.SetEventObject(frame->canvas);
    frame->canvas->ReleaseMouse();
    frame->canvas->GetEventHandler()->ProcessEvent(lost);
    EXPECT_TRUE(frame->is_idle());
}

} // namespace
