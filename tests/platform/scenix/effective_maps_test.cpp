/*
 * Imports a two-instance glTF model from a temporary folder and checks how a path node's effective
 * maps combine the node's own values with local maps, whether set through commands or directly. It
 * also checks that world matrices compose parent, path transform parameters and node matrix. The
 * fixture writes the file, loads it and builds path nodes under /Model. It then picks out the left
 * and right geometry instances by their path text. Standalone tests cover a created transform and
 * a place without a material.
 */
#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/import.h"
#include "scenix/params.h"
#include "scenix/scenix.h"
#include "scenix/transform_params.h"

#include "support/two_instance_gltf.h"
#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace scenix;
namespace sp = scenix::params;
namespace fs = std::filesystem;

class imported_pair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random suffix keeps concurrent runs from sharing a folder; TearDown removes the folder
        // and everything in it.
        folder = fs::temp_directory_path() / ("scenix_effective_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "pair.gltf") << test_support::two_instance_gltf();
        std::uint64_t count = 0;
        asset = load_model(folder / "pair.gltf", {}, count, {});
        ASSERT_TRUE(asset);
        graph = create_scenix();
        const path_t top = {plexo::ustring("Model")};
        // The asset's root becomes the /Model path node, and make_path_nodes adds the rest into
        // the same set, so all of them are added in one call.
        path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<i_node_t>::query(asset, iid_node))};
        make_path_nodes(graph, top, asset, nodes);
        graph->add_path_nodes(nodes);
        // Every geometry instance whose path text contains "Left" becomes left and any other
        // becomes right; with several matches, the last one visited wins.
        for (const auto& n : *graph->get_path_nodes())
            if (plexo::iptr<i_geometry_instance_t>::query(n->get_node(), iid_geometry_instance))
                (to_string(n->get_path()).find("Left") != std::string::npos ? left : right) = n;
        ASSERT_TRUE(left && right);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Returns the first node, in index order, whose last path element equals name, or null if
    // there is none; a node with an empty path is skipped.
    path_node_ptr named(const char* name) const
    {
        for (const auto& n : *graph->get_path_nodes())
            if (!n->get_path().empty() && n->get_path().back().string() == name)
                return n;
        return nullptr;
    }

    fs::path folder;
    plexo::iptr<i_asset_t> asset;
    plexo::iptr<i_scenix_t> graph;
    path_node_ptr left, right;
};

TEST_F(imported_pair, InstancesStartWithEmptyLocalMapsAndTheNodesValuesInForce)
{
    for (const auto& n : {left, right}) {
        // Fresh instances have empty local maps, so the effective parameters equal the node's own
        // and the effective material equals the instance's default.
        EXPECT_TRUE(n->get_local_params()->get().empty());
        EXPECT_TRUE(n->get_local_material()->get().empty());
        EXPECT_EQ(n->get_params(), graph->make_params(n->get_node()->get_params()->get()));
        const auto instance = plexo::iptr<i_geometry_instance_t>::query(n->get_node(), iid_geometry_instance);
        EXPECT_EQ(n->get_material(), graph->make_params(instance->get_default_material()->get()));
    }
    // Both instances share a single effective material map.
    EXPECT_EQ(left->get_material(), right->get_material()) << "one material, one object";
}

TEST_F(imported_pair, ALocalBaseColourChangesOnlyThatInstanceAndEmptyingItRestoresTheObject)
{
    plexo::iptr<command::i_command_manager_t> manager;
    ASSERT_TRUE(command::create_command_manager({}, command::iid_command_manager, manager.out()));
    const map_ptr imported = left->get_material();
    const map_ptr empty = left->get_local_material();
    const map_ptr red = graph->make_params({{sp::_front_, any_map{{sp::_basecolor_, math::vec3f(1.f, 0.f, 0.f)}}}});
    // Sets the local material from the empty map to one that overrides only the front base colour.
    manager->execute_and_record(create_node_params_command(graph, node_params_command_material, left, empty, red), {});

    EXPECT_EQ(left->get_local_material(), red);
    EXPECT_EQ(right->get_material(), imported);
    const any_map& front = boost::any_cast<const any_map&>(left->get_material()->get().at(sp::_front_));
    EXPECT_EQ(boost::any_cast<math::vec3f>(front.at(sp::_basecolor_)), math::vec3f(1.f, 0.f, 0.f));
    const any_map& imported_front = boost::any_cast<const any_map&>(imported->get().at(sp::_front_));
    // Equal sizes mean red's single key replaced an entry the imported front side already had,
    // rather than adding a new one.
    EXPECT_EQ(front.size(), imported_front.size()) << "the other values of the side stay in force";
    EXPECT_EQ(left->get_material(), graph->merge_params(imported, red));

    // Emptying the local material again makes the imported map the effective one once more.
    manager->execute_and_record(create_node_params_command(graph, node_params_command_material, left, red, graph->make_params({})), {});
    EXPECT_EQ(left->get_material(), imported);
    // The two undos revert both commands in reverse order, leaving the original empty local map in
    // place.
    manager->undo();
    manager->undo();
    EXPECT_EQ(left->get_material(), imported);
    EXPECT_EQ(left->get_local_material(), empty);
}

TEST_F(imported_pair, LocalNodeParametersLayOverTheNodesOwn)
{
    const map_ptr own = left->get_params();
    left->set_local_params(graph->make_params({{sp::_visible_, false}}));
    EXPECT_EQ(left->get_params(), graph->merge_params(own, graph->make_params({{sp::_visible_, false}})));
    EXPECT_EQ(right->get_params(), graph->make_params(right->get_node()->get_params()->get()));
    // Passing null resets the local map to an empty one, and the effective parameters fall back to
    // the node's own map.
    left->set_local_params(nullptr);
    EXPECT_EQ(left->get_params(), own);
    EXPECT_TRUE(left->get_local_params()->get().empty());
}

TEST_F(imported_pair, WorldMatricesAreTheFilesNodeMatricesAlongThePath)
{
    // Rig · Left: translate (0, 0.5, -4), then (-1.2, 0, 0), turn 30° about z, scale 0.8; and
    // as glTF is Y-up, the file's (x, y, z) is (x, -z, y) in the scene.
    const double c = std::cos(30.0 * 3.14159265358979 / 180.0), s = std::sin(30.0 * 3.14159265358979 / 180.0);
    // Worked translation: Rig's file translation (0, 0.5, -4) becomes (0, 4, 0.5) in the scene,
    // and Left's (-1.2, 0, 0) stays (-1.2, 0, 0), so column 3 is (-1.2, 4, 0.5).
    const matrix_t world = left->get_world_matrix();
    const double expected[4][3] = {{0.8 * c, 0, 0.8 * s}, {-0.8 * s, 0, 0.8 * c}, {0, -0.8, 0}, {-1.2, 4, 0.5}};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(world.c[j][i], expected[j][i], 1e-5) << "column " << j << " row " << i;
    // The node holds the matrix; the path's transform parameters are left to the user.
    const auto rig = named("Rig");
    ASSERT_TRUE(rig);
    // Import leaves Rig without transform parameters; its placement lives in the node's matrix.
    EXPECT_FALSE(rig->get_transform_params());
    const auto t = plexo::iptr<i_transform_t>::query(rig->get_node(), iid_transform);
    ASSERT_TRUE(t);
    EXPECT_EQ(transform_point(t->get_matrix(), {0.f, 0.f, 0.f}), math::vec3f(0.f, 4.f, 0.5f)) << "the file's root, turned upright";
    // Transform parameters on the path come first: world = parent · params · node matrix.
    rig->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_scale_, math::vec3f(2.f, 2.f, 2.f)}}));
    // A scale of 2 applied outside Rig's node matrix doubles everything below Rig, so right's
    // origin lands at twice its unscaled place.
    EXPECT_EQ(transform_point(right->get_world_matrix(), {0.f, 0.f, 0.f}), math::vec3f(2.4f, 8.f, 1.f));
}

TEST(EffectiveMaps, ACreatedTransformIsPlacedByItsPathOnly)
{
    const auto graph = create_scenix();
    const auto holder = create_transform_path_node(graph, {}, {{sp::_name_, std::string("T")}},
                                                   {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f(1.f, 2.f, 3.f)}}, 1, 0, 0);
    graph->add_path_nodes({holder});
    // The translation is applied through the path's transform parameters, while the node's own
    // matrix stays at the default matrix_t.
    EXPECT_EQ(transform_point(holder->get_world_matrix(), {0.f, 0.f, 0.f}), math::vec3f(1.f, 2.f, 3.f)) << "applied once, not twice";
    EXPECT_EQ(plexo::iptr<i_transform_t>::query(holder->get_node(), iid_transform)->get_matrix(), matrix_t{});
    EXPECT_EQ(boost::any_cast<std::string>(holder->get_params()->get().at(sp::_name_)), "T");
}

TEST(EffectiveMaps, APlaceWithoutMaterialHasNoneInForce)
{
    const auto graph = create_scenix();
    // With no material parameters given, there is neither an effective material map nor a material
    // node.
    const auto holder = create_transform_path_node(graph, {}, {}, {}, 1, 0, 0);
    EXPECT_FALSE(holder->get_material());
    EXPECT_FALSE(holder->get_material_node());
    // A local material on its own becomes the effective map itself, and a material node appears.
    holder->set_local_material(graph->make_params({{sp::_type_, sp::_principled_}}));
    EXPECT_EQ(holder->get_material(), holder->get_local_material());
    EXPECT_TRUE(holder->get_material_node());
}

} // namespace
