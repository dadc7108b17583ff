// Run under ThreadSanitizer (label tsan): two threads drive one renderer's run protocol
// while its render thread runs passes and observers.

#include "renderer_fakes.h"

#include "params/graph_params.h"
#include "renderer/renderer.h"

#include "render_api/ids.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <thread>

using namespace VORTA_NS;

// Two threads each run 1000 lock and unlock cycles on one renderer, one pausing after every unlock
// and the other unlocking into the running state; afterwards the renderer must still resume,
// render and stop, with the scene's busy count back at zero.
TEST(RendererStress, LockUnlockPauseResumeFromTwoThreads)
{
    fakes::register_test_integrators();
    plexo::iptr<fakes::scene> scene(new fakes::scene);
    scene->current_camera = plexo::iptr<i_camera_t>(new fakes::camera);
    auto internal = renderer_t::create({}, {{graph_params::_type_, boost::any(fakes::test_type)}},
                                       plexo::iptr<i_scene_t>(scene.get()));
    auto r = plexo::iptr<vorta::i_renderer_t>::query(internal, vorta::iid_renderer);
    // Short passes keep the render thread working while the lock cycles overlap with it.
    fakes::last_made.load()->pass_time = std::chrono::microseconds(50);
    std::atomic<int> passes{0};
    r->add_pass_observer([&](const auto& buffer, const auto& stats) {
        std::lock_guard lock(stats->mutex);
        // Counts only passes whose statistics report samples, read under the statistics mutex.
        passes += stats->samples_per_pixel > 0;
        return true;
    });
    r->unlock({}, true);

    constexpr int cycles = 1000;
    auto drive = [&](bool pauses) {
        for (int i = 0; i < cycles; ++i) {
            r->lock();
            r->get_pass();
            r->is_paused();
            r->unlock([](float, const std::string&) {}, !pauses);
            if (pauses) {
                r->pause();
            }
            // resume throws while the other thread holds a lock; that outcome is expected and
            // swallowed.
            try {
                r->resume(); // may meet the other thread's lock
            } catch (const std::runtime_error&) {
            }
        }
    };
    std::thread a(drive, true), b(drive, false);
    a.join();
    b.join();

    r->lock();
    r->unlock({}, false);
    EXPECT_NO_THROW(r->resume());
    // However the two threads interleaved, exactly one busy hold is outstanding once the renderer
    // runs unlocked.
    EXPECT_EQ(scene->busy, 1);
    const int before = passes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to ten seconds for at least one more pass.
    while (passes == before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(passes, before) << "the renderer still renders";
    // stop and join end the render thread and release the scene's busy hold.
    r->stop();
    r->join();
    EXPECT_TRUE(r->is_stopped());
    EXPECT_EQ(scene->busy, 0);
}
