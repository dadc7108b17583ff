/*
 * Tests app::try_get_param and app::get_param on a plexo::any_map and on a map object that may be
 * a null pointer. try_get_param succeeds only when the key holds exactly the requested type. On a
 * missing key, an empty value or any other type it returns false and leaves the output as it was.
 * get_param throws instead: plexo::key_not_found, whose text names the key, or boost::bad_any_cast
 * for a wrong type.
 */
#include "app/core/document/param_access.h"

#include "scenix/vec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const plexo::ustring fps("anim fps");

TEST(TryGetParam, OnlyTheExactTypeIsRead)
{
    const plexo::any_map map = {{fps, 25.0}, {"flag", true}, {"empty", boost::any()}, {"size", scenix::math::vec2f(3.f, 4.f)}};

    float f = -1.f;
    // The literal 25.0 stores a double, so asking for a float fails and no conversion happens.
    EXPECT_FALSE(app::try_get_param(map, fps, f)) << "a double is no float";
    EXPECT_EQ(f, -1.f) << "output untouched";
    double d = 0;
    EXPECT_TRUE(app::try_get_param(map, fps, d));
    EXPECT_EQ(d, 25.0);

    bool b = false;
    EXPECT_FALSE(app::try_get_param(map, "missing", b));
    // A key holding an empty boost::any counts the same as a missing key.
    EXPECT_FALSE(app::try_get_param(map, "empty", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(app::try_get_param(map, "flag", b));
    EXPECT_TRUE(b);

    scenix::math::vec2f v;
    EXPECT_TRUE(app::try_get_param(map, "size", v));
    EXPECT_EQ(v, scenix::math::vec2f(3.f, 4.f));
}

TEST(TryGetParam, MapObjectMayBeEmpty)
{
    int mask = 7;
    // A default-constructed iptr is a null map; the read fails without throwing.
    EXPECT_FALSE(app::try_get_param(plexo::iptr<plexo::i_uany_map_t>(), "geometry mask", mask));
    EXPECT_EQ(mask, 7);
    EXPECT_TRUE(app::try_get_param(plexo::make_uany_map({{"geometry mask", 2}}), "geometry mask", mask));
    EXPECT_EQ(mask, 2);
}

// Returns what() of the std::exception that f throws, or "no exception" when it returns normally.
template <class F>
std::string message_of(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

TEST(GetParam, ThrowsWithTheMissingKeyOrAWrongType)
{
    const plexo::any_map map = {{"quality", 4.0f}};
    EXPECT_EQ(app::get_param<float>(map, "quality"), 4.0f);
    EXPECT_EQ(message_of([&] { app::get_param<float>(map, fps); }), "key not found in any_map: anim fps");
    EXPECT_THROW(app::get_param<float>(map, fps), plexo::key_not_found);
    // The stored 4.0f is a float, so reading it as a double fails the cast.
    EXPECT_THROW(app::get_param<double>(map, "quality"), boost::bad_any_cast);

    const auto object = plexo::make_uany_map({{"cameras", std::vector<plexo::any_map>(2)}});
    EXPECT_EQ(app::get_param<std::vector<plexo::any_map>>(object, "cameras").size(), 2u);
    // A null map object throws an exception that is distinct from key_not_found, with its own
    // text.
    EXPECT_EQ(message_of([] { app::get_param<bool>(plexo::iptr<plexo::i_uany_map_t>(), fps); }), "null i_any_map_ptr_t");
    EXPECT_THROW(app::get_param<bool>(object, fps), plexo::key_not_found);
}

} // namespace
