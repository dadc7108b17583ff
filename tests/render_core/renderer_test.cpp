/*
 * Drives renderer_t through its public renderer interface with the recording scene, camera and
 * integrator: nested locks and unlocks, pause and resume, progress reporting, pass cancellation,
 * pass and params observers, parameter changes, failed integrator creation and interface queries.
 * Each test builds a renderer with make, which also captures the integrator the factory has just
 * built, then checks the scene's update and busy counters, the camera's recorded resolution and
 * what the observers saw. Every wait on the render thread goes through wait_until, so a hang
 * becomes a failed assertion instead of a stuck test.
 */
#include "renderer_fakes.h"

#include "device/device.h"
#include "ids.h"
#include "params/graph_params.h"
#include "renderer/renderer.h"

#include "render_api/ids.h"
#include "render_api/params.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <chrono>
#include <thread>
#include <vector>

using namespace VORTA_NS;
using namespace std::chrono_literals;

namespace {

// Polls every millisecond; returns true as soon as the predicate holds and false once the timeout
// passes without it.
template <class P>
bool wait_until(P predicate, std::chrono::milliseconds timeout = 5s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class RendererTest : public ::testing::Test {
protected:
    // Registration runs in every SetUp; the scene's current camera is the recording camera, so
    // updates and resolution can be checked.
    void SetUp() override
    {
        fakes::register_test_integrators();
        test_scene = plexo::iptr<fakes::scene>(new fakes::scene);
        test_camera = plexo::iptr<fakes::camera>(new fakes::camera);
        test_scene->current_camera = plexo::iptr<i_camera_t>(test_camera.get());
    }

    // Always sets the test renderer type and reads last_made right after create, so integrator
    // points at the one this renderer received.
    plexo::iptr<vorta::i_renderer_t> make(plexo::any_map params = {})
    {
        params.emplace(graph_params::_type_, boost::any(fakes::test_type));
        auto internal = renderer_t::create({}, params, plexo::iptr<i_scene_t>(test_scene.get()));
        integrator = fakes::last_made.load();
        return plexo::iptr<vorta::i_renderer_t>::query(internal, vorta::iid_renderer);
    }

    // A pass observer that counts the passes it sees.
    int count_passes(vorta::i_renderer_t& r)
    {
        // Returns the observer's id; passes_seen is atomic because observers run on the render
        // thread.
        return r.add_pass_observer([this](auto&, auto&) {
            ++passes_seen;
            return true;
        });
    }

    plexo::iptr<fakes::scene> test_scene;
    plexo::iptr<fakes::camera> test_camera;
    fakes::integrator* integrator = nullptr;
    std::atomic<int> passes_seen{0};
};

// A new renderer starts paused with one lock outstanding: resume throws, the scene is not held and
// no pass runs.
TEST_F(RendererTest, NewRendererIsPausedWithOneLock)
{
    auto r = make();
    EXPECT_TRUE(r->is_paused());
    EXPECT_FALSE(r->is_stopped());
    EXPECT_EQ(r->get_pass(), 0u);
    try {
        r->resume();
        FAIL() << "resume on a locked renderer must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Trying to resume a locked renderer!");
    }
    EXPECT_TRUE(r->is_paused());
    EXPECT_EQ(test_scene->busy, 0);
    count_passes(*r);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(passes_seen, 0);
}

// The first unlock updates the scene, the camera and the integrator in that order, reporting
// progress in fixed bands, and stays paused because its second argument is false.
TEST_F(RendererTest, UnlockPreprocessesInProgressBandsAndStaysPaused)
{
    auto r = make({{vorta::params::_resolution_, boost::any(vorta::math::vec<int, 2>{320, 200})}});
    std::vector<std::pair<float, std::string>> reports;
    r->unlock([&](float f, const std::string& text) { reports.emplace_back(f, text); }, false);

    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), std::make_pair(0.0f, std::string("Updating...")));
    EXPECT_EQ(reports.back(), std::make_pair(1.0f, std::string("Done")));
    // Between them: the scene's fractions in [0, 0.9], then the camera's in [0.9, 0.95],
    // then the integrator's in [0.95, 1], never going back.
    std::vector<std::string> order;
    // Skips the opening "Updating..." and closing "Done" reports and checks that the rest never
    // decrease.
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
        const auto& [f, text] = reports[i];
        EXPECT_GE(f, reports[i - 1].first) << i;
        if (text == "scene")
            EXPECT_TRUE(f >= 0 && f <= 0.9f) << f;
        else if (text == "camera")
            EXPECT_TRUE(f >= 0.9f && f <= 0.95f) << f;
        else
            EXPECT_TRUE(f >= 0.95f && f <= 1.0f) << text << " " << f;
        // Collapses runs of the same text, so order names each phase once.
        if (order.empty() || order.back() != text)
            order.push_back(text);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"scene", "camera", "Updating Integrator"}));
    EXPECT_FLOAT_EQ(reports[reports.size() - 2].first, 1.0f); // the integrator's end

    EXPECT_EQ(test_camera->resolution, (vorta::math::vec<int, 2>{320, 200}));
    EXPECT_TRUE(r->is_paused());
    EXPECT_EQ(test_scene->busy, 0);

    count_passes(*r);
    r->resume();
    // resume takes the scene's busy hold and pause gives it back.
    EXPECT_EQ(test_scene->busy, 1);
    EXPECT_TRUE(wait_until([&] { return passes_seen >= 2; }));
    r->pause();
    EXPECT_EQ(test_scene->busy, 0);
}

TEST_F(RendererTest, WithoutCameraOnlyTheSceneIsUpdated)
{
    test_scene->current_camera = nullptr;
    auto r = make();
    std::vector<float> fractions;
    r->unlock([&](float f, const std::string&) { fractions.push_back(f); }, false);
    EXPECT_EQ(test_scene->updates, 1);
    EXPECT_EQ(test_camera->updates, 0);
    // Five reports: the opening 0, the scene's 0, 0.5 and 1 scaled into [0, 0.9], and the closing
    // 1.
    EXPECT_EQ(fractions, (std::vector<float>{0, 0, 0.45f, 0.9f, 1}));
    // An empty progress is fine too.
    r->lock();
    r->unlock({}, false);
    EXPECT_EQ(test_scene->updates, 2);
}

// Locks nest: while any is outstanding no pass runs and resume throws; only the unlock that ends
// the last lock updates the scene and restores the run state from before the first lock.
TEST_F(RendererTest, TwoLocksNeedTwoUnlocks)
{
    auto r = make();
    r->unlock({}, true);
    count_passes(*r);
    ASSERT_TRUE(wait_until([&] { return passes_seen > 0; }));

    r->lock();
    r->lock();
    EXPECT_FALSE(r->is_paused()) << "lock does not change the run state";
    EXPECT_EQ(test_scene->busy, 0);
    r->unlock({}, false);
    EXPECT_EQ(test_scene->updates, 1) << "only the last unlock preprocesses";
    EXPECT_THROW(r->resume(), std::runtime_error);
    const int seen = passes_seen;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(passes_seen, seen) << "no pass while locked";
    EXPECT_EQ(test_scene->busy, 0);

    r->unlock({}, false);
    EXPECT_EQ(test_scene->updates, 2);
    EXPECT_EQ(test_scene->busy, 1) << "a renderer running before the lock runs on";
    EXPECT_TRUE(wait_until([&] { return passes_seen > seen; }));
}

// An unlock with no lock outstanding is ignored, so the count cannot go below zero and a later
// lock still blocks resume.
TEST_F(RendererTest, UnlockWithoutLockIsIgnored)
{
    auto r = make();
    r->unlock({}, false);
    r->unlock({}, false); // no matching lock: must not wrap the count
    EXPECT_EQ(test_scene->updates, 1);
    r->lock();
    EXPECT_THROW(r->resume(), std::runtime_error) << "one lock must still be outstanding";
}

// busy is 1 exactly while the renderer runs unlocked: repeated resumes or pauses do not stack,
// locking drops the hold, the final unlock with true takes it again, and once stopped it stays
// released.
TEST_F(RendererTest, BusyCountIsHeldExactlyWhileRunningAndUnlocked)
{
    auto r = make();
    r->unlock({}, false);
    r->resume();
    r->resume();
    EXPECT_EQ(test_scene->busy, 1);
    r->lock();
    r->lock();
    EXPECT_EQ(test_scene->busy, 0);
    r->unlock({}, true);
    EXPECT_EQ(test_scene->busy, 0) << "still locked";
    r->unlock({}, true);
    EXPECT_EQ(test_scene->busy, 1);
    r->pause();
    r->pause();
    EXPECT_EQ(test_scene->busy, 0);
    r->resume();
    r->stop();
    EXPECT_EQ(test_scene->busy, 0);
    r->resume(); // stopped: nothing changes
    EXPECT_TRUE(r->is_stopped());
    EXPECT_EQ(test_scene->busy, 0);
}

// The first pass after an unlock gets no cancel flag, so lock waits the full 300 ms and the pass
// is counted; later passes get one, so lock returns early and the cut-short pass is not counted.
TEST_F(RendererTest, LockWaitsForTheFirstPassButCancelsLaterOnes)
{
    auto r = make();
    integrator->pass_time = 300ms;
    r->unlock({}, true);
    ASSERT_TRUE(wait_until([&] { return integrator->renders >= 1; }));
    r->lock(); // pass 0 ignores the cancel flag
    EXPECT_EQ(r->get_pass(), 1u);
    EXPECT_EQ(integrator->uncancellable_renders, 1);

    r->unlock({}, true); // restarts: the next pass is pass 0 again
    // Three renders: the one before the first lock, the restarted pass 0 and a cancellable pass
    // after it.
    ASSERT_TRUE(wait_until([&] { return r->get_pass() >= 1 && integrator->renders >= 3; }));
    const auto started = std::chrono::steady_clock::now();
    const auto pass_before = r->get_pass();
    r->lock();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 250ms) << "a later pass returns early";
    EXPECT_EQ(r->get_pass(), pass_before) << "a cancelled pass is not counted";
    EXPECT_EQ(integrator->uncancellable_renders, 2);
}

// Observers run in order of their ids, each receiving the render buffer; the second returns false,
// which stops the render thread before the third is called.
TEST_F(RendererTest, PassObserversRunInIdOrderAndFalseStopsTheThread)
{
    auto r = make();
    std::vector<int> calls;
    std::shared_ptr<vorta::render_buffer_t> seen_buffer;
    r->add_pass_observer([&](const auto& buffer, const auto&) {
        calls.push_back(0);
        seen_buffer = buffer;
        return true;
    });
    r->add_pass_observer([&](auto&, auto&) {
        calls.push_back(1);
        return false;
    });
    r->add_pass_observer([&](auto&, auto&) {
        calls.push_back(2);
        return true;
    });
    r->unlock({}, true);
    ASSERT_TRUE(wait_until([&] { return r->is_stopped(); }));
    r->join();
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(seen_buffer, r->get_render_buffer());
    EXPECT_EQ(test_scene->busy, 1) << "an observer's stop leaves the busy count as it is";
}

// Params and pass observers draw their ids from one counter that starts at 0.
TEST_F(RendererTest, RemovedObserversAreNotCalledAndIdsCountAcrossKinds)
{
    auto r = make();
    const int a = r->add_params_observer([] {});
    const int b = r->add_pass_observer([](auto&, auto&) { return true; });
    const int c = r->add_params_observer([] {});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    std::atomic<int> removed_calls{0};
    const int d = r->add_pass_observer([&](auto&, auto&) {
        ++removed_calls;
        return true;
    });
    r->remove_pass_observer(d);
    r->remove_pass_observer(99); // unknown ids do nothing
    count_passes(*r);
    r->unlock({}, true);
    ASSERT_TRUE(wait_until([&] { return passes_seen >= 2; }));
    EXPECT_EQ(removed_calls, 0);
}

// Dropping the last reference stops and joins the render thread and releases the observers with
// their captures, seen through the shared_ptr's use count falling back to 1.
TEST_F(RendererTest, DestructionStopsAndJoinsTheRenderThread)
{
    auto r = make();
    auto alive = std::make_shared<int>(0);
    r->add_pass_observer([alive, this](auto&, auto&) {
        ++passes_seen;
        return true;
    });
    r->unlock({}, true);
    ASSERT_TRUE(wait_until([&] { return passes_seen > 0; }));
    r.reset(); // the last reference: stops and joins
    EXPECT_EQ(test_scene->busy, 0);
    const int seen = passes_seen;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(passes_seen, seen);
    EXPECT_EQ(alive.use_count(), 1) << "the observers went with the renderer";
}

// The program's preview guard stops and joins a renderer its caller has already joined,
// and only then removes its observer (which holds the renderer): a join that threw there
// left every preview's renderer and scene alive.
TEST_F(RendererTest, StopAndJoinAgainAfterAJoinDoNothing)
{
    auto r = make();
    r->unlock({}, true);
    r->stop();
    r->join();
    // A second stop and join after a completed join must not throw.
    EXPECT_NO_THROW(r->stop());
    EXPECT_NO_THROW(r->join());
    EXPECT_TRUE(r->is_stopped());
}

// Only tone parameters such as gain and gamma call params observers, once per set_params; clamping
// does not, and exchanging the integrator type calls none but installs a new buffer that keeps its
// default scale until the next tone change applies the gain merged earlier.
TEST_F(RendererTest, SetParamsToneChangesCallEachParamsObserverOnce)
{
    auto r = make();
    int first = 0, second = 0;
    r->add_params_observer([&] { ++first; });
    const int removed = r->add_params_observer([&] { ++second; });
    int third = 0;
    r->add_params_observer([&] { ++third; });
    r->remove_params_observer(removed);

    r->set_params({{graph_params::_gain_, boost::any(2.0f)}});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 1);
    EXPECT_FLOAT_EQ(r->get_render_buffer()->scale[0], 2.0f);

    r->set_params({{vorta::params::_clamping_, boost::any(4.0f)}});
    EXPECT_EQ(first, 1) << "clamping is no tone change";

    auto* before = integrator;
    r->set_params({{graph_params::_type_, boost::any(vorta::params::_depth_renderer_)}});
    EXPECT_EQ(first, 1) << "an exchange tells no observer";
    EXPECT_NE(fakes::last_made.load(), before);
    EXPECT_EQ(r->get_render_buffer(), fakes::last_made.load()->get_render_buffer());
    // A new buffer shows its tone values from the first tone change or pass on.
    EXPECT_FLOAT_EQ(fakes::last_made.load()->get_render_buffer()->scale[0], 1.0f);
    r->set_params({{graph_params::_gamma_, boost::any(2.2f)}});
    EXPECT_EQ(first, 2);
    EXPECT_FLOAT_EQ(r->get_render_buffer()->scale[0], 2.0f) << "merged gain reached the new integrator";
}

// An unknown type throws and keeps the old integrator's buffer; a gain given as double rather than
// float throws bad_any_cast.
TEST_F(RendererTest, SetParamsFailuresKeepTheIntegrator)
{
    auto r = make();
    auto* before = integrator;
    EXPECT_THROW(r->set_params({{graph_params::_type_, boost::any(plexo::ustring("no such renderer"))}}),
                 std::runtime_error);
    EXPECT_EQ(r->get_render_buffer(), before->get_render_buffer());
    EXPECT_THROW(r->set_params({{graph_params::_gain_, boost::any(2.0)}}), boost::bad_any_cast);
}

// Creation needs a type key holding a plexo::ustring: a missing key throws key_not_found, a
// std::string value throws bad_any_cast and an unregistered name throws runtime_error.
TEST_F(RendererTest, IntegratorFactoryFailures)
{
    const plexo::iptr<i_scene_t> s(test_scene.get());
    try {
        renderer_t::create({}, {}, s);
        FAIL() << "a map without a type must throw";
    } catch (const plexo::key_not_found& e) {
        EXPECT_EQ(std::string(e.what()), "key not found in any_map: " + graph_params::_type_.string());
    }
    EXPECT_THROW(renderer_t::create({}, {{graph_params::_type_, boost::any(std::string("test renderer"))}}, s),
                 boost::bad_any_cast);
    try {
        renderer_t::create({}, {{graph_params::_type_, boost::any(plexo::ustring("unknown"))}}, s);
        FAIL() << "an unknown type must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown renderer type");
    }
}

// The renderer answers the unknown id, the internal renderer id and the public one; the first two
// give one pointer, the public id a different one at the same address as r.
TEST_F(RendererTest, AnswersItsThreeIds)
{
    auto r = make();
    plexo::iptr<plexo::i_unknown_t> unknown, internal, pub;
    EXPECT_TRUE(r->query_interface(plexo::iid_unknown, unknown.out()));
    EXPECT_TRUE(r->query_interface(VORTA_NS::iid_renderer, internal.out()));
    EXPECT_TRUE(r->query_interface(vorta::iid_renderer, pub.out()));
    EXPECT_EQ(unknown.get(), internal.get());
    EXPECT_EQ(static_cast<void*>(pub.get()), static_cast<void*>(r.get()));
    EXPECT_NE(static_cast<void*>(pub.get()), static_cast<void*>(internal.get()));
    // other starts non-empty so the test can see that a failed query clears it.
    plexo::iptr<plexo::i_unknown_t> other = pub;
    EXPECT_FALSE(r->query_interface(vorta::iid_device, other.out()));
    EXPECT_FALSE(other);
}

} // namespace
