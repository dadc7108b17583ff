/*
 * Checks the printf format that make_value_format picks for a value: fewer decimals as the
 * magnitude grows, exponent form for large values, a floor below which tiny values all format
 * alike, and one decimal for NaN and infinities.
 */
#include "app/core/edit/value_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ValueFormat, WidgetPrecisionFollowsMagnitude)
{
    struct row_t {
        double x;
        const char* format;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // With arguments 4 and 3: 0.5 gets three decimals, 12.34 two and 1234.5 one. 250000 switches
    // to exponent form while exactly ±100000 stays fixed.
    const row_t rows[] = {
        {0.0, "%2.1lf"},
        {1.0, "%2.1lf"},
        {0.5, "%.3lf"},
        {12.34, "%.2lf"},
        {1234.5, "%.1lf"},
        {0.001, "%.3lf"}, // six significant decimals wanted, three allowed
        {250000.0, "%.1le"},
        {-250000.0, "%.1le"},
        {-100000.0, "%.1lf"}, // the exponent limit is strict
        {100000.0, "%.1lf"},
        {-0.5, "%.3lf"},
        {1e-12, "%.3lf"},
        {std::nan(""), "%.1lf"},
        {inf, "%.1lf"},
        {-inf, "%.1lf"},
    };
    for (const row_t& r : rows)
        EXPECT_EQ(app::make_value_format(r.x, 4, 3), r.format) << r.x;
}

TEST(ValueFormat, TinyValuesFormatLikeTheFloor)
{
    // Below 1e-9 the format stops changing, so 1e-12 formats like 1e-9, here with 11 decimals when
    // the second argument is 12.
    EXPECT_EQ(app::make_value_format(1e-12, 12, 3), app::make_value_format(1e-9, 12, 3));
    EXPECT_EQ(app::make_value_format(1e-9, 12, 3), "%.11lf");
    // Never fewer than one decimal, however large the value.
    EXPECT_EQ(app::make_value_format(5e12, 4, 3), "%.1le");
}

} // namespace
