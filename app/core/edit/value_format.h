#pragma once

#include <string>

namespace app {

// The printf format (for a double) with which a parameter widget shows `x`: about
// `significant_digits` significant digits, between 1 and `max_decimals` - 1 decimals,
// exponent notation beyond ±100000; "%2.1lf" for exactly 0 and 1, "%.1lf" for a value
// that is not finite.
std::string make_value_format(double x, int max_decimals, int significant_digits);

} // namespace app
