/*
 * Tests the parameter maps. try_get_param copies a value only when the key holds exactly the
 * requested type and otherwise leaves the target untouched. get_param throws distinct errors for a
 * missing key, a wrong type and a null map pointer. graph_params::merge overrides base entries
 * with the given ones. compare_any_maps gives a weak ordering by keys, then values, across value
 * types; through any_map_less it serves as a std::map comparator.
 */
#include "params/compare_any_maps.h"
#include "params/graph_params.h"
#include "params/param_access.h"

#include "render_api/math.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <limits>
#include <string>

using namespace VORTA_NS;
using vorta::math::vec;

namespace {

// The key "missing" is absent from every lookup map here; merge uses it only as a new key.
const plexo::ustring key_a{"a"}, key_b{"b"}, missing{"missing"};

TEST(TryGetParam, MatchesOnlyTheExactHeldType)
{
    const any_map map = {{key_a, boost::any(1)}, {key_b, boost::any(vec<float, 3>{1, 2, 3})}};
    float f = 7;
    // No numeric conversion happens: the int 1 does not satisfy a float request, and f keeps its
    // 7.
    EXPECT_FALSE(try_get_param(map, key_a, f)) << "an int is no float";
    EXPECT_EQ(f, 7);
    int i = 0;
    EXPECT_TRUE(try_get_param(map, key_a, i));
    EXPECT_EQ(i, 1);
    vec<float, 4> v4{9, 9, 9, 9};
    EXPECT_FALSE(try_get_param(map, key_b, v4)) << "a 3-vector is no 4-vector";
    EXPECT_EQ(v4, (vec<float, 4>{9, 9, 9, 9}));
    vec<float, 3> v3;
    EXPECT_TRUE(try_get_param(map, key_b, v3));
    EXPECT_EQ(v3, (vec<float, 3>{1, 2, 3}));
    EXPECT_FALSE(try_get_param(map, missing, i));
    EXPECT_EQ(i, 1);
}

// A nested map or blob replaces the caller's object entirely rather than merging into it.
TEST(TryGetParam, NestedMapsAndBlobsReplaceTheCallersObject)
{
    any_map nested = {{key_a, boost::any(2.0f)}};
    byte_blob blob = {1, 2, 3};
    any_map map = {{key_a, boost::any(nested)}, {key_b, boost::any(blob)}};
    any_map out = {{key_b, boost::any(5)}};
    EXPECT_TRUE(try_get_param(map, key_a, out));
    // out held key_b before; it now holds only key_a, so the old entry was dropped.
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(boost::any_cast<float>(out.at(key_a)), 2.0f);
    byte_blob out_blob = {9};
    EXPECT_TRUE(try_get_param(map, key_b, out_blob));
    EXPECT_EQ(out_blob, blob);
    // Reading a map onto itself leaves it unchanged.
    auto& self = boost::any_cast<any_map&>(map.at(key_a));
    EXPECT_TRUE(try_get_param(map, key_a, self));
    EXPECT_EQ(boost::any_cast<float>(self.at(key_a)), 2.0f);
}

TEST(GetParam, FailuresTellMissingKeyWrongTypeAndNullObject)
{
    const any_map map = {{key_a, boost::any(plexo::ustring("text"))}};
    EXPECT_EQ(get_param<plexo::ustring>(map, key_a), plexo::ustring("text"));
    try {
        get_param<plexo::ustring>(map, missing);
        FAIL();
    } catch (const plexo::key_not_found& e) {
        EXPECT_STREQ(e.what(), "key not found in any_map: missing");
    }
    // A present key of the wrong type throws bad_any_cast, not key_not_found.
    EXPECT_THROW(get_param<any_map>(map, key_a), boost::bad_any_cast) << "wrong type, not a missing key";

    // A default-constructed pointer is null. The lookup must report the null map, not the missing
    // key.
    const i_any_map_ptr_t null_map;
    try {
        get_param<plexo::ustring>(null_map, missing);
        FAIL();
    } catch (const plexo::key_not_found&) {
        FAIL() << "the null test comes before the lookup";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "null i_any_map_ptr_t");
    }
    float f = 3;
    // try_get_param on a null map returns false and leaves f at 3.
    EXPECT_FALSE(try_get_param(null_map, key_a, f));
    EXPECT_EQ(f, 3);

    // The wrapped object answers the same lookups, with the same exceptions, as the plain map.
    const auto object = plexo::make_uany_map(map);
    EXPECT_EQ(get_param<plexo::ustring>(object, key_a), plexo::ustring("text"));
    EXPECT_THROW(get_param<byte_blob>(object, key_a), boost::bad_any_cast);
    EXPECT_THROW(get_param<any_map>(object, missing), plexo::key_not_found);
    plexo::ustring s;
    EXPECT_TRUE(try_get_param(object, key_a, s));
    EXPECT_EQ(s, plexo::ustring("text"));
}

TEST(GraphParams, MergeLetsTheGivenEntriesWin)
{
    const any_map base = {{key_a, boost::any(1)}, {key_b, boost::any(2.0f)}};
    // Result: a stays 1, b becomes 3.0 from the given entries, and "missing" is added, giving 3
    // entries.
    const any_map merged = graph_params::merge(base, {{key_b, boost::any(3.0f)}, {missing, boost::any(true)}});
    EXPECT_EQ(merged.size(), 3u);
    EXPECT_EQ(boost::any_cast<int>(merged.at(key_a)), 1);
    EXPECT_EQ(boost::any_cast<float>(merged.at(key_b)), 3.0f);
    EXPECT_TRUE(boost::any_cast<bool>(merged.at(missing)));
}

// The scene-graph layer's value types (vectors, blobs) are ordered through the
// framework's value registry, which that layer fills when it is loaded.
TEST(CompareAnyMaps, OrdersByKeysThenValues)
{
    using o = std::weak_ordering;
    // Two NaNs compare equivalent, so values are not ordered by IEEE's < alone.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        any_map a, b;
        o expected;
    };
    // Examples: an empty map is less than any non-empty one, and a proper prefix is less. {b:0} is
    // greater than {a:9} because key b sorts after key a before values are compared. Blob {1,2} is
    // less than {1,2,0}, as a prefix.
    const std::vector<row> rows = {
        {{}, {}, o::equivalent},
        {{}, {{key_a, boost::any(1)}}, o::less},
        {{{key_a, boost::any(1)}}, {}, o::greater},
        {{{key_a, boost::any(1)}}, {{key_a, boost::any(1)}, {key_b, boost::any(0)}}, o::less}, // proper prefix
        {{{key_b, boost::any(0)}}, {{key_a, boost::any(9)}}, o::greater},                    // keys decide first
        {{{key_a, boost::any(1.0f)}}, {{key_a, boost::any(2.0f)}}, o::less},
        {{{key_a, boost::any(nan)}}, {{key_a, boost::any(nan)}}, o::equivalent},
        {{{key_a, boost::any(plexo::ustring("x"))}}, {{key_a, boost::any(plexo::ustring("y"))}}, o::less},
        {{{key_a, boost::any(vec<float, 3>{1, 2, 3})}}, {{key_a, boost::any(vec<float, 3>{1, 2, 4})}}, o::less},
        {{{key_a, boost::any(any_map{{key_b, boost::any(2)}})}}, {{key_a, boost::any(any_map{{key_b, boost::any(1)}})}},
         o::greater},
        {{{key_a, boost::any(byte_blob{1, 2})}}, {{key_a, boost::any(byte_blob{1, 2, 0})}}, o::less},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(compare_any_maps(rows[i].a, rows[i].b), rows[i].expected) << i;
        // 0 <=> expected flips less and greater and keeps equivalent: swapping the arguments must
        // reverse the result.
        EXPECT_EQ(compare_any_maps(rows[i].b, rows[i].a), 0 <=> rows[i].expected) << i << " reversed";
    }
}

TEST(CompareAnyMaps, MixedValueTypesGiveATotalOrderThatKeysACache)
{
    const std::vector<any_map> maps = {
        {{key_a, boost::any(true)}},         {{key_a, boost::any(1)}},
        {{key_a, boost::any(1.0f)}},         {{key_a, boost::any(plexo::ustring("1"))}},
        {{key_a, boost::any(vec<int, 2>{1, 1})}}, {{key_a, boost::any(any_map{})}},
        {{key_a, boost::any(byte_blob{1})}},
    };
    // Every pair is checked both ways for antisymmetry. Each map holds a different value type, so
    // only a map compared with itself is equivalent.
    for (const auto& x : maps)
        for (const auto& y : maps) {
            const auto xy = compare_any_maps(x, y), yx = compare_any_maps(y, x);
            EXPECT_EQ(xy, 0 <=> yx);
            EXPECT_EQ(xy == 0, &x == &y) << "maps of different value types never compare equal";
        }
    // int 1 and float 1.0f are distinct keys. Assigning the int key again overwrites its entry,
    // leaving two entries with the int's value 3.
    std::map<any_map, int, any_map_less> cache;
    cache[{{key_a, boost::any(1)}}] = 1;
    cache[{{key_a, boost::any(1.0f)}}] = 2;
    cache[{{key_a, boost::any(1)}}] = 3;
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.at({{key_a, boost::any(1)}}), 3);
}

} // namespace
