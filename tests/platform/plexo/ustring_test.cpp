/*
 * Checks that plexo::ustring keeps equal texts as one shared entry, orders values by their text
 * with the empty value first, and works as a std::map key.
 */
#include "plexo/ustring.h"

#include <gtest/gtest.h>

#include <map>

TEST(Ustring, EqualTextsAreEqualAndOrderIsByText)
{
    const plexo::ustring a("roughness"), b(std::string("roughness")), c("albedo"), e;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.c_str(), b.c_str()); // one interned entry
    EXPECT_LT(c, a);
    EXPECT_TRUE(e.empty());
    EXPECT_LT(e, c);
    EXPECT_EQ(a.string(), "roughness");
    std::map<plexo::ustring, int> m{{"b", 2}, {"a", 1}, {"c", 3}};
    EXPECT_EQ(m.begin()->first.string(), "a");
}
