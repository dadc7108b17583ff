#pragma once

// The render core's 4-lane vectors over SSE2 (the AVX build compiles the same code with
// VEX encodings). float4 holds four floats, int4 four 32-bit integers; comparisons give
// masks (a float4 whose lanes are all ones or all zeros) for select, any and all.
//
// rcp and rsqrt are the processor's estimates refined by one Newton-Raphson step; the
// geometry, transform and light code use them for every division and normalisation.
// The estimates differ between processor makers in the last bits, so results built on
// them are reproducible on one machine only to within a few ulp elsewhere.

#include "vorta_ns.h"

#include <emmintrin.h>

#include <cstdint>
#include <iosfwd>

namespace VORTA_NS::simd {

struct int4;

struct float4 {
    __m128 v;

    float4() noexcept : v(_mm_setzero_ps()) {}
    float4(__m128 x) noexcept : v(x) {}
    explicit float4(float s) noexcept : v(_mm_set1_ps(s)) {}
    float4(float a, float b, float c, float d) noexcept : v(_mm_setr_ps(a, b, c, d)) {}

    static float4 load(const float* p) noexcept { return _mm_load_ps(p); } // 16-byte aligned
    static float4 loadu(const float* p) noexcept { return _mm_loadu_ps(p); }
    void store(float* p) const noexcept { _mm_store_ps(p, v); }
    void storeu(float* p) const noexcept { _mm_storeu_ps(p, v); }

    operator __m128() const noexcept { return v; }

    float operator[](int i) const noexcept
    {
        alignas(16) float a[4];
        _mm_store_ps(a, v);
        return a[i & 3];
    }
    float x() const noexcept { return _mm_cvtss_f32(v); }
    float y() const noexcept { return (*this)[1]; }
    float z() const noexcept { return (*this)[2]; }
    float w() const noexcept { return (*this)[3]; }

    // clang-format off
    float4& operator+=(const float4& b) noexcept { v = _mm_add_ps(v, b.v); return *this; }
    float4& operator-=(const float4& b) noexcept { v = _mm_sub_ps(v, b.v); return *this; }
    float4& operator*=(const float4& b) noexcept { v = _mm_mul_ps(v, b.v); return *this; }
    float4& operator/=(const float4& b) noexcept { v = _mm_div_ps(v, b.v); return *this; }
    // clang-format on
};

struct int4 {
    __m128i v;

    int4() noexcept : v(_mm_setzero_si128()) {}
    int4(__m128i x) noexcept : v(x) {}
    explicit int4(std::int32_t s) noexcept : v(_mm_set1_epi32(s)) {}
    int4(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept : v(_mm_setr_epi32(a, b, c, d)) {}

    static int4 load(const std::int32_t* p) noexcept { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static int4 loadu(const std::int32_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    void store(std::int32_t* p) const noexcept { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    void storeu(std::int32_t* p) const noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

    operator __m128i() const noexcept { return v; }

    std::int32_t operator[](int i) const noexcept
    {
        alignas(16) std::int32_t a[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), v);
        return a[i & 3];
    }
};

// ---- float4 arithmetic ----------------------------------------------------------------

inline float4 operator+(const float4& a, const float4& b) noexcept { return _mm_add_ps(a, b); }
inline float4 operator-(const float4& a, const float4& b) noexcept { return _mm_sub_ps(a, b); }
inline float4 operator*(const float4& a, const float4& b) noexcept { return _mm_mul_ps(a, b); }
inline float4 operator/(const float4& a, const float4& b) noexcept { return _mm_div_ps(a, b); }
inline float4 operator*(const float4& a, float s) noexcept { return _mm_mul_ps(a, _mm_set1_ps(s)); }
inline float4 operator*(float s, const float4& a) noexcept { return _mm_mul_ps(_mm_set1_ps(s), a); }
inline float4 operator+(const float4& a, float s) noexcept { return _mm_add_ps(a, _mm_set1_ps(s)); }
inline float4 operator-(const float4& a, float s) noexcept { return _mm_sub_ps(a, _mm_set1_ps(s)); }
inline float4 operator-(const float4& a) noexcept { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }

inline float4 operator&(const float4& a, const float4& b) noexcept { return _mm_and_ps(a, b); }
inline float4 operator|(const float4& a, const float4& b) noexcept { return _mm_or_ps(a, b); }
inline float4 operator^(const float4& a, const float4& b) noexcept { return _mm_xor_ps(a, b); }
// a & ~b
inline float4 andnot(const float4& a, const float4& b) noexcept { return _mm_andnot_ps(b, a); }

// Comparisons: all-ones lanes where true. With a NaN operand only != is true.
inline float4 operator<(const float4& a, const float4& b) noexcept { return _mm_cmplt_ps(a, b); }
inline float4 operator<=(const float4& a, const float4& b) noexcept { return _mm_cmple_ps(a, b); }
inline float4 operator>(const float4& a, const float4& b) noexcept { return _mm_cmpgt_ps(a, b); }
inline float4 operator>=(const float4& a, const float4& b) noexcept { return _mm_cmpge_ps(a, b); }
inline float4 operator==(const float4& a, const float4& b) noexcept { return _mm_cmpeq_ps(a, b); }
inline float4 operator!=(const float4& a, const float4& b) noexcept { return _mm_cmpneq_ps(a, b); }

// One bit per lane, lane 0 in bit 0 (the sign bits).
inline int movemask(const float4& m) noexcept { return _mm_movemask_ps(m); }
inline bool any(const float4& m) noexcept { return movemask(m) != 0; }
inline bool all(const float4& m) noexcept { return movemask(m) == 0xf; }
inline bool none(const float4& m) noexcept { return movemask(m) == 0; }

// Per lane: mask ? a : b (the mask lanes are all ones or all zeros).
inline float4 select(const float4& mask, const float4& a, const float4& b) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// min/max return b in a lane where either operand is NaN (the SSE rule).
inline float4 min(const float4& a, const float4& b) noexcept { return _mm_min_ps(a, b); }
inline float4 max(const float4& a, const float4& b) noexcept { return _mm_max_ps(a, b); }
inline float4 clamp(const float4& x, const float4& lo, const float4& hi) noexcept { return min(max(x, lo), hi); }
inline float4 abs(const float4& a) noexcept { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
// a with the sign of b
inline float4 copysign(const float4& a, const float4& b) noexcept
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    return _mm_or_ps(_mm_andnot_ps(sign, a), _mm_and_ps(sign, b));
}
inline float4 sqrt(const float4& a) noexcept { return _mm_sqrt_ps(a); }
inline float4 madd(const float4& a, const float4& b, const float4& c) noexcept { return a * b + c; }

// The hardware estimates alone (about 12 bits).
inline float4 rcp_estimate(const float4& a) noexcept { return _mm_rcp_ps(a); }
inline float4 rsqrt_estimate(const float4& a) noexcept { return _mm_rsqrt_ps(a); }

// 1/a by one Newton step r := r·(2 - a·r), the same step as 2r - r²a but written so that
// r² cannot overflow or underflow (2r - r²a is off by a factor of 2 or infinite beyond
// |a| ≈ 1e19 either way). rcp(0) and rcp(±∞) are not numbers; callers guard them.
inline float4 rcp(const float4& a) noexcept
{
    const float4 r = rcp_estimate(a);
    return r * (float4(2.0f) - a * r);
}

// 1/√a: r := r·(1.5 - 0.5·a·r·r), evaluated left to right so that no intermediate leaves
// the float range. rsqrt(0) is not a number; callers guard zero.
inline float4 rsqrt(const float4& a) noexcept
{
    const float4 r = rsqrt_estimate(a);
    return r * (float4(1.5f) - float4(0.5f) * a * r * r);
}

// Lane permutation: result lane k = a[Ik].
template <int I0, int I1, int I2, int I3>
inline float4 shuffle(const float4& a) noexcept
{
    return _mm_shuffle_ps(a, a, _MM_SHUFFLE(I3, I2, I1, I0));
}
template <int I>
inline float4 broadcast(const float4& a) noexcept
{
    return shuffle<I, I, I, I>(a);
}

inline float reduce_add(const float4& a) noexcept
{
    const float4 s = a + shuffle<1, 0, 3, 2>(a);
    return (s + shuffle<2, 3, 0, 1>(s)).x();
}
inline float reduce_min(const float4& a) noexcept
{
    const float4 s = min(a, shuffle<1, 0, 3, 2>(a));
    return min(s, shuffle<2, 3, 0, 1>(s)).x();
}
inline float reduce_max(const float4& a) noexcept
{
    const float4 s = max(a, shuffle<1, 0, 3, 2>(a));
    return max(s, shuffle<2, 3, 0, 1>(s)).x();
}

// Three-component dot product and cross product of x, y, z (the fourth lane of the
// result of cross is 0 for finite input).
inline float dot3(const float4& a, const float4& b) noexcept
{
    const float4 p = a * b;
    return p.x() + p.y() + p.z();
}
inline float4 cross3(const float4& a, const float4& b) noexcept
{
    const float4 a_yzx = shuffle<1, 2, 0, 3>(a), b_yzx = shuffle<1, 2, 0, 3>(b);
    return shuffle<1, 2, 0, 3>(a * b_yzx - a_yzx * b);
}
// a / |a| over x, y, z with the refined reciprocal square root.
float4 normalize3(const float4& a) noexcept;

// Round to the nearest integer (ties to even) for |a| < 2^23; larger magnitudes are
// integers already and pass unchanged, as do NaN and infinities.
inline float4 round_nearest(const float4& a) noexcept
{
    const float4 two23(8388608.0f);
    const float4 mag = abs(a);
    const float4 r = copysign((mag + two23) - two23, a);
    return select(mag < two23, r, a);
}
inline float4 floor(const float4& a) noexcept
{
    const float4 r = round_nearest(a);
    return r - (float4(1.0f) & (r > a));
}

// ---- int4 ------------------------------------------------------------------------------

inline int4 operator+(const int4& a, const int4& b) noexcept { return _mm_add_epi32(a, b); }
inline int4 operator-(const int4& a, const int4& b) noexcept { return _mm_sub_epi32(a, b); }
inline int4 operator&(const int4& a, const int4& b) noexcept { return _mm_and_si128(a, b); }
inline int4 operator|(const int4& a, const int4& b) noexcept { return _mm_or_si128(a, b); }
inline int4 operator^(const int4& a, const int4& b) noexcept { return _mm_xor_si128(a, b); }
inline int4 operator<<(const int4& a, int n) noexcept { return _mm_slli_epi32(a, n); }
inline int4 operator>>(const int4& a, int n) noexcept { return _mm_srai_epi32(a, n); } // arithmetic
inline int4 srl(const int4& a, int n) noexcept { return _mm_srli_epi32(a, n); }        // logical
inline int4 operator==(const int4& a, const int4& b) noexcept { return _mm_cmpeq_epi32(a, b); }
inline int4 operator<(const int4& a, const int4& b) noexcept { return _mm_cmplt_epi32(a, b); }
inline int4 operator>(const int4& a, const int4& b) noexcept { return _mm_cmpgt_epi32(a, b); }
inline int4 select(const int4& mask, const int4& a, const int4& b) noexcept
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline int movemask(const int4& m) noexcept { return _mm_movemask_ps(_mm_castsi128_ps(m)); }
// SSE2 has no 32-bit signed min/max; these go through a compare.
inline int4 min(const int4& a, const int4& b) noexcept { return select(a < b, a, b); }
inline int4 max(const int4& a, const int4& b) noexcept { return select(a > b, a, b); }

// ---- conversions -----------------------------------------------------------------------

inline float4 to_float(const int4& a) noexcept { return _mm_cvtepi32_ps(a); }
// Rounds to nearest (the default rounding mode); out of range gives 0x80000000.
inline int4 to_int_round(const float4& a) noexcept { return _mm_cvtps_epi32(a); }
inline int4 to_int_trunc(const float4& a) noexcept { return _mm_cvttps_epi32(a); }
inline float4 as_float(const int4& a) noexcept { return _mm_castsi128_ps(a); }
inline int4 as_int(const float4& a) noexcept { return _mm_castps_si128(a); }

// ---- scalar forms of the refined estimates --------------------------------------------

inline float rcp(float a) noexcept
{
    const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(a)));
    return r * (2.0f - a * r);
}
inline float rsqrt(float a) noexcept
{
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(a)));
    return r * (1.5f - 0.5f * a * r * r);
}

// "(x, y, z, w)", so that test failures show the lanes.
void PrintTo(const float4& v, std::ostream* os);
void PrintTo(const int4& v, std::ostream* os);

} // namespace VORTA_NS::simd
