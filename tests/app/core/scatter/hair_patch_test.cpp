// The hair patch: what one patch is made of, where it is placed, and the steps that put it
// into the scene and take it out again.

#include "app/core/scatter/hair_patch.h"

#include "app/core/application/app_manager.h"

#include "app/core/core_test_support.h"
#include "app/core/scatter/scatter_test_support.h"

#include "scenix/asset.h"
#include "scenix/node.h"

#include "undo/command_manager.h"

#include <gtest/gtest.h>

namespace {

using namespace scatter_test;

// Reads the _name_ entry as a std::string; a null map gives an empty string instead of a lookup.
std::string name_of(const scenix::map_ptr& params)
{
    return params ? boost::any_cast<std::string>(params->get().at(sp::_name_)) : std::string();
}

class HairPatch : public ::testing::Test {
protected:
    // Each test starts with a freshly initialised scene graph in the manager and its own command
    // manager, so previews and undo history never carry over between tests.
    HairPatch()
    {
        manager.scene_graph = scenix::create_scenix();
        manager.scene_graph->init();
        command::create_command_manager(nullptr, command::iid_command_manager, commands.out());
    }

    // A surfaces graph of two quads, the second one hidden, as Create Hair Patch copies them.
    plexo::any_map params_on_two_quads()
    {
        // The quads first go into a separate source graph; surfaces_of then copies both instances
        // into the graph that the params carry.
        auto source = scenix::create_scenix();
        source->init();
        const auto seen = add_surface(source, "seen", flat_quad(4.f, 2.f, 6.f, 4.f));
        // The seen quad spans x 4 … 6, y 2 … 4 at z 0; the hidden one spans x 10 … 12, y −6 … −4
        // at z 3.
        const auto hidden = add_surface(source, "hidden", flat_quad(10.f, -6.f, 12.f, -4.f, 3.f));
        plexo::any_map params = scenix::make_default_procedural_hair();
        params[sp::_surfaces_] = plexo::iptr<plexo::i_unknown_t>::query(surfaces_of({seen, hidden}), plexo::iid_unknown);
        // Hide the copy the hair grows on, not only the source.
        auto graph = plexo::iptr<scenix::i_scenix_t>::query(boost::any_cast<plexo::iptr<plexo::i_unknown_t>>(params.at(sp::_surfaces_)),
                                                             scenix::iid_scenix);
        int hidden_count = 0;
        for (const auto& place : *graph->get_path_nodes()) {
            const auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(place->get_node(), scenix::iid_geometry_instance);
            // Only the hidden quad has a world box starting past x = 8 (10 against 4), so the copy
            // is picked out by position alone.
            if (instance && scenix::transform_box(place->get_world_matrix(), instance->get_geometry()->get_bounds()).min[0] > 8.f) {
                place->set_local_params(graph->make_params({{sp::_visible_, false}}));
                ++hidden_count;
            }
        }
        EXPECT_EQ(hidden_count, 1);
        return params;
    }

    app::app_manager_t manager{nullptr};
    plexo::iptr<command::i_command_manager_t> commands;
};

TEST_F(HairPatch, APatchIsAnAssetHoldingOneHairInstanceAtTheSurfacesCentre)
{
    const plexo::any_map params = params_on_two_quads();
    // Box of both quads, hidden one included: x 4 … 12, y −6 … 4, z 0 … 3.
    const vec3f centre = app::hair_surfaces_centre(params);
    // The centre of that box is ((4 + 12) / 2, (−6 + 4) / 2, (0 + 3) / 2) = (8, −1, 1.5), so
    // hidden surfaces still count toward it.
    EXPECT_EQ(centre, (vec3f{8.f, -1.f, 1.5f}));

    const app::hair_patch_nodes_t patch = app::make_hair_patch(manager.scene_graph, params);
    ASSERT_TRUE(patch.asset && patch.instance);
    // make_hair_patch only builds the nodes; putting them into the scene is left to the preview
    // command.
    EXPECT_FALSE(patch.asset->in_graph());
    ASSERT_EQ(patch.asset->get_path().size(), 1u);
    // The asset is a single path element under the root, named with a leading 'i'.
    EXPECT_EQ(patch.asset->get_path()[0].string().front(), 'i');
    EXPECT_EQ(name_of(patch.asset->get_params()), "Hair Patch");
    EXPECT_EQ(name_of(patch.instance->get_params()), "Hair");

    const auto asset = plexo::iptr<scenix::i_asset_t>::query(patch.asset->get_node(), scenix::iid_asset);
    ASSERT_TRUE(asset);
    const scenix::matrix_t placed = patch.asset->get_local_matrix(0.f);
    EXPECT_EQ(placed, scenix::translation_matrix(centre)) << "identity axes, origin at the centre";
    // The asset's one node is the instance, under the name of the asset's place.
    ASSERT_EQ(asset->get_nodes().size(), 1u);
    EXPECT_EQ(asset->get_nodes().begin()->second, patch.instance->get_node());
    EXPECT_EQ(patch.instance->get_path().size(), 2u);
    EXPECT_EQ(patch.instance->get_path().back(), patch.asset->get_path().back());

    const auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(patch.instance->get_node(), scenix::iid_geometry_instance);
    const auto hair = plexo::iptr<scenix::i_procedural_hair_t>::query(instance->get_geometry(), scenix::iid_procedural_hair);
    ASSERT_TRUE(hair);
    const plexo::any_map& grown = hair->get_hair_params()->get();
    EXPECT_EQ(boost::any_cast<std::string>(grown.at(sp::_name_)), "Hair Geom");
    EXPECT_TRUE(grown.count(sp::_surfaces_)) << "the hair keeps its surfaces";
    // The patch copies the given length into the hair it grows.
    EXPECT_EQ(boost::any_cast<float>(grown.at(sp::_length_)), boost::any_cast<float>(params.at(sp::_length_)));
}

TEST_F(HairPatch, WithoutSurfacesThePatchSitsAtTheOrigin)
{
    EXPECT_EQ(app::hair_surfaces_centre(scenix::make_default_procedural_hair()), (vec3f{0.f, 0.f, 0.f}));
    const auto patch = app::make_hair_patch(manager.scene_graph, scenix::make_default_procedural_hair());
    // With no surfaces there is no translation either, so the asset keeps a default-constructed
    // local matrix.
    EXPECT_EQ(patch.asset->get_local_matrix(0.f), scenix::matrix_t{});
}

TEST_F(HairPatch, EachPreviewReplacesTheLastAndClosingSettlesIt)
{
    const auto box = add_box(manager.scene_graph, graph_test::path({"Box"}));
    manager.set_selection({box});
    // Kept so the test can check that closing puts the selection back.
    const scenix::path_node_set_t saved = manager.selection;
    const plexo::any_map params = params_on_two_quads();

    const auto first = app::make_hair_patch(manager.scene_graph, params);
    const scenix::path_node_set_t one{first.asset, first.instance};
    // The first preview has nothing to replace, so its old set is empty.
    commands->execute(app::hair_preview_command(&manager, {}, one), {});
    EXPECT_TRUE(first.asset->in_graph() && first.instance->in_graph());
    EXPECT_TRUE(manager.selection.empty()) << "a preview leaves nothing selected";

    const auto second = app::make_hair_patch(manager.scene_graph, params);
    // The first patch still occupies its path when the second is made, so the second gets a
    // different one.
    EXPECT_NE(second.asset->get_path(), first.asset->get_path()) << "a new path beside the patch still in the scene";
    const scenix::path_node_set_t two{second.asset, second.instance};
    // Removes the nodes of `one` and adds those of `two` in a single step.
    commands->execute(app::hair_preview_command(&manager, one, two), {});
    EXPECT_FALSE(first.asset->in_graph());
    EXPECT_TRUE(second.asset->in_graph());
    // execute runs a command without putting it on the undo stack.
    EXPECT_FALSE(commands->peek_undo()) << "previews are not recorded";

    // Closing with false takes the last preview out and restores the selection that was saved
    // before the first preview.
    commands->execute(app::hair_closing_command(&manager, false, two, saved), {});
    EXPECT_FALSE(second.asset->in_graph() || second.instance->in_graph());
    EXPECT_EQ(manager.selection, saved);
    // The box is one path node; every preview node is gone.
    EXPECT_EQ(manager.scene_graph->get_path_nodes()->size(), 1u) << "only the box is left";
}

} // namespace
