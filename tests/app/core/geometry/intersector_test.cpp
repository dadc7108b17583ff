/*
 * Checks ray picking. hit_t counts as a hit only when its distance is finite. intersector_t is
 * built over a scene graph holding a camera and a box from -1 to 1, placed under a transform node
 * named Holder, and over a real device; it must report the distance and node for a ray that meets
 * the box and clear the hit for one that misses.
 */
#include "app/core/geometry/intersector.h"

#include "app/core/document_test_support.h"
#include "app/core/scene_graph_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace graph_test;

constexpr float inf = std::numeric_limits<float>::infinity();

// The ray spans from its origin out to infinity: tnear 0, tfar inf.
vorta::ray ray_from(const vec3f& origin, const vec3f& direction)
{
    vorta::ray r;
    r.origin = {origin[0], origin[1], origin[2]};
    r.direction = {direction[0], direction[1], direction[2]};
    r.tnear = 0.f;
    r.tfar = inf;
    return r;
}

TEST(HitTest, OnlyAFiniteDistanceIsAHit)
{
    struct row_t {
        float t;
        bool hit;
    };
    // NaN and both infinities are misses; a distance of 0 still counts as a hit.
    for (const row_t& r : {row_t{inf, false}, row_t{std::numeric_limits<float>::quiet_NaN(), false}, row_t{-inf, false},
                           row_t{0.f, true}, row_t{2.5f, true}}) {
        vorta::hit_t h;
        h.t = r.t;
        EXPECT_EQ(h.is_hit(), r.hit) << r.t;
    }
    EXPECT_FALSE(vorta::hit_t{}.is_hit()) << "a fresh hit is a miss";
}

class Intersector : public ::testing::Test {
protected:
    Intersector()
    {
        add_camera(graph);
        // The render scene instances geometry held by a geometry group.
        add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Holder")}}, {}, 1, 0, 0));
        box = add_box(graph, path({"Holder", "Box"}), {-1.f, -1.f, -1.f}, {1.f, 1.f, 1.f});
    }
    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    scenix::path_node_ptr box;
};

TEST_F(Intersector, ARayAtTheBoxHitsItsNodeAndAMissStaysInfinite)
{
    // The test needs a real device from the test support and fails, rather than skipping, without
    // one.
    ASSERT_TRUE(document_test::real_device());
    app::intersector_t picker(graph, document_test::real_device());

    vorta::hit_t hit;
    EXPECT_TRUE(picker.intersect(ray_from({0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}), hit));
    // The ray starts at z = 10 heading along -z and the box's near face is at z = 1, so the
    // distance is 9.
    EXPECT_NEAR(hit.t, 9.f, 1e-4f);
    EXPECT_EQ(hit.node, box);

    vorta::hit_t miss;
    miss.t = 3.f; // whatever the caller left in it
    // A ray pointing away misses; intersect must reset t to infinity and clear node, overwriting
    // the 3 the caller left.
    EXPECT_FALSE(picker.intersect(ray_from({0.f, 0.f, 10.f}, {0.f, 0.f, 1.f}), miss));
    EXPECT_EQ(miss.t, inf);
    EXPECT_FALSE(miss.node);
}

} // namespace
