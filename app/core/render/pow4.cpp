#include "app/core/render/pow4.h"

#include <cfloat>
#include <initializer_list>
#include <limits>

namespace app {
namespace {

// ln of two doubles m in [sqrt(1/2), sqrt(2)]: with s = (m - 1) / (m + 1), ln m is
// 2 atanh s = 2s (1 + s²/3 + s⁴/5 + …); |s| <= 0.1716 keeps the series' tail below 1e-13.
__m128d log_mantissa(__m128d m)
{
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d s = _mm_div_pd(_mm_sub_pd(m, one), _mm_add_pd(m, one));
    const __m128d s2 = _mm_mul_pd(s, s);
    __m128d p = _mm_set1_pd(1.0 / 15.0);
    for (const double c : {1.0 / 13.0, 1.0 / 11.0, 1.0 / 9.0, 1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0})
        p = _mm_add_pd(_mm_mul_pd(p, s2), _mm_set1_pd(c));
    return _mm_mul_pd(_mm_add_pd(s, s), p);
}

// e^y of two doubles already limited to [-110, 89]: y = n ln 2 + r with |r| <= ln 2 / 2,
// e^r by its Taylor series to r^11 (tail below 1e-14), times 2^n built in the exponent bits.
__m128d exp_lanes(__m128d y)
{
    const __m128d ln2_hi = _mm_set1_pd(6.93147180369123816490e-01);
    const __m128d ln2_lo = _mm_set1_pd(1.90821492927058770002e-10);
    const __m128i n = _mm_cvtpd_epi32(_mm_mul_pd(y, _mm_set1_pd(1.44269504088896338700)));
    const __m128d nd = _mm_cvtepi32_pd(n);
    const __m128d r = _mm_sub_pd(_mm_sub_pd(y, _mm_mul_pd(nd, ln2_hi)), _mm_mul_pd(nd, ln2_lo));
    double factorial = 39916800.0; // 11!
    __m128d p = _mm_set1_pd(1.0 / factorial);
    for (int i = 10; i >= 0; --i) {
        factorial /= double(i + 1);
        p = _mm_add_pd(_mm_mul_pd(p, r), _mm_set1_pd(1.0 / factorial));
    }
    // n + 1023 in the low half of each 64-bit lane, shifted into the exponent field.
    const __m128i biased = _mm_add_epi32(n, _mm_set1_epi32(1023));
    const __m128i wide = _mm_unpacklo_epi32(biased, _mm_setzero_si128());
    return _mm_mul_pd(p, _mm_castsi128_pd(_mm_slli_epi64(wide, 52)));
}

// k ln x, then e^(k ln x), on two lanes given as mantissa and exponent; lanes whose power
// lies below e^-104 become 0.
__m128d pow_lanes(__m128d mantissa, __m128d exponent, double k)
{
    const __m128d ln_x = _mm_add_pd(_mm_mul_pd(exponent, _mm_set1_pd(0.69314718055994530942)), log_mantissa(mantissa));
    const __m128d y = _mm_mul_pd(_mm_set1_pd(k), ln_x);
    const __m128d limited = _mm_max_pd(_mm_min_pd(y, _mm_set1_pd(89.0)), _mm_set1_pd(-110.0));
    const __m128d underflow = _mm_cmplt_pd(y, _mm_set1_pd(-104.0));
    return _mm_andnot_pd(underflow, exp_lanes(limited));
}

} // namespace

__m128 pow4(__m128 x, float k)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 positive = _mm_cmpgt_ps(x, zero);  // false for NaN
    const __m128 is_nan = _mm_cmpunord_ps(x, x);
    const __m128 is_infinite = _mm_cmpeq_ps(x, infinity);

    // Subnormals are scaled into the normal range first, and their exponent corrected.
    const __m128 subnormal = _mm_cmplt_ps(x, _mm_set1_ps(FLT_MIN));
    const __m128 scaled = _mm_or_ps(_mm_andnot_ps(subnormal, x), _mm_and_ps(subnormal, _mm_mul_ps(x, _mm_set1_ps(33554432.0f))));
    const __m128i bits = _mm_castps_si128(scaled);
    __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
    exponent = _mm_sub_epi32(exponent, _mm_and_si128(_mm_castps_si128(subnormal), _mm_set1_epi32(25)));
    __m128 mantissa = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    // The mantissa split: [1, 2) becomes [sqrt(1/2), sqrt(2)] so that ln m stays small.
    const __m128 large = _mm_cmpgt_ps(mantissa, _mm_set1_ps(1.41421356f));
    mantissa = _mm_or_ps(_mm_andnot_ps(large, mantissa), _mm_and_ps(large, _mm_mul_ps(mantissa, _mm_set1_ps(0.5f))));
    exponent = _mm_sub_epi32(exponent, _mm_castps_si128(large)); // a true mask is -1

    const __m128d low = pow_lanes(_mm_cvtps_pd(mantissa), _mm_cvtepi32_pd(exponent), k);
    const __m128d high = pow_lanes(_mm_cvtps_pd(_mm_movehl_ps(mantissa, mantissa)),
                                   _mm_cvtepi32_pd(_mm_shuffle_epi32(exponent, 0xEE)), k);
    const __m128 power = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));

    const __m128 finite_positive = _mm_andnot_ps(is_infinite, positive);
    return _mm_or_ps(_mm_or_ps(_mm_and_ps(finite_positive, power), _mm_and_ps(is_infinite, infinity)),
                     _mm_and_ps(is_nan, x));
}

float pow1(float x, float k)
{
    return _mm_cvtss_f32(pow4(_mm_set1_ps(x), k));
}

} // namespace app
