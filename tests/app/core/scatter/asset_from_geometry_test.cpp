/*
 * Tests app::make_asset_from_geometry, which builds a new scene graph from picked nodes and
 * reports how many were copied. Each picked mesh instance is copied under an "Asset" node as
 * xfm<n>/inst. The helpers place box instances in a source graph, build paths under Asset and read
 * back the geometry at a path. The tests check that instances of one mesh share one copy and keep
 * their world placement. They also check that a lone box is centred, that an environment is added,
 * and that nodes that are not mesh instances are skipped.
 */
#include "app/core/scatter/asset_from_geometry.h"

#include "app/core/scene_graph_test_support.h"

#include "scenix/factory.h"
#include "scenix/lookup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace graph_test;

// A transform placed by scale, rotation (degrees) and translation, holding a box instance.
scenix::path_node_ptr add_placed_box(const plexo::iptr<scenix::i_scenix_t>& graph, const char* name, const plexo::iptr<scenix::i_geometry_t>& mesh,
                                     const vec3f& scale, const vec3f& rotation, const vec3f& translation)
{
    // The holder goes under the root, placed by scale, rotation and translation. The instance goes
    // at the holder's path plus "box", and both are added to the graph in one call.
    const auto holder = scenix::create_transform_path_node(graph, graph->get_root_path(), {{sp::_name_, std::string(name)}},
                                                           {{sp::_xform_type_, sp::_srt_},
                                                            {sp::_scale_, scale},
                                                            {sp::_rotation_, rotation},
                                                            {sp::_translation_, translation}},
                                                           1, 0, 0);
    scenix::path_t at = holder->get_path();
    at.emplace_back("box");
    const auto inst = scenix::create_geometry_instance_path_node(graph, at, mesh, {{sp::_name_, std::string("box")}}, {});
    graph->add_path_nodes({holder, inst});
    return inst;
}

// An empty name list gives the Asset node itself.
scenix::path_t asset_child(const plexo::iptr<scenix::i_scenix_t>& graph, std::initializer_list<const char*> names)
{
    scenix::path_t p = graph->get_root_path();
    p.emplace_back("Asset");
    for (const char* n : names)
        p.emplace_back(n);
    return p;
}

// Empty when there is no node at the path or the node holds no geometry instance.
plexo::iptr<scenix::i_geometry_t> geometry_at(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& p)
{
    const auto place = scenix::find_path_node(graph, p);
    if (!place)
        return {};
    const auto inst = plexo::iptr<scenix::i_geometry_instance_t>::query(place->get_node(), scenix::iid_geometry_instance);
    return inst ? inst->get_geometry() : plexo::iptr<scenix::i_geometry_t>{};
}

void expect_matrix_near(const scenix::matrix_t& a, const scenix::matrix_t& b)
{
    // Compares the first three rows of each of the four columns, within 1e-5.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(a.c[c][r], b.c[c][r], 1e-5f) << "column " << c << " row " << r;
}

class AssetFromGeometry : public ::testing::Test {
protected:
    plexo::iptr<scenix::i_scenix_t> source = scenix::create_scenix();
    plexo::iptr<scenix::i_geometry_t> mesh = box_geometry({-0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 1.f});
    plexo::iptr<scenix::i_scenix_t> made;
    // Starts at 99 so each test can see the count was written.
    std::uint64_t count = 99;
};

TEST_F(AssetFromGeometry, ThreeInstancesOfOneMeshShareOneCopyAndKeepTheirWorldPlacement)
{
    const scenix::path_node_set_t picked = {
        add_placed_box(source, "a", mesh, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {10.f, 0.f, 0.f}),
        add_placed_box(source, "b", mesh, {2.f, 0.5f, 1.f}, {30.f, -20.f, 75.f}, {-3.f, 4.f, 2.f}),
        add_placed_box(source, "c", mesh, {1.f, 1.f, 3.f}, {0.f, 90.f, 0.f}, {0.f, -6.f, 1.f}),
    };
    app::make_asset_from_geometry(made, picked, count);
    ASSERT_TRUE(made);
    EXPECT_EQ(count, 3u);

    // One copy of the mesh, shared by all three instances.
    const auto copy = geometry_at(made, asset_child(made, {"xfm0", "inst"}));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), mesh.get()) << "the surfaces are copies, not the document's meshes";
    EXPECT_EQ(geometry_at(made, asset_child(made, {"xfm1", "inst"})).get(), copy.get());
    EXPECT_EQ(geometry_at(made, asset_child(made, {"xfm2", "inst"})).get(), copy.get());
    // No xfm3: exactly three transforms were made.
    EXPECT_FALSE(scenix::find_path_node(made, asset_child(made, {"xfm3"})));

    // Which source became which xfm follows the set's order; each copy must sit exactly
    // where one source sits, and the three sources are all different.
    std::set<const scenix::path_node_t*> matched;
    for (const char* name : {"xfm0", "xfm1", "xfm2"}) {
        const auto copied = scenix::find_path_node(made, asset_child(made, {name, "inst"}));
        ASSERT_TRUE(copied) << name;
        const scenix::matrix_t world = copied->get_world_matrix();
        for (const auto& original : picked) {
            const scenix::matrix_t want = original->get_world_matrix();
            bool same = true;
            for (int c = 0; c < 4 && same; ++c)
                for (int r = 0; r < 3 && same; ++r)
                    same = std::fabs(world.c[c][r] - want.c[c][r]) <= 1e-5f;
            if (same) {
                matched.insert(original.get());
                expect_matrix_near(world, want);
            }
        }
    }
    EXPECT_EQ(matched.size(), 3u) << "every copy must keep its source's world matrix";
}

TEST_F(AssetFromGeometry, ALoneInstanceIsCentredOnItsBoxAndTheAssetCarriesTheCentre)
{
    const auto box = add_placed_box(source, "a", mesh, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {10.f, 0.f, 0.f});
    app::make_asset_from_geometry(made, {box}, count);
    ASSERT_EQ(count, 1u);
    // Box [-0.5, 0.5]² × [0, 1] moved by (10, 0, 0): centre C = (10, 0, 0.5).
    const auto asset = scenix::find_path_node(made, asset_child(made, {}));
    ASSERT_TRUE(asset);
    const scenix::matrix_t asset_world = asset->get_world_matrix();
    EXPECT_FLOAT_EQ(asset_world.c[3][0], 10.f);
    EXPECT_FLOAT_EQ(asset_world.c[3][1], 0.f);
    EXPECT_FLOAT_EQ(asset_world.c[3][2], 0.5f);
    const auto holder = scenix::find_path_node(made, asset_child(made, {"xfm0"}));
    ASSERT_TRUE(holder);
    vec3f translation;
    ASSERT_TRUE(holder->get_transform_params());
    translation = boost::any_cast<vec3f>(holder->get_transform_params()->get().at(sp::_translation_));
    EXPECT_FLOAT_EQ(translation[0], 0.f);
    EXPECT_FLOAT_EQ(translation[1], 0.f);
    // The holder is offset by source translation minus centre: (10, 0, 0) − (10, 0, 0.5) = (0, 0,
    // −0.5).
    EXPECT_FLOAT_EQ(translation[2], -0.5f);
    // Asset plus holder put the instance back at its source's world placement.
    expect_matrix_near(scenix::find_path_node(made, asset_child(made, {"xfm0", "inst"}))->get_world_matrix(), box->get_world_matrix());

    // The environment comes with it, as in a new document.
    scenix::path_t env = made->get_root_path();
    env.emplace_back("Environment Transform");
    ASSERT_TRUE(scenix::find_path_node(made, env));
    env.emplace_back("Environment");
    const auto light = scenix::find_path_node(made, env);
    ASSERT_TRUE(light);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(light->get_params()->get().at(sp::_type_)), sp::_hdri_);
}

TEST_F(AssetFromGeometry, OnlyMeshInstancesCount)
{
    // A sphere node is not a mesh instance, so only the box is copied, as xfm0.
    const auto sphere = add(source, scenix::create_sphere_path_node(source, source->get_root_path(), {{sp::_name_, std::string("s")}}, {}));
    const auto box = add_placed_box(source, "a", mesh, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
    app::make_asset_from_geometry(made, {sphere, box}, count);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(geometry_at(made, asset_child(made, {"xfm0", "inst"})));
    EXPECT_FALSE(scenix::find_path_node(made, asset_child(made, {"xfm1"})));
}

TEST_F(AssetFromGeometry, LightsCamerasAndSpheresGiveNoSurface)
{
    const auto sphere = add(source, scenix::create_sphere_path_node(source, source->get_root_path(), {{sp::_name_, std::string("s")}}, {}));
    const auto camera_holder = scenix::find_path_node(source, add_camera(source));
    // A transform holding a light, both picked, so neither the holder nor the light adds a
    // surface.
    const auto light_holder = scenix::create_transform_path_node(source, source->get_root_path(), {{sp::_name_, std::string("L")}}, {}, 0, 0, 1);
    const auto light = scenix::create_light_path_node(source, light_holder->get_path(), {{sp::_name_, std::string("light")}});
    source->add_path_nodes({light_holder, light});
    app::make_asset_from_geometry(made, {sphere, camera_holder, light_holder, light}, count);
    EXPECT_EQ(count, 0u);
    // The graph exists even with a count of zero.
    ASSERT_TRUE(made) << "the graph is made all the same; the caller reads the count";
    EXPECT_FALSE(scenix::find_path_node(made, asset_child(made, {"xfm0"})));
}

} // namespace
