/*
 * Checks the bounding-box helpers. transformed_bounds maps a local box through a matrix, and
 * compute_bounds_of_children and compute_bounds_of_nodes merge world boxes of geometry instances,
 * filtered by visibility, activity and a geometry mask. The fixture places spheres of radius 1, 5,
 * 6 and 7 under a group shifted by 10 along x, so each expected box is (10 ± r, ±r, ±r) for the
 * largest sphere that qualifies. An empty result has +inf in every min lane and -inf in every max
 * lane.
 */
#include "app/core/geometry/scene_bounds.h"

#include "scenix/factory.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/path.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

namespace sp = scenix::params;
using scenix::math::vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();

// Only the three spatial lanes are compared here; tests check the fourth lane separately where it
// matters.
void expect_box(const scenix::box_t& b, const vec3f& min, const vec3f& max)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.min[i], min[i]) << "min lane " << i;
        EXPECT_EQ(b.max[i], max[i]) << "max lane " << i;
    }
}

// Emptiness is checked in all four lanes, the fourth included.
void expect_empty(const scenix::box_t& b)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.min[i], inf) << "min lane " << i;
        EXPECT_EQ(b.max[i], -inf) << "max lane " << i;
    }
}

TEST(TransformedBounds, TakesTheBoxOfAllEightCornersInFourLanes)
{
    // A quarter turn about z, then a shift by 5 along x.
    scenix::matrix_t m;
    m.c[0] = {0.f, 1.f, 0.f, 0.f};
    m.c[1] = {-1.f, 0.f, 0.f, 0.f};
    m.c[2] = {0.f, 0.f, 1.f, 0.f};
    m.c[3] = {5.f, 0.f, 0.f, 1.f};
    scenix::box_t local;
    local.min = vec3f(0.f, 0.f, 0.f);
    local.max = vec3f(1.f, 2.f, 3.f);
    local.min[3] = local.max[3] = 0.f;
    // Corners of [0,1]×[0,2]×[0,3] map to x' = 5 - y, y' = x and z' = z. So x' spans 3 to 5, y'
    // spans 0 to 1 and z' spans 0 to 3.
    const scenix::box_t b = app::transformed_bounds(m, local);
    expect_box(b, vec3f(3.f, 0.f, 0.f), vec3f(5.f, 1.f, 3.f));
    // The input's fourth lanes are 0, yet both fourth lanes of the result must hold 1.
    EXPECT_EQ(b.min[3], 1.f) << "the fourth lane is transformed like the others";
    EXPECT_EQ(b.max[3], 1.f);
}

// A transform shifted by (10, 0, 0) holding spheres: one that counts, and one each
// hidden, inactive and masked to bit 4, plus an empty mesh.
class SceneBounds : public ::testing::Test {
protected:
    SceneBounds()
    {
        // The group every sphere hangs under has a translation matrix of 10 along x.
        holder = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("Group")}},
            {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::translation_matrix(vec3f(10.f, 0.f, 0.f))}}, 1, 0, 0);
        graph->add_path_nodes({holder});
        shown = add("shown", sphere(1.f), {});
        hidden = add("hidden", sphere(5.f), {{sp::_visible_, false}});
        inactive = add("inactive", sphere(6.f), {{sp::_active_, false}});
        // Only this sphere carries a geometry mask parameter, the value 4.
        masked = add("masked", sphere(7.f, 4), {});
        // A mesh built from no data, which must add nothing to any box.
        empty = add("empty", scenix::create_mesh(nullptr, {}, {}, {}, {}, {}, {}), {});
    }

    static plexo::iptr<scenix::i_geometry_t> sphere(float radius, int mask = 0)
    {
        plexo::any_map params = {{sp::_radius_, radius}};
        if (mask)
            params[sp::_geometry_mask_] = mask;
        return scenix::create_sphere(plexo::make_uany_map(params));
    }

    scenix::path_node_ptr add(const char* name, const plexo::iptr<scenix::i_geometry_t>& geometry, const plexo::any_map& params)
    {
        auto n = scenix::create_geometry_instance_path_node(graph, scenix::child_path(holder->get_path(), name), geometry, params, {});
        graph->add_path_nodes({n});
        return n;
    }

    // Runs over every path node in the graph, starting from a default box.
    scenix::box_t children(bool ignore_visibility, int mask)
    {
        scenix::box_t b;
        app::compute_bounds_of_children(*graph->get_path_nodes(), ignore_visibility, mask, b);
        return b;
    }

    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    scenix::path_node_ptr holder, shown, hidden, inactive, masked, empty;
};

TEST_F(SceneBounds, OnlyVisibleActiveMatchingInstancesCount)
{
    // Honouring visibility with mask 2 leaves only the radius-1 sphere, giving 10 ± 1 in x.
    const scenix::box_t b = children(false, 2);
    expect_box(b, vec3f(9.f, -1.f, -1.f), vec3f(11.f, 1.f, 1.f));
    EXPECT_EQ(b.min[3], 1.f);
}

TEST_F(SceneBounds, IgnoringVisibilityTakesHiddenAndInactiveButKeepsTheMask)
{
    // Ignoring visibility with mask 2 admits the hidden and inactive spheres; the radius-6 one
    // sets the box to 4..16. Mask -1 also admits the masked radius-7 sphere (3..17), and so does
    // mask 4 with visibility honoured.
    expect_box(children(true, 2), vec3f(4.f, -6.f, -6.f), vec3f(16.f, 6.f, 6.f));
    expect_box(children(true, -1), vec3f(3.f, -7.f, -7.f), vec3f(17.f, 7.f, 7.f));
    expect_box(children(false, 4), vec3f(3.f, -7.f, -7.f), vec3f(17.f, 7.f, 7.f));
}

TEST_F(SceneBounds, MaskZeroOrNoQualifyingInstanceLeavesTheEmptyBox)
{
    // Mask 0 matches no instance, even when visibility is ignored.
    expect_empty(children(true, 0));
    scenix::box_t b;
    // b is preset to zeros so the result shows the call resets it to empty instead of merging into
    // it. The holder, the hidden and inactive spheres and the empty mesh all contribute nothing
    // here.
    b.min = b.max = vec3f(0.f, 0.f, 0.f);
    app::compute_bounds_of_nodes({holder, hidden, inactive, empty}, false, -1, b);
    expect_empty(b);
    app::compute_bounds_of_nodes({}, true, -1, b);
    expect_empty(b);
}

TEST_F(SceneBounds, NodesSetTakesOnlyTheGivenNodes)
{
    scenix::box_t b;
    // The masked sphere fails mask 2, so only the shown sphere counts. The next call's radius-5
    // box (5..15) replaces this result in b rather than growing it.
    app::compute_bounds_of_nodes({shown, masked}, false, 2, b);
    expect_box(b, vec3f(9.f, -1.f, -1.f), vec3f(11.f, 1.f, 1.f));
    app::compute_bounds_of_nodes({hidden, empty}, true, 2, b);
    expect_box(b, vec3f(5.f, -5.f, -5.f), vec3f(15.f, 5.f, 5.f));
}

} // namespace
