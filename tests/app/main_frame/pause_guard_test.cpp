/*
 * Checks pause_guard, which pauses a renderer for the guard's lifetime. When the scope ends it
 * resumes the renderer and calls a refresh callback, but only if the renderer was running before.
 * fake_renderer records pause and resume calls and can be locked so that resume throws. Each of
 * its other methods except is_paused and query_interface records a test failure, which limits the
 * guard to those calls. The tests cover a running renderer, an already paused one, an exception
 * leaving the scope, and a resume that throws.
 */
#include "app/main_frame/pause_guard.h"

#include "support/ref_counted.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Only the run state of a renderer; every other call is a test failure.
class fake_renderer : public test_support::ref_counted<vorta::i_renderer_t> {
public:
    // Read by is_paused and set by pause and resume, so the guard sees the state it left.
    bool paused = false;
    // When true, resume throws before clearing paused, acting as a renderer that refuses to
    // resume.
    bool locked = false;
    // Ordered log of pause and resume calls, compared as a whole by the tests.
    std::vector<std::string> calls;

    void pause() override
    {
        calls.push_back("pause");
        paused = true;
    }
    void resume() override
    {
        calls.push_back("resume");
        // The call is logged before the throw, so the log still shows the failed attempt.
        if (locked)
            throw std::runtime_error("Trying to resume a locked renderer!");
        paused = false;
    }
    bool is_paused() override { return paused; }

    bool query_interface(const plexo::guid_t&, void**) override { return false; }
    void set_params(const plexo::any_map&) override { unexpected(); }
    int add_pass_observer(vorta::pass_observer_t) override { return unexpected(), 0; }
    void remove_pass_observer(int) override { unexpected(); }
    int add_params_observer(vorta::params_observer_t) override { return unexpected(), 0; }
    void remove_params_observer(int) override { unexpected(); }
    void stop() override { unexpected(); }
    void join() override { unexpected(); }
    void lock() override { unexpected(); }
    void unlock(vorta::progress_t, bool) override { unexpected(); }
    bool is_stopped() override { return unexpected(), false; }
    std::uint64_t get_pass() override { return unexpected(), 0; }
    vorta::math::vec<int, 2> get_resolution() override { return unexpected(), vorta::math::vec<int, 2>{}; }
    const std::shared_ptr<vorta::render_buffer_t>& get_render_buffer() override { return unexpected(), buffer; }
    const std::shared_ptr<vorta::render_stats_t>& get_render_stats() override { return unexpected(), stats; }
    int get_quality() override { return unexpected(), 0; }
    tbb::task_group_context& get_task_group_context() override { return unexpected(), context; }
    vorta::ray generate_ray(const vorta::math::vec<float, 2>&, const vorta::math::vec<float, 2>&, float, int) override
    {
        return unexpected(), vorta::ray{};
    }
    void intersect(const vorta::ray&, vorta::hit_t&) override { unexpected(); }
    vorta::math::box get_scene_bounds() override { return unexpected(), vorta::math::box{}; }
    void render_selection_mask(const std::set<std::shared_ptr<scenix::path_node_t>>&, unsigned,
                               const vorta::math::vec<int, 2>&, std::uint8_t*) override
    {
        unexpected();
    }
    bool get_object(const plexo::ustring&, plexo::iptr<vorta::i_object_t>&) override { return unexpected(), false; }
    bool get_view_matrix(float, double (&)[16]) override { return unexpected(), false; }
    bool get_projection_matrix(float, double, double, double (&)[16]) override { return unexpected(), false; }

private:
    // ADD_FAILURE marks the test failed but lets it run on. The overrides that return a value pair
    // it with a dummy through the comma operator.
    void unexpected() { ADD_FAILURE() << "the guard only pauses and resumes"; }
    // These members exist only so the reference-returning overrides have something to return.
    std::shared_ptr<vorta::render_buffer_t> buffer;
    std::shared_ptr<vorta::render_stats_t> stats;
    tbb::task_group_context context;
};

TEST(PauseGuard, RunningRendererPausesForTheOperationAndRunsAgain)
{
    // iptr holds the reference, and the guard is given the raw pointer from get().
    plexo::iptr<fake_renderer> renderer(new fake_renderer);
    int refreshes = 0;
    {
        app::pause_guard guard(renderer.get(), [&] { ++refreshes; });
        EXPECT_FALSE(guard.was_paused());
        EXPECT_TRUE(renderer->paused);
        EXPECT_EQ(refreshes, 0);
    }
    // Leaving the scope resumed the renderer and refreshed exactly once.
    EXPECT_FALSE(renderer->paused);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(renderer->calls, (std::vector<std::string>{"pause", "resume"}));
}

TEST(PauseGuard, PausedRendererStaysPaused)
{
    plexo::iptr<fake_renderer> renderer(new fake_renderer);
    renderer->paused = true;
    int refreshes = 0;
    {
        app::pause_guard guard(renderer.get(), [&] { ++refreshes; });
        EXPECT_TRUE(guard.was_paused());
    }
    // The guard still calls pause once but never resume, and it skips the refresh.
    EXPECT_TRUE(renderer->paused);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(renderer->calls, (std::vector<std::string>{"pause"}));
}

TEST(PauseGuard, ResumesWhenTheOperationThrows)
{
    plexo::iptr<fake_renderer> renderer(new fake_renderer);
    int refreshes = 0;
    // The guard lives inside the try block, so unwinding from the throw runs its destructor before
    // the catch.
    try {
        app::pause_guard guard(renderer.get(), [&] { ++refreshes; });
        throw std::runtime_error("import failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(renderer->paused);
    EXPECT_EQ(refreshes, 1);
}

TEST(PauseGuard, ARendererThatCannotResumeIsReportedNotThrown)
{
    plexo::iptr<fake_renderer> renderer(new fake_renderer);
    int refreshes = 0;
    wxLogNull quiet;
    {
        app::pause_guard guard(renderer.get(), [&] { ++refreshes; });
        // Locked after construction, so only the resume in the destructor throws.
        renderer->locked = true;
    }
    // The failed resume leaves the renderer paused, skips the refresh and keeps the exception
    // inside the destructor. wxLogNull hides the logged report.
    EXPECT_TRUE(renderer->paused);
    EXPECT_EQ(refreshes, 0);
}

} // namespace
