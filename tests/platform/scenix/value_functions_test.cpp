/*
 * Tests the free value helpers for texture entries in material maps and for resource paths. A
 * parameterised suite runs named cases, each a lambda that returns whether its expectations hold,
 * and names every instance after its case. Two plain tests cover refused normal-mapping inputs and
 * finding a file on disk through base folders. Maps are compared with same, which treats two maps
 * as equal when neither orders before the other under any_map_less.
 */
#include "scenix/params.h"
#include "scenix/path.h"
#include "scenix/scenix.h"
#include "scenix/values.h"

#include "plexo/any_compare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using namespace scenix;
namespace sp = scenix::params;
namespace fs = std::filesystem;

// The comparator is needed because the maps hold boost::any values, which have no equality
// operator.
bool same(const any_map& a, const any_map& b) { return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a); }

// An image texture scaled by a colour, with an extra gain entry. Several cases reuse it.
const any_map wood = make_image_texture("tex/wood.jpg", math::vec3f(0.5f, 0.4f, 0.3f), {{sp::_gain_, 2.f}});
// A normal mapping wrapping an image texture; the mapping and texture cases reuse it.
const any_map normal_entry = make_normal_mapping(boost::any(make_image_texture("tex/n.jpg", math::vec3f(1.f, 1.f, 1.f), {})));

struct value_case_t {
    const char* name;
    std::function<bool()> check;
};

class ValueFunctions : public ::testing::TestWithParam<value_case_t> {};

// Each lambda does all its checks itself, so a failure reports only the case name.
TEST_P(ValueFunctions, Hold) { EXPECT_TRUE(GetParam().check()); }

INSTANTIATE_TEST_SUITE_P(
    Scenix, ValueFunctions,
    testing::Values(
        value_case_t{"image_texture_with_a_colour_over_extra_entries",
                     [] {
                         // The colour is stored under _scale_, and the extra entries are merged in
                         // beside it.
                         return same(wood, {{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("tex/wood.jpg")},
                                            {sp::_scale_, math::vec3f(0.5f, 0.4f, 0.3f)}, {sp::_gain_, 2.f}});
                     }},
        value_case_t{"image_texture_with_a_grey_level_wins_over_extra",
                     [] {
                         // Where the extras also hold _scale_ and _type_, the texture's own values
                         // win: the type stays image texture and the scale becomes the grey level
                         // 2000.
                         return same(make_image_texture("g.png", 2000.f, {{sp::_scale_, 1.f}, {sp::_type_, sp::_env_texture_}}),
                                     {{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("g.png")}, {sp::_scale_, 2000.f}});
                     }},
        value_case_t{"normal_mapping_wraps_the_texture",
                     [] {
                         return boost::any_cast<plexo::ustring>(normal_entry.at(sp::_type_)) == sp::_normal_mapping_ &&
                                same(boost::any_cast<any_map>(normal_entry.at(sp::_normal_)),
                                     make_image_texture("tex/n.jpg", math::vec3f(1.f, 1.f, 1.f), {}));
                     }},
        value_case_t{"texture_path_and_image_through_a_mapping",
                     [] {
                         std::string path;
                         any_map image;
                         const any_map m{{sp::_normal_, normal_entry}};
                         // has_texture, get_texture_path and get_texture_image all look through
                         // the normal mapping to the wrapped image texture.
                         return has_texture(m, sp::_normal_) && get_texture_path(m, sp::_normal_, path) && path == "tex/n.jpg" &&
                                get_texture_image(m, sp::_normal_, image) && same(image, make_image_texture("tex/n.jpg", math::vec3f(1.f, 1.f, 1.f), {}));
                     }},
        value_case_t{"texture_image_of_a_plain_texture_and_of_none",
                     [] {
                         any_map image;
                         const any_map m{{sp::_basecolor_, wood}, {sp::_roughness_, 0.5f}};
                         // A plain texture entry comes back as it is. A float value or an absent
                         // key gives false.
                         return get_texture_image(m, sp::_basecolor_, image) && same(image, wood) && !get_texture_image(m, sp::_roughness_, image) &&
                                !get_texture_image(m, sp::_metallic_, image);
                     }},
        value_case_t{"remove_texture_keeps_the_colour_it_multiplied",
                     [] {
                         any_map m{{sp::_basecolor_, wood}};
                         // With true, the value is kept: the texture's colour scale (0.5, 0.4,
                         // 0.3) replaces the entry.
                         return remove_texture(m, m, sp::_basecolor_, sp::_image_texture_, true) && !has_texture(m, sp::_basecolor_) &&
                                boost::any_cast<math::vec3f>(m.at(sp::_basecolor_)) == math::vec3f(0.5f, 0.4f, 0.3f);
                     }},
        value_case_t{"remove_texture_as_colour_widens_a_grey_level",
                     [] {
                         any_map m{{sp::_basecolor_, make_image_texture("a.png", 0.25f, {})}};
                         // A kept grey level of 0.25 becomes the vec3f (0.25, 0.25, 0.25).
                         return remove_texture(m, m, sp::_basecolor_, sp::_image_texture_, true) &&
                                boost::any_cast<math::vec3f>(m.at(sp::_basecolor_)) == math::vec3f(0.25f, 0.25f, 0.25f);
                     }},
        value_case_t{"remove_texture_without_a_value_drops_the_entry",
                     [] {
                         any_map m{{sp::_normal_, make_normal_mapping(boost::any(make_image_texture("n.png")))}};
                         any_map plain{{sp::_normal_, make_image_texture("x.png")}};
                         // With false, the entry is erased, for a normal mapping and for a plain
                         // texture alike.
                         return remove_texture(m, m, sp::_normal_, sp::_normal_mapping_, false) && m.empty() &&
                                remove_texture(plain, plain, sp::_normal_, sp::_image_texture_, false) && plain.empty();
                     }},
        value_case_t{"remove_texture_of_another_type_or_none_changes_nothing",
                     [] {
                         any_map m{{sp::_normal_, normal_entry}, {sp::_roughness_, 0.5f}};
                         const any_map before = m;
                         // A type mismatch (bump mapping against normal mapping) or a value that
                         // is not a texture returns false and leaves the map unchanged.
                         return !remove_texture(m, m, sp::_normal_, sp::_bump_mapping_, false) &&
                                !remove_texture(m, m, sp::_roughness_, plexo::ustring(), false) && same(m, before);
                     }},
        value_case_t{"remove_texture_into_a_local_map_hides_the_inherited_one",
                     [] {
                         const any_map effective{{sp::_basecolor_, wood}};
                         any_map local;
                         // The effective map holds the inherited texture and local starts empty.
                         // The first call writes into local so that merging local over effective
                         // shows no texture, and the second call reports no change.
                         const bool changed = remove_texture(local, effective, sp::_basecolor_, plexo::ustring(), true);
                         const bool again = remove_texture(local, effective, sp::_basecolor_, plexo::ustring(), true);
                         return changed && !again && !has_texture(merge(effective, local), sp::_basecolor_);
                     }},
        value_case_t{"relative_inside_and_outside_the_base",
                     [] {
                         // A path becomes relative only when, once normalised, it lies inside the
                         // base. A trailing slash on the base is accepted. A sibling folder
                         // sharing the prefix (/p/project2) stays absolute, and an empty base
                         // returns the path unchanged.
                         return relative("/p/proj/tex/a.jpg", "/p/proj") == fs::path("tex/a.jpg") &&
                                relative("/p/proj/../proj/b.jpg", "/p/proj/") == fs::path("b.jpg") &&
                                relative("/elsewhere/a.jpg", "/p/proj") == fs::path("/elsewhere/a.jpg") &&
                                relative("/p/project2/a.jpg", "/p/proj") == fs::path("/p/project2/a.jpg") &&
                                relative("/p/proj/a.jpg", "") == fs::path("/p/proj/a.jpg");
                     }},
        value_case_t{"base_folders_are_the_search_folders_as_a_set",
                     [] {
                         const auto graph = create_scenix();
                         // set_base_folders stores the folders as a set, so their order is lost.
                         // set_base_folder sets the resource root separately, and
                         // make_resource_path works relative to that root.
                         graph->set_base_folders({"/b", "/a"});
                         graph->set_base_folder("/project");
                         return graph->get_base_folders() == std::set<fs::path>{"/a", "/b"} && graph->get_resource_root() == fs::path("/project") &&
                                graph->make_resource_path("/project/t/x.png") == fs::path("t/x.png");
                     }}),
    [](const testing::TestParamInfo<value_case_t>& info) { return std::string(info.param.name); });

TEST(ValueFunctions, NormalMappingOfSomethingElseThanAMapIsRefused)
{
    // A value that is not a map, or an empty any, throws invalid_argument.
    EXPECT_THROW(make_normal_mapping(boost::any(1.f)), std::invalid_argument);
    EXPECT_THROW(make_normal_mapping(boost::any()), std::invalid_argument);
}

TEST(ValueFunctions, BaseFoldersResolveRelativeFiles)
{
    // The folder has a fixed name, and remove_all at the end deletes it.
    const fs::path folder = fs::temp_directory_path() / "scenix_base_folders_test";
    fs::create_directories(folder / "lib");
    std::ofstream(folder / "lib" / "x.png") << "x";
    const auto graph = create_scenix();
    graph->set_base_folders({folder / "lib"});
    // With a null first argument, resolve_resource_path still searches the base folders. The
    // result is compared after lexically_normal.
    EXPECT_EQ(graph->resolve_resource_path(nullptr, "x.png"), (folder / "lib" / "x.png").lexically_normal());
    fs::remove_all(folder);
}

} // namespace
