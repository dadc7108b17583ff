/*
 * Tests scatter_generation_t, which fills a scatter group with asset instances placed on a copied
 * surfaces graph, plus the weighted-choice and per-instance placement helpers. The cycle mirrors a
 * dialog: regenerate returns a result whose command, if any, is executed unrecorded, then accept
 * adopts the result; the scene changes only when that command runs. closing_command(false) undoes
 * every regeneration, and closing_command(true) is recorded as one undo step. The fixture saves
 * three small box assets to a temporary folder, and a subclass adds a selected box so restoration
 * of scene and selection can be checked.
 */
#include "app/core/scatter/scatter_generation.h"

#include "app/core/application/app_manager.h"
#include "app/core/scatter/scatter_placement.h"
#include "app/core/scatter/scatter_settings.h"

#include "app/core/core_test_support.h"
#include "app/core/document_test_support.h"
#include "app/core/scatter/scatter_test_support.h"

#include "scenix/lookup.h"

#include "undo/command_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace scatter_test;
namespace fs = std::filesystem;

// Default scatter params with the count, seed, distribution and asset entry list overridden; every
// other key keeps its default.
plexo::any_map scatter_params(int count, int seed, const plexo::ustring& distribution, std::vector<plexo::any_map> entries)
{
    plexo::any_map p = app::make_default_scatter_params();
    p[sp::_instance_count_] = count;
    p[sp::_random_seed_] = seed;
    p[sp::_distribution_] = distribution;
    p[sp::_assets_] = std::move(entries);
    return p;
}

// Each key in `changes` overwrites or adds to the default entry after the file path is set, so a
// change could also replace the path.
plexo::any_map entry_for(const fs::path& file, const plexo::any_map& changes = {})
{
    plexo::any_map e = app::make_asset_entry();
    e[sp::_file_path_] = file.string();
    for (const auto& [key, value] : changes)
        e[key] = value;
    return e;
}

// Reads one vec3f from a node's transform params; the key must be present and must hold a vec3f.
vec3f vec_of(const scenix::path_node_ptr& place, const plexo::ustring& key)
{
    return boost::any_cast<vec3f>(place->get_transform_params()->get().at(key));
}

float dot(const vec3f& a, const vec3f& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The document's graph, its undo manager and an asset manager; "S", "A" and "B" are
// boxes of 0.2 units saved as asset files.
class ScatterGeneration : public ::testing::Test {
protected:
    ScatterGeneration()
    {
        // The device and asset manager are set before the boxes are saved, since save_box_asset
        // writes through this manager.
        manager.device = document_test::real_device();
        manager.asset_manager = scenix::create_asset_manager(nullptr, {}, {}, {});
        manager.scene_graph = scenix::create_scenix();
        manager.scene_graph->init();
        command::create_command_manager(nullptr, command::iid_command_manager, commands.out());
        // Every file lives in an assets subfolder of the per-test temp folder, and save_box_asset
        // creates that subfolder.
        const fs::path assets = fs::path(temp.path().native()) / "assets";
        s_file = save_box_asset(manager.asset_manager, assets, "S");
        a_file = save_box_asset(manager.asset_manager, assets, "A");
        b_file = save_box_asset(manager.asset_manager, assets, "B");
    }

    // The surfaces of a scatter: the given quads, copied as Scatter Assets copies them.
    plexo::iptr<scenix::i_scenix_t> surfaces(const std::vector<plexo::iptr<scenix::i_geometry_t>>& quads)
    {
        auto source = scenix::create_scenix();
        source->init();
        scenix::path_node_set_t picked;
        for (std::size_t i = 0; i < quads.size(); ++i)
            picked.insert(add_surface(source, "q" + std::to_string(i), quads[i]));
        return surfaces_of(picked);
    }

    // One regeneration run through the undo manager unrecorded, as the dialog does.
    void run(app::scatter_generation_t& generation, const plexo::any_map& params)
    {
        // regenerate leaves the scene as it is; only executing its command changes it. accept must
        // follow so the generation tracks what the command made, and a result with no command is
        // accepted as well.
        auto done = generation.regenerate(params);
        if (done.command)
            commands->execute(done.command, {});
        generation.accept(std::move(done));
    }

    // The instances i0, i1 ... of the current group, in order.
    std::vector<scenix::path_node_ptr> instances(const app::scatter_generation_t& generation) const
    {
        std::vector<scenix::path_node_ptr> out;
        // Probes i0, i1 … under the group until the first missing path, so a gap in the numbering
        // would cut the list short.
        for (int k = 0;; ++k) {
            scenix::path_t p = generation.group_node()->get_path();
            p.emplace_back("i" + std::to_string(k));
            const auto place = scenix::find_path_node(manager.scene_graph, p);
            if (!place)
                return out;
            out.push_back(place);
        }
    }

    static std::string name_of(const scenix::path_node_ptr& place)
    {
        return boost::any_cast<std::string>(place->get_params()->get().at(sp::_name_));
    }

    core_test::temp_folder_t temp;
    app::app_manager_t manager{nullptr};
    plexo::iptr<command::i_command_manager_t> commands;
    fs::path s_file, a_file, b_file;
};

TEST_F(ScatterGeneration, RandomFiveGivesFiveInstancesNamedAfterTheAssetUnderAScatterGroup)
{
    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
    run(generation, scatter_params(5, 173, app::scatter_random, {entry_for(s_file)}));

    const auto group = scenix::find_path_node(manager.scene_graph, generation.group_node()->get_path());
    ASSERT_TRUE(group) << "the group is in the scene";
    // The group sits at a path ending in "i"; the next test shows a taken "i" pushing it to "i1".
    EXPECT_EQ(group->get_path().back(), plexo::ustring("i"));
    EXPECT_EQ(name_of(group), "Scatter Group");
    const auto placed = instances(generation);
    ASSERT_EQ(placed.size(), 5u);
    for (std::size_t k = 0; k < placed.size(); ++k) {
        EXPECT_EQ(name_of(placed[k]), "S-" + std::to_string(k));
        const vec3f t = vec_of(placed[k], sp::_translation_);
        EXPECT_TRUE(t[0] >= 0.f && t[0] <= 1.f && t[1] >= 0.f && t[1] <= 1.f) << "on the quad";
        // The box has half-size 0.1, so its centre sits 0.1 above the z = 0 quad.
        EXPECT_NEAR(t[2], 0.1f, 1e-5f) << "the box's bottom on the surface";
    }
    // created_nodes includes the group itself.
    EXPECT_EQ(generation.created_nodes().count(group), 1u);
}

TEST_F(ScatterGeneration, AGroupNameInUseGetsANumber)
{
    // This occupies both the path "i" and the name "Scatter Group", so the new group moves to path
    // i1 and its name gets a -1 suffix.
    add_group(manager.scene_graph, path({"i"}));
    scenix::find_path_node(manager.scene_graph, path({"i"}))
        ->set_local_params(manager.scene_graph->make_params({{sp::_name_, std::string("Scatter Group")}}));
    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
    run(generation, scatter_params(1, 173, app::scatter_random, {entry_for(s_file)}));
    EXPECT_EQ(generation.group_node()->get_path().back(), plexo::ustring("i1"));
    EXPECT_EQ(name_of(generation.group_node()), "Scatter Group-1");
}

TEST_F(ScatterGeneration, RandomPointsFollowTheSurfacesAreas)
{
    // Areas 1 and 3: a quarter of the points on the first.
    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f), flat_quad(10.f, 0.f, 13.f, 1.f)}));
    std::mt19937 generator(173);
    const auto points = generation.scatter_points(app::scatter_random, 4000, generator);
    ASSERT_EQ(points.size(), 4000u);
    int first = 0;
    for (const auto& p : points)
        first += p.position[0] < 5.f ? 1 : 0;
    // Expected share is 4000 × 1/4 = 1000 on the first quad; ±120 absorbs the sampling noise.
    EXPECT_NEAR(first, 1000, 120);
}

TEST_F(ScatterGeneration, TheProjectedGridCastsColumnsAndRowsByTheSurfacesShape)
{
    struct row_t {
        const char* what;
        std::vector<plexo::iptr<scenix::i_geometry_t>> quads;
        int count;
        std::size_t points;
    };
    // Square, count 100: 10 × 10 = 100. The 2 × 1 strip, count 10: 4 × 2 = 8. The hole: 5 × 2 = 10
    // rays, less the 2 in the gap column = 8. The 100 × 0.001 strip: 316 columns × 1 row.
    const std::vector<row_t> rows = {
        {"square, 10 x 10", {flat_quad(0.f, 0.f, 1.f, 1.f)}, 100, 100},
        {"twice as wide as deep, 4 x 2", {flat_quad(0.f, 0.f, 2.f, 1.f)}, 10, 8},
        // Two unit squares with a unit gap: 5 x 2 rays, the middle column finds nothing.
        {"a hole", {flat_quad(0.f, 0.f, 1.f, 1.f), flat_quad(2.f, 0.f, 3.f, 1.f)}, 9, 8},
        // 316 columns and, unmended, 0 rows.
        {"a thin strip still gets a row", {flat_quad(0.f, 0.f, 100.f, 0.001f)}, 1, 316},
    };
    for (const row_t& r : rows) {
        app::scatter_generation_t generation(&manager, surfaces(r.quads));
        std::mt19937 generator(173);
        // A copy of the generator's state; mt19937 equality compares states, so equality after the
        // call proves that no number was drawn.
        const std::mt19937 untouched = generator;
        const auto points = generation.scatter_points(app::scatter_projected_grid_pos_z, r.count, generator);
        EXPECT_EQ(points.size(), r.points) << r.what;
        EXPECT_TRUE(generator == untouched) << r.what << ": the grid draws no random number";
        for (const auto& p : points) {
            // Every hit lies on the z = 0 plane with a +z normal, whatever the quad's extent.
            EXPECT_NEAR(p.position[2], 0.f, 1e-4f) << r.what;
            EXPECT_NEAR(p.normal[2], 1.f, 1e-5f) << r.what;
        }
    }
}

TEST_F(ScatterGeneration, NoSurfaceGivesNoPointsAndAnUnknownDistributionNone)
{
    auto empty = scenix::create_scenix();
    empty->init();
    app::scatter_generation_t bare(&manager, empty);
    std::mt19937 generator(173);
    // An empty surfaces graph yields no samplers, and both distributions then return nothing
    // rather than failing.
    EXPECT_EQ(bare.sampler_count(), 0u);
    EXPECT_TRUE(bare.scatter_points(app::scatter_random, 10, generator).empty());
    EXPECT_TRUE(bare.scatter_points(app::scatter_projected_grid_pos_z, 10, generator).empty());

    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
    // A name matching neither distribution yields an empty list, even with a surface present.
    EXPECT_TRUE(generation.scatter_points(plexo::ustring("scatter spiral"), 10, generator).empty());
}

TEST_F(ScatterGeneration, ProportionsChooseTheAssets)
{
    struct row_t {
        float a, b;
        const char* prefix;
    };
    // Only A weighted gives all A. Both weights zero falls to the last entry, B, as
    // choose_weighted does below. Only B weighted gives all B.
    for (const row_t& r : {row_t{1.f, 0.f, "A-"}, row_t{0.f, 0.f, "B-"}, row_t{0.f, 1.f, "B-"}}) {
        app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
        run(generation, scatter_params(40, 5, app::scatter_random,
                                       {entry_for(a_file, {{sp::_proportion_, r.a}}), entry_for(b_file, {{sp::_proportion_, r.b}})}));
        const auto placed = instances(generation);
        ASSERT_EQ(placed.size(), 40u);
        for (const auto& place : placed)
            EXPECT_EQ(name_of(place).rfind(r.prefix, 0), 0u) << r.a << "/" << r.b << ": " << name_of(place);
        // Cancelling restores the scene, so the next row starts from the same state.
        commands->execute(generation.closing_command(false), {});
    }
}

TEST_F(ScatterGeneration, AMissingAssetIsLeftOutAndTheNextKeepsItsOwnSettings)
{
    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
    // The first entry names a file that does not exist; its z bias of 5 must not carry over to the
    // next entry.
    run(generation, scatter_params(10, 9, app::scatter_random,
                                   {entry_for(fs::path(temp.path().native()) / "gone.lxa", {{plexo::ustring("z bias"), 5.f}}),
                                    entry_for(b_file, {{plexo::ustring("z bias"), 0.5f}})}));
    const auto placed = instances(generation);
    ASSERT_EQ(placed.size(), 10u);
    for (const auto& place : placed) {
        EXPECT_EQ(name_of(place).rfind("B-", 0), 0u);
        // 0.1 lifts the box's bottom onto the surface, and B's z bias of 0.5 brings it to 0.6.
        EXPECT_NEAR(vec_of(place, sp::_translation_)[2], 0.6f, 1e-5f) << "B's own bias, not the missing entry's";
    }
}

TEST_F(ScatterGeneration, OnATiltedQuadEachBoxStandsOnTheSurfaceAlongTheNormal)
{
    // A quad through the origin tilted 30° about x: normal (0, -sin 30°, cos 30°).
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const vec3f normal(0.f, -s, c);
    // Corners at y = ±c, z = ±s lie in the plane spanned by x and (0, c, s); each has a zero dot
    // with the normal, e.g. (−c)(−s) + (−s)(c) = 0.
    const auto tilted = quad_geometry({-1.f, -c, -s}, {1.f, -c, -s}, {1.f, c, s}, {-1.f, c, s});
    for (const plexo::ustring& distribution : {app::scatter_random, app::scatter_projected_grid_pos_z}) {
        app::scatter_generation_t generation(&manager, surfaces({tilted}));
        // Aligning to the positive normal turns each box's +Z onto the quad's normal.
        run(generation, scatter_params(20, 3, distribution, {entry_for(s_file, {{sp::_dir_align_, sp::_pos_normal_}})}));
        const auto placed = instances(generation);
        ASSERT_FALSE(placed.empty());
        for (const auto& place : placed) {
            const scenix::matrix_t world = place->get_world_matrix();
            // (0, 0, −0.1) is the bottom centre of the box in its own space.
            const vec3f bottom = scenix::transform_point(world, {0.f, 0.f, -0.1f});
            EXPECT_NEAR(dot(bottom, normal), 0.f, 1e-5f) << "the bottom centre lies on the quad";
            const vec3f up = scenix::transform_vector(world, {0.f, 0.f, 1.f});
            EXPECT_NEAR(dot(up, normal), 1.f, 1e-5f) << "+Z along the normal";
        }
        commands->execute(generation.closing_command(false), {});
    }
}

TEST_F(ScatterGeneration, TheSameSeedGivesTheSameScatterAndAnotherSeedAnother)
{
    // Twelve instances over two quads and two assets; the first entry changes three keys from
    // their defaults, and the second keeps its defaults.
    const plexo::any_map random_entry = entry_for(s_file, {{plexo::ustring("x rnd bias"), 0.3f},
                                                           {plexo::ustring("z rnd rot max"), 360.f},
                                                           {plexo::ustring("rnd sc max"), 2.f}});
    const auto transforms = [&](int seed) {
        app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f), flat_quad(3.f, 0.f, 4.f, 2.f)}));
        run(generation, scatter_params(12, seed, app::scatter_random, {random_entry, entry_for(b_file)}));
        std::vector<std::pair<std::string, std::vector<float>>> out;
        for (const auto& place : instances(generation)) {
            std::vector<float> values;
            // Nine numbers per instance: scale, rotation and translation, three each.
            for (const auto& key : {sp::_scale_, sp::_rotation_, sp::_translation_})
                for (int i = 0; i < 3; ++i)
                    values.push_back(vec_of(place, key)[i]);
            out.emplace_back(name_of(place), values);
        }
        // Each run is cancelled so the next one starts from the same scene.
        commands->execute(generation.closing_command(false), {});
        return out;
    };
    const auto first = transforms(7);
    ASSERT_EQ(first.size(), 12u);
    // Seed 7 twice gives identical names and transforms, while seed 8 differs somewhere.
    EXPECT_EQ(transforms(7), first);
    EXPECT_NE(transforms(8), first);
}

// What the scene holds: every path node with its three maps, by identity.
struct scene_snapshot_t {
    // Addresses of each path node and its local params, transform params and local material, in
    // the graph's order. Equal lists mean the very same objects came back, not copies.
    std::vector<const void*> items;
    explicit scene_snapshot_t(const plexo::iptr<scenix::i_scenix_t>& graph)
    {
        for (const auto& place : *graph->get_path_nodes())
            for (const void* p : {static_cast<const void*>(place.get()), static_cast<const void*>(place->get_local_params().get()),
                                  static_cast<const void*>(place->get_transform_params().get()),
                                  static_cast<const void*>(place->get_local_material().get())})
                items.push_back(p);
    }
};

class ScatterClosing : public ScatterGeneration {
protected:
    ScatterClosing()
    {
        // A Holder transform at the root with a box under it; the box is selected so the restored
        // selection can be checked.
        add(manager.scene_graph, scenix::create_transform_path_node(manager.scene_graph, {}, {{sp::_name_, std::string("Holder")}}, {}, 1, 0, 0));
        box = add_box(manager.scene_graph, path({"Holder", "Box"}));
        manager.set_selection({box});
    }
    // Three regenerations with different settings.
    void edit(app::scatter_generation_t& generation)
    {
        run(generation, scatter_params(5, 1, app::scatter_random, {entry_for(s_file)}));
        // Distribution and asset change between runs, so each regeneration replaces a different
        // scatter.
        run(generation, scatter_params(9, 2, app::scatter_projected_grid_pos_z, {entry_for(a_file)}));
        run(generation, scatter_params(3, 3, app::scatter_random, {entry_for(s_file), entry_for(b_file)}));
        ASSERT_EQ(instances(generation).size(), 3u);
        EXPECT_TRUE(manager.selection.empty()) << "a regeneration clears the selection";
    }
    scenix::path_node_ptr box;
};

TEST_F(ScatterClosing, CancelAfterSeveralRegenerationsLeavesTheSceneAndSelectionAsBefore)
{
    const scene_snapshot_t before(manager.scene_graph);
    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
    edit(generation);
    // Cancel is executed, not recorded, and must bring back the same node and map objects the
    // snapshot took.
    commands->execute(generation.closing_command(false), {});
    EXPECT_EQ(scene_snapshot_t(manager.scene_graph).items, before.items);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{box});
    EXPECT_FALSE(commands->peek_undo()) << "nothing recorded";
}

TEST_F(ScatterClosing, OkThenOneUndoRestoresAndRedoAddsItAgainWithNothingSelected)
{
    const scene_snapshot_t before(manager.scene_graph);
    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
    edit(generation);
    const scene_snapshot_t scattered(manager.scene_graph);
    // The closing command for OK goes onto the undo stack as its only entry.
    commands->record(generation.closing_command(true), {});

    commands->undo();
    EXPECT_EQ(scene_snapshot_t(manager.scene_graph).items, before.items);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{box});
    EXPECT_FALSE(commands->peek_undo()) << "one step for the whole dialog";

    // Redo brings back the same objects the scatter had made, again with nothing selected.
    commands->redo();
    EXPECT_EQ(scene_snapshot_t(manager.scene_graph).items, scattered.items);
    EXPECT_TRUE(manager.selection.empty());
}

TEST_F(ScatterClosing, ADeclinedRegenerationKeepsThePreviousScatter)
{
    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
    run(generation, scatter_params(4, 1, app::scatter_random, {entry_for(s_file)}));
    const scenix::path_node_set_t kept = generation.created_nodes();
    // The result is held back: its command is not executed and accept is not called.
    auto declined = generation.regenerate(scatter_params(6, 2, app::scatter_random, {entry_for(s_file)}));
    ASSERT_TRUE(declined.command);
    EXPECT_EQ(generation.created_nodes(), kept) << "nothing changes until the command ran";
    for (const auto& place : generation.created_nodes())
        EXPECT_TRUE(place->in_graph());
}

TEST_F(ScatterClosing, WithoutAnyAssetOkRecordsNoGroup)
{
    app::scatter_generation_t generation(&manager, surfaces({flat_quad(0.f, 0.f, 1.f, 1.f)}));
    run(generation, scatter_params(4, 1, app::scatter_random, {entry_for(s_file)}));
    // With no asset entries, the regeneration takes the group out of the scene.
    run(generation, scatter_params(4, 1, app::scatter_random, {}));
    EXPECT_FALSE(generation.group_node()->in_graph());
    EXPECT_TRUE(generation.created_nodes().empty()) << "the scatter names only nodes in the scene";
    manager.set_selection({box});
    // OK with nothing created returns no command.
    EXPECT_FALSE(generation.closing_command(true)) << "nothing to record";
}

TEST(ScatterChoice, TheFirstCumulativeValueAtOrAboveTheNumberChooses)
{
    struct row_t {
        std::vector<float> cumulative;
        double u;
        int chosen;
    };
    // The search starts at the second entry and returns its index minus one. For {0, 0.25, 1}, u =
    // 0.26 passes 0.25 and stops at 1, giving 1. An entry equal to its predecessor is a zero
    // weight. With none at or above u, the last index is returned, and a single entry gives −1.
    for (const row_t& r : {row_t{{0.f, 0.25f, 1.f}, 0.0, 0}, row_t{{0.f, 0.25f, 1.f}, 0.2, 0}, row_t{{0.f, 0.25f, 1.f}, 0.25, 0},
                           row_t{{0.f, 0.25f, 1.f}, 0.26, 1}, row_t{{0.f, 1.f, 1.f}, 0.999, 0},   // weight 0 never chosen
                           row_t{{0.f, 0.f, 1.f}, 0.001, 1}, row_t{{0.f, 0.f, 0.f}, 0.5, 1},       // all zero: the last
                           row_t{{0.f, 1.f}, 1.0, 0}, row_t{{0.f}, 0.5, -1}}) {
        EXPECT_EQ(app::choose_weighted(r.cumulative, r.u), r.chosen) << r.u;
    }
}

TEST(ScatterPlacement, OneInstanceDrawsSevenNumbersOfTwoOutputsEach)
{
    // Two generators with the same seed; one is advanced by hand to where the placement should
    // leave the other.
    std::mt19937 generator(11), expected(11);
    plexo::any_map out = {{plexo::ustring("stale"), 1}};
    app::compute_instance_placement(generator, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, {1.f, 2.f, 3.f}, {0.f, 0.f, 1.f},
                                    app::make_asset_entry(), out);
    // Seven draws at two mt19937 outputs each consume 14 outputs.
    expected.discard(14);
    EXPECT_TRUE(generator == expected);
    EXPECT_EQ(out.size(), 4u) << "cleared, then the four transform entries";
    const vec3f t = boost::any_cast<vec3f>(out.at(sp::_translation_));
    EXPECT_NEAR(t[0], 1.f, 1e-6f);
    EXPECT_NEAR(t[1], 2.f, 1e-6f);
    // Position z 3 plus 0.1, the box's half-height below its origin, lifted along the +z normal.
    EXPECT_NEAR(t[2], 3.1f, 1e-6f);
}

} // namespace
