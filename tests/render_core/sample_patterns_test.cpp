#include "sampling/sample_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

using namespace VORTA_NS;

namespace {

// Halton sequence by the textbook digit loop, in double precision.
double halton(std::uint32_t base, std::uint64_t i)
{
    double f = 1.0, r = 0.0;
    for (; i != 0; i /= base) {
        f /= base;
        r += f * static_cast<double>(i % base);
    }
    return r;
}

bool in_unit_range(float v) { return v >= 0.0f && v <= pcg32_t::one_minus_epsilon; }

}  // namespace

TEST(SamplePattern, TwoDimensionalPatternHasOnePointInEveryElementaryInterval)
{
    pcg32_t rng;
    rng.seed_index(5);
    std::vector<math::vec2f> pts(256);
    make_sample_pattern(256, 1, pts.data(), rng);

    // Every box of shape 2^-a × 2^-(8−a) aligned to its own size holds exactly one point.
    for (int a = 0; a <= 8; ++a) {
        const int nx = 1 << a, ny = 1 << (8 - a);
        std::vector<int> hits(256, 0);
        for (const auto& p : pts) {
            ASSERT_TRUE(in_unit_range(p.x) && in_unit_range(p.y));
            const int cx = static_cast<int>(p.x * nx), cy = static_cast<int>(p.y * ny);
            ++hits[cy * nx + cx];
        }
        for (int h : hits)
            ASSERT_EQ(h, 1) << "interval shape 1/" << nx << " x 1/" << ny;
    }
}

TEST(SamplePattern, ShufflesKeepGroupsWholeAndStartFromTheScrambledSequence)
{
    constexpr std::uint64_t count = 4, n = 16;
    pcg32_t rng;
    rng.seed_index(9);
    pcg32_t copy = rng;
    const std::uint32_t s0 = copy.next_uint32(), s1 = copy.next_uint32();

    // The unshuffled point i is (radical inverse of i ^ s0, Sobol' of i ^ s1); point 0 is
    // the two scrambles themselves.
    EXPECT_EQ(radical_inverse_2(0, s0), static_cast<float>(s0 >> 8) * 0x1p-24f);
    EXPECT_EQ(sobol_2(0, s1), static_cast<float>(s1 >> 8) * 0x1p-24f);

    std::vector<math::vec2f> pts(count * n);
    make_sample_pattern(count, n, pts.data(), rng);

    auto key = [](const math::vec2f& p) { return std::pair(p.x, p.y); };
    std::multiset<std::set<std::pair<float, float>>> before, after;
    for (std::uint64_t g = 0; g < n; ++g) {
        std::set<std::pair<float, float>> in, out;
        for (std::uint64_t j = 0; j < count; ++j) {
            const auto i = static_cast<std::uint32_t>(g * count + j);
            in.insert({radical_inverse_2(i, s0), sobol_2(i, s1)});
            out.insert(key(pts[g * count + j]));
        }
        before.insert(in);
        after.insert(out);
    }
    EXPECT_EQ(before, after);

    // Something moved: the shuffles are not the identity.
    bool moved = false;
    for (std::uint64_t i = 0; i < pts.size(); ++i)
        moved |= key(pts[i]) != std::pair(radical_inverse_2(static_cast<std::uint32_t>(i), s0),
                                          sobol_2(static_cast<std::uint32_t>(i), s1));
    EXPECT_TRUE(moved);
}

TEST(SamplePattern, SecondSobolDimensionUnscrambled)
{
    // Direction numbers of the second dimension: 1/2, 3/4, 5/8, 15/16 (Pascal's triangle
    // mod 2), combined by xor over the bits of i.
    const float expected[] = {0.0f, 0.5f, 0.75f, 0.25f, 0.625f, 0.125f, 0.375f, 0.875f, 0.9375f};
    for (std::uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(sobol_2(i, 0), expected[i]) << "i = " << i;
}

TEST(SamplePattern, OneDimensionalPatternStratifiesAndIsDeterministic)
{
    pcg32_t a, b;
    a.seed_index(2);
    b.seed_index(2);
    std::vector<float> x(64 * 4), y(64 * 4);
    make_sample_pattern_1d(64, 4, x.data(), a);
    make_sample_pattern_1d(64, 4, y.data(), b);
    EXPECT_EQ(x, y);
    EXPECT_EQ(a.state(), b.state());

    std::vector<int> hits(256, 0);
    for (float v : x) {
        ASSERT_TRUE(in_unit_range(v));
        ++hits[static_cast<int>(v * 256)];
    }
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));

    // A different generator state gives a different scramble.
    std::vector<float> z(64 * 4);
    make_sample_pattern_1d(64, 4, z.data(), a);
    EXPECT_NE(x, z);
}

TEST(SamplePattern, PermutedRadicalInverseWithIdentityIsHalton)
{
    const std::uint8_t identity[] = {0, 1, 2, 3, 4};
    for (std::uint32_t base : {2u, 3u, 5u})
        for (std::uint64_t i = 0; i < 5000; ++i)
            ASSERT_NEAR(permuted_radical_inverse(base, i, identity), halton(base, i), 1e-6)
                << "base " << base << ", i " << i;
}

TEST(SamplePattern, PermutedRadicalInverseAppendsThePermutedZeroTail)
{
    struct Case {
        std::uint32_t base;
        std::array<std::uint8_t, 5> perm;
        std::uint64_t i;
        double expected;
    };
    const Case cases[] = {
        {3, {2, 0, 1}, 0, 1.0},            // 0.222…₃ = 1, capped below 1
        {3, {2, 0, 1}, 1, 1.0 / 3.0},      // 0.0222…₃
        {3, {1, 2, 0}, 2, 1.0 / 6.0},      // digit 2 → 0, then the tail 0.0111…₃
        {2, {1, 0}, 2, 0.75},              // 2 = 10₂ → 0.01₂ → 0.10₂, then the tail of 1s
        {5, {0, 4, 3, 2, 1}, 7, 0.76},     // 7 = 12₅ → 0.21₅ → 0.34₅ = 19/25
    };
    for (const auto& c : cases) {
        const double want = std::min(c.expected, static_cast<double>(pcg32_t::one_minus_epsilon));
        EXPECT_NEAR(permuted_radical_inverse(c.base, c.i, c.perm.data()), want, 1e-6)
            << "base " << c.base << ", i " << c.i;
    }
}

TEST(SamplePattern, ThreeDimensionalPatternStartsAtThePermutedOrigin)
{
    pcg32_t rng;
    rng.seed_index(4);
    pcg32_t copy = rng;
    std::uint8_t perm[digit_permutation_bytes];
    make_digit_permutations(perm, copy);

    math::vec4f p;
    make_sample_pattern_3d(1, 1, &p, rng);
    const float cap = pcg32_t::one_minus_epsilon;
    EXPECT_FLOAT_EQ(p.x, std::min<float>(perm[0], cap));
    EXPECT_FLOAT_EQ(p.y, std::min(perm[2] / 2.0f, cap));
    EXPECT_FLOAT_EQ(p.z, std::min(perm[5] / 4.0f, cap));
    EXPECT_EQ(p.w, p.z);

    std::vector<math::vec4f> pts(8 * 27);
    make_sample_pattern_3d(8, 27, pts.data(), rng);
    for (const auto& q : pts) {
        ASSERT_TRUE(in_unit_range(q.x) && in_unit_range(q.y) && in_unit_range(q.z));
        ASSERT_EQ(q.w, q.z);
    }
}

TEST(SamplePattern, DigitPermutationsArePermutationsAndVary)
{
    pcg32_t rng;
    rng.seed_index(21);
    std::set<std::vector<std::uint8_t>> seen;
    for (int round = 0; round < 50; ++round) {
        std::uint8_t perm[digit_permutation_bytes];
        make_digit_permutations(perm, rng);
        std::vector<std::uint8_t> all(perm, perm + digit_permutation_bytes);
        for (auto [first, base] : {std::pair{0, 2}, {2, 3}, {5, 5}}) {
            std::vector<std::uint8_t> p(perm + first, perm + first + base);
            std::sort(p.begin(), p.end());
            for (int d = 0; d < base; ++d)
                ASSERT_EQ(p[d], d);
        }
        seen.insert(all);
    }
    EXPECT_GT(seen.size(), 20u);  // 2·6·120 possible triples
}

TEST(SamplePattern, StandardShuffleIsADeterministicPermutation)
{
    std::vector<std::uint32_t> a(1000), b(1000);
    std::iota(a.begin(), a.end(), 0u);
    b = a;
    pcg32_t ra, rb;
    ra.seed_index(8);
    rb.seed_index(8);
    VORTA_NS::shuffle(a.begin(), a.end(), ra);
    VORTA_NS::shuffle(b.begin(), b.end(), rb);
    EXPECT_EQ(a, b);
    std::vector<std::uint32_t> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (std::uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(sorted[i], i);
    EXPECT_NE(a, sorted);

    // m − 1 draws for m elements when no draw is rejected; the first swap partner of
    // element 1 is the draw in [0, 1], the output's low bit.
    std::vector<int> two = {10, 20};
    pcg32_t r, check;
    r.seed_index(1);
    check.seed_index(1);
    VORTA_NS::shuffle(two.begin(), two.end(), r);
    const bool swapped = (check.next_uint32() & 1u) == 0;
    const std::vector<int> expected = swapped ? std::vector<int>{20, 10} : std::vector<int>{10, 20};
    EXPECT_EQ(two, expected);
    EXPECT_EQ(r.state(), check.state());
}

namespace {

// The 1-D pattern as its recipe says, one draw after another: the scrambled radical
// inverse, each group shuffled in place, then the groups shuffled among themselves.
std::vector<float> serial_pattern_1d(std::uint64_t count, std::uint64_t n, pcg32_t& rng)
{
    const std::uint32_t s0 = rng.next_uint32();
    std::vector<float> out(count * n);
    for (std::uint64_t i = 0; i < out.size(); ++i)
        out[i] = radical_inverse_2(static_cast<std::uint32_t>(i), s0);
    for (std::uint64_t g = 0; g < n; ++g)
        for (std::uint64_t j = 0; j < count; ++j)
            std::swap(out[g * count + j], out[g * count + j + rng.next_uint32() % (count - j)]);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t other = i + rng.next_uint32() % (n - i);
        std::swap_ranges(out.begin() + std::ptrdiff_t(i * count), out.begin() + std::ptrdiff_t((i + 1) * count),
                         out.begin() + std::ptrdiff_t(other * count));
    }
    return out;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b)
{
    // memcmp may not be given the null data of an empty vector, even for no bytes.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

// Large patterns are made and shuffled in parallel blocks; the points and the generator's
// final state must be those of the serial recipe, on any worker count.
TEST(SamplePattern, LargePatternsAreTheSerialRecipeBitForBit)
{
    for (const auto& [count, n] : {std::pair<std::uint64_t, std::uint64_t>{4, 16}, {8, 4096}, {3, 40000}, {1, 70000}}) {
        pcg32_t rng, reference;
        rng.seed_index(21);
        reference = rng;
        std::vector<float> made(count * n);
        make_sample_pattern_1d(count, n, made.data(), rng);
        EXPECT_TRUE(same_bits(made, serial_pattern_1d(count, n, reference))) << count << " x " << n;
        EXPECT_EQ(rng.state(), reference.state()) << count << " x " << n;
    }
}

// Several patterns at once are the patterns one call after another would make.
TEST(SamplePattern, PatternsMadeTogetherEqualPatternsMadeInTurn)
{
    for (const auto& [dimensions, count, n] : {std::array<std::uint64_t, 3>{1, 1, 1}, {16, 2, 256}, {5, 16, 2048}}) {
        const std::uint64_t total = count * n;
        pcg32_t together, in_turn;
        together.seed_index(5);
        in_turn = together;

        std::vector<float> a1(dimensions * total), b1(a1.size());
        std::vector<math::vec2f> a2(dimensions * total), b2(a2.size());
        std::vector<math::vec4f> a3(dimensions * total), b3(a3.size());
        make_sample_patterns_1d(dimensions, count, n, a1.data(), together);
        make_sample_patterns(dimensions, count, n, a2.data(), together);
        make_sample_patterns_3d(dimensions, count, n, a3.data(), together);
        for (std::uint64_t d = 0; d < dimensions; ++d)
            make_sample_pattern_1d(count, n, b1.data() + d * total, in_turn);
        for (std::uint64_t d = 0; d < dimensions; ++d)
            make_sample_pattern(count, n, b2.data() + d * total, in_turn);
        for (std::uint64_t d = 0; d < dimensions; ++d)
            make_sample_pattern_3d(count, n, b3.data() + d * total, in_turn);

        EXPECT_TRUE(same_bits(a1, b1)) << dimensions << " x " << total;
        EXPECT_TRUE(same_bits(a2, b2)) << dimensions << " x " << total;
        EXPECT_TRUE(same_bits(a3, b3)) << dimensions << " x " << total;
        EXPECT_EQ(together.state(), in_turn.state());
    }
}

// A batch takes patterns of every kind and size, with other draws from the generator in
// between: the generator moves at each add as a single call would move it, and make()
// writes what the single calls would have written.
TEST(SamplePattern, BatchOfMixedPatternsEqualsSingleCallsInTurn)
{
    struct shape_t {
        int kind;  // 1, 2 or 3 dimensions
        std::uint64_t count, n;
    };
    // Tiny, empty (no points, yet one draw per group), uneven and large enough to be
    // shuffled in parallel blocks.
    const shape_t shapes[] = {{2, 1, 1}, {1, 0, 7}, {3, 5, 3}, {2, 64, 512}, {1, 33, 17}, {3, 12, 2048},
                              {1, 128, 256}, {2, 3, 1}, {3, 0, 0}};
    pcg32_t rng, reference;
    rng.seed_index(17);
    reference = rng;

    std::vector<std::vector<float>> made_1d, want_1d;
    std::vector<std::vector<math::vec2f>> made_2d, want_2d;
    std::vector<std::vector<math::vec4f>> made_3d, want_3d;
    for (const auto& s : shapes) {
        made_1d.emplace_back(s.kind == 1 ? s.count * s.n : 0);
        made_2d.emplace_back(s.kind == 2 ? s.count * s.n : 0);
        made_3d.emplace_back(s.kind == 3 ? s.count * s.n : 0);
    }
    want_1d = made_1d;
    want_2d = made_2d;
    want_3d = made_3d;

    sample_pattern_batch_t batch;
    std::vector<std::uint32_t> between, want_between;
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        const auto& s = shapes[i];
        if (s.kind == 1) {
            batch.add(s.count, s.n, made_1d[i].data(), rng);
            make_sample_pattern_1d(s.count, s.n, want_1d[i].data(), reference);
        } else if (s.kind == 2) {
            batch.add(s.count, s.n, made_2d[i].data(), rng);
            make_sample_pattern(s.count, s.n, want_2d[i].data(), reference);
        } else {
            batch.add(s.count, s.n, made_3d[i].data(), rng);
            make_sample_pattern_3d(s.count, s.n, want_3d[i].data(), reference);
        }
        between.push_back(rng.next_uint32());
        want_between.push_back(reference.next_uint32());
    }
    EXPECT_EQ(between, want_between);
    EXPECT_EQ(rng.state(), reference.state());
    batch.make();
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        EXPECT_TRUE(same_bits(made_1d[i], want_1d[i])) << "pattern " << i;
        EXPECT_TRUE(same_bits(made_2d[i], want_2d[i])) << "pattern " << i;
        EXPECT_TRUE(same_bits(made_3d[i], want_3d[i])) << "pattern " << i;
    }
}
