// The path-guided renderer under a constant white environment: guiding changes how
// directions are drawn, never what they add up to, so a Lambertian sphere of albedo 1 still
// renders 1 and one of albedo ½ renders ½, once the guided iterations have trained the
// trees and guided paths render the image.

#include "path_tracing_fixture.h"

#include "guiding/guided_schedule.h"
#include "guiding/sd_tree.h"

#include "render_api/i_guiding_trees.h"
#include "render_api/ids.h"

#include <gtest/gtest.h>

using namespace path_tracing_fixture;

namespace {

constexpr int size = 16;

class guided_furnace_test : public render_test {
protected:
    void sphere_scene(const plexo::any_map& material)
    {
        add_constant_environment();
        add_camera({0, 0, 4}, {0, 0, 0}, 30.0f);
        sphere = add_sphere("Ball", {0, 0, 0}, 1.0f, material);
    }

    // Mean of the current film over the pixels well inside the sphere's outline, and the
    // largest single-pixel deviation from `expected`.
    static std::pair<double, double> sphere_mean(pg_integrator_t& integrator, float expected)
    {
        double sum = 0, worst = 0;
        int n = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
                if (dx * dx + dy * dy > 0.25f * size * size / 4.0f)
                    continue;
                const float4 m = film_mean(integrator, x, y);
                sum += m.y();
                worst = std::max(worst, double(std::abs(m.y() - expected)));
                ++n;
            }
        return {sum / n, worst};
    }

    scenix::path_node_ptr sphere;
};

TEST_F(guided_furnace_test, lambertian_sphere_keeps_its_albedo_with_guiding_on)
{
    for (const float albedo : {1.0f, 0.5f}) {
        SCOPED_TRACE(albedo);
        SetUp();
        sphere_scene(principled({}));
        prepare_scene(size, size);
        set_material(sphere, lambert_material(albedo));
        // Quality 64: the final iteration starts at 32 samples per pixel.
        const auto integrator = make_integrator(size, size);
        int passes = 0;
        while (!integrator->get_guided_schedule().final_iteration && passes < 100) {
            run_passes(*integrator, 1);
            ++passes;
        }
        ASSERT_TRUE(integrator->get_guided_schedule().final_iteration);
        const auto& schedule = integrator->get_guided_schedule();
        EXPECT_TRUE(schedule.trees_built);
        EXPECT_TRUE(schedule.full_resolution);
        // Guided paths render the final film: the trees have learned the sky, and the
        // sampling distributions were refined where light arrives.
        const auto sd = integrator->get_sd_tree();
        ASSERT_TRUE(sd);
        float learned = 0;
        int depth = 0;
        for (const auto& node : sd->nodes())
            if (node.is_leaf) {
                learned += node.d_tree.sampling.statistical_weight();
                depth = std::max(depth, node.d_tree.sampling.max_depth());
            }
        EXPECT_GT(learned, 100.0f);
        EXPECT_GT(depth, 1);

        run_passes(*integrator, 60);
        const auto [mean, worst] = sphere_mean(*integrator, albedo);
        EXPECT_NEAR(mean, albedo, 0.01 * albedo);
        EXPECT_LT(worst, 0.05 * albedo);
        TearDown();
    }
}

TEST_F(guided_furnace_test, debug_objects_exist_from_the_first_guided_pass_on)
{
    sphere_scene(principled({}));
    prepare_scene(size, size);
    const auto integrator = make_integrator(size, size);
    plexo::iptr<vorta::i_object_t> object;
    EXPECT_FALSE(integrator->get_object(vorta::params::_sd_tree_, object));
    EXPECT_FALSE(integrator->get_object(vorta::params::_c_tree_, object));
    EXPECT_FALSE(object);

    run_passes(*integrator, 3);
    ASSERT_TRUE(integrator->get_object(vorta::params::_sd_tree_, object));
    const auto sd = plexo::iptr<vorta::i_sd_tree_t>::query(object, vorta::iid_sd_tree);
    ASSERT_TRUE(sd);
    ASSERT_GE(sd->get_leaf_centers().size(), 1u);
    float weight = 0;
    for (std::uint64_t i = 0; i < sd->get_leaf_centers().size(); ++i)
        weight += sd->get_leaf_weight(i);
    EXPECT_GT(weight, 0.0f);  // next-event estimates and guided vertices were recorded
    ASSERT_TRUE(integrator->get_object(vorta::params::_c_tree_, object));
    EXPECT_TRUE(plexo::iptr<vorta::i_c_tree_t>::query(object, vorta::iid_c_tree));
    EXPECT_FALSE(integrator->get_object("light bvh", object));

    // A restart makes new trees at the next pass 0; the old snapshot stays as it was.
    const float first_leaf = sd->get_leaf_weight(0);
    integrator->restart();
    run_passes(*integrator, 1);
    plexo::iptr<vorta::i_object_t> fresh;
    ASSERT_TRUE(integrator->get_object(vorta::params::_sd_tree_, fresh));
    EXPECT_EQ(sd->get_leaf_weight(0), first_leaf);
    EXPECT_NE(fresh.get(), object.get());
}

} // namespace
