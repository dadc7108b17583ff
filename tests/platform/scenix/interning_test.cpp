/*
 * Checks that parameter maps are interned. make_params, create_map, merge_params and intern_map
 * must return one shared object for maps with equal contents, whatever order their keys were
 * inserted in. They must return separate objects when a single value, or only its type, differs.
 * Maps held by path nodes, by the graph and by an imported OBJ model are checked by interning
 * their contents again and expecting the same pointer back. interned_map_count must rise by one
 * per distinct live map and fall back once those maps are dropped.
 */
#include "scenix/factory.h"
#include "scenix/import.h"
#include "scenix/interning.h"
#include "scenix/keyframes.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <typeindex>

namespace {

using namespace scenix;
namespace sp = scenix::params;
namespace fs = std::filesystem;

// The same material written in two orders, with a nested side and a keyframed value.
any_map material_in_order(bool reversed)
{
    keyframes_t<float> power;
    power.keys = {{0.f, 1.f}, {1.f, 4.f}};
    any_map side;
    // Both the nested side and the outer map are filled in opposite orders, so equal results can
    // only come from comparing contents, not insertion order.
    if (reversed) {
        side[sp::_emission_power_] = power;
        side[sp::_roughness_] = 0.5f;
        side[sp::_basecolor_] = math::vec3f(0.2f, 0.3f, 0.4f);
    } else {
        side[sp::_basecolor_] = math::vec3f(0.2f, 0.3f, 0.4f);
        side[sp::_roughness_] = 0.5f;
        side[sp::_emission_power_] = power;
    }
    any_map m;
    if (reversed) {
        m[sp::_front_] = side;
        m[sp::_type_] = sp::_principled_;
    } else {
        m[sp::_type_] = sp::_principled_;
        m[sp::_front_] = side;
    }
    return m;
}

TEST(Interning, EqualMapsBuiltInOtherOrdersAreOneObject)
{
    const auto graph = create_scenix();
    const auto a = graph->make_params(material_in_order(false));
    const auto b = graph->create_map(material_in_order(true));
    EXPECT_EQ(a, b);
    // The free intern_map must give back the very object graph->make_params made from the other
    // insertion order.
    EXPECT_EQ(intern_map(plexo::make_uany_map(material_in_order(true))), a);
    // Merging two one-key maps must land on the same object as building the two-key map directly.
    EXPECT_EQ(graph->merge_params(graph->make_params({{sp::_type_, sp::_principled_}}), graph->make_params({{sp::_front_, any_map{}}})),
              graph->make_params({{sp::_front_, any_map{}}, {sp::_type_, sp::_principled_}}));
}

TEST(Interning, MapsThatDifferInOneValueAreTwoObjects)
{
    const auto graph = create_scenix();
    auto changed = material_in_order(false);
    // The cast yields a reference, so this edits the nested side in place; only roughness changes,
    // from 0.5 to 0.25.
    boost::any_cast<any_map&>(changed[sp::_front_])[sp::_roughness_] = 0.25f;
    EXPECT_NE(graph->make_params(material_in_order(false)), graph->make_params(changed));
    // Same number, other type: not the same value.
    EXPECT_NE(graph->make_params({{sp::_radius_, 1.f}}), graph->make_params({{sp::_radius_, 1.0}}));
}

TEST(Interning, MapsOnPathNodesAndOnTheGraphAreInterned)
{
    const auto graph = create_scenix();
    // Params and material are given at creation, while transform and graph params are set
    // afterwards, so the loop covers maps from both routes.
    const auto node = create_geometry_instance_path_node(graph, {plexo::ustring("s")}, create_sphere(nullptr), {{sp::_visible_, true}},
                                                         material_in_order(true));
    graph->add_path_nodes({node});
    node->set_transform_params(plexo::make_uany_map({{sp::_xform_type_, sp::_srt_}}));
    graph->set_params(plexo::make_uany_map({{sp::_background_, any_map{}}}));
    for (const auto& m : {node->get_params(), node->get_local_params(), node->get_material(), node->get_local_material(),
                          node->get_transform_params(), graph->get_params()})
        EXPECT_EQ(graph->make_params(m->get()), m);
}

TEST(Interning, DroppedMapsLeaveNoEntries)
{
    const auto graph = create_scenix();
    // The count is taken after create_scenix, so any maps the graph holds itself are already
    // included and cancel out.
    const std::size_t before = interned_map_count();
    {
        std::vector<map_ptr> kept;
        for (int i = 0; i < 10000; ++i)
            kept.push_back(graph->make_params({{sp::_radius_, float(i)}, {sp::_name_, std::to_string(i)}}));
        EXPECT_EQ(interned_map_count(), before + 10000);
    }
    // Leaving the scope drops the last map_ptr to each map, and the table must lose all 10000
    // entries.
    EXPECT_EQ(interned_map_count(), before);
}

// unordered_t declares no comparison operators. The test expects such a map to be made and
// readable, but each call yields its own object and the table does not grow.
struct unordered_t {
    int value = 0;
};

TEST(Interning, AMapThatCannotBeOrderedIsKeptButNotShared)
{
    const auto graph = create_scenix();
    const std::size_t before = interned_map_count();
    const auto a = graph->make_params({{sp::_data_, unordered_t{1}}});
    const auto b = graph->make_params({{sp::_data_, unordered_t{1}}});
    EXPECT_NE(a, b);
    EXPECT_EQ(boost::any_cast<unordered_t>(a->get().at(sp::_data_)).value, 1);
    EXPECT_EQ(interned_map_count(), before);
}

// Two objects, A and B, each with one triangle. OBJ vertex indices are 1-based and count across
// the whole file, so B's face uses vertices 4 to 6.
const char* obj_text = R"(o A
v 0 0 0
v 1 0 0
v 0 1 0
f 1 2 3
o B
v 0 0 1
v 1 0 1
v 0 1 1
f 4 5 6
)";

class imported_model : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random suffix keeps concurrent test runs from sharing one folder.
        folder = fs::temp_directory_path() / ("scenix_interning_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        file = folder / "two.obj";
        std::ofstream(file) << obj_text;
    }
    void TearDown() override { fs::remove_all(folder); }

    plexo::iptr<i_asset_t> load() const
    {
        std::uint64_t count = 0;
        return load_model(file, {}, count, {});
    }

    fs::path folder, file;
};

TEST_F(imported_model, EveryPathNodeMapIsTheInternedObject)
{
    const auto asset = load();
    ASSERT_TRUE(asset);
    const auto graph = create_scenix();
    const path_t top = {plexo::ustring("Model")};
    // The top node wraps the asset itself; make_path_nodes then adds the asset's descendants
    // beneath the path "Model".
    path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<i_node_t>::query(asset, iid_node))};
    make_path_nodes(graph, top, asset, nodes);
    graph->add_path_nodes(nodes);
    ASSERT_GE(nodes.size(), 4u);
    for (const auto& n : nodes)
        for (const auto& m : {n->get_params(), n->get_local_params(), n->get_material(), n->get_local_material(), n->get_transform_params()}) {
            // A node may hold no map of a given kind, so only present maps are compared.
            if (m) {
                EXPECT_EQ(graph->make_params(m->get()), m) << to_string(n->get_path());
            }
        }
}

// Run under ThreadSanitizer (label tsan): a thread imports models while another interns
// and drops equal and distinct maps; both threads make maps that meet in the table.
TEST_F(imported_model, InterningBesideAnImportThreadIsSafe)
{
    std::atomic<bool> stop{false};
    std::thread importer([&] {
        const auto graph = create_scenix();
        for (int round = 0; round < 20; ++round) {
            const auto asset = load();
            ASSERT_TRUE(asset);
            path_node_set_t nodes;
            make_path_nodes(graph, {plexo::ustring("M" + std::to_string(round))}, asset, nodes);
            for (const auto& n : nodes)
                (void)n->get_material();
        }
        stop = true;
    });
    const auto graph = create_scenix();
    int rounds = 0;
    // The loop runs until the importer is done and at least 100 rounds have passed, so the two
    // threads overlap.
    while (!stop || rounds < 100) {
        // With rounds % 7 only seven distinct maps recur, so most calls hit existing entries. The
        // radius-only map made just below is new each round and is dropped at once.
        const auto shared = graph->make_params({{sp::_name_, std::string("shared")}, {sp::_radius_, float(rounds % 7)}});
        EXPECT_EQ(graph->make_params(shared->get()), shared);
        (void)graph->make_params({{sp::_radius_, float(rounds)}});
        ++rounds;
    }
    importer.join();
}

} // namespace
