#pragma once

// x to the power k on four floats at once, for the tone mappings of the frame buffer and of
// saved images. The logarithm and exponential are our own polynomials; the intermediate
// k·ln x is carried in double precision, because a single-precision product loses up to
// |k·ln x| units in the last place of the result (dark pixels under a large gamma, and
// subnormal values, lie far out on that scale). Results are within one or two units in the
// last place of the correctly rounded power.
//
// Lanes: x > 0 gives x^k (0 once k·ln x < -104, +inf on overflow); x = 0 and x < 0 give 0
// (a renderer never means a negative light value, and a power of one is undefined);
// NaN stays NaN; +inf gives +inf. k must be positive and finite.

#include <emmintrin.h>

namespace app {

__m128 pow4(__m128 x, float k);

// One lane of pow4, for callers that have a single value.
float pow1(float x, float k);

} // namespace app
