// Caustic light paths: a path from the light records only where it lands on a rough
// surface after at least one smooth bounce, and ends at the first rough one.

#include "path_tracing_fixture.h"
#include "ray_fault_log.h"

#include "guiding/c_tree.h"
#include "guiding/canonical_map.h"
#include "integrators/caustic_paths.h"
#include "guiding/d_tree_sampler.h"
#include "guiding/sd_tree.h"
#include "base/path_media.h"
#include "integrators/tile_rays.h"
#include "sampling/sample_patterns.h"

#include "scenix/matrix.h"
#include "scenix/values.h"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include <pthread.h>

using namespace path_tracing_fixture;
using namespace VORTA_NS::path_guiding;

namespace {

class caustic_paths_test : public render_test {
protected:
    // A floor at z = 0, a glass ball of radius 1 resting above it at z = 2, a lamp above.
    void SetUp() override
    {
        render_test::SetUp();
        add_plane("Floor", {0, 0, 0}, 20.0f, principled({{sp::_basecolor_, 0.8f}}));
        add_sphere("Ball", {0, 0, 2}, 1.0f, glass(1.5f));
        add_surroundings();
        auto holder = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("Lamp")}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::translation_matrix({0, 0, 6})}}, 0, 0, 1);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_light_path_node(
            graph, holder->get_path(), {{sp::_type_, sp::_point_}, {sp::_emission_power_, 100.0f}})});
        add_camera({0, -8, 3}, {0, 0, 1}, 40.0f, {0, 0, 1});
        prepare_scene(16, 16);
        const scene_bounds_t& b = internal->get_bounds();
        box = {{b.min.x(), b.min.y(), b.min.z()}, {b.max.x(), b.max.y(), b.max.z()}};
        sd_tree = std::make_shared<sd_tree_t>(box);
        c_tree = std::make_shared<c_tree_t>(box);
        pass.scene = internal.get();
        pass.sd_tree = sd_tree.get();
        pass.c_tree = c_tree.get();
        pass.vacuum = internal->get_medium().get();
    }

    virtual void add_surroundings() {}

    // Camera paths saw caustic chains end at the ball's underside: the refined C-tree aims
    // most light paths there, through the ball.
    void aim_through_ball()
    {
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 100; ++i)
                c_tree->count_hit({0.05f, 0.05f, 1.05f});
            c_tree->refine(0.1f, -1);
        }
    }

    // Traces one light path from `origin` along `direction`; returns how many records it made.
    int trace(const float4& origin, const float4& direction, int index)
    {
        sys::sample_pool pool;
        path_context_t C;
        C.pool = &pool;
        C.media = path_media_t::create(pool, pass.vacuum);
        C.sampler = &sampler;
        light_path_state_t L;
        L.throughput = float4(1.0f);
        L.weight = 2.0f;
        pcg32_t rng;
        rng.seed_index(index);
        make_digit_permutations(L.direction_digits, rng);
        make_digit_permutations(L.lobe_digits, rng);
        make_digit_permutations(L.jitter_digits, rng);
        RTCRayHit ray;
        ray.ray.org_x = origin.x(), ray.ray.org_y = origin.y(), ray.ray.org_z = origin.z();
        ray.ray.dir_x = direction.x(), ray.ray.dir_y = direction.y(), ray.ray.dir_z = direction.z();
        ray.ray.tnear = 0;
        ray.ray.tfar = std::numeric_limits<float>::infinity();
        ray.ray.time = 0;
        ray.ray.mask = ~0u;
        ray.ray.id = 0;
        ray.ray.flags = 0;
        reset_hit(ray);
        surface_record_t hit;
        trace_light_path(pass, L, ray, hit, C);
        pool.reset();
        return L.records;
    }

    float building_weight() const
    {
        float w = 0;
        for (const auto& n : sd_tree->nodes())
            if (n.is_leaf)
                w += n.d_tree.building.statistical_weight();
        return w;
    }

    guiding_box_t box;
    std::shared_ptr<sd_tree_t> sd_tree;
    std::shared_ptr<c_tree_t> c_tree;
    caustic_pass_t pass;
    d_tree_sampler_t sampler;
};

TEST_F(caustic_paths_test, PathToADiffuseSurfaceEndsThereWithoutRecording)
{
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(trace(float4(3, 0, 6, 1), float4(0, 0, -1, 0), i), 0);
    EXPECT_EQ(building_weight(), 0.0f);
}

TEST_F(caustic_paths_test, PathThroughGlassRecordsWhereItLands)
{
    int records = 0;
    for (int i = 0; i < 16; ++i) {
        const int r = trace(float4(0.1f, 0.05f, 6, 1), float4(0, 0, -1, 0), i);
        EXPECT_LE(r, 1) << i;  // the floor ends the path
        records += r;
    }
    // Paths that refract through the ball record on the floor; those that reflect off it
    // leave the scene.
    EXPECT_GE(records, 1);
    EXPECT_FLOAT_EQ(building_weight(), 2.0f * records);
    // The light arrived from above: the recorded energy lies at u = (cos θ + 1)/2 near 1.
    sd_tree->for_each_d_tree_wrapper_parallel([](d_tree_wrapper_t* w) { w->building.build(); });
    const d_tree_wrapper_t& leaf = *sd_tree->find_leaf({0, 0, 0.01f});
    const auto& root = leaf.building.nodes()[0];
    EXPECT_GT(root.sums[1] + root.sums[3], 0.0f);
    EXPECT_EQ(root.sums[0] + root.sums[2], 0.0f);
}

TEST_F(caustic_paths_test, BudgetLimitsTheLightPaths)
{
    const int workers = tbb::this_task_arena::max_concurrency();
    std::vector<thread_state_t> states(std::size_t(std::max(1, workers)));
    for (std::size_t i = 0; i < states.size(); ++i) {
        states[i].rng.seed_index(std::int32_t(i + 1));
        states[i].sample_pool = std::make_shared<sys::sample_pool>();
        states[i].sampler = plexo::iptr<i_sampler_t>(new d_tree_sampler_t);
    }
    tbb::task_group_context context;
    EXPECT_EQ(caustic_path_count(1, 0), 0u);
    EXPECT_EQ(caustic_path_count(3, 20000), 300u);
    EXPECT_EQ(caustic_path_count(1000, 20000), 20000u);

    trace_caustics(pass, states, context, nullptr, 4096, 0);
    EXPECT_EQ(building_weight(), 0.0f);

    // Light paths through the ball land on the floor and record with weight samples / paths.
    aim_through_ball();
    const std::uint64_t paths = caustic_path_count(c_tree->nodes().size(), 20000);
    ASSERT_GT(paths, 1000u);
    trace_caustics(pass, states, context, nullptr, 4096, 20000);
    const float w = building_weight();
    const float per_record = 4096.0f / float(paths);
    EXPECT_GT(w, 100 * per_record);
    EXPECT_NEAR(w / per_record, std::round(w / per_record), 0.05f);  // whole records

    // A cancelled pass traces nothing.
    const std::atomic<std::uint64_t> cancel{1};
    trace_caustics(pass, states, context, &cancel, 4096, 20000);
    EXPECT_EQ(building_weight(), w);
}

// The scene above in fog as the editor makes it: a sphere centred on the camera whose
// surface lets every ray through and whose inside scatters, with the lamp inside it.
class fogged_caustic_paths_test : public caustic_paths_test {
protected:
    void add_surroundings() override
    {
        auto place = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("Fog")}, {sp::_behavior_, sp::_center_on_camera_}}, {}, 2, 0, 0);
        graph->add_path_nodes({place});
        const plexo::any_map medium =
            scenix::make_uniform_medium(2, 1.0f, vec3f(0.02f, 0.02f, 0.02f), vec3f(0.05f, 0.05f, 0.05f), 0.8f);
        graph->add_path_nodes({scenix::create_sphere_path_node(
            graph, place->get_path(), {{sp::_geometry_mask_, -3}, {sp::_radius_, 40.0f}},
            principled({{sp::_mask_, 0.0f}}, {{sp::_medium_, medium}}))});
    }
};

// Runs `f` alone in an arena of one thread twice: first as usual, which does the one-time
// set-up of the process (symbol binding, allocator and scheduler state), then on a thread
// whose stack starts out filled with 0xff bytes. A float of a stack record that nothing
// sets reads as NaN there, not as what an earlier call left (often 0, which passes).
void run_twice_on_painted_stack(const std::function<void()>& f)
{
    tbb::task_arena(1).execute(f);
    constexpr std::size_t size = std::size_t(8) << 20;
    void* stack = std::aligned_alloc(4096, size);
    std::memset(stack, 0xff, size);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, size);
    const auto run = [](void* p) -> void* {
        tbb::task_arena(1).execute(*static_cast<const std::function<void()>*>(p));
        return nullptr;
    };
    pthread_t thread;
    const int made = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f));
    if (made == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    std::free(stack);
    ASSERT_EQ(made, 0);
}

// Light paths aimed through the ball run inside the fog down to the floor, and every ray
// they hand to Embree is complete: Embree reads each field, the time wherever something moves over
// the shutter (fog that follows an animated camera, say), and one left unset makes it
// abort or trace another moment.
TEST_F(fogged_caustic_paths_test, EveryRayOfTheLightPathsReachesEmbreeComplete)
{
    aim_through_ball();
    std::vector<thread_state_t> states(1);
    states[0].sample_pool = std::make_shared<sys::sample_pool>();
    states[0].sampler = plexo::iptr<i_sampler_t>(new d_tree_sampler_t);
    tbb::task_group_context context;
    ray_fault_log log;
    run_twice_on_painted_stack([&] { trace_caustics(pass, states, context, nullptr, 4096, 2000); });
    EXPECT_GT(building_weight(), 0.0f) << "no light path reached the floor";
    const char* first = log.first_fault();
    EXPECT_EQ(log.take(), 0) << "first fault: " << first;
}

} // namespace
