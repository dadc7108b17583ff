#include "app/core/edit/value_format.h"

#include <algorithm>
#include <cmath>

namespace app {

std::string make_value_format(double x, int max_decimals, int significant_digits)
{
    if (x == 0.0 || x == 1.0)
        return "%2.1lf";
    // The digit count below takes the logarithm as an integer: undefined for NaN and
    // infinities, which print the same whatever the precision.
    if (!std::isfinite(x))
        return "%.1lf";
    const double m = std::max(std::fabs(x), 1e-9);
    int n = significant_digits - static_cast<int>(std::log10(m));
    n = std::max(std::min(n, max_decimals - 1), 1);
    const bool large = x > 100000.0 || x < -100000.0;
    return "%." + std::to_string(n) + (large ? "le" : "lf");
}

} // namespace app
