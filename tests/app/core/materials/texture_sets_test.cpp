// Grouping image files into texture sets by their names.

#include "app/core/materials/texture_sets.h"

#include "app/core/core_test_support.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Holds the two fields compared for each set: the two-sided flag and the map from "side-channel"
// names to file paths.
struct expected_set_t {
    bool two_sided;
    std::map<std::string, std::wstring> files;
};

struct case_t {
    const char* what;
    // The order matters: when two files fill the same channel, the later one replaces the earlier.
    std::vector<std::wstring> files; // in listing order
    std::map<std::wstring, expected_set_t> sets;
};

TEST(texture_sets, groups_files_by_key_side_and_channel)
{
    // A set's key is the folder plus the base name with the channel suffix, its separator and any
    // side marker removed; an unmarked file fills both front and back, and any front_ or back_
    // marker makes the set two-sided.
    const std::vector<case_t> cases = {
        {"unmarked files serve both faces; the suffix matches case-blind",
         {L"/s/woods/wood_BaseColor.PNG", L"/s/woods/wood_Roughness.png"},
         {{L"/s/woods/wood",
           {false,
            {{"front-basecolor", L"/s/woods/wood_BaseColor.PNG"},
             {"back-basecolor", L"/s/woods/wood_BaseColor.PNG"},
             {"front-roughness", L"/s/woods/wood_Roughness.png"},
             {"back-roughness", L"/s/woods/wood_Roughness.png"}}}}}},
        {"side markers make the set two-sided; an unmarked file still fills both faces",
         {L"/s/wood_front_basecolor.png", L"/s/wood_back_basecolor.png", L"/s/wood_roughness.png"},
         {{L"/s/wood",
           {true,
            {{"front-basecolor", L"/s/wood_front_basecolor.png"},
             {"back-basecolor", L"/s/wood_back_basecolor.png"},
             {"front-roughness", L"/s/wood_roughness.png"},
             {"back-roughness", L"/s/wood_roughness.png"}}}}}},
        {"a front file alone is two-sided with an empty back",
         {L"/s/wood_front_basecolor.png"},
         {{L"/s/wood", {true, {{"front-basecolor", L"/s/wood_front_basecolor.png"}}}}}},
        {"normal-dx and nrm share channel and key; the later file is kept",
         {L"/s/x_normal-dx.png", L"/s/x-nrm.tga"},
         {{L"/s/x", {false, {{"front-normal", L"/s/x-nrm.tga"}, {"back-normal", L"/s/x-nrm.tga"}}}}}},
        {"col is a base colour, color matches nothing",
         {L"/s/brick_col.png", L"/s/brick_color.png"},
         {{L"/s/brick", {false, {{"front-basecolor", L"/s/brick_col.png"}, {"back-basecolor", L"/s/brick_col.png"}}}}}},
        {"earlier rows win: clearcoat-normal is not normal, transmission-roughness not roughness",
         {L"/s/x_clearcoat-normal.png", L"/s/x_transmission-roughness.png"},
         {{L"/s/x",
           {false,
            {{"front-clearcoat-normal", L"/s/x_clearcoat-normal.png"},
             {"back-clearcoat-normal", L"/s/x_clearcoat-normal.png"},
             {"front-transmission-roughness", L"/s/x_transmission-roughness.png"},
             {"back-transmission-roughness", L"/s/x_transmission-roughness.png"}}}}}},
        {"cacao ends in ao", {L"/s/cacao.png"}, {{L"/s/cac", {false, {{"front-ao", L"/s/cacao.png"}, {"back-ao", L"/s/cacao.png"}}}}}},
        {"front- is no marker: only front_ is",
         {L"/s/brick_front-basecolor.png"},
         {{L"/s/brick_front",
           {false, {{"front-basecolor", L"/s/brick_front-basecolor.png"}, {"back-basecolor", L"/s/brick_front-basecolor.png"}}}}}},
        {"a dot inside the key stays",
         {L"/s/Tile.A_basecolor.png"},
         {{L"/s/Tile.A", {false, {{"front-basecolor", L"/s/Tile.A_basecolor.png"}, {"back-basecolor", L"/s/Tile.A_basecolor.png"}}}}}},
        {"same name in two folders: two sets",
         {L"/s/a/m_ao.png", L"/s/b/m_ao.png"},
         {{L"/s/a/m", {false, {{"front-ao", L"/s/a/m_ao.png"}, {"back-ao", L"/s/a/m_ao.png"}}}},
          {L"/s/b/m", {false, {{"front-ao", L"/s/b/m_ao.png"}, {"back-ao", L"/s/b/m_ao.png"}}}}}},
        {"other extensions, no extension and unmatched names are ignored",
         {L"/s/wood_basecolor.txt", L"/s/wood_basecolor", L"/s/readme.png", L"/s/x.y/basecolor"},
         {}},
    };
    for (const auto& c : cases) {
        // A fresh map for each case, so files from one case cannot join another's sets.
        app::texture_sets_t sets;
        for (const auto& file : c.files)
            app::add_texture_file(file, sets);
        std::map<std::wstring, expected_set_t> got;
        // Only two_sided and files are copied, so other fields of a set do not affect the
        // comparison.
        for (const auto& [key, set] : sets)
            got[key] = {set.two_sided, set.files};
        // The size check catches extra sets, which the per-key loop below would not notice.
        ASSERT_EQ(got.size(), c.sets.size()) << c.what;
        for (const auto& [key, expected] : c.sets) {
            // ASSERT stops the whole test at the first missing key, before got[key] would insert
            // an empty entry.
            ASSERT_TRUE(got.count(key)) << c.what;
            EXPECT_EQ(got[key].two_sided, expected.two_sided) << c.what;
            EXPECT_EQ(got[key].files, expected.files) << c.what;
        }
    }
}

TEST(texture_sets, grouping_skips_names_that_are_not_utf8)
{
    core_test::log_capture_t log;
    // The first name contains the byte 0xFF, which never occurs in valid UTF-8, so it must be
    // dropped with a single log message while the second still forms a set.
    const auto sets = app::group_texture_sets({"/s/bad\xff_basecolor.png", "/s/good_basecolor.png"});
    ASSERT_EQ(sets.size(), 1u);
    // Keys are wide strings, converted from the UTF-8 input.
    EXPECT_EQ(sets.begin()->first, L"/s/good");
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].Contains("not UTF-8"));
}

} // namespace
