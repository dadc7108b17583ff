/*
 * Round trips of the material file format: write_material writes an 8-byte header followed by the
 * map, and read_material fills a caller's map back from a file, turning texture paths relative to
 * a set of base folders or absolute. Each failing read throws, with "invalid material format" for
 * a bad or short header and some other message for later damage, and leaves the caller's map as it
 * was. material_file_name picks a free, usable stem for saving. The helpers build a map with every
 * value kind, compare maps through the framework's ordering, and cap the file size to force a
 * failed write.
 */
#include "app/library/material_file.h"

#include "library_test_support.h"

#include "scenix/params.h"
#include "scenix/values.h"
#include "scenix/vec.h"

#include "plexo/any_compare.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace params = scenix::params;
using library_test::read_bytes;
using library_test::temp_folder_t;
using library_test::write_bytes;
using plexo::any_map;

// Repeatable bytes: byte i is seed + 31 × i, wrapping at 256, so seed 7 gives 7, 38, 69, …
scenix::blob_t blob_of(std::size_t size, std::uint8_t seed)
{
    scenix::blob_t bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(seed + i * 31);
    return bytes;
}

// A material with every kind of value a material map holds, texture maps three deep.
any_map full_material(const fs::path& texture)
{
    any_map image{{params::_type_, plexo::ustring("_image_texture_")},
                  {params::_file_path_, plexo::ustring(texture.string())},
                  {params::_data_, blob_of(300, 7)}};
    any_map mapping{{params::_type_, plexo::ustring("_normal_mapping_")}, {params::_normal_, image}};
    any_map front{{params::_basecolor_, scenix::math::vec3f(0.25f, 0.5f, 0.75f)},
                  {params::_roughness_, 0.3f},
                  {params::_normal_, mapping},
                  {plexo::ustring("count"), 42},
                  {plexo::ustring("scale"), 2.5},
                  {plexo::ustring("weights"), std::vector<float>{1.f, 2.f}}};
    return any_map{{params::_name_, std::string("Brushed Steel \xC3\xBC")},
                   {params::_type_, plexo::ustring("_principled_")},
                   {params::_two_sided_, true},
                   {params::_front_, front},
                   {params::_back_, any_map{}},
                   {params::_thumbnail_, blob_of(1000, 1)},
                   {params::_thumbnail_alpha_, blob_of(500, 2)}};
}

void write_file(const fs::path& file, const any_map& material)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    app::write_material(out, material);
}

// The message of what read_material threw, or nothing when it returned.
std::optional<std::string> read_failure(const fs::path& file, any_map& material, const app::base_folder_set_t& base = {})
{
    try {
        app::read_material(file, base, material);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Equal values of the same type (the framework's order sees neither before the other).
bool same(const boost::any& a, const boost::any& b) { return !plexo::any_compare(a, b) && !plexo::any_compare(b, a); }
// Maps are equal when neither orders before the other.
bool same(const any_map& a, const any_map& b) { return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a); }

// Throws if the key is missing or does not hold a map.
const any_map& nested(const any_map& map, const plexo::ustring& key) { return boost::any_cast<const any_map&>(map.at(key)); }

TEST(MaterialFile, WritesTheHeaderAndReadsBackWhatRewritesToTheSameBytes)
{
    temp_folder_t dir;
    const any_map material = full_material(dir / "elsewhere" / "wood.jpg");
    write_file(dir / "first.lxm", material);
    const std::string first = read_bytes(dir / "first.lxm");
    ASSERT_GT(first.size(), 8u);
    // The first eight bytes are the fixed header.
    EXPECT_EQ(first.substr(0, 8), std::string("lxm\0\x01\0\0\0", 8));

    any_map read;
    app::read_material(dir / "first.lxm", {}, read);
    EXPECT_TRUE(same(read, material));
    write_file(dir / "second.lxm", read);
    // Writing what was read gives the same bytes, so a read loses nothing the writer puts out.
    EXPECT_EQ(read_bytes(dir / "second.lxm"), first);
}

TEST(MaterialFile, TheVersionIsNotLookedAt)
{
    temp_folder_t dir;
    const any_map material = full_material(dir / "wood.jpg");
    write_file(dir / "m.lxm", material);
    const std::string bytes = read_bytes(dir / "m.lxm");
    for (const std::int32_t version : {0, 2, -1}) {
        SCOPED_TRACE(version);
        std::string patched = bytes;
        // Bytes 4 to 7 take the version low byte first: 2 gives 02 00 00 00, and -1 gives four FF
        // bytes.
        for (int i = 0; i < 4; ++i)
            patched[4 + i] = char(std::uint32_t(version) >> (8 * i));
        write_bytes(dir / "v.lxm", patched);
        any_map read;
        app::read_material(dir / "v.lxm", {}, read);
        EXPECT_TRUE(same(read, material));
    }
}

TEST(MaterialFile, RejectsForeignShortAndDamagedFilesLeavingTheCallersMapAlone)
{
    temp_folder_t dir;
    write_file(dir / "good.lxm", full_material(dir / "wood.jpg"));
    const std::string good = read_bytes(dir / "good.lxm");

    struct case_t {
        std::string name;
        std::optional<std::string> bytes; // nothing: no file at all
        bool header_error;
    };
    // Bad first or fourth bytes, and files shorter than the 8-byte header, all fail on the header.
    std::vector<case_t> cases{
        {"fourth byte not zero", "lxmX" + good.substr(4), true},
        {"first byte zero", std::string(1, '\0') + good.substr(1), true},
        {"missing file", std::nullopt, true},
        {"empty file", std::string(), true},
        {"3 bytes", good.substr(0, 3), true},
        {"7 bytes", good.substr(0, 7), true},
    };
    // Cuts at 8, 105, 202, … up to the file's end, each past the header, so the failure comes
    // later in the file.
    for (std::size_t cut = 8; cut < good.size(); cut += 97)
        cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut), false});
    for (const std::size_t at : {std::size_t(12), std::size_t(40), good.size() / 2, good.size() - 1}) {
        std::string flipped = good;
        // XOR with 0x10 flips one bit of the chosen byte.
        flipped[at] = char(flipped[at] ^ 0x10);
        cases.push_back({"byte " + std::to_string(at) + " flipped", flipped, false});
    }

    const any_map callers{{params::_name_, std::string("kept")}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "case.lxm";
        // Removed first so the missing-file case really has no file.
        fs::remove(file);
        if (c.bytes)
            write_bytes(file, *c.bytes);
        // Starts as the caller's map; after the failure it must still equal it.
        any_map material = callers;
        const auto failure = read_failure(file, material);
        ASSERT_TRUE(failure.has_value());
        if (c.header_error)
            EXPECT_EQ(*failure, "invalid material format");
        else
            EXPECT_NE(*failure, "invalid material format");
        EXPECT_TRUE(same(material, callers));
    }
}

// Keeps the process's file-size limit at `bytes` (writes past it fail instead of killing
// the process) until the end of the scope.
class file_size_limit_t {
public:
    explicit file_size_limit_t(rlim_t bytes)
    {
        // The current limits are saved so the destructor can restore them.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        m_previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~file_size_limit_t()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previous_handler);
    }

private:
    rlimit m_saved{};
    void (*m_previous_handler)(int);
};

// A 1 MiB thumbnail cannot fit under a 64 KiB limit, so the writer has to report the failed write
// as std::runtime_error.
TEST(MaterialFile, AWriteThatRunsOutOfRoomThrows)
{
    temp_folder_t dir;
    any_map material = full_material(dir / "wood.jpg");
    material[params::_thumbnail_] = blob_of(1 << 20, 3);
    std::ofstream out(dir / "big.lxm", std::ios::binary | std::ios::trunc);
    file_size_limit_t limit(64 * 1024);
    EXPECT_THROW(app::write_material(out, material), std::runtime_error);
}

TEST(MaterialFile, AMissingNameComesFromTheFileStemAndAnyNameIsKept)
{
    temp_folder_t dir;
    struct case_t {
        const char* file;
        boost::any name; // empty: the map has no name
        boost::any expected;
    };
    // A missing name becomes the stem, dropping only the last extension ("a.b.lxm" gives "a.b"); a
    // name of either string type, even an empty one, is kept as it is.
    const case_t cases[] = {
        {"Brushed Steel.lxm", {}, std::string("Brushed Steel")},
        {"a.b.lxm", {}, std::string("a.b")},
        {"c.lxm", plexo::ustring("Framework Name"), plexo::ustring("Framework Name")},
        {"d.lxm", std::string(""), std::string("")},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.file);
        any_map material{{params::_type_, plexo::ustring("_principled_")}};
        if (!c.name.empty())
            material[params::_name_] = c.name;
        write_file(dir / c.file, material);
        any_map read;
        app::read_material(dir / c.file, {}, read);
        EXPECT_TRUE(same(read.at(params::_name_), c.expected));
    }
}

TEST(MaterialFile, TexturePathsComeBackRelativeToTheirBaseFolderOrAbsolute)
{
    temp_folder_t dir;
    const fs::path res = dir / "res";
    const fs::path documents = dir / "documents";
    // A material under documents gets texture paths relative to documents; one outside every base
    // folder gets absolute paths under its own folder.
    const app::base_folder_set_t base{res, documents};

    auto texture = [](const boost::any& path) {
        return any_map{{params::_type_, plexo::ustring("_image_texture_")}, {params::_file_name_, path}};
    };
    const any_map deep{{params::_type_, plexo::ustring("_bump_mapping_")},
                       {params::_normal_, any_map{{params::_file_path_, plexo::ustring("deep/bump.png")}}}};
    const any_map material{{params::_name_, std::string("m")},
                           {params::_front_, any_map{{params::_basecolor_, texture(plexo::ustring("wood.jpg"))},
                                                     {params::_normal_, deep},
                                                     {params::_roughness_, texture(std::string("raw.jpg"))}}},
                           {params::_file_path_, plexo::ustring((res / "shared" / "top.jpg").string())}};

    struct case_t {
        fs::path file;
        std::string wood;
        std::string bump;
    };
    // The first case's paths are relative to documents; the second's are absolute under the file's
    // folder.
    const case_t cases[] = {
        {documents / "Materials" / "Metal" / "m.lxm", "Materials/Metal/wood.jpg", "Materials/Metal/deep/bump.png"},
        {dir / "outside" / "m.lxm", (dir / "outside" / "wood.jpg").string(), (dir / "outside" / "deep" / "bump.png").string()},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.file.string());
        fs::create_directories(c.file.parent_path());
        write_file(c.file, material);
        any_map read;
        app::read_material(c.file, base, read);
        const any_map& front = nested(read, params::_front_);
        EXPECT_TRUE(same(nested(front, params::_basecolor_).at(params::_file_name_), plexo::ustring(c.wood)));
        const any_map& bump = nested(nested(front, params::_normal_), params::_normal_);
        EXPECT_TRUE(same(bump.at(params::_file_path_), plexo::ustring(c.bump)));
        // An absolute path under a base folder is made relative to it too.
        EXPECT_TRUE(same(read.at(params::_file_path_), plexo::ustring("shared/top.jpg")));
        // A path held as std::string is not a texture path of the file.
        EXPECT_TRUE(same(nested(front, params::_roughness_).at(params::_file_name_), std::string("raw.jpg")));
    }
}

TEST(MaterialFile, APathThatIsNotUtf8FailsWithoutTouchingTheMap)
{
    temp_folder_t dir;
    const any_map material{{params::_name_, std::string("m")},
                           {params::_front_, any_map{{params::_file_name_, plexo::ustring("a.jpg")}}},
                           {params::_file_path_, plexo::ustring("bad\xFF.jpg")}};
    write_file(dir / "m.lxm", material);
    const any_map callers{{params::_name_, std::string("kept")}};
    any_map read = callers;
    // The reader fails with "bad conversion", and the caller's map is left as it was.
    EXPECT_EQ(read_failure(dir / "m.lxm", read), std::optional<std::string>("bad conversion"));
    EXPECT_TRUE(same(read, callers));

    any_map edited = material;
    // Making paths relative throws std::range_error and leaves the map unchanged.
    EXPECT_THROW(app::make_material_paths_relative(dir / "m.lxm", {dir.path()}, edited), std::range_error);
    EXPECT_TRUE(same(edited, material));
}

TEST(MaterialFile, FileNamesReplaceForbiddenCharactersAndCountPastTakenNames)
{
    temp_folder_t dir;
    struct case_t {
        boost::any map_name; // empty: no _name_
        std::string default_name;
        std::vector<std::string> stems; // the stems chosen as each one is taken in turn
    };
    const case_t cases[] = {
        {std::string("A/B:C"), "ignored", {"A_B_C", "A_B_C-1", "A_B_C-2"}},
        {{}, "", {"Material", "Material-1"}},
        {{}, "x\\y*z?\"<>|", {"x_y_z_____"}},
        {std::string("Caf\xC3\xA9"), "", {"Caf\xC3\xA9", "Caf\xC3\xA9-1"}},
        {plexo::ustring("not a text"), "Default", {"Default"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.default_name);
        any_map material;
        if (!c.map_name.empty())
            material[params::_name_] = c.map_name;
        for (const std::string& expected : c.stems) {
            std::string name = c.default_name;
            const std::string stem = app::material_file_name(material, dir.path(), name);
            EXPECT_EQ(stem, expected);
            // The name argument comes back as the map's std::string name when there is one, and
            // otherwise keeps the default passed in.
            if (const auto* text = boost::any_cast<std::string>(&c.map_name))
                EXPECT_EQ(name, *text);
            else
                EXPECT_EQ(name, c.default_name);
            // Writing the file marks the stem as taken, so the next call has to count past it.
            write_bytes(dir / (stem + ".lxm"), "taken");
        }
    }
}

} // namespace
