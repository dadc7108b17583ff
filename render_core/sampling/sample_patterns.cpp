#include "sampling/sample_patterns.h"

#include <algorithm>
#include <numeric>

namespace VORTA_NS {

namespace {

constexpr float one_minus_epsilon = pcg32_t::one_minus_epsilon;

std::uint32_t reverse_bits(std::uint32_t v)
{
    v = (v << 16) | (v >> 16);
    v = ((v & 0x00ff00ffu) << 8) | ((v & 0xff00ff00u) >> 8);
    v = ((v & 0x0f0f0f0fu) << 4) | ((v & 0xf0f0f0f0u) >> 4);
    v = ((v & 0x33333333u) << 2) | ((v & 0xccccccccu) >> 2);
    v = ((v & 0x55555555u) << 1) | ((v & 0xaaaaaaaau) >> 1);
    return v;
}

float to_unit_24(std::uint32_t bits)
{
    return std::min(static_cast<float>(bits >> 8) * 0x1p-24f, one_minus_epsilon);
}

// Shuffles the points inside each group, then the groups among themselves. Both use the
// plain modulo draw (no rejection).
template <class T>
void shuffle_groups(T* out, std::uint64_t count, std::uint64_t n, pcg32_t& rng)
{
    for (std::uint64_t g = 0; g < n; ++g) {
        T* group = out + g * count;
        for (std::uint64_t j = 0; j < count; ++j)
            std::swap(group[j], group[j + rng.next_uint32() % (count - j)]);
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t other = i + rng.next_uint32() % (n - i);
        if (other != i)
            std::swap_ranges(out + i * count, out + (i + 1) * count, out + other * count);
    }
}

}  // namespace

void make_digit_permutations(std::uint8_t* out, pcg32_t& rng)
{
    std::uint8_t* p = out;
    for (std::uint8_t base : {2, 3, 5}) {
        std::iota(p, p + base, std::uint8_t{0});
        VORTA_NS::shuffle(p, p + base, rng);
        p += base;
    }
}

float radical_inverse_2(std::uint32_t i, std::uint32_t scramble)
{
    return to_unit_24(reverse_bits(i) ^ scramble);
}

float sobol_2(std::uint32_t i, std::uint32_t scramble)
{
    std::uint32_t g = scramble;
    for (std::uint32_t v = 0x80000000u; i != 0; i >>= 1, v ^= v >> 1) {
        if (i & 1u)
            g ^= v;
    }
    return to_unit_24(g);
}

float permuted_radical_inverse(std::uint32_t base, std::uint64_t i, const std::uint8_t* perm)
{
    // value = b^-k · (D + p[0]·(1/b)/(1 − 1/b)), D the k digits of i reversed and permuted.
    const double inv_base = 1.0 / base;
    std::uint64_t digits = 0;
    double inv_base_k = 1.0;
    for (; i != 0; i /= base) {
        digits = digits * base + perm[i % base];
        inv_base_k *= inv_base;
    }
    const double tail = perm[0] * inv_base / (1.0 - inv_base);
    const auto value = static_cast<float>(inv_base_k * (static_cast<double>(digits) + tail));
    return std::min(value, one_minus_epsilon);
}

void make_sample_pattern(std::uint64_t count, std::uint64_t n, math::vec2f* out, pcg32_t& rng)
{
    const std::uint32_t s0 = rng.next_uint32();
    const std::uint32_t s1 = rng.next_uint32();
    const std::uint64_t total = count * n;
    for (std::uint64_t i = 0; i < total; ++i) {
        const auto i32 = static_cast<std::uint32_t>(i);
        out[i] = {radical_inverse_2(i32, s0), sobol_2(i32, s1)};
    }
    shuffle_groups(out, count, n, rng);
}

void make_sample_pattern_1d(std::uint64_t count, std::uint64_t n, float* out, pcg32_t& rng)
{
    const std::uint32_t s0 = rng.next_uint32();
    const std::uint64_t total = count * n;
    for (std::uint64_t i = 0; i < total; ++i)
        out[i] = radical_inverse_2(static_cast<std::uint32_t>(i), s0);
    shuffle_groups(out, count, n, rng);
}

void make_sample_pattern_3d(std::uint64_t count, std::uint64_t n, math::vec4f* out, pcg32_t& rng)
{
    std::uint8_t perm[digit_permutation_bytes];
    make_digit_permutations(perm, rng);
    const std::uint8_t* p2 = perm;
    const std::uint8_t* p3 = perm + 2;
    const std::uint8_t* p5 = perm + 5;
    const std::uint64_t total = count * n;
    for (std::uint64_t i = 0; i < total; ++i) {
        const float z = permuted_radical_inverse(5, i, p5);
        out[i] = {permuted_radical_inverse(2, i, p2), permuted_radical_inverse(3, i, p3), z, z};
    }
    shuffle_groups(out, count, n, rng);
}

}  // namespace VORTA_NS
