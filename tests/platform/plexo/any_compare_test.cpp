/*
 * Tests plexo::any_compare, a less-than over boost::any values that orders first by the held
 * type's rank and then, for equal types, by value. The first test runs a table of pairs through
 * the comparison in both directions and reads off less, equivalent or greater. The second checks
 * the strict-weak-order laws over every triple of a mixed sample. The third checks that two values
 * of a type without a rank raise std::runtime_error, both directly and inside maps.
 */
#include "plexo/any_compare.h"
#include "plexo/guid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using boost::any;
using plexo::any_compare;
using plexo::any_map;
using plexo::ustring;

const double nan_d = std::numeric_limits<double>::quiet_NaN();
const float nan_f = std::numeric_limits<float>::quiet_NaN();

// It ranks after every known type, but two values of it cannot be compared with each other.
struct unregistered_t {
    int v;
};

enum class order { less, equivalent, greater };

struct case_t {
    const char* what;
    any a;
    any b;
    order expected;
};

TEST(AnyCompare, OrdersMixedTypesByRankAndEqualTypesByValue)
{
    // The cases pin the rank order: empty, bool, the integer types, float, double, std::string,
    // ustring, guid, any_map, vector types, then unregistered types. NaN sorts after every number
    // and is equivalent to any NaN whatever its sign, and -0.0 is equivalent to 0.0. Maps compare
    // by key first, then by the value's rank and value, so {"a": 5.0} sorts after {"a": 9} because
    // int ranks before double.
    const case_t cases[] = {
        {"empty before everything", any(), any(false), order::less},
        {"two empties", any(), any(), order::equivalent},
        {"false before true", any(false), any(true), order::less},
        {"bool ranks before integers", any(true), any(static_cast<signed char>(-5)), order::less},
        {"int by value", any(3), any(7), order::less},
        {"equal ints", any(7), any(7), order::equivalent},
        {"int ranks before long whatever the values", any(1000), any(1L), order::less},
        {"int ranks before unsigned", any(-1), any(0u), order::less},
        {"long ranks before long long", any(5L), any(1LL), order::less},
        {"unsigned char before short", any(static_cast<unsigned char>(200)), any(static_cast<short>(1)), order::less},
        {"unsigned long long by value", any(~0ULL), any(1ULL), order::greater},
        {"integers rank before float", any(~0ULL), any(0.0f), order::less},
        {"float ranks before double", any(2.0f), any(1.0), order::less},
        {"NaN after every number", any(1.0), any(nan_d), order::less},
        {"NaN after infinity", any(std::numeric_limits<double>::infinity()), any(nan_d), order::less},
        {"NaNs are equivalent", any(nan_d), any(-nan_d), order::equivalent},
        {"float NaN after float", any(nan_f), any(-1e30f), order::greater},
        {"negative and positive zero", any(-0.0), any(0.0), order::equivalent},
        {"double ranks before std::string", any(1e300), any(std::string()), order::less},
        {"strings byte by byte", any(std::string("ab")), any(std::string("b")), order::less},
        {"string prefix first", any(std::string("ab")), any(std::string("abc")), order::less},
        {"std::string ranks before ustring", any(std::string("z")), any(ustring("a")), order::less},
        {"ustrings by text", any(ustring("abd")), any(ustring("abc")), order::greater},
        {"ustring before guid", any(ustring("z")), any(plexo::guid_t{}), order::less},
        {"guids by bytes", any(plexo::parse_guid("{00000000-0000-0000-0000-000000000002}")),
         any(plexo::parse_guid("{00000000-0000-0000-0000-000000000001}")), order::greater},
        {"guid before map", any(plexo::guid_t{}), any(any_map{}), order::less},
        {"empty map before a map with entries", any(any_map{}), any(any_map{{"a", 0}}), order::less},
        {"maps by value of the same key", any(any_map{{"a", 1}}), any(any_map{{"a", 2}}), order::less},
        {"maps by key first", any(any_map{{"a", 9}}), any(any_map{{"b", 0}}), order::less},
        {"maps by value type rank", any(any_map{{"a", 5.0}}), any(any_map{{"a", 9}}), order::greater},
        {"equal nested maps", any(any_map{{"m", any_map{{"x", 1.5f}}}}), any(any_map{{"m", any_map{{"x", 1.5f}}}}),
         order::equivalent},
        {"map before vectors", any(any_map{{"z", 1}}), any(std::vector<bool>{}), order::less},
        {"vectors lexicographically", any(std::vector<int>{1, 2}), any(std::vector<int>{1, 3}), order::less},
        {"vector prefix first", any(std::vector<int>{1, 2}), any(std::vector<int>{1, 2, 0}), order::less},
        {"vector<int> before vector<float>", any(std::vector<int>{9}), any(std::vector<float>{0}), order::less},
        {"vector NaN elements equivalent", any(std::vector<double>{1, nan_d}), any(std::vector<double>{1, nan_d}),
         order::equivalent},
        {"byte blocks", any(std::vector<unsigned char>{1, 255}), any(std::vector<unsigned char>{2}), order::less},
        {"vector of any by element rank", any(std::vector<any>{1}), any(std::vector<any>{std::string()}),
         order::less},
        {"vector<any> ranks last of the built-ins", any(std::vector<any>{}), any(std::vector<any_map>{{}}),
         order::greater},
        {"unregistered types after every known type", any(unregistered_t{0}), any(std::vector<any>{}),
         order::greater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing both ways gives three outcomes: true one way means less or greater, false both
        // ways means equivalent, and true both ways would break asymmetry.
        const bool lt = any_compare(c.a, c.b), gt = any_compare(c.b, c.a);
        EXPECT_FALSE(lt && gt);
        const order got = lt ? order::less : gt ? order::greater : order::equivalent;
        EXPECT_EQ(got, c.expected);
    }
}

TEST(AnyCompare, IsAStrictWeakOrderOverASampleOfAllKinds)
{
    // The 38 values cover each rank, plus NaNs and signed zeros, both on their own and inside maps
    // and vectors.
    const std::vector<any> values{
        any(), any(false), any(true), any(0), any(-3), any(0u), any(0L), any(0LL),
        any(static_cast<signed char>(1)), any(static_cast<unsigned short>(1)), any(1.0f), any(nan_f),
        any(-0.0f), any(0.0f), any(1.0), any(nan_d), any(-nan_d), any(-0.0), any(0.0),
        any(std::string()), any(std::string("a")), any(ustring("a")), any(ustring()),
        any(plexo::guid_t{}), any(any_map{}), any(any_map{{"a", nan_d}}), any(any_map{{"a", 1.0}}),
        any(any_map{{"a", 1.0f}}), any(std::vector<float>{nan_f}), any(std::vector<float>{0.0f}),
        any(std::vector<float>{-0.0f}), any(std::vector<std::string>{"a"}), any(std::vector<ustring>{"a"}),
        any(std::vector<any>{nan_d}), any(std::vector<any>{0.0}), any(std::vector<any>{}),
        any(std::vector<bool>{true}), any(std::vector<any_map>{{}}),
    };
    const auto equivalent = [](const any& x, const any& y) { return !any_compare(x, y) && !any_compare(y, x); };
    // All 38 × 38 × 38 = 54,872 ordered triples are checked, including those that repeat a value.
    for (const auto& x : values) {
        EXPECT_FALSE(any_compare(x, x)) << "irreflexive";
        for (const auto& y : values) {
            EXPECT_FALSE(any_compare(x, y) && any_compare(y, x)) << "asymmetric";
            for (const auto& z : values) {
                if (any_compare(x, y) && any_compare(y, z)) {
                    EXPECT_TRUE(any_compare(x, z)) << "transitive";
                }
                // Equivalence here means neither value is less than the other, and it must chain:
                // nan_d ~ -nan_d and -nan_d ~ z force nan_d ~ z.
                if (equivalent(x, y) && equivalent(y, z)) {
                    EXPECT_TRUE(equivalent(x, z)) << "equivalence is transitive";
                }
            }
        }
    }
}

TEST(AnyCompare, TwoValuesOfAnUnregisteredTypeCannotBeOrdered)
{
    try {
        // Two values of the same unregistered type reach the by-value step, where no comparison
        // exists, so the call throws with a message that contains the type's name.
        any_compare(any(unregistered_t{1}), any(unregistered_t{2}));
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("unregistered_t"), std::string::npos) << e.what();
    }
    // Inside maps the error surfaces the same way.
    EXPECT_THROW(plexo::any_map_less(any_map{{"k", unregistered_t{1}}}, any_map{{"k", unregistered_t{1}}}),
                 std::runtime_error);
}

} // namespace
