#include "math/sincos_reduce.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace VORTA_NS::math {

using simd::float4;

namespace {

// π/2 in three pieces whose leading ones have trailing zero bits, so that k·piece is exact
// for the k the small-argument paths see, and the fourth piece of the 128·π/2 path.
constexpr float pio2_1 = 1.5707855e+00f;
constexpr float pio2_2 = 1.0804273e-05f;
constexpr float pio2_3 = 6.0770944e-11f;
constexpr float pio2_3t = 6.1232343e-17f;
constexpr float two_over_pi = 0.63661975f;

// Bits 1…320 after the binary point of 2/π, most significant first (the last word pads).
constexpr std::uint64_t two_over_pi_bits[5] = {
    0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull, 0xfe5163abdebbc561ull, 0,
};

// 64 bits of 2/π starting at bit `pos` (1-based), bit `pos` the most significant.
std::uint64_t two_over_pi_window(int pos) noexcept
{
    const int w = (pos - 1) / 64, o = (pos - 1) % 64;
    const std::uint64_t hi = two_over_pi_bits[w] << o;
    return o ? hi | (two_over_pi_bits[w + 1] >> (64 - o)) : hi;
}

// A 192-bit unsigned integer, limb 0 least significant.
struct u192 {
    std::uint64_t l[3] = {0, 0, 0};

    int bit(int i) const noexcept { return i >= 192 ? 0 : int((l[i / 64] >> (i % 64)) & 1); }

    u192 low_bits(int n) const noexcept
    {
        u192 r;
        for (int j = 0; j < 3; ++j) {
            if (n >= 64 * (j + 1))
                r.l[j] = l[j];
            else if (n > 64 * j)
                r.l[j] = l[j] & ((std::uint64_t(1) << (n - 64 * j)) - 1);
        }
        return r;
    }

    double to_double() const noexcept
    {
        return std::ldexp(double(l[2]), 128) + std::ldexp(double(l[1]), 64) + double(l[0]);
    }
};

// 2^n - a for a < 2^n, n < 192.
u192 complement(const u192& a, int n) noexcept
{
    u192 p;
    p.l[n / 64] = std::uint64_t(1) << (n % 64);
    u192 r;
    unsigned borrow = 0;
    for (int j = 0; j < 3; ++j) {
        const unsigned __int128 d = (unsigned __int128)p.l[j] - a.l[j] - borrow;
        r.l[j] = std::uint64_t(d);
        borrow = unsigned(d >> 127);
    }
    return r;
}

} // namespace

// Payne-Hanek: x = m·2^e with an integer m < 2^24; x·2/π = Σ m·b_i·2^(e-i). Terms with
// e - i ≥ 2 are multiples of 4 and drop out of k mod 4, so a 128-bit window of 2/π from
// bit s = max(1, e - 1) gives the quadrant and a fraction accurate far beyond a float's
// closest approach to a multiple of π/2.
double rem_pio2(float x, int& quadrant) noexcept
{
    quadrant = 0;
    if (!std::isfinite(x))
        return std::numeric_limits<double>::quiet_NaN();
    const double sign = std::signbit(x) ? -1.0 : 1.0;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(std::fabs(x));
    if (bits == 0)
        return double(x);
    const int biased = int(bits >> 23);
    const std::uint64_t m = biased ? (bits & 0x7fffff) | 0x800000 : bits;
    const int e = (biased ? biased : 1) - 150;

    const int s = std::max(1, e - 1);
    const std::uint64_t w_hi = two_over_pi_window(s), w_lo = two_over_pi_window(s + 64);
    const unsigned __int128 a = (unsigned __int128)m * w_lo, b = (unsigned __int128)m * w_hi;
    u192 p;
    p.l[0] = std::uint64_t(a);
    const unsigned __int128 mid = (a >> 64) + std::uint64_t(b);
    p.l[1] = std::uint64_t(mid);
    p.l[2] = std::uint64_t(b >> 64) + std::uint64_t(mid >> 64);

    // x·2/π ≡ p·2^-sh (mod 4).
    const int sh = s + 127 - e;
    int k = p.bit(sh) | (p.bit(sh + 1) << 1);
    double frac;
    if (sh >= 192) {
        frac = std::ldexp(p.to_double(), -sh);
    } else {
        const u192 f = p.low_bits(sh);
        if (f.bit(sh - 1)) { // fraction ≥ 1/2: round k up, the remainder turns negative
            ++k;
            frac = -std::ldexp(complement(f, sh).to_double(), -sh);
        } else {
            frac = std::ldexp(f.to_double(), -sh);
        }
    }
    quadrant = k & 3;
    return sign * frac * 1.5707963267948966;
}

reduced_angle_t sincos_reduce(const float4& x) noexcept
{
    if (simd::all(x <= float4(0.7853982f)))
        return {x, float4()};

    if (simd::all(x <= float4(1.5707964f))) {
        const float4 above = x > float4(0.7853982f);
        const float4 r = ((x - float4(pio2_1)) - float4(pio2_2)) - float4(pio2_3);
        return {simd::select(above, r, x), float4(1.0f) & above};
    }

    if (simd::all(x <= float4(201.06194f))) {
        const float4 k = simd::round_nearest(x * float4(two_over_pi));
        const simd::int4 q = simd::to_int_trunc(k) & simd::int4(3);
        float4 r;
        if (simd::all(x <= float4(62.831852f))) {
            r = ((x - k * float4(pio2_1)) - k * float4(pio2_2)) - k * float4(pio2_3);
        } else {
            const float4 a = (x - k * float4(pio2_1)) - k * float4(pio2_2);
            const float4 e = k * float4(pio2_3);
            r = (a - e) - (k * float4(pio2_3t) - ((a - (a - e)) - e));
        }
        return {r, simd::to_float(q)};
    }

    alignas(16) float in[4], r[4], q[4];
    x.store(in);
    for (int i = 0; i < 4; ++i) {
        int quadrant;
        r[i] = float(rem_pio2(in[i], quadrant));
        q[i] = float(quadrant);
    }
    return {float4::load(r), float4::load(q)};
}

} // namespace VORTA_NS::math
