// Materials made from texture sets, IES profiles and images, written for real with small
// one-pass previews.

#include "app/core/materials/material_import.h"

#include "app/core/asset_test_support.h"
#include "app/core/core_test_support.h"
#include "app/core/document_test_support.h"
#include "support/files_below.h"

#include "imaging/image_io.h"
#include "plexo/any_map_io.h"
#include "scenix/params.h"

#include <boost/gil.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

namespace fs = boost::filesystem;
namespace gil = boost::gil;
namespace p = scenix::params;
using scenix::math::vec3f;
using asset_test::recording_dialog_t;
using test_support::files_below;

// Checks that the header starts with "lxm", then decodes the map that follows the eight header
// bytes.
plexo::any_map read_material_map(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    char header[8] = {};
    in.read(header, 8);
    EXPECT_EQ(std::string(header, 3), "lxm") << file;
    plexo::any_map map;
    plexo::read(in, map);
    return map;
}

const plexo::any_map& nested(const plexo::any_map& map, const plexo::ustring& key)
{
    // A value that is not a nested map throws boost::bad_any_cast, which fails the test.
    return boost::any_cast<const plexo::any_map&>(map.at(key));
}

std::string texture_file(const plexo::any_map& map, const plexo::ustring& key)
{
    // Returns the path stored under _file_path_ in the texture entry at key. The tests compare it
    // with names relative to the material's folder.
    return boost::any_cast<const plexo::ustring&>(nested(map, key).at(p::_file_path_)).string();
}

void write_rgb(const fs::path& file, gilext::rgb8_pixel_t colour, int w = 4, int h = 4)
{
    fs::create_directories(file.parent_path());
    gilext::rgb8_image_t image(w, h);
    gil::fill_pixels(gil::view(image), colour);
    // A solid colour gives uniform pixels, so any map derived from it can be checked at any single
    // pixel.
    gilext::write_image(file.string(), boost::make_shared<gilext::any_image_t>(std::move(image)), 100);
}

void write_rgba(const fs::path& file, gilext::rgba8_pixel_t colour)
{
    fs::create_directories(file.parent_path());
    gilext::rgba8_image_t image(4, 4);
    gil::fill_pixels(gil::view(image), colour);
    // Keeps an alpha channel, so an image import made from this file gets a mask.
    gilext::write_image(file.string(), boost::make_shared<gilext::any_image_t>(std::move(image)), 100);
}

boost::shared_ptr<gilext::any_image_t> read(const fs::path& file)
{
    boost::shared_ptr<gilext::any_image_t> image;
    float gamma = 0;
    // The gamma value read back is not used.
    gilext::read_image(file.string(), image, &gamma);
    return image;
}

// An LM-63 profile: candela 1000 at 0°, 500 at 20°, 0 from 30° on, one horizontal angle.
std::string lamp_profile()
{
    return "IESNA:LM-63-2002\r\n[TEST] lamp\r\nTILT=NONE\r\n"
           "1 1000 1 5 1 1 2 0 0 0\r\n1 1 100\r\n"
           "0 20 30 90 180\r\n0\r\n1000 500 0 0 0\r\nEND\r\n";
}

class MaterialImport : public ::testing::Test {
protected:
    // Places a uniform grey environment image under res/images, in the base folder given to the
    // settings. Previews are limited to one pass at 8 x 8, which keeps each import quick.
    void SetUp() override
    {
        fs::create_directories(source);
        fs::create_directories(destination);
        gilext::rgb32f_image_t sky(8, 4);
        gil::fill_pixels(gil::view(sky), gilext::rgb32f_pixel_t(0.5f, 0.5f, 0.5f));
        fs::create_directories(t / "res" / "images");
        gilext::write_image((t / "res" / "images" / "preview_env1.hdr").string(),
                            boost::make_shared<gilext::any_image_t>(std::move(sky)), 0);
        settings.device = document_test::real_device();
        settings.base_folders = {t / "res"};
        settings.thumbnail_size = {8, 8};
        settings.preview_passes = 1;
    }

    // Collects every regular file below source, sorted by the std::set, and groups them into
    // texture sets. It imports those sets into destination and returns the failures.
    std::vector<app::import_failure_t> import_sets(recording_dialog_t& dialog)
    {
        std::set<fs::path> files;
        for (fs::recursive_directory_iterator it(source), end; it != end; ++it)
            if (fs::is_regular_file(it->status()))
                files.insert(it->path());
        return app::import_texture_sets_job(settings, app::group_texture_sets({files.begin(), files.end()}), source,
                                            destination, dialog);
    }

    std::vector<app::import_failure_t> import_files(const app::file_importer_t& importer, const std::set<fs::path>& files,
                                                    recording_dialog_t& dialog)
    {
        // Imports each file on its own with importer. The results keep the file's folder relative
        // to source, as the stone/Rock cases below show.
        return app::import_material_files_job(settings, importer, files, source, destination, dialog);
    }

    core_test::temp_folder_t t;
    fs::path source = t / "src";
    fs::path destination = t / "lib" / "Materials";
    app::material_import_settings_t settings;
};

TEST_F(MaterialImport, a_texture_set_becomes_a_material_with_its_textures_beside_it)
{
    // These three files share the prefix wood, whatever the case of the map name or extension, so
    // they form one set called wood in the folder woods.
    write_rgb(source / "woods" / "wood_BaseColor.PNG", {200, 100, 50});
    write_rgb(source / "woods" / "wood_Roughness.png", {90, 90, 90});
    write_rgb(source / "woods" / "wood_Normal.png", {128, 128, 255});
    recording_dialog_t dialog;
    EXPECT_TRUE(import_sets(dialog).empty());
    // With a single set, the last report is 100 with "Done".
    EXPECT_EQ(dialog.last(), (std::pair<std::int64_t, std::string>{100, "Done"}));
    // Each map becomes a JPEG named after the set and the lower-case map, placed beside wood.lxm
    // in the mirrored folder.
    const std::vector<std::string> expected = {"woods/wood-basecolor.jpg", "woods/wood-normal.jpg", "woods/wood-roughness.jpg",
                                               "woods/wood.lxm"};
    ASSERT_EQ(files_below(destination), expected);

    EXPECT_EQ(read(destination / "woods" / "wood-basecolor.jpg")->index(), std::size_t(gilext::rgb8_index));
    // Roughness is stored as a one-channel image even though its source is RGB.
    EXPECT_EQ(read(destination / "woods" / "wood-roughness.jpg")->index(), std::size_t(gilext::gray8_index));

    const auto material = read_material_map(destination / "woods" / "wood.lxm");
    EXPECT_EQ(boost::any_cast<plexo::ustring>(material.at(p::_type_)), p::_principled_);
    // A set without per-side maps gives a one-sided material. It has neither a medium nor
    // displacement.
    EXPECT_FALSE(boost::any_cast<bool>(material.at(p::_two_sided_)));
    EXPECT_TRUE(material.count(p::_thumbnail_));
    EXPECT_TRUE(material.count(p::_thumbnail_alpha_));
    EXPECT_FALSE(material.count(p::_medium_));
    EXPECT_FALSE(material.count(p::_displacement_));
    const auto& front = nested(material, p::_front_);
    EXPECT_EQ(texture_file(front, p::_basecolor_), "wood-basecolor.jpg");
    // Each texture entry carries a scale of 1 next to its file.
    EXPECT_EQ(boost::any_cast<vec3f>(nested(front, p::_basecolor_).at(p::_scale_)), vec3f(1, 1, 1));
    EXPECT_EQ(texture_file(front, p::_roughness_), "wood-roughness.jpg");
    EXPECT_EQ(boost::any_cast<float>(nested(front, p::_roughness_).at(p::_scale_)), 1.0f);
    const auto& normal = nested(front, p::_normal_);
    EXPECT_EQ(boost::any_cast<plexo::ustring>(normal.at(p::_type_)), p::_normal_mapping_);
    EXPECT_EQ(texture_file(normal, p::_normal_), "wood-normal.jpg");
    // Parameters that have no map in the set get fixed values.
    EXPECT_EQ(boost::any_cast<float>(front.at(p::_metallic_)), 0.0f);
    EXPECT_EQ(boost::any_cast<float>(front.at(p::_specular_)), 0.5f);
    EXPECT_EQ(boost::any_cast<float>(front.at(p::_clearcoat_roughness_)), 0.03f);
    EXPECT_EQ(boost::any_cast<vec3f>(front.at(p::_subsurface_color_)), vec3f(0.8f, 0.2f, 0.2f));
    EXPECT_FALSE(front.count(p::_clearcoat_normal_));
    std::ostringstream front_bytes, back_bytes;
    plexo::write(front_bytes, front);
    plexo::write(back_bytes, nested(material, p::_back_));
    // Front and back must encode to identical bytes, so both sides have exactly the same settings.
    EXPECT_EQ(front_bytes.str(), back_bytes.str());

    // A rerun replaces the files in place.
    const auto before = core_test::read_text(destination / "woods" / "wood-basecolor.jpg");
    // With a new colour the rewritten JPEG differs. This shows the rerun overwrote the file
    // instead of choosing a free name.
    write_rgb(source / "woods" / "wood_BaseColor.PNG", {10, 250, 10});
    recording_dialog_t again;
    EXPECT_TRUE(import_sets(again).empty());
    EXPECT_EQ(files_below(destination), expected);
    EXPECT_NE(core_test::read_text(destination / "woods" / "wood-basecolor.jpg"), before);
}

TEST_F(MaterialImport, a_two_sided_set_writes_each_side_and_binds_the_medium_and_displacement)
{
    // Maps are split by side using front_ and back_ in their names. Roughness names no side and is
    // written for both sides, while ior and height appear only under the front name.
    write_rgb(source / "wood_front_basecolor.png", {200, 0, 0});
    write_rgb(source / "wood_back_basecolor.png", {0, 200, 0});
    write_rgb(source / "wood_roughness.png", {50, 50, 50});
    write_rgb(source / "wood_ior.png", {50, 50, 50});
    write_rgb(source / "wood_height.png", {50, 50, 50});
    recording_dialog_t dialog;
    EXPECT_TRUE(import_sets(dialog).empty());
    const std::vector<std::string> expected = {"wood-back-basecolor.jpg", "wood-back-roughness.jpg",
                                               "wood-front-basecolor.jpg", "wood-front-height.jpg", "wood-front-ior.jpg",
                                               "wood-front-roughness.jpg", "wood.lxm"};
    EXPECT_EQ(files_below(destination), expected);
    const auto material = read_material_map(destination / "wood.lxm");
    EXPECT_TRUE(boost::any_cast<bool>(material.at(p::_two_sided_)));
    EXPECT_EQ(texture_file(nested(material, p::_back_), p::_basecolor_), "wood-back-basecolor.jpg");
    EXPECT_EQ(texture_file(nested(material, p::_front_), p::_roughness_), "wood-front-roughness.jpg");
    // The ior map is bound inside a separate medium map, and the height map is bound as
    // displacement.
    EXPECT_EQ(boost::any_cast<plexo::ustring>(nested(material, p::_medium_).at(p::_type_)), p::_principled_medium_);
    EXPECT_EQ(texture_file(nested(material, p::_medium_), p::_ior_), "wood-front-ior.jpg");
    EXPECT_EQ(texture_file(nested(material, p::_displacement_), p::_displacement_), "wood-front-height.jpg");
}

TEST_F(MaterialImport, progress_runs_over_the_sets_and_an_empty_source_ends_done)
{
    {
        recording_dialog_t dialog;
        EXPECT_TRUE(import_sets(dialog).empty());
        // With no source files, the only report is 100 with "Done".
        EXPECT_EQ(dialog.reports, (std::vector<std::pair<std::int64_t, std::string>>{{100, "Done"}}));
    }
    for (const char* name : {"a", "b", "c", "d"})
        write_rgb(source / (std::string(name) + "_col.png"), {1, 2, 3});
    recording_dialog_t dialog;
    ASSERT_TRUE(import_sets(dialog).empty());
    std::vector<std::pair<std::int64_t, std::string>> starts;
    for (std::size_t i = 0; i < dialog.reports.size(); ++i) {
        const auto& [value, text] = dialog.reports[i];
        // Keeps only the first report of each run of equal texts, which is the point where each
        // set starts.
        if (i == 0 || dialog.reports[i - 1].second != text)
            starts.emplace_back(value, text);
        // Every report of set k lies within its quarter.
        if (text.size() == 1) {
            // Set names are single letters, so k runs from 0 for a to 3 for d. For c, for example,
            // the bounds are 50 to 75.
            const int k = text[0] - 'a';
            EXPECT_GE(value, 25 * k) << text;
            EXPECT_LE(value, 25 * k + 25) << text;
        }
    }
    // The sets start at 0, 25, 50 and 75, and the job ends at 100 with "Done".
    EXPECT_EQ(starts, (std::vector<std::pair<std::int64_t, std::string>>{{0, "a"}, {25, "b"}, {50, "c"}, {75, "d"}, {100, "Done"}}));
}

TEST_F(MaterialImport, a_cancel_keeps_the_library_files_and_leaves_no_temporary_file)
{
    // Two one-map sets, wood and yew, in the same folder.
    write_rgb(source / "woods" / "wood_basecolor.png", {200, 100, 50});
    write_rgb(source / "woods" / "yew_basecolor.png", {20, 100, 50});
    {
        recording_dialog_t first;
        ASSERT_TRUE(import_sets(first).empty());
    }
    // A library file the import has nothing to do with. It must survive the cancel unchanged.
    core_test::write_text(destination / "Other.lxm", "other library file");
    std::map<std::string, std::string> before;
    for (const auto& name : files_below(destination))
        before[name] = core_test::read_text(destination / name);

    // New contents and a new roughness map give the rerun something to replace.
    write_rgb(source / "woods" / "wood_basecolor.png", {0, 0, 255});
    write_rgb(source / "woods" / "wood_roughness.png", {9, 9, 9});
    recording_dialog_t dialog;
    // Cancels when yew is reported. wood comes first in sorted order, yet afterwards every library
    // file must read exactly as it did before.
    dialog.cancel_when = [](std::int64_t, const std::string& text) { return text == "yew"; };
    import_sets(dialog);
    EXPECT_EQ(dialog.last(), (std::pair<std::int64_t, std::string>{100, "Cancelled"}));
    std::map<std::string, std::string> after;
    for (const auto& name : files_below(destination))
        after[name] = core_test::read_text(destination / name);
    EXPECT_EQ(after, before);

    // Uncancelled, the rerun replaces them.
    recording_dialog_t rerun;
    ASSERT_TRUE(import_sets(rerun).empty());
    // Without a cancel, the new contents and the roughness map appear.
    EXPECT_NE(core_test::read_text(destination / "woods" / "wood.lxm"), before["woods/wood.lxm"]);
    EXPECT_TRUE(fs::exists(destination / "woods" / "wood-roughness.jpg"));
}

TEST_F(MaterialImport, an_ies_profile_becomes_an_emissive_material_under_a_free_name)
{
    core_test::write_text(source / "Lamp.ies", lamp_profile());
    recording_dialog_t dialog;
    EXPECT_TRUE(import_files(app::import_material_from_ies, {source / "Lamp.ies"}, dialog).empty());
    // The profile is copied unchanged as the emission power texture, named after the material.
    EXPECT_EQ(files_below(destination), (std::vector<std::string>{"Lamp-emission-power.ies", "Lamp.lxm"}));
    EXPECT_EQ(core_test::read_text(destination / "Lamp-emission-power.ies"), lamp_profile());
    auto material = read_material_map(destination / "Lamp.lxm");
    EXPECT_EQ(boost::any_cast<std::string>(material.at(p::_name_)), "Lamp");
    EXPECT_TRUE(material.count(p::_thumbnail_));
    for (const auto& side : {p::_front_, p::_back_}) {
        EXPECT_EQ(texture_file(nested(material, side), p::_emission_power_), "Lamp-emission-power.ies");
        // Each side also carries an emission power scale of 2000.
        EXPECT_EQ(boost::any_cast<float>(nested(nested(material, side), p::_emission_power_).at(p::_scale_)), 2000.0f);
    }

    recording_dialog_t again;
    EXPECT_TRUE(import_files(app::import_material_from_ies, {source / "Lamp.ies"}, again).empty());
    // A second import finds Lamp taken, so it uses the free name Lamp-1. That name is used for the
    // file, the _name_ entry and the profile copy.
    material = read_material_map(destination / "Lamp-1.lxm");
    EXPECT_EQ(boost::any_cast<std::string>(material.at(p::_name_)), "Lamp-1");
    EXPECT_EQ(texture_file(nested(material, p::_front_), p::_emission_power_), "Lamp-1-emission-power.ies");
    EXPECT_TRUE(fs::exists(destination / "Lamp-1-emission-power.ies"));
}

TEST_F(MaterialImport, a_rejected_profile_writes_nothing)
{
    // The profile stops after its first line of numbers. It is rejected without being listed as a
    // failure, and nothing is written.
    core_test::write_text(source / "Broken.ies", "IESNA:LM-63-2002\r\nTILT=NONE\r\n1 1000 1 2 1 1 2 0 0 0\r\n");
    recording_dialog_t dialog;
    EXPECT_TRUE(import_files(app::import_material_from_ies, {source / "Broken.ies"}, dialog).empty());
    EXPECT_TRUE(files_below(destination).empty());
    EXPECT_EQ(dialog.last(), (std::pair<std::int64_t, std::string>{100, "Done"}));
}

TEST_F(MaterialImport, an_image_becomes_a_material_with_normal_and_mask_maps)
{
    // Rock.png has alpha 77 and Rock.jpg has no alpha, so only Rock.png should get a mask.
    write_rgba(source / "Rock.png", {100, 150, 200, 77});
    write_rgb(source / "stone" / "Rock.jpg", {100, 150, 200});
    recording_dialog_t dialog;
    EXPECT_TRUE(import_files(app::import_material_from_image, {source / "Rock.png", source / "stone" / "Rock.jpg"}, dialog).empty());
    EXPECT_EQ(files_below(destination), (std::vector<std::string>{"Rock-basecolor.png", "Rock-mask.jpg", "Rock-normal.jpg", "Rock.lxm",
                                                              "stone/Rock-basecolor.jpg", "stone/Rock-normal.jpg", "stone/Rock.lxm"}));
    // The base colour is the source file copied byte for byte with its extension kept. The normal
    // and mask maps are derived JPEGs.
    EXPECT_EQ(core_test::read_text(destination / "Rock-basecolor.png"), core_test::read_text(source / "Rock.png"));

    const auto normals = read(destination / "Rock-normal.jpg");
    const auto n = gil::const_view(boost::variant2::get<gilext::rgb8_image_t>(*normals));
    // The uniform image gives the flat normal: red near 128 and blue near 255.
    EXPECT_LE(std::abs(int(gil::at_c<0>(n(1, 1))) - 128), 1);
    EXPECT_LE(std::abs(int(gil::at_c<2>(n(1, 1))) - 255), 1);
    const auto mask = read(destination / "Rock-mask.jpg");
    // The mask reproduces the alpha value 77 to within 1.
    EXPECT_LE(std::abs(int(gil::const_view(boost::variant2::get<gilext::gray8_image_t>(*mask))(1, 1)) - 77), 1);

    const auto rock = read_material_map(destination / "Rock.lxm");
    for (const auto& side : {p::_front_, p::_back_}) {
        const auto& face = nested(rock, side);
        EXPECT_EQ(texture_file(face, p::_basecolor_), "Rock-basecolor.png");
        EXPECT_EQ(texture_file(nested(face, p::_normal_), p::_normal_), "Rock-normal.jpg");
        // The same mask file is bound both as opacity and as mask.
        EXPECT_EQ(texture_file(face, p::_opacity_), "Rock-mask.jpg");
        EXPECT_EQ(texture_file(face, p::_mask_), "Rock-mask.jpg");
    }
    const auto stone = nested(read_material_map(destination / "stone" / "Rock.lxm"), p::_front_);
    // Without a fourth channel, opacity holds a plain value instead of a texture entry. mask is
    // either absent or not a texture entry.
    EXPECT_FALSE(stone.at(p::_opacity_).type() == typeid(plexo::any_map));
    EXPECT_FALSE(stone.count(p::_mask_) && stone.at(p::_mask_).type() == typeid(plexo::any_map));
}

TEST_F(MaterialImport, an_rgbe_image_gives_a_mask_from_its_exponent)
{
    gilext::rgb32f_image_t image(4, 4);
    gil::fill_pixels(gil::view(image), gilext::rgb32f_pixel_t(1.0f, 0.5f, 0.25f)); // exponent 129
    gilext::write_image((source / "Sky.hdr").string(), boost::make_shared<gilext::any_image_t>(std::move(image)), 0);
    recording_dialog_t dialog;
    EXPECT_TRUE(import_files(app::import_material_from_image, {source / "Sky.hdr"}, dialog).empty());
    const auto mask = read(destination / "Sky-mask.jpg");
    // The mask comes from the exponent byte of the RGBE pixels stored in the .hdr file. It must be
    // within 1 of the exponent the write produced.
    EXPECT_LE(std::abs(int(gil::const_view(boost::variant2::get<gilext::gray8_image_t>(*mask))(2, 2)) - 129), 1);
}

TEST_F(MaterialImport, a_failing_item_is_listed_its_files_removed_and_the_others_made)
{
    write_rgb(source / "stone" / "Rock.png", {1, 2, 3});
    write_rgb(source / "Good.png", {1, 2, 3});
    // A plain file named stone blocks the creation of the stone folder, so only Rock can fail.
    core_test::write_text(destination / "stone", "a file where the folder should go");
    recording_dialog_t dialog;
    const auto failures = import_files(app::import_material_from_image, {source / "Good.png", source / "stone" / "Rock.png"}, dialog);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].item, source / "stone" / "Rock.png");
    // Good is made in full, the blocking file stays, and nothing of Rock is left.
    EXPECT_EQ(files_below(destination), (std::vector<std::string>{"Good-basecolor.png", "Good-normal.jpg", "Good.lxm", "stone"}));
    // A failed item does not stop the job, which still ends at 100 with "Done".
    EXPECT_EQ(dialog.last(), (std::pair<std::int64_t, std::string>{100, "Done"}));
}

TEST_F(MaterialImport, a_cancelled_file_import_removes_what_it_made)
{
    write_rgb(source / "A.png", {1, 2, 3});
    write_rgb(source / "B.png", {1, 2, 3});
    core_test::write_text(destination / "Kept.lxm", "kept");
    recording_dialog_t dialog;
    // Cancelling at B.png also removes the files already made for A.png. The unrelated Kept.lxm
    // stays.
    dialog.cancel_when = [](std::int64_t, const std::string& text) { return text == "B.png"; };
    import_files(app::import_material_from_image, {source / "A.png", source / "B.png"}, dialog);
    EXPECT_EQ(files_below(destination), (std::vector<std::string>{"Kept.lxm"}));
    EXPECT_EQ(dialog.last(), (std::pair<std::int64_t, std::string>{100, "Cancelled"}));
}

TEST(material_import_place, output_stays_lexically_below_the_destination)
{
    struct case_t {
        const char* file;
        const char* expected; // empty: refused
    };
    // Files inside /src map to the same relative place under /dst. A path that climbs out through
    // "..", a path outside /src, and /src itself are all refused with std::invalid_argument.
    for (const auto& c : {case_t{"/src/a.png", "/dst/a.png"}, case_t{"/src/linked/set/a.png", "/dst/linked/set/a.png"},
                          case_t{"/src/../elsewhere/a.png", ""}, case_t{"/other/a.png", ""}, case_t{"/src", ""}}) {
        if (*c.expected)
            EXPECT_EQ(app::place_below("/src", "/dst", c.file), fs::path(c.expected)) << c.file;
        else
            EXPECT_THROW(app::place_below("/src", "/dst", c.file), std::invalid_argument) << c.file;
    }
}

} // namespace
