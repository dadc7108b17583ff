// Asset files: saving a scene's asset with its thumbnails and textures, loading it (cached
// while used), its information map, confinement of the paths inside a downloaded asset,
// and library references in project streams.

#include "scenix/asset.h"
#include "scenix/asset_file.h"
#include "scenix/asset_manager.h"
#include "scenix/asset_params.h"
#include "scenix/jpeg.h"
#include "scenix/lookup.h"
#include "scenix/object_factory.h"
#include "scenix/scenix_serializer.h"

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
using scenix::math::vec3f;

// Creates a folder under the system temp directory with a random suffix, and removes it with
// everything inside when the object ends.
struct temp_folder {
    fs::path path = fs::temp_directory_path() / ("asset_manager_" + std::to_string(std::random_device{}()));
    temp_folder() { fs::create_directories(path); }
    ~temp_folder() { fs::remove_all(path); }
};

// Lists every file and folder below the given folder as a sorted set, so listings taken before and
// after an action can be compared directly.
std::set<fs::path> listing(const fs::path& folder)
{
    std::set<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        files.insert(e.path());
    return files;
}

// A fixed id, so tests can compare the information map's id text with it.
const plexo::guid_t some_id = plexo::parse_guid("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}");

// Writes 512 × 512 thumbnails as the program's thumbnail function does.
void thumbnails(const plexo::iptr<scenix::i_scenix_t>&, plexo::any_map& params)
{
    // Uniform RGB and fully opaque alpha buffers of 512 × 512 pixels, so each JPEG decodes to that
    // size with 3 and 1 channels.
    std::vector<std::uint8_t> rgb(512 * 512 * 3, 90), alpha(512 * 512, 255);
    params[sp::_thumbnail_] = scenix::jpeg_compress({512, 512}, 3, rgb.data(), 90);
    params[sp::_thumbnail_alpha_] = scenix::jpeg_compress({512, 512}, 1, alpha.data(), 90);
}

// A scene with an asset "Crate" of two boxes whose materials use file textures, one of
// them shared with a second asset "Barrel".
class asset_save_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two checkerboard textures. wood.jpg is used by both assets.
        fs::create_directories(source / "textures");
        fs::create_directories(library);
        test_support::write_file(source / "textures" / "wood.jpg", test_support::checker_jpeg(16, 200, 50));
        test_support::write_file(source / "textures" / "metal.jpg", test_support::checker_jpeg(16, 100, 250));
        graph->init();
        // Relative texture paths such as "textures/wood.jpg" resolve against the project folder.
        graph->set_base_folder(source);
        // Crate has two parts, and Barrel has one part that uses wood.jpg.
        crate = add_asset("Crate", {"textures/wood.jpg", "textures/metal.jpg"});
        barrel = add_asset("Barrel", {"textures/wood.jpg"});
    }

    // Builds parts Part0, Part1 and so on under the asset's path. Each is a sphere of radius 0.5 +
    // i with one texture, moved 3·i along x. The asset itself is placed 1 up along z, and all the
    // path nodes are added in one call.
    scenix::path_node_ptr add_asset(const char* name, const std::vector<std::string>& textures)
    {
        std::map<scenix::path_t, plexo::iptr<scenix::i_node_t>> nodes;
        scenix::path_node_set_t places;
        const scenix::path_t top{ustring(name)};
        for (std::size_t i = 0; i < textures.size(); ++i) {
            const ustring part("Part" + std::to_string(i));
            const auto box = scenix::create_geometry_instance_path_node(
                graph, {ustring(name), part}, scenix::create_sphere(plexo::make_uany_map({{sp::_radius_, 0.5f + float(i)}})),
                {{sp::_name_, part.string()}}, test_support::textured(scenix::make_image_texture(textures[i])));
            box->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f(float(i) * 3, 0, 0)}}));
            // Keyed by the path relative to the asset, {part}, while the path node itself sits at
            // {name, part}.
            nodes[{part}] = box->get_node();
            places.insert(box);
        }
        const auto asset = scenix::create_asset_path_node(graph, top, {{sp::_name_, std::string(name)}}, 1, 0, 0, nodes, {}, {}, {}, {}, {},
                                                          scenix::translation_matrix(vec3f(0, 0, 1)));
        places.insert(asset);
        graph->add_path_nodes(places);
        return asset;
    }

    temp_folder temp;
    fs::path source = temp.path / "project", library = temp.path / "library" / "Assets";
    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    plexo::iptr<scenix::i_asset_manager_t> manager = scenix::create_asset_manager(scenix::object_factory(), {}, {}, {library});
    scenix::path_node_ptr crate, barrel;
    // Collects every file the saves of one job create.
    std::set<fs::path> files;
    // Records the textures already copied in a job, so later saves in the same job reuse those
    // copies.
    scenix::texture_copy_map_t copies;
};

// The union of the world-space bounds of all geometry instances in the subtree under top.
scenix::box_t world_bounds(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& top)
{
    scenix::box_t box;
    for (const auto& n : graph->get_path_nodes()->subtree(top))
        if (const auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(n->get_node(), scenix::iid_geometry_instance))
            box.extend(scenix::transform_box(n->get_world_matrix(), instance->get_geometry()->get_bounds()));
    return box;
}

TEST_F(asset_save_test, SavedAssetHoldsItsInformationAndLoadsWithTheSameNodesAndBounds)
{
    // A listing taken before the save, so the files the save adds can be worked out afterwards.
    const auto before = listing(temp.path);
    manager->save(library, graph, crate, "Crate", some_id, true, thumbnails, files, copies);

    const fs::path file = library / "Crate.lxa";
    ASSERT_TRUE(fs::exists(file));
    std::set<fs::path> added;
    for (const auto& f : listing(temp.path))
        if (!before.count(f))
            added.insert(f);
    // Three new files: Crate.lxa plus copies of wood.jpg and metal.jpg.
    EXPECT_EQ(files, added) << "the set names exactly the new files";
    EXPECT_EQ(added.size(), 3u) << "the asset and its two textures";

    const auto info = manager->get_asset_params(file);
    EXPECT_EQ(boost::any_cast<std::string>(info.at(sp::_name_)), "Crate");
    EXPECT_EQ(boost::any_cast<std::string>(info.at(sp::_id_)), some_id.str());
    const auto rgb = scenix::jpeg_decompress(boost::any_cast<const scenix::blob_t&>(info.at(sp::_thumbnail_)));
    const auto alpha = scenix::jpeg_decompress(boost::any_cast<const scenix::blob_t&>(info.at(sp::_thumbnail_alpha_)));
    EXPECT_EQ(rgb.size, (scenix::math::vec2i{512, 512}));
    EXPECT_EQ(rgb.channels, 3);
    EXPECT_EQ(alpha.size, (scenix::math::vec2i{512, 512}));
    EXPECT_EQ(alpha.channels, 1);

    // The information map is read without the geometry: a file cut inside its geometry
    // still gives it, while loading that file fails.
    const fs::path cut = temp.path / "cut.lxa";
    fs::copy_file(file, cut);
    fs::resize_file(cut, fs::file_size(file) - 40);
    EXPECT_EQ(boost::any_cast<std::string>(manager->get_asset_params(cut).at(sp::_name_)), "Crate");
    EXPECT_FALSE(manager->load(cut));

    const auto loaded = manager->load(file);
    ASSERT_TRUE(loaded);
    // Crate has three path nodes, the asset and its two parts, and the loaded graph must have the
    // same number.
    EXPECT_EQ(loaded.graph->get_path_nodes()->size(), graph->get_path_nodes()->subtree(crate->get_path()).size());
    const auto a = world_bounds(graph, crate->get_path()), b = world_bounds(loaded.graph, loaded.path_node->get_path());
    ASSERT_FALSE(a.empty());
    // Exact equality of the bounds shows that the asset's (0,0,1) offset and the parts' offsets of
    // 0 and 3 along x come through unchanged.
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    // The textures are read from the copies beside the asset file.
    for (const auto& n : *loaded.graph->get_path_nodes()) {
        std::string path;
        // Only nodes with a material whose front side has a basecolor texture path are checked.
        // Each path resolves relative to its own node.
        if (n->get_material() && scenix::get_texture_path(boost::any_cast<const plexo::any_map&>(n->get_material()->get().at(sp::_front_)),
                                                          sp::_basecolor_, path)) {
            const auto resolved = loaded.graph->resolve_path(path, plexo::iptr<plexo::i_unknown_t>(n->get_node()));
            EXPECT_EQ(resolved.parent_path(), library) << path;
            EXPECT_TRUE(fs::exists(resolved)) << path;
        }
    }
}

TEST_F(asset_save_test, ASharedTextureIsCopiedOncePerJob)
{
    // The second save shares files and copies with the first, so wood.jpg is not copied again.
    manager->save(library, graph, crate, "Crate", some_id, true, thumbnails, files, copies);
    manager->save(library, graph, barrel, "Barrel", some_id, true, thumbnails, files, copies);
    std::size_t woods = 0;
    for (const auto& f : listing(library))
        woods += f.filename().string().rfind("wood", 0) == 0;
    EXPECT_EQ(woods, 1u);
    // The four files are Crate.lxa, Barrel.lxa, wood and metal. The two copies are the two
    // textures.
    EXPECT_EQ(files.size(), 4u) << "two assets, two textures";
    EXPECT_EQ(copies.size(), 2u);
    // A second asset of the same name in the same job does not overwrite the first.
    manager->save(library, graph, barrel, "Crate", some_id, true, thumbnails, files, copies);
    EXPECT_TRUE(fs::exists(library / "Crate-1.lxa"));
    EXPECT_EQ(files.size(), 5u);
}

TEST_F(asset_save_test, AFailingSaveLeavesTheFolderAsItWas)
{
    {
        std::set<fs::path> earlier;
        scenix::texture_copy_map_t earlier_copies;
        // A separate job with its own sets writes an older Crate.lxa, which then belongs to the
        // listing the failing saves must leave unchanged.
        manager->save(library, graph, barrel, "Crate", some_id, true, thumbnails, earlier, earlier_copies); // an older "Crate.lxa"
    }
    const auto before = listing(temp.path);
    const auto files_before = files;
    // Reads the whole older file, so the failing saves can be shown not to touch it.
    std::ifstream old_file(library / "Crate.lxa", std::ios::binary);
    const std::string old_bytes((std::istreambuf_iterator<char>(old_file)), {});

    const scenix::thumbnail_function_t throwing = [](const plexo::iptr<scenix::i_scenix_t>&, plexo::any_map&) {
        throw std::runtime_error("no device");
    };
    // The thumbnail function throws, and afterwards the folder listing, the files set and the
    // older file's bytes must all be as they were.
    EXPECT_THROW(manager->save(library, graph, crate, "Crate", some_id, true, throwing, files, copies), std::runtime_error);
    EXPECT_EQ(listing(temp.path), before);
    EXPECT_EQ(files, files_before);
    std::ifstream again(library / "Crate.lxa", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), old_bytes);

    // A save that fails while writing (a value the file cannot hold) leaves the older file
    // and takes back the textures it copied.
    crate->set_local_params(graph->make_params({{sp::_name_, std::string("Crate")}, {ustring("odd"), std::pair<int, int>(1, 2)}}));
    EXPECT_THROW(manager->save(library, graph, crate, "Crate", some_id, true, thumbnails, files, copies), std::runtime_error);
    EXPECT_EQ(listing(temp.path), before);
    EXPECT_EQ(files, files_before);
    EXPECT_EQ(copies.size(), 0u);
    std::ifstream kept(library / "Crate.lxa", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), old_bytes);
    // Resets the parameters so the next save does not fail because of the pair.
    crate->set_local_params(graph->make_params({}));

    // A save that fails while writing (its folder is gone) takes its copies back too.
    const fs::path gone = temp.path / "gone";
    // Saving into a folder that does not exist throws, does not create the folder, and leaves the
    // files set unchanged.
    EXPECT_ANY_THROW(manager->save(gone, graph, crate, "Crate", some_id, true, thumbnails, files, copies));
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(files, files_before);
}

TEST_F(asset_save_test, LoadGivesTheCachedAssetWhileItIsUsed)
{
    manager->save(library, graph, crate, "Crate", some_id, true, thumbnails, files, copies);
    const fs::path file = library / "Crate.lxa";
    auto first = manager->load(file);
    ASSERT_TRUE(first);
    // A second load while the first result is held gives the same node from the cache.
    EXPECT_EQ(manager->load(file).node, first.node);
    // Per the expectations here, notify drops cached assets no one else holds and returns how many
    // it dropped: 0 while first holds the asset, 1 once it is released.
    EXPECT_EQ(manager->notify(), 0) << "the caller still holds it";
    first = {};
    EXPECT_EQ(manager->notify(), 1);
    EXPECT_EQ(manager->cached_count(), 0u);
    // A missing file gives an empty load result and an empty information map.
    EXPECT_FALSE(manager->load(temp.path / "missing.lxa"));
    EXPECT_TRUE(manager->get_asset_params(temp.path / "missing.lxa").empty());
}

TEST(asset_file, PathsInsideADownloadedAssetStayInItsFolder)
{
    temp_folder temp;
    // From folder a/b/pkg, "../../outside.png" leads to a/outside.png, which exists.
    const fs::path folder = temp.path / "a" / "b" / "pkg";
    fs::create_directories(folder);
    test_support::write_file(temp.path / "a" / "outside.png", test_support::checker_jpeg(8, 1, 2));
    test_support::write_file(temp.path / "absolute.jpg", test_support::checker_jpeg(8, 1, 2));
    test_support::write_file(folder / "own.jpg", test_support::checker_jpeg(8, 1, 2));

    auto graph = scenix::create_scenix();
    graph->init();
    // One path that climbs out of the folder, one absolute path and one local name, all of which
    // exist on disk.
    const std::vector<std::string> planted{"../../outside.png", (temp.path / "absolute.jpg").string(), "own.jpg"};
    std::map<scenix::path_t, plexo::iptr<scenix::i_node_t>> nodes;
    scenix::path_node_set_t places;
    for (std::size_t i = 0; i < planted.size(); ++i) {
        const scenix::path_t path{ustring("Pkg"), ustring("p" + std::to_string(i))};
        places.insert(scenix::create_geometry_instance_path_node(graph, path, scenix::create_sphere(nullptr), {},
                                                                 test_support::textured(scenix::make_image_texture(planted[i]))));
    }
    // The asset's node map is empty. The parts are present only as path nodes below {Pkg}.
    places.insert(scenix::create_asset_path_node(graph, {ustring("Pkg")}, {{sp::_name_, std::string("Pkg")}}, 1, 0, 0, nodes, {}, {}, {}, {}, {},
                                                 scenix::matrix_t{}));
    graph->add_path_nodes(places);
    {
        std::ofstream out(folder / "pkg.lxa", std::ios::binary);
        // Written directly with write_asset_stream rather than through save, so the texture paths
        // stay exactly as planted.
        scenix::write_asset_stream(out, {{sp::_name_, std::string("Pkg")}}, graph, graph->get_path_nodes()->find({ustring("Pkg")}));
    }

    // temp.path, which holds both planted files, is given to the manager, yet the texture paths
    // must still resolve inside pkg.
    const auto manager = scenix::create_asset_manager(nullptr, {temp.path}, {}, {temp.path});
    const auto loaded = manager->load(folder / "pkg.lxa");
    ASSERT_TRUE(loaded);
    std::map<std::string, fs::path> resolved;
    for (const auto& n : *loaded.graph->get_path_nodes()) {
        std::string path;
        if (n->get_material() && scenix::get_texture_path(boost::any_cast<const plexo::any_map&>(n->get_material()->get().at(sp::_front_)),
                                                          sp::_basecolor_, path))
            resolved[n->get_path().back().string()] = loaded.graph->resolve_path(path, plexo::iptr<plexo::i_unknown_t>(n->get_node()));
    }
    ASSERT_EQ(resolved.size(), 3u);
    // Every texture resolves with pkg as its parent folder, including the climbing path and the
    // absolute one.
    for (const auto& [where, file] : resolved) {
        EXPECT_EQ(file.parent_path(), folder) << where << ": " << file;
    }
    EXPECT_FALSE(fs::exists(resolved.at("p0"))) << "the planted file above is not reached";
    EXPECT_FALSE(fs::exists(resolved.at("p1"))) << "nor the absolute one";
    EXPECT_TRUE(fs::exists(resolved.at("p2"))) << "its own texture is";
}

TEST(asset_file, DamagedFilesAreRefused)
{
    temp_folder temp;
    auto graph = scenix::create_scenix();
    graph->init();
    graph->add_path_nodes({scenix::create_asset_path_node(graph, {ustring("A")}, {{sp::_name_, std::string("A")}}, 0, 0, 0, {}, {}, {}, {}, {}, {},
                                                          scenix::matrix_t{})});
    std::ostringstream out;
    // An asset with no parts, written into a string.
    scenix::write_asset_stream(out, {{sp::_name_, std::string("A")}}, graph, graph->get_path_nodes()->find({ustring("A")}));
    const std::string bytes = out.str();
    {
        std::istringstream in(bytes);
        // The undamaged bytes read back, so every failure below comes from the damage.
        EXPECT_TRUE(scenix::read_asset_stream(in, temp.path / "a.lxa"));
    }
    // At every 7th offset, one copy has its lowest bit flipped and another is cut off before that
    // byte, and both must be refused. For a 100-byte stream, the offsets are 0, 7, …, 98, and at
    // offset 0 the cut stream is empty.
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        std::string damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x01);
        std::istringstream in(damaged);
        EXPECT_ANY_THROW(scenix::read_asset_stream(in, temp.path / "a.lxa")) << at;
        std::istringstream cut(bytes.substr(0, at));
        EXPECT_ANY_THROW(scenix::read_asset_stream(cut, temp.path / "a.lxa")) << at;
    }
}

// A placed library asset is a reference in a project; gone, it becomes an unresolved
// reference that is written back unchanged; restored, it is back at the next open.
TEST_F(asset_save_test, LibraryReferencesSurviveAMissingFile)
{
    fs::create_directories(library / "Chairs");
    // Saved into a subfolder of the library, which is then referenced through the manager.
    manager->save(library / "Chairs", graph, crate, "Crate", some_id, true, thumbnails, files, copies);
    const fs::path file = library / "Chairs" / "Crate.lxa";

    auto scene = scenix::create_scenix();
    scene->init();
    {
        const auto loaded = manager->load(file);
        ASSERT_TRUE(loaded);
        // The loaded asset node is placed at {i1}, named "Crate-1" and moved 5 along x.
        const scenix::path_t top{ustring("i1")};
        scenix::path_node_set_t placed{scene->make_path_node(top, loaded.node, scene->make_params({{sp::_name_, std::string("Crate-1")}}),
                                                             scene->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f(5, 0, 0)}}),
                                                             nullptr)};
        // Re-roots the loaded parts: paths shorter than 3 are skipped, and the first two elements
        // are replaced by i1. For example, {p, q, Part1} becomes {i1, Part1}.
        for (const auto& n : *loaded.graph->get_path_nodes()) {
            if (n->get_path().size() < 3)
                continue;
            scenix::path_t path = top;
            path.insert(path.end(), n->get_path().begin() + 2, n->get_path().end());
            placed.insert(scene->make_path_node(path, n->get_node(), n->get_local_params(), n->get_transform_params(), n->get_local_material()));
        }
        scene->add_path_nodes(placed);
    }
    // A local change below the asset travels with the reference.
    const auto part = scene->get_path_nodes()->find({ustring("i1"), ustring("Part1")});
    ASSERT_TRUE(part);
    // Hides the part, a local change that must be written and read along with the reference.
    part->set_local_params(scene->make_params({{sp::_visible_, false}}));

    // Serializes a graph into bytes through a plexo stream. With a manager, the library asset is
    // written as a reference. With nullptr, it is written in full.
    const auto write = [](const plexo::iptr<scenix::i_scenix_t>& g, const plexo::iptr<scenix::i_asset_manager_t>& m) {
        auto out = boost::make_shared<std::ostringstream>(std::ios::binary);
        plexo::iptr<plexo::i_ostream_t> stream;
        plexo::basic_ostream_t::create({}, out, plexo::iid_ostream, stream.out());
        scenix::create_scenix_serializer(stream, 1, m)->write_object(plexo::iptr<plexo::i_serializable_t>::query(g, plexo::iid_serializable));
        return out->str();
    };
    // Reads a graph back through the given manager, and prepare_after_read runs on it before it is
    // used.
    const auto read = [](const std::string& bytes, const plexo::iptr<scenix::i_asset_manager_t>& m) {
        auto in = boost::make_shared<std::istringstream>(bytes, std::ios::binary);
        plexo::iptr<plexo::i_istream_t> stream;
        plexo::basic_istream_t::create({}, in, plexo::iid_istream, stream.out());
        auto g = plexo::iptr<scenix::i_scenix_t>::query(scenix::create_scenix_serializer(stream, nullptr, 1, m)->read_object(), scenix::iid_scenix);
        g->prepare_after_read();
        return g;
    };

    const std::string with_reference = write(scene, manager);
    EXPECT_LT(with_reference.size(), write(scene, nullptr).size()) << "the reference is smaller than the embedded asset";

    const auto same = read(with_reference, manager);
    EXPECT_EQ(same->get_path_nodes()->size(), scene->get_path_nodes()->size());
    // Reading through the manager resolves the reference to the manager's cached node, the same
    // one a direct load gives.
    EXPECT_EQ(same->get_path_nodes()->find({ustring("i1")})->get_node(), manager->load(file).node) << "loaded through the manager";
    EXPECT_EQ(write(same, manager), with_reference);

    const fs::path away = temp.path / "away.lxa";
    fs::rename(file, away);
    // A new manager with an empty cache, created after the file has been moved away.
    auto fresh = scenix::create_asset_manager(nullptr, {}, {}, {library});
    const auto missing = read(with_reference, fresh);
    // Only the unresolved reference at {i1} is left. The parts below it, including the hidden one,
    // are not present.
    ASSERT_EQ(missing->get_path_nodes()->size(), 1u);
    const auto head = (*missing->get_path_nodes())[0];
    EXPECT_TRUE(plexo::iptr<scenix::i_unresolved_ref_t>::query(head->get_node(), scenix::iid_unresolved_ref));
    EXPECT_EQ(head->get_path(), (scenix::path_t{ustring("i1")}));
    EXPECT_EQ(boost::any_cast<std::string>(head->get_params()->get().at(sp::_name_)), "Crate-1");
    EXPECT_EQ(head->get_transform_params(), scene->get_path_nodes()->find({ustring("i1")})->get_transform_params()) << "the same interned map";
    // The unresolved reference keeps enough to be written back byte for byte as the resolved one
    // was.
    const std::string kept = write(missing, fresh);
    EXPECT_EQ(kept, with_reference) << "written back unchanged";

    fs::rename(away, file);
    // With the file back in place, reading the kept bytes again resolves the full tree, and the
    // part's visible=false change returns.
    const auto back = read(kept, fresh);
    EXPECT_EQ(back->get_path_nodes()->size(), scene->get_path_nodes()->size());
    const auto part_back = back->get_path_nodes()->find({ustring("i1"), ustring("Part1")});
    ASSERT_TRUE(part_back);
    EXPECT_FALSE(boost::any_cast<bool>(part_back->get_params()->get().at(sp::_visible_)));
}

TEST(object_factory, MakesEachClassByIdAndNothingForAnUnknownId)
{
    // Each class id must produce an object through the listed interface. An unknown id and an
    // interface the class lacks must both fail.
    const auto factory = scenix::object_factory();
    const struct {
        plexo::guid_t clsid;
        plexo::guid_t iid;
    } classes[] = {{scenix::clsid_scenix, scenix::iid_scenix},
                   {scenix::clsid_asset_manager, scenix::iid_asset_manager},
                   {scenix::clsid_scenix_serializer, plexo::iid_serializer},
                   {scenix::clsid_transform, scenix::iid_transform},
                   {scenix::clsid_group, scenix::iid_node},
                   {scenix::clsid_camera, scenix::iid_camera},
                   {scenix::clsid_light, scenix::iid_light},
                   {scenix::clsid_material, scenix::iid_material},
                   {scenix::clsid_geometry_instance, scenix::iid_geometry_instance},
                   {scenix::clsid_mesh, scenix::iid_mesh},
                   {scenix::clsid_sphere, scenix::iid_sphere},
                   {scenix::clsid_plane, scenix::iid_plane},
                   {scenix::clsid_hair, scenix::iid_hair},
                   {scenix::clsid_procedural_hair, scenix::iid_procedural_hair},
                   {scenix::clsid_asset, scenix::iid_asset},
                   {scenix::clsid_asset_group, scenix::iid_asset_group},
                   {scenix::clsid_unresolved_ref, scenix::iid_unresolved_ref},
                   {scenix::clsid_item, scenix::iid_image}};
    for (const auto& c : classes) {
        plexo::iptr<plexo::i_unknown_t> object;
        EXPECT_TRUE(factory->create_instance(c.clsid, {}, c.iid, object.out())) << c.clsid.str();
        EXPECT_TRUE(object) << c.clsid.str();
    }
    plexo::iptr<plexo::i_unknown_t> object;
    EXPECT_FALSE(factory->create_instance(plexo::parse_guid("{00000000-0000-0000-0000-0000000000AB}"), {}, plexo::iid_unknown, object.out()));
    EXPECT_FALSE(object);
    // object is still empty from the unknown-id check, so this failure cannot leave an earlier
    // object behind.
    EXPECT_FALSE(factory->create_instance(scenix::clsid_scenix, {}, scenix::iid_camera, object.out())) << "a class without that interface";
}

TEST(object_factory, TheMemorySerializerCopiesAGraph)
{
    temp_folder temp;
    auto graph = scenix::create_scenix();
    // A scene with many kinds of nodes, with its files placed under the temp folder.
    test_support::make_rich_scene(graph, temp.path, false);
    plexo::iptr<plexo::i_serializer_t> memory;
    // Created with no stream, yet reading after writing gives back a separate graph with the same
    // number of path nodes.
    ASSERT_TRUE(scenix::object_factory()->create_instance(scenix::clsid_scenix_serializer, {}, plexo::iid_serializer, memory.out()));
    memory->write_object(plexo::iptr<plexo::i_serializable_t>::query(graph, plexo::iid_serializable));
    const auto copy = plexo::iptr<scenix::i_scenix_t>::query(memory->read_object(), scenix::iid_scenix);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, graph);
    EXPECT_EQ(copy->get_path_nodes()->size(), graph->get_path_nodes()->size());
}

} // namespace

namespace {

TEST(asset_nodes, AnAssetIsATransformPlacedByItsMatrixAndKeepsItsLists)
{
    auto graph = scenix::create_scenix();
    graph->init();
    // Scales by 2, turns 90° about y and moves to (1,2,3).
    const auto matrix = scenix::srt_matrix(vec3f(2, 2, 2), vec3f(0, 90, 0), vec3f(1, 2, 3));
    const auto child = scenix::create_geometry_instance_node(nullptr, scenix::create_sphere(nullptr));
    const auto material = scenix::create_material_node(nullptr);
    const auto light = scenix::create_light_node(nullptr);
    // Passes the node map with one child, one material and one light. find_item names list items
    // by kind and index, so the first material is "material-0" and the first light is "light-0".
    const auto asset = scenix::create_asset(graph->make_params({{sp::_name_, std::string("Hair Patch")}}), 1, 0, 0, {{{ustring("inst")}, child}}, {},
                                            {material}, {}, {light}, {}, matrix);
    const auto transform = plexo::iptr<scenix::i_transform_t>::query(asset, scenix::iid_transform);
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->get_matrix(), matrix);
    // The asset acts as a transform that groups geometry, and it holds neither a camera nor a
    // light.
    EXPECT_TRUE(transform->is_geometry_group());
    EXPECT_FALSE(transform->is_camera_holder() || transform->is_light_holder());
    const auto as_asset = plexo::iptr<scenix::i_asset_t>::query(asset, scenix::iid_asset);
    ASSERT_TRUE(as_asset);
    EXPECT_EQ(as_asset->get_nodes().at({ustring("inst")}), child);
    EXPECT_EQ(as_asset->find_item(ustring("material-0")), material);
    EXPECT_EQ(as_asset->find_item(ustring("light-0")), light);
    // A plain asset answers to neither the model-asset nor the asset-group interface.
    EXPECT_FALSE(plexo::iptr<scenix::i_asset_t>::query(asset, scenix::iid_model_asset));
    EXPECT_FALSE(plexo::iptr<scenix::i_asset_t>::query(asset, scenix::iid_asset_group));

    // Its content sits below its matrix.
    const auto top = scenix::create_asset_path_node(graph, {ustring("A")}, {{sp::_name_, std::string("A")}}, 1, 0, 0, {}, {}, {}, {}, {}, {}, matrix);
    const auto below = graph->make_path_node({ustring("A"), ustring("inst")}, child);
    graph->add_path_nodes({top, below});
    // The child is added with no transform of its own, so its world matrix is exactly the asset's
    // matrix.
    EXPECT_EQ(below->get_world_matrix(), matrix);
    EXPECT_EQ(boost::any_cast<std::string>(top->get_params()->get().at(sp::_name_)), "A");

    const auto group = scenix::create_asset_group(graph->make_params({{sp::_name_, std::string("Group")}}), matrix);
    // An asset group answers to both the asset-group and the asset interface, and it is placed by
    // its matrix like an asset.
    EXPECT_TRUE(plexo::iptr<scenix::i_asset_t>::query(group, scenix::iid_asset_group));
    EXPECT_TRUE(plexo::iptr<scenix::i_asset_t>::query(group, scenix::iid_asset));
    EXPECT_EQ(plexo::iptr<scenix::i_transform_t>::query(group, scenix::iid_transform)->get_matrix(), matrix);
}

} // namespace
