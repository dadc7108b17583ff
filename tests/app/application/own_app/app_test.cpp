// The application object itself as the program's wxApp (this test has its own main):
// what its constructor sets up and how it treats exceptions in the event loop.

#include "app/application/app.h"
#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <cfloat>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

float product(float a, float b)
{
    volatile float x = a, y = b;
    return x * y;
}

TEST(app_object, constructor_runs_the_scene_library_start_on_the_gui_thread)
{
    auto* application = dynamic_cast<app::App*>(wxTheApp);
    ASSERT_NE(application, nullptr);
    ASSERT_TRUE(application->get_manager());
    EXPECT_FALSE(application->is_initialised());
    EXPECT_EQ(product(1e-30f, 1e-10f), 0.0f) << "denormal products are flushed to zero";
    EXPECT_EQ(product(FLT_MIN, 0.5f), 0.0f);
}

// Runs `steps` one after another from the event loop, each through a timer of `frame`
// (the way a window's handlers run), and ends the loop after the last.
class step_runner_t : public wxTimer {
public:
    step_runner_t(wxFrame* frame, std::vector<std::function<void()>> steps, wxEventLoop& loop)
        : wxTimer(frame), steps(std::move(steps)), loop(loop)
    {
        frame->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { next(); }, GetId());
        Start(20);
    }

    std::size_t done = 0;

private:
    void next()
    {
        if (done == steps.size()) {
            Stop();
            loop.Exit();
            return;
        }
        const auto step = steps[done++];
        step();
    }

    std::vector<std::function<void()>> steps;
    wxEventLoop& loop;
};

TEST(app_object, an_exception_in_a_handler_is_shown_and_the_loop_goes_on)
{
    std::vector<std::pair<wxString, wxString>> boxes;
    auto previous = app::set_message_box_handler([&](const wxString& message, const wxString& caption, long) {
        boxes.emplace_back(message, caption);
        return wxOK;
    });

    auto* frame = new wxFrame(nullptr, wxID_ANY, "handlers");
    wxEventLoop loop;
    bool after = false;
    step_runner_t runner(frame,
                         {
                             [] { throw std::runtime_error("boom"); },
                             [] { throw 42; }, // not a std::exception: dropped without a box
                             [&] { after = true; },
                         },
                         loop);
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    watchdog.StartOnce(10000);
    loop.Run();
    watchdog.Stop();
    runner.Stop();
    frame->Destroy();
    app::set_message_box_handler(std::move(previous));

    EXPECT_EQ(runner.done, 3u);
    EXPECT_TRUE(after) << "the loop ran the handler after the exceptions";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Unhandled Exception in Main Loop: std::runtime_error: boom");
    EXPECT_EQ(boxes[0].second, "Message");
}

TEST(app_object, the_main_loop_handler_keeps_the_program_running)
{
    std::vector<wxString> boxes;
    auto previous = app::set_message_box_handler([&](const wxString& message, const wxString&, long) {
        boxes.push_back(message);
        return wxOK;
    });
    bool keep_running = false;
    try {
        throw std::invalid_argument("bad value");
    } catch (...) {
        // The toolkit asks this from inside its catch block.
        keep_running = wxTheApp->OnExceptionInMainLoop();
    }
    app::set_message_box_handler(std::move(previous));
    EXPECT_TRUE(keep_running) << "ending the loop would lose the user's unsaved work";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Unhandled Exception in Main Loop: std::invalid_argument: bad value");
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new app::App);
    if (!wxEntryStart(argc, argv))
        return 2;
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
