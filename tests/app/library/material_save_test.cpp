// Saving one material of the scene into a library folder: the file name, the texture
// copies beside it, embedded and asset images, the thumbnails, and what a failure leaves.

#include "app/library/material_save.h"

#include "app/core/document_test_support.h"
#include "app/library/material_file.h"
#include "library_test_support.h"

#include "imaging/image_io.h"
#include "scenix/jpeg.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include "plexo/any_compare.h"
#include "plexo/any_map_io.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace bfs = boost::filesystem;
namespace p = scenix::params;
using plexo::any_map;
using plexo::ustring;

// Tests app::save_material, which writes one scene material into a library folder as a .lxm file,
// copies its texture files beside it and adds colour and alpha thumbnails. Each test builds a
// material map with gold() and texture(), calls the fixture's save(), then reads the stored map
// back with stored_map() and checks the folder with files_in(). The fixture's written set collects
// the paths a save reports as created, so tests compare it with the new files, and on failure with
// what was there before. A save that throws must leave the folder as it was and must not add to
// written. One test reruns the test binary as a child process to make the file write itself fail.
any_map texture(const std::string& file_name, const std::string& file_path)
{
    return {{p::_type_, p::_image_texture_}, {p::_file_name_, ustring(file_name)}, {p::_file_path_, ustring(file_path)}};
}

// The back face is empty unless given, so single-face cases only produce names for the front.
any_map gold(any_map front, any_map back = {})
{
    return {{p::_name_, std::string("Gold")}, {p::_type_, p::_principled_}, {p::_front_, std::move(front)}, {p::_back_, std::move(back)}};
}

// The buffer holds width × height × channels bytes of one value before compression, e.g. jpeg(4,
// 4, 3, 50) is 48 bytes of 50.
scenix::blob_t jpeg(int width, int height, int channels, std::uint8_t value)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * channels, value);
    return scenix::jpeg_compress({width, height}, channels, pixels.data(), 90);
}

// The map stored in a material file, texture paths as written.
any_map stored_map(const fs::path& file)
{
    // The first 8 bytes come before the serialized map; they are skipped and the rest parsed as a
    // plexo any_map.
    std::ifstream in(file, std::ios::binary);
    in.ignore(8);
    any_map map;
    plexo::read(in, map);
    return map;
}

const any_map& at(const any_map& map, const ustring& face, const ustring& key)
{
    // Two lookups, face then key, each cast to a map; a missing key or a value that is not a map
    // throws, so the test fails.
    return boost::any_cast<const any_map&>(boost::any_cast<const any_map&>(map.at(face)).at(key));
}

std::string names_of(const any_map& texture)
{
    // Joins file name and file path with "|", the same form as the names column of the case table
    // below.
    return boost::any_cast<ustring>(texture.at(p::_file_name_)).string() + "|" + boost::any_cast<ustring>(texture.at(p::_file_path_)).string();
}

std::set<std::string> files_in(const fs::path& folder)
{
    std::set<std::string> names;
    // Only the top level is listed, and by name only, so a subfolder would show up as one more
    // entry.
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// SetUp gives each test a fresh graph, an empty library folder and two source images with
// different bytes, so a copy shows which source it came from.
class MaterialSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph = scenix::create_scenix();
        // Base folders are set before any save, since the thumbnails are rendered through this
        // graph.
        graph->set_base_folders({fs::path(LUMIVEX_BIN_DIR) / ".." / "res"}); // the preview environment
        fs::create_directories(library);
        library_test::write_bytes(sources / "oak.png", "oak bytes");
        library_test::write_bytes(sources / "maple.png", "maple bytes");
    }

    void save(const any_map& material, const plexo::iptr<plexo::i_unknown_t>& node = {})
    {
        // The thumbnail size is 32×32 with one pass, the progress callback always returns true,
        // and written collects the new paths.
        app::save_material(graph, document_test::real_device(), bfs::path(library.string()), node, material, {32, 32}, 1, 90,
                           [](float) { return true; }, written);
    }

    // Absolute source paths, as a scene's texture would hold them.
    std::string source(const char* name) const { return (sources / name).string(); }

    library_test::temp_folder_t t;
    fs::path library = t / "Materials";
    fs::path sources = t / "sources";
    plexo::iptr<scenix::i_scenix_t> graph;
    std::set<bfs::path> written;
};

// Each case starts from a set of existing files and gives the material file name, the stored
// texture names and the copies expected from each source.
TEST_F(MaterialSave, NamesTheFileAndTheTextureCopiesAfterAFreeStem)
{
    struct case_t {
        const char* what;
        std::vector<std::string> already; // files in the library folder before the save
        any_map material;
        std::string file;
        std::map<std::pair<std::string, std::string>, std::string> names; // (face, key) -> "file name|file path"
        std::set<std::string> copies_of_oak, copies_of_maple;
    };
    const std::string oak = source("oak.png"), maple = source("maple.png");
    const std::vector<case_t> cases = {
        {"beside Gold.lxm", {"Gold.lxm"}, gold({{ustring("K"), texture("oak.png", oak)}}), "Gold-1.lxm",
         {{{"front", "K"}, "Gold-1-K.png|Gold-1-K.png"}}, {"Gold-1-K.png"}, {}},
        {"two maps naming one file", {}, gold({{ustring("K"), texture("oak.png", oak)}, {ustring("L"), texture("oak.png", oak)}}),
         "Gold.lxm", {{{"front", "K"}, "Gold-K.png|Gold-K.png"}, {{"front", "L"}, "Gold-K.png|Gold-K.png"}}, {"Gold-K.png"}, {}},
        {"one key in both faces", {}, gold({{ustring("K"), texture("oak.png", oak)}}, {{ustring("K"), texture("maple.png", maple)}}),
         "Gold.lxm", {{{"back", "K"}, "Gold-K.png|Gold-K.png"}, {{"front", "K"}, "Gold-K-1.png|Gold-K-1.png"}}, {"Gold-K-1.png"},
         {"Gold-K.png"}},
        {"an unreachable texture", {}, gold({{ustring("K"), texture("gone.png", source("gone.png"))}}), "Gold.lxm",
         {{{"front", "K"}, "gone.png|" + source("gone.png")}}, {}, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty library and an empty written set, so files left by one
        // case cannot change the names in the next.
        fs::remove_all(library);
        fs::create_directories(library);
        for (const auto& name : c.already)
            library_test::write_bytes(library / name, "former " + name);
        written.clear();

        save(c.material);

        std::set<std::string> expected_files(c.already.begin(), c.already.end());
        expected_files.insert(c.file);
        expected_files.insert(c.copies_of_oak.begin(), c.copies_of_oak.end());
        expected_files.insert(c.copies_of_maple.begin(), c.copies_of_maple.end());
        EXPECT_EQ(files_in(library), expected_files) << c.what;
        // Files that were there before are left out, as written must list only what this save
        // created.
        std::set<bfs::path> expected_written;
        for (const auto& name : expected_files)
            if (std::find(c.already.begin(), c.already.end(), name) == c.already.end())
                expected_written.insert(bfs::path((library / name).string()));
        EXPECT_EQ(written, expected_written) << c.what;
        for (const auto& name : c.copies_of_oak)
            EXPECT_EQ(library_test::read_bytes(library / name), "oak bytes") << c.what;
        for (const auto& name : c.copies_of_maple)
            EXPECT_EQ(library_test::read_bytes(library / name), "maple bytes") << c.what;
        // Files from before keep their bytes: a free stem is found instead of overwriting.
        for (const auto& name : c.already)
            EXPECT_EQ(library_test::read_bytes(library / name), "former " + name) << c.what;

        const any_map stored = stored_map(library / c.file);
        EXPECT_EQ(boost::any_cast<std::string>(stored.at(p::_name_)), "Gold") << c.what;
        for (const auto& [place, names] : c.names)
            EXPECT_EQ(names_of(at(stored, ustring(place.first), ustring(place.second))), names) << c.what << " " << place.second;
    }
}

TEST_F(MaterialSave, StoresThumbnailsAtTheThumbnailSizeAndLeavesTheScenesMapAlone)
{
    // The save gets a copy of this map, which must stay unchanged afterwards.
    const auto scene_map = plexo::make_uany_map(gold({{p::_basecolor_, scenix::math::vec3f(1, 0.8f, 0.2f)}}));
    const any_map before = scene_map->get();

    save(scene_map->get());

    // any_map_less is an ordering, so "neither less than the other" is how the test checks
    // equality.
    EXPECT_FALSE(plexo::any_map_less(scene_map->get(), before) || plexo::any_map_less(before, scene_map->get()));
    // The thumbnail goes only into the stored file, never into the scene's map.
    EXPECT_FALSE(scene_map->get().count(p::_thumbnail_));
    const any_map stored = stored_map(library / "Gold.lxm");
    const auto colour = scenix::jpeg_decompress(boost::any_cast<const scenix::blob_t&>(stored.at(p::_thumbnail_)));
    const auto alpha = scenix::jpeg_decompress(boost::any_cast<const scenix::blob_t&>(stored.at(p::_thumbnail_alpha_)));
    EXPECT_EQ(colour.size, scenix::math::vec2i(32, 32));
    // Colour is three channels and alpha one, both at the 32×32 thumbnail size passed in save().
    EXPECT_EQ(colour.channels, 3);
    EXPECT_EQ(alpha.size, scenix::math::vec2i(32, 32));
    EXPECT_EQ(alpha.channels, 1);
}

TEST_F(MaterialSave, EmbeddedDataStaysAndAssetImagesAreWrittenAsJpegFiles)
{
    const scenix::blob_t embedded = jpeg(4, 4, 3, 50);
    // The texture's file does not exist, but it carries its own JPEG data under _data_.
    any_map with_data = texture("lost.png", source("lost.png"));
    with_data[p::_data_] = embedded;
    // The asset holds two images by name, an 8×4 RGB and a 6×2 grey one, which the textures B and
    // N name by their bare file names.
    const auto asset = scenix::create_asset(
        plexo::make_uany_map(),
        {},
        {{ustring("bark.jpg"), scenix::create_item_node(plexo::make_uany_map({{p::_file_name_, ustring("bark.jpg")}, {p::_data_, jpeg(8, 4, 3, 120)}}))},
         {ustring("bump.jpg"), scenix::create_item_node(plexo::make_uany_map({{p::_file_name_, ustring("bump.jpg")}, {p::_data_, jpeg(6, 2, 1, 200)}}))}},
        true);
    const auto node = scenix::create_geometry_instance_node(plexo::make_uany_map(), scenix::create_sphere(plexo::make_uany_map()), {}, asset);

    // Passing the geometry node lets the save find the asset images by name through it.
    save(gold({{ustring("D"), with_data}, {ustring("B"), texture("bark.jpg", "bark.jpg")}, {ustring("N"), texture("bump.jpg", "bump.jpg")}}),
         plexo::iptr<plexo::i_unknown_t>(node));

    // The data texture D is not written out, while both asset images become files named after stem
    // and key.
    EXPECT_EQ(files_in(library), (std::set<std::string>{"Gold.lxm", "Gold-B.jpg", "Gold-N.jpg"}));
    const any_map stored = stored_map(library / "Gold.lxm");
    const any_map& data_texture = at(stored, p::_front_, ustring("D"));
    // D keeps its original name, path and embedded bytes unchanged.
    EXPECT_EQ(names_of(data_texture), "lost.png|" + source("lost.png"));
    EXPECT_TRUE(boost::any_cast<const scenix::blob_t&>(data_texture.at(p::_data_)) == embedded);
    EXPECT_EQ(names_of(at(stored, p::_front_, ustring("B"))), "Gold-B.jpg|Gold-B.jpg");
    boost::shared_ptr<gilext::any_image_t> bark, bump;
    float gamma = 1.0f;
    gilext::read_image((library / "Gold-B.jpg").string(), bark, &gamma);
    gilext::read_image((library / "Gold-N.jpg").string(), bump, &gamma);
    ASSERT_TRUE(bark && bump);
    // Each image keeps its channel layout and size: bark as 8×4 RGB, bump as 6×2 grey.
    EXPECT_EQ(int(bark->index()), gilext::rgb8_index);
    EXPECT_EQ(bark->dimensions(), boost::gil::point_t(8, 4));
    EXPECT_EQ(int(bump->index()), gilext::gray8_index);
    EXPECT_EQ(bump->dimensions(), boost::gil::point_t(6, 2));
}

TEST_F(MaterialSave, AFailureTakesBackWhatTheSaveMadeAndLeavesNoMaterialFile)
{
    // The file texture is copied first (key order), then the asset image turns out to be
    // no JPEG.
    const auto asset = scenix::create_asset(
        plexo::make_uany_map(), {},
        {{ustring("bad.jpg"), scenix::create_item_node(plexo::make_uany_map({{p::_file_name_, ustring("bad.jpg")}, {p::_data_, scenix::blob_t(40, 7)}}))}},
        true);
    const auto node = scenix::create_geometry_instance_node(plexo::make_uany_map(), scenix::create_sphere(plexo::make_uany_map()), {}, asset);
    // A path from an earlier save must survive: the rollback removes only what this save added.
    written.insert("/elsewhere/earlier.lxm");

    EXPECT_THROW(save(gold({{ustring("A"), texture("oak.png", source("oak.png"))}, {ustring("B"), texture("bad.jpg", "bad.jpg")}}),
                      plexo::iptr<plexo::i_unknown_t>(node)),
                 std::exception);

    // The copy of oak made before the failure is removed again, and no Gold.lxm is left.
    EXPECT_TRUE(files_in(library).empty());
    EXPECT_EQ(written, std::set<bfs::path>{"/elsewhere/earlier.lxm"});
}

// The write of the material file runs out of room: this test runs itself again as a child
// process whose files may not grow beyond 64 KiB (SIGXFSZ ignored, so the write fails with
// EFBIG); the child saves a material that embeds 1 MiB of data.
constexpr const char* child_folder_variable = "LUMIVEX_MATERIAL_SAVE_CHILD_FOLDER";

TEST_F(MaterialSave, AWriteThatFailsThrowsAndLeavesTheFolderAsItWas)
{
    // Child side: it runs only in the process started by execl below.
    if (const char* folder = std::getenv(child_folder_variable)) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        any_map big = texture("lost.png", "lost.png");
        // 1 << 20 bytes is 1 MiB, 16 times the 65536-byte limit, so writing the material file must
        // fail.
        big[p::_data_] = scenix::blob_t(1 << 20, 9);
        // The child saves into the parent's library, which already holds the former Gold.lxm.
        library = folder;
        EXPECT_THROW(save(gold({{ustring("K"), big}})), std::runtime_error);
        // After a failed write the save reports nothing as created.
        EXPECT_TRUE(written.empty());
        // The child returns here, so it never reaches the parent's fork below.
        return;
    }
    // Parent side: the folder starts with a Gold.lxm whose bytes must survive the child's failed
    // save.
    const std::string former = "former Gold bytes";
    library_test::write_bytes(library / "Gold.lxm", former);

    // The child sets the variable and runs this same binary, filtered to this one test; _exit(127)
    // is reached only if execl fails, and skips the copied process's exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(child_folder_variable, library.c_str(), 1);
        ::execl("/proc/self/exe", "child", "--gtest_filter=MaterialSave.AWriteThatFailsThrowsAndLeavesTheFolderAsItWas", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal, such as SIGXFSZ if the limit were not handled, does not count as
    // exited and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's expectations failed";
    // Only the former Gold.lxm is left, with its bytes intact: no partly written file remains.
    EXPECT_EQ(files_in(library), std::set<std::string>{"Gold.lxm"});
    EXPECT_EQ(library_test::read_bytes(library / "Gold.lxm"), former);
}

} // namespace
