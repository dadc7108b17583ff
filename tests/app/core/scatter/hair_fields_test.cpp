// The hair dialog's number fields: what a typed text stores, and what the field then shows.

#include "app/core/scatter/hair_fields.h"

#include "scenix/params.h"
#include "scenix/values.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace sp = scenix::params;

// One typed text for one field, with the expected outcome and the value the map then holds.
struct commit_case_t {
    const char* what;
    plexo::ustring key;
    const char* typed;
    app::hair_commit_t outcome;
    double stored; // the map's value afterwards
};

// Each case starts from the defaults with a hair count of 100.
class HairFieldCommit : public testing::TestWithParam<commit_case_t> {};

// The value is read as int or float according to the field's integer flag.
TEST_P(HairFieldCommit, StoresTheClampedValueOnlyWhenItChanges)
{
    const commit_case_t& c = GetParam();
    plexo::any_map params = scenix::make_default_procedural_hair();
    // A count of 100 makes refused and unchanged cases visible as 100 kept.
    params[sp::_hair_count_] = 100;
    const app::hair_field_t* field = app::find_hair_field(c.key);
    ASSERT_TRUE(field);
    EXPECT_EQ(app::commit_hair_field(params, *field, wxString::FromUTF8(c.typed)), c.outcome);
    if (field->integer)
        EXPECT_EQ(boost::any_cast<int>(params.at(c.key)), int(c.stored));
    else
        EXPECT_EQ(boost::any_cast<float>(params.at(c.key)), float(c.stored));
}

using O = app::hair_commit_t;
INSTANTIATE_TEST_SUITE_P(
    Fields, HairFieldCommit,
    testing::Values(commit_case_t{"count0", sp::_hair_count_, "0", O::stored, 1}, commit_case_t{"countneg", sp::_hair_count_, "-5", O::stored, 1},
                    commit_case_t{"countbig", sp::_hair_count_, "20000000", O::stored, 10000000},
                    commit_case_t{"countletters", sp::_hair_count_, "12abc", O::refused, 100},
                    commit_case_t{"countempty", sp::_hair_count_, "", O::refused, 100},
                    commit_case_t{"countblank", sp::_hair_count_, "  250", O::stored, 250},
                    commit_case_t{"countsame", sp::_hair_count_, "100", O::unchanged, 100},
                    commit_case_t{"countfloat", sp::_hair_count_, "2.5", O::refused, 100},
                    commit_case_t{"seedmax", sp::_random_seed_, "2147483647", O::stored, 2147483647},
                    commit_case_t{"seedover", sp::_random_seed_, "2147483648", O::refused, 17},
                    commit_case_t{"segments", sp::_segment_count_, "250", O::stored, 100},
                    commit_case_t{"length0", sp::_length_, "0", O::stored, 0.00001},
                    commit_case_t{"lengthsame", sp::_length_, "0.2", O::unchanged, 0.2},
                    commit_case_t{"lengthword", sp::_length_, "long", O::refused, 0.2},
                    commit_case_t{"lengthnan", sp::_length_, "nan", O::refused, 0.2},
                    commit_case_t{"start0", sp::_start_radius_, "0", O::stored, 0.000001},
                    commit_case_t{"end0", sp::_end_radius_, "0", O::stored, 0.000001},
                    commit_case_t{"gravity", sp::_gravity_, "25", O::stored, 10},
                    commit_case_t{"dirfuzzneg", sp::_direction_fuzziness_, "-1", O::stored, 0},
                    commit_case_t{"lenfuzzbig", sp::_length_fuzziness_, "2", O::stored, 1}),
    [](const testing::TestParamInfo<commit_case_t>& info) { return std::string(info.param.what); });

TEST(HairFields, ClampingOntoTheStoredValueAsksForTheFieldToBeShownAgain)
{
    plexo::any_map params{{sp::_gravity_, 10.f}, {sp::_hair_count_, 1}};
    // 25 clamps to 10, which is already stored, so the outcome is clamped rather than stored or
    // unchanged. Likewise −3 clamps to the stored 1.
    EXPECT_EQ(app::commit_hair_field(params, *app::find_hair_field(sp::_gravity_), "25"), app::hair_commit_t::clamped);
    EXPECT_EQ(app::commit_hair_field(params, *app::find_hair_field(sp::_hair_count_), "-3"), app::hair_commit_t::clamped);
    // A key the map lacks, or holds as another type, counts as 0: typing 0 into a
    // fuzziness stored as a double replaces it by a float.
    params[sp::_direction_fuzziness_] = 0.0;
    // The double 0.0 counts as 0, so typing 0 is unchanged.
    EXPECT_EQ(app::commit_hair_field(params, *app::find_hair_field(sp::_direction_fuzziness_), "0"), app::hair_commit_t::unchanged);
    // The change is stored as a float.
    EXPECT_EQ(app::commit_hair_field(params, *app::find_hair_field(sp::_direction_fuzziness_), "0.5"), app::hair_commit_t::stored);
    EXPECT_EQ(boost::any_cast<float>(params.at(sp::_direction_fuzziness_)), 0.5f);
}

TEST(HairFields, FieldsShowStoredValuesOrTheirFallbacks)
{
    plexo::any_map params{{sp::_hair_count_, 2000}, {sp::_length_, 0.5f}, {sp::_gravity_, std::string("x")}};
    // Integer fields show plain digits and float fields three decimals. A missing seed shows 1. A
    // gravity held as a string, and a missing direction fuzziness, both show 0.100.
    EXPECT_EQ(app::hair_field_text(params, *app::find_hair_field(sp::_hair_count_)), "2000");
    EXPECT_EQ(app::hair_field_text(params, *app::find_hair_field(sp::_random_seed_)), "1");
    EXPECT_EQ(app::hair_field_text(params, *app::find_hair_field(sp::_length_)), "0.500");
    EXPECT_EQ(app::hair_field_text(params, *app::find_hair_field(sp::_gravity_)), "0.100");
    EXPECT_EQ(app::hair_field_text(params, *app::find_hair_field(sp::_direction_fuzziness_)), "0.100");
}

TEST(HairFields, EveryFieldsDefaultLiesInItsRange)
{
    const plexo::any_map defaults = scenix::make_default_procedural_hair();
    std::set<plexo::ustring> keys;
    for (const app::hair_field_t& field : app::hair_number_fields()) {
        keys.insert(field.key);
        // Each field's default, read as a double, must lie within its lowest and highest.
        const double value = app::stored_hair_value(defaults, field);
        EXPECT_GE(value, field.lowest) << field.key.string();
        EXPECT_LE(value, field.highest) << field.key.string();
    }
    // Nine number fields, eight direction entries and three type entries.
    EXPECT_EQ(keys.size(), 9u);
    EXPECT_EQ(app::hair_direction_entries().size(), 8u);
    EXPECT_EQ(app::hair_type_entries().size(), 3u);
}

} // namespace
