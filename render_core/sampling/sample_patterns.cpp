#include "sampling/sample_patterns.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <numeric>
#include <type_traits>
#include <vector>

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

float to_unit_24(std::uint32_t bits) { return std::min(static_cast<float>(bits >> 8) * 0x1p-24f, one_minus_epsilon); }

// Patterns of fewer points are made on the calling thread.
constexpr std::uint64_t parallel_points = std::uint64_t(1) << 14;

// Shuffles the points of the groups [first, last): each group draws one value per point.
template <class T>
void shuffle_within_groups(T* out, std::uint64_t count, std::uint64_t first, std::uint64_t last, pcg32_t& rng)
{
    for (std::uint64_t g = first; g < last; ++g) {
        T* group = out + g * count;
        for (std::uint64_t j = 0; j < count; ++j)
            std::swap(group[j], group[j + rng.next_uint32() % (count - j)]);
    }
}

// Shuffles the points inside each group, then the groups among themselves. Both use the
// plain modulo draw (no rejection), so every group's draws start at a known place in the
// sequence: large patterns shuffle their groups in parallel, each block of groups from the
// generator advanced to its first draw.
template <class T>
void shuffle_groups(T* out, std::uint64_t count, std::uint64_t n, pcg32_t& rng)
{
    if (count * n < parallel_points) {
        shuffle_within_groups(out, count, 0, n, rng);
    } else {
        const pcg32_t start = rng;
        const std::uint64_t groups_per_task = std::max<std::uint64_t>(1, 4096 / std::max<std::uint64_t>(count, 1));
        tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, n, groups_per_task),
                          [&](const tbb::blocked_range<std::uint64_t>& r) {
                              pcg32_t block = start;
                              block.advance(r.begin() * count);
                              shuffle_within_groups(out, count, r.begin(), r.end(), block);
                          });
        rng.advance(count * n);
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t other = i + rng.next_uint32() % (n - i);
        if (other != i)
            std::swap_ranges(out + i * count, out + (i + 1) * count, out + other * count);
    }
}

} // namespace

void make_digit_permutations(std::uint8_t* out, pcg32_t& rng)
{
    std::uint8_t* p = out;
    for (std::uint8_t base : {2, 3, 5}) {
        std::iota(p, p + base, std::uint8_t{0});
        VORTA_NS::shuffle(p, p + base, rng);
        p += base;
    }
}

float radical_inverse_2(std::uint32_t i, std::uint32_t scramble) { return to_unit_24(reverse_bits(i) ^ scramble); }

float sobol_2(std::uint32_t i, std::uint32_t scramble)
{
    std::uint32_t g = scramble;
    for (std::uint32_t v = 0x80000000u; i != 0; i >>= 1, v ^= v >> 1) {
        if (i & 1u)
            g ^= v;
    }
    return to_unit_24(g);
}

namespace {

// The radical inverse, for a base given at run time or as a constant: with the base known
// to the compiler its divisions become multiplications, which the per-pass patterns of the
// 3-D values depend on.
template <class Base>
float radical_inverse_permuted(Base base, std::uint64_t i, const std::uint8_t* perm)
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

template <std::uint32_t base>
float permuted_radical_inverse_in(std::uint64_t i, const std::uint8_t* perm)
{
    return radical_inverse_permuted(std::integral_constant<std::uint32_t, base>{}, i, perm);
}

} // namespace

float permuted_radical_inverse(std::uint32_t base, std::uint64_t i, const std::uint8_t* perm)
{
    switch (base) {
    case 2:
        return permuted_radical_inverse_in<2>(i, perm);
    case 3:
        return permuted_radical_inverse_in<3>(i, perm);
    case 5:
        return permuted_radical_inverse_in<5>(i, perm);
    }
    return radical_inverse_permuted(base, i, perm);
}

namespace {

// What one pattern draws from the generator before its points, and its points.
struct scramble_1d_t {
    std::uint32_t s0;
    explicit scramble_1d_t(pcg32_t& rng) : s0(rng.next_uint32()) {}
    float point(std::uint64_t i) const { return radical_inverse_2(static_cast<std::uint32_t>(i), s0); }
};

struct scramble_2d_t {
    std::uint32_t s0, s1;
    explicit scramble_2d_t(pcg32_t& rng) : s0(rng.next_uint32()), s1(rng.next_uint32()) {}
    math::vec2f point(std::uint64_t i) const
    {
        const auto i32 = static_cast<std::uint32_t>(i);
        return {radical_inverse_2(i32, s0), sobol_2(i32, s1)};
    }
};

struct scramble_3d_t {
    std::uint8_t perm[digit_permutation_bytes];
    explicit scramble_3d_t(pcg32_t& rng) { make_digit_permutations(perm, rng); }
    math::vec4f point(std::uint64_t i) const
    {
        const float z = permuted_radical_inverse_in<5>(i, perm + 5);
        return {permuted_radical_inverse_in<2>(i, perm), permuted_radical_inverse_in<3>(i, perm + 2), z, z};
    }
};

// The generator's draws in shuffle_groups: one per point, then one per group.
std::uint64_t shuffle_draws(std::uint64_t count, std::uint64_t n) { return count * n + n; }

// The points of a pattern before its shuffles; they depend on their index alone.
template <class Scramble, class T>
void write_points(const Scramble& scramble, std::uint64_t total, T* out)
{
    if (total < parallel_points) {
        for (std::uint64_t i = 0; i < total; ++i)
            out[i] = scramble.point(i);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, total, 4096),
                      [&](const tbb::blocked_range<std::uint64_t>& r) {
                          for (std::uint64_t i = r.begin(); i != r.end(); ++i)
                              out[i] = scramble.point(i);
                      });
}

template <class Scramble, class T>
void make_pattern(std::uint64_t count, std::uint64_t n, T* out, pcg32_t& rng)
{
    const Scramble scramble(rng);
    write_points(scramble, count * n, out);
    shuffle_groups(out, count, n, rng);
}

// A pattern of a batch: its scramble is drawn now and the generator jumped over its
// shuffles; the job makes its points and shuffles them from the state they start at.
template <class Scramble, class T>
std::function<void()> pattern_job(std::uint64_t count, std::uint64_t n, T* out, pcg32_t& rng)
{
    const Scramble scramble(rng);
    const pcg32_t shuffle_start = rng;
    rng.advance(shuffle_draws(count, n));
    return [=] {
        pcg32_t shuffle = shuffle_start;
        write_points(scramble, count * n, out);
        shuffle_groups(out, count, n, shuffle);
    };
}

template <class T>
void make_patterns(std::uint64_t dimensions, std::uint64_t count, std::uint64_t n, T* out, pcg32_t& rng)
{
    sample_pattern_batch_t batch;
    for (std::uint64_t d = 0; d < dimensions; ++d)
        batch.add(count, n, out + d * count * n, rng);
    batch.make();
}

} // namespace

void make_sample_pattern(std::uint64_t count, std::uint64_t n, math::vec2f* out, pcg32_t& rng)
{
    make_pattern<scramble_2d_t>(count, n, out, rng);
}

void make_sample_pattern_1d(std::uint64_t count, std::uint64_t n, float* out, pcg32_t& rng)
{
    make_pattern<scramble_1d_t>(count, n, out, rng);
}

void make_sample_pattern_3d(std::uint64_t count, std::uint64_t n, math::vec4f* out, pcg32_t& rng)
{
    make_pattern<scramble_3d_t>(count, n, out, rng);
}

void sample_pattern_batch_t::add(std::uint64_t count, std::uint64_t n, math::vec2f* out, pcg32_t& rng)
{
    m_jobs.push_back(pattern_job<scramble_2d_t>(count, n, out, rng));
}

void sample_pattern_batch_t::add(std::uint64_t count, std::uint64_t n, float* out, pcg32_t& rng)
{
    m_jobs.push_back(pattern_job<scramble_1d_t>(count, n, out, rng));
}

void sample_pattern_batch_t::add(std::uint64_t count, std::uint64_t n, math::vec4f* out, pcg32_t& rng)
{
    m_jobs.push_back(pattern_job<scramble_3d_t>(count, n, out, rng));
}

// Large patterns are themselves made in parallel blocks (write_points, shuffle_groups),
// nested inside this loop.
void sample_pattern_batch_t::make()
{
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, m_jobs.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i)
                              m_jobs[i]();
                      });
    m_jobs.clear();
}

void make_sample_patterns(std::uint64_t dimensions, std::uint64_t count, std::uint64_t n, math::vec2f* out,
                          pcg32_t& rng)
{
    make_patterns(dimensions, count, n, out, rng);
}

void make_sample_patterns_1d(std::uint64_t dimensions, std::uint64_t count, std::uint64_t n, float* out, pcg32_t& rng)
{
    make_patterns(dimensions, count, n, out, rng);
}

void make_sample_patterns_3d(std::uint64_t dimensions, std::uint64_t count, std::uint64_t n, math::vec4f* out,
                             pcg32_t& rng)
{
    make_patterns(dimensions, count, n, out, rng);
}

} // namespace VORTA_NS
