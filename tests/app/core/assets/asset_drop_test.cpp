// A library asset made ready for the scene: a fresh key and name under the root, its
// content re-created below, its cameras left out, its box in its own coordinates.

#include "app/core/assets/asset_drop.h"

#include "app/core/core_test_support.h"
#include "app/core/document/param_access.h"
#include "app/core/scene_graph_test_support.h"

#include "scenix/asset_file.h"
#include "scenix/factory.h"
#include "scenix/ids.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace graph_test;

// A box of 1 × 1 × 1 on z = 0 and a camera, saved as one asset.
void write_chair(const boost::filesystem::path& file)
{
    // Builds the asset in a graph of its own, so the graph under test starts empty.
    auto source = scenix::create_scenix();
    source->init();
    const auto top = add(source, scenix::create_asset_path_node(source, {plexo::ustring("chair")}, {{sp::_name_, std::string("chair")}}, 1,
                                                                0, 0, {}, {}, {}, {}, {}, {}, scenix::matrix_t{}));
    add_box(source, path({"chair", "Seat"}), {-0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 1.f});
    // The camera sits under a lookat transform below the asset's top node. The drop must leave out
    // the camera and its holder alike.
    const auto holder = scenix::create_transform_path_node(source, top->get_path(), {{sp::_name_, std::string("Cam Transform")}},
                                                           {{sp::_xform_type_, sp::_lookat_},
                                                            {sp::_eye_, vec3f(0.f, -5.f, 1.f)},
                                                            {sp::_target_, vec3f(0.f, 0.f, 0.f)},
                                                            {sp::_up_, vec3f(0.f, 0.f, 1.f)}},
                                                           0, 1, 0);
    source->add_path_nodes({holder, scenix::create_camera_path_node(source, holder->get_path(),
                                                                    {{sp::_name_, std::string("Cam")}, {sp::_type_, sp::_perspective_}}, {})});
    // Opened in binary mode so the asset stream is written byte for byte.
    std::ofstream out(file.string(), std::ios::binary);
    scenix::write_asset_stream(out, {{sp::_name_, std::string("chair")}}, source, top);
}

TEST(AssetDrop, FreshNameContentWithoutCamerasAndTheBox)
{
    core_test::temp_folder_t t;
    write_chair(t / "chair.lxa");
    const auto graph = scenix::create_scenix();
    graph->init();
    const auto assets = scenix::create_asset_manager(nullptr, {}, {}, {});

    app::asset_drop_t first;
    // The first drop under an empty root gets the key "i" and keeps the asset's own name, "chair".
    ASSERT_TRUE(app::make_asset_drop(graph, assets, t / "chair.lxa", first));
    EXPECT_EQ(first.instance->get_path(), path({"i"}));
    std::string name;
    app::try_get_param(first.instance->get_local_params()->get(), sp::_name_, name);
    EXPECT_EQ(name, "chair");
    ASSERT_EQ(first.nodes.size(), 2u) << "the instance and the seat; the camera and its holder stay out";
    for (const auto& node : first.nodes) {
        EXPECT_FALSE(node->is_camera());
        EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(node->get_node(), scenix::iid_camera));
    }
    EXPECT_TRUE(std::any_of(first.nodes.begin(), first.nodes.end(), [](const auto& n) { return n->get_path() == path({"i", "Seat"}); }));
    // The box is the seat's corners as written: x and y from -0.5 to 0.5, z from 0 to 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(first.box.min[i], i < 2 ? -0.5f : 0.f);
        EXPECT_FLOAT_EQ(first.box.max[i], i < 2 ? 0.5f : 1.f);
    }

    // Adding the first drop's nodes takes the key "i" and the name "chair", so the second drop
    // gets "i1" and "chair-1".
    graph->add_path_nodes(first.nodes);
    app::asset_drop_t second;
    ASSERT_TRUE(app::make_asset_drop(graph, assets, t / "chair.lxa", second));
    EXPECT_EQ(second.instance->get_path(), path({"i1"}));
    app::try_get_param(second.instance->get_local_params()->get(), sp::_name_, name);
    EXPECT_EQ(name, "chair-1");

    // A file of other bytes and a missing file both return false. The output, copied from second
    // beforehand, keeps its instance, so a failed call leaves it as it was.
    std::ofstream((t / "broken.lxa").string()) << "not an asset";
    app::asset_drop_t untouched = second;
    EXPECT_FALSE(app::make_asset_drop(graph, assets, t / "broken.lxa", untouched));
    EXPECT_FALSE(app::make_asset_drop(graph, assets, t / "missing.lxa", untouched));
    EXPECT_EQ(untouched.instance, second.instance);
}

} // namespace
