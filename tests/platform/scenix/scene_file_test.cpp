// The scene stream: a graph with every node kind survives writing and reading (written
// again it gives the same bytes), a damaged stream is refused whole, and library assets
// travel as references that come back once their file is there again.

#include "scenix/asset.h"
#include "scenix/asset_file.h"
#include "scenix/asset_manager.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/node.h"
#include "scenix/object_factory.h"
#include "scenix/scenix_serializer.h"
#include "scenix/write_scenix.h"

#include "plexo/any_compare.h"
#include "plexo/any_map_io.h"
#include "plexo/basic_istream.h"
#include "plexo/basic_ostream.h"

#include "support/rich_scene.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace sp = scenix::params;
using plexo::ustring;

// A folder under the system temp directory with a random suffix. It is created on construction and
// removed with all its contents on destruction, so each test's files go away even when an ASSERT
// ends the test early.
struct temp_folder {
    fs::path path = fs::temp_directory_path() / ("scene_file_" + std::to_string(std::random_device{}()));
    temp_folder() { fs::create_directories(path); }
    ~temp_folder() { fs::remove_all(path); }
};

// The bytes of a project stream as the program writes one: the settings map, then the graph.
std::string write_stream(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<scenix::i_asset_manager_t>& manager)
{
    // The byte buffer is shared with the stream wrapper that create makes around it; str() reads
    // the written bytes back after serialization.
    auto out = boost::make_shared<std::ostringstream>(std::ios::binary);
    plexo::iptr<plexo::i_ostream_t> stream;
    plexo::basic_ostream_t::create({}, out, plexo::iid_ostream, stream.out());
    // read_stream gives its serializer the same number, so both ends of each round trip here use
    // one setting.
    const auto serializer = scenix::create_scenix_serializer(stream, 0x00040D00, manager);
    // The settings map goes first, and read_stream reads it before the graph; the two orders must
    // agree.
    plexo::serialize(plexo::any_map{{ustring("current time"), 0.5f}}, serializer);
    serializer->write_object(plexo::iptr<plexo::i_serializable_t>::query(graph, plexo::iid_serializable));
    return out->str();
}

plexo::iptr<scenix::i_scenix_t> read_stream(const std::string& bytes, const plexo::iptr<scenix::i_asset_manager_t>& manager,
                                           const fs::path& base = {})
{
    auto in = boost::make_shared<std::istringstream>(bytes, std::ios::binary);
    plexo::iptr<plexo::i_istream_t> stream;
    plexo::basic_istream_t::create({}, in, plexo::iid_istream, stream.out());
    // Reading also needs the object factory to build each object it meets. The manager passed in
    // is the one whose cache the damaged-stream test counts.
    const auto serializer = scenix::create_scenix_serializer(stream, scenix::object_factory(), 0x00040D00, manager);
    plexo::any_map settings;
    // The settings are read only to move past them to the graph.
    plexo::deserialize(settings, serializer);
    auto graph = plexo::iptr<scenix::i_scenix_t>::query(serializer->read_object(), scenix::iid_scenix);
    // A stream whose object is not a graph throws, so callers' EXPECT_ANY_THROW sees a failure
    // here too.
    if (!graph)
        throw std::runtime_error("no graph");
    // The base folder is set before prepare_after_read runs; the default leaves it empty.
    graph->set_base_folder(base);
    graph->prepare_after_read();
    return graph;
}

// Equality built from the strict ordering: equal when neither map is less than the other.
bool same(const plexo::any_map& a, const plexo::any_map& b) { return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a); }

// Path texts in the order the graph keeps its path nodes.
std::vector<std::string> paths_of(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    std::vector<std::string> out;
    for (const auto& n : *graph->get_path_nodes())
        out.push_back(scenix::to_string(n->get_path()));
    return out;
}

TEST(scene_file, EveryNodeKindReadsBackAndWritesTheSameBytes)
{
    temp_folder folder;
    auto graph = scenix::create_scenix();
    const auto scene = test_support::make_rich_scene(graph, folder.path, false);

    const std::string first = write_stream(graph, nullptr);
    const auto read = read_stream(first, nullptr, folder.path);
    EXPECT_EQ(paths_of(read), paths_of(graph));
    // Writing the graph that was read gives the same bytes, so the round trip adds nothing, drops
    // nothing and writes in a fixed order.
    EXPECT_EQ(write_stream(read, nullptr), first);

    // What the bytes stand for: kinds, maps, shared nodes and the camera.
    EXPECT_EQ(read->get_current_camera_path(), scene.camera_holder);
    EXPECT_TRUE(same(read->get_params()->get(), graph->get_params()->get()));
    // Nodes are paired by position; this relies on both graphs having the same order, which the
    // paths_of check above already confirmed.
    for (std::size_t i = 0; i < graph->get_path_nodes()->size(); ++i) {
        const auto& a = (*graph->get_path_nodes())[i];
        const auto& b = (*read->get_path_nodes())[i];
        // Adds the node's path to any failure message inside this loop.
        SCOPED_TRACE(scenix::to_string(a->get_path()));
        EXPECT_TRUE(same(a->get_params()->get(), b->get_params()->get()));
        // Both nodes have a material or neither does; the maps are compared only when one exists.
        EXPECT_EQ(bool(a->get_material()), bool(b->get_material()));
        if (a->get_material())
            EXPECT_TRUE(same(a->get_material()->get(), b->get_material()->get()));
        // Each interface id is answered by both nodes or by neither, so every node keeps its kind.
        for (const auto& iid : {scenix::iid_transform, scenix::iid_camera, scenix::iid_light, scenix::iid_geometry_instance, scenix::iid_mesh,
                                scenix::iid_sphere, scenix::iid_plane, scenix::iid_hair, scenix::iid_procedural_hair, scenix::iid_asset,
                                scenix::iid_model_asset, scenix::iid_asset_group, scenix::iid_unresolved_ref, scenix::iid_multi_geometry_instance,
                                scenix::iid_asset_node})
            EXPECT_EQ(bool(plexo::iptr<plexo::i_unknown_t>::query(a->get_node(), iid)), bool(plexo::iptr<plexo::i_unknown_t>::query(b->get_node(), iid)));
        // Local matrices must match at several times, not only at the first.
        for (float t : {0.0f, 1.0f, 2.0f})
            EXPECT_EQ(a->get_local_matrix(t), b->get_local_matrix(t));
    }
    // The model's instance still finds its embedded texture through the same item.
    const auto quad = read->get_path_nodes()->find({ustring("Model"), ustring("Rig"), ustring("Quad")});
    ASSERT_TRUE(quad);
    const auto asset = plexo::iptr<scenix::i_asset_node_t>::query(quad->get_node(), scenix::iid_asset_node)->get_asset();
    // The read asset still holds the embedded texture item under the same key.
    ASSERT_TRUE(asset && asset->find_item(ustring("model.gltf|*0")));
    // The channel camera's holder moves between its two scenes as before.
    const auto channel = read->get_path_nodes()->find(scene.channel_holder);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->is_animated());
    // The holder moves over time after reading, and at 1.5 it sits where the original did.
    EXPECT_NE(channel->get_local_matrix(0.5f), channel->get_local_matrix(2.5f));
    EXPECT_EQ(channel->get_local_matrix(1.5f), graph->get_path_nodes()->find(scene.channel_holder)->get_local_matrix(1.5f));
    // A node placed at several paths is one node after reading too.
    const auto model = read->get_path_nodes()->find({ustring("Model")});
    const auto model_asset = plexo::iptr<scenix::i_asset_t>::query(model->get_node(), scenix::iid_asset);
    // The node at Rig/Quad inside the model asset is the same object as the one placed at
    // /Model/Rig/Quad, so sharing survives the read.
    EXPECT_EQ(model_asset->get_nodes().at({ustring("Rig"), ustring("Quad")}), quad->get_node());
}

// A procedural hair carries the graph of the surfaces it grows on among its parameters:
// the graph travels inside the hair's map and comes back as a graph of its own with the
// same surfaces.
TEST(scene_file, AHairKeepsTheSurfacesGraphItGrowsOn)
{
    auto surfaces = scenix::create_scenix();
    surfaces->init();
    std::vector<scenix::math::vec3fa> corners = {scenix::math::vec3f{4.f, 2.f, 0.f}, scenix::math::vec3f{6.f, 2.f, 0.f},
                                                 scenix::math::vec3f{6.f, 4.f, 0.f}, scenix::math::vec3f{4.f, 4.f, 0.f}};
    // The corners span x from 4 to 6 and y from 2 to 4, as two triangles; the bounds checked later
    // come from these numbers.
    const auto quad = scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}), std::move(corners), {},
                                          {0, 1, 2, 0, 2, 3}, {}, {}, {});
    surfaces->add_path_nodes({scenix::create_geometry_instance_path_node(surfaces, {ustring("quad")}, quad, {}, {})});

    auto graph = scenix::create_scenix();
    graph->init();
    // Held through its unknown interface so that it can sit in the hair's map as an object value.
    const plexo::iptr<plexo::i_unknown_t> held = plexo::iptr<plexo::i_unknown_t>::query(surfaces, plexo::iid_unknown);
    const auto make_hair = [&](float length) {
        // Starts from the default hair params and overrides the surfaces, length and name.
        plexo::any_map params = scenix::make_default_procedural_hair();
        params[sp::_surfaces_] = held;
        params[sp::_length_] = length;
        params[sp::_name_] = std::string("Hair Geom");
        return scenix::create_procedural_hair(graph->make_params(params));
    };
    // Two hairs on the same surfaces whose maps differ only after the surfaces: the maps
    // must order by the graph they hold.
    graph->add_path_nodes({scenix::create_geometry_instance_path_node(graph, {ustring("i")}, make_hair(0.5f), {}, {}),
                           scenix::create_geometry_instance_path_node(graph, {ustring("i-1")}, make_hair(0.5f), {}, {})});

    const std::string bytes = write_stream(graph, nullptr);
    const auto read = read_stream(bytes, nullptr);
    ASSERT_EQ(read->get_path_nodes()->size(), 2u);
    for (const auto& place : *read->get_path_nodes()) {
        const auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(place->get_node(), scenix::iid_geometry_instance);
        ASSERT_TRUE(instance);
        const auto hair = plexo::iptr<scenix::i_procedural_hair_t>::query(instance->get_geometry(), scenix::iid_procedural_hair);
        ASSERT_TRUE(hair);
        const plexo::any_map& params = hair->get_hair_params()->get();
        EXPECT_EQ(boost::any_cast<float>(params.at(sp::_length_)), 0.5f);
        // The pointer form of any_cast gives null instead of throwing when the type differs, so
        // the ASSERT reports it.
        const auto* object = boost::any_cast<plexo::iptr<plexo::i_unknown_t>>(&params.at(sp::_surfaces_));
        ASSERT_TRUE(object);
        const auto grown_on = plexo::iptr<scenix::i_scenix_t>::query(*object, scenix::iid_scenix);
        ASSERT_TRUE(grown_on);
        // The hair read back holds a graph of its own, not the original surfaces graph.
        EXPECT_NE(grown_on.get(), surfaces.get());
        ASSERT_EQ(paths_of(grown_on), paths_of(surfaces));
        const auto copied = plexo::iptr<scenix::i_geometry_instance_t>::query((*grown_on->get_path_nodes())[0]->get_node(),
                                                                             scenix::iid_geometry_instance);
        ASSERT_TRUE(copied && copied->get_geometry());
        const scenix::box_t box = copied->get_geometry()->get_bounds();
        // min x is 4 and max y is 4, from the quad's corners, so the copied mesh keeps its
        // vertices.
        EXPECT_EQ(box.min[0], 4.f);
        EXPECT_EQ(box.max[1], 4.f);
    }
    EXPECT_EQ(write_stream(read, nullptr), bytes) << "written again, the same bytes";

    // Anything else held as an object cannot be written: the save fails instead of
    // dropping the value.
    plexo::any_map foreign = scenix::make_default_procedural_hair();
    // An any map wrapped as an object is not a graph, so the writer has no form for it and throws
    // std::runtime_error.
    foreign[sp::_surfaces_] = plexo::iptr<plexo::i_unknown_t>(plexo::make_uany_map());
    auto other = scenix::create_scenix();
    other->init();
    other->add_path_nodes({scenix::create_geometry_instance_path_node(other, {ustring("i")},
                                                                      scenix::create_procedural_hair(other->make_params(foreign)), {}, {})});
    EXPECT_THROW(write_stream(other, nullptr), std::runtime_error);
}

// A library asset in `library`, placed in `graph` at /Placed as the program places one.
void place_library_asset(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<scenix::i_asset_manager_t>& manager,
                         const fs::path& library)
{
    auto source = scenix::create_scenix();
    source->init();
    // The Stool asset node with a sphere at Stool/Seat below it.
    source->add_path_nodes({scenix::create_asset_path_node(source, {ustring("Stool")}, {{sp::_name_, std::string("Stool")}}, 1, 0, 0, {}, {}, {}, {},
                                                           {}, {}, scenix::matrix_t{}),
                            scenix::create_geometry_instance_path_node(source, {ustring("Stool"), ustring("Seat")}, scenix::create_sphere(nullptr),
                                                                       {}, {})});
    {
        // The block closes the file before the manager loads it.
        std::ofstream out(library / "Stool.lxa", std::ios::binary);
        scenix::write_asset_stream(out, {{sp::_name_, std::string("Stool")}}, source, source->get_path_nodes()->find({ustring("Stool")}));
    }
    // load returns the asset node and the graph read from the file. In that graph the seat sits
    // under "asset"/"Stool", as the find below shows.
    const auto loaded = manager->load(library / "Stool.lxa");
    ASSERT_TRUE(loaded);
    // /Placed gets the loaded asset node and /Placed/Seat gets the loaded seat node.
    graph->add_path_nodes({graph->make_path_node({ustring("Placed")}, loaded.node),
                           graph->make_path_node({ustring("Placed"), ustring("Seat")},
                                                 loaded.graph->get_path_nodes()->find({ustring("asset"), ustring("Stool"), ustring("Seat")})->get_node())});
}

TEST(scene_file, ACutOrDamagedStreamGivesNoGraphAndLeavesTheManagerAlone)
{
    temp_folder folder;
    auto graph = scenix::create_scenix();
    test_support::make_rich_scene(graph, folder.path, false);
    place_library_asset(graph, scenix::create_asset_manager(nullptr, {}, {}, {folder.path}), folder.path);
    const std::string bytes = write_stream(graph, scenix::create_asset_manager(nullptr, {}, {}, {folder.path}));

    // A manager that has loaded nothing yet: no damaged read makes it load the reference.
    const auto manager = scenix::create_asset_manager(nullptr, {}, {}, {folder.path});
    // Cuts at every 97th length, starting at 0; every shortened stream must throw.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 97)
        EXPECT_ANY_THROW(read_stream(bytes.substr(0, cut), manager)) << "cut at " << cut;
    for (std::size_t at = 0; at < bytes.size(); at += 97) {
        std::string damaged = bytes;
        // XOR with 0x20 flips one bit at bytes 0, 97, 194 and so on; every such stream must throw.
        damaged[at] = char(damaged[at] ^ 0x20);
        EXPECT_ANY_THROW(read_stream(damaged, manager)) << "byte " << at << " flipped";
    }
    // None of the failed reads left an asset in the cache.
    EXPECT_EQ(manager->cached_count(), 0u);
    const auto whole = read_stream(bytes, manager);
    // The complete stream loads the library asset exactly once.
    EXPECT_EQ(manager->cached_count(), 1u) << "the whole stream does load it";
    EXPECT_EQ(paths_of(whole), paths_of(graph));
}

// The export: a file of its own that needs no library, written whole or not at all.
TEST(scene_file, ExportEmbedsLibraryAssetsAndNeverLeavesAPartialFile)
{
    temp_folder folder;
    auto graph = scenix::create_scenix();
    test_support::make_rich_scene(graph, folder.path, false);
    fs::create_directories(folder.path / "library");
    place_library_asset(graph, scenix::create_asset_manager(nullptr, {}, {}, {folder.path / "library"}), folder.path / "library");
    const fs::path file = folder.path / "export.scenix";
    scenix::write_scenix(file, nullptr, graph);
    // With the library deleted, the read below can only succeed if the export holds everything it
    // needs.
    fs::remove_all(folder.path / "library");

    const auto read = scenix::read_scenix(file, nullptr);
    EXPECT_EQ(paths_of(read), paths_of(graph));
    const auto placed = read->get_path_nodes()->find({ustring("Placed")});
    ASSERT_TRUE(placed);
    EXPECT_TRUE(plexo::iptr<scenix::i_asset_t>::query(placed->get_node(), scenix::iid_asset)) << "embedded, not a reference";
    // The base folder becomes the folder that holds the file.
    EXPECT_EQ(read->get_base_folder(), folder.path);

    // A value the stream cannot hold fails the export; the earlier file stays whole.
    std::ifstream before_stream(file, std::ios::binary);
    // Keeps the file's bytes so they can be compared after the failed export.
    const std::string before((std::istreambuf_iterator<char>(before_stream)), {});
    // A pair of ints as the background is a value the export cannot write.
    graph->set_params(graph->make_params({{sp::_background_, std::pair<int, int>(1, 2)}}));
    EXPECT_ANY_THROW(scenix::write_scenix(file, nullptr, graph));
    std::ifstream after_stream(file, std::ios::binary);
    // The failed export left the earlier file exactly as it was.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_stream)), {}), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path))
        ++entries;
    // Only the scene's own file and the export remain in the folder, so the failed write left no
    // other file behind.
    EXPECT_EQ(entries, 2u) << "wood.jpg, export.scenix and no leftover";
}

} // namespace
