#include "sampling/pcg32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

using VORTA_NS::pcg32_t;

// The reference generator's demo, seeded with initstate 42 and initseq 54, prints these
// as its first six 32-bit outputs.
TEST(Pcg32, ReproducesTheReferenceDemoOutputs)
{
    pcg32_t rng;
    rng.seed(42, 54);
    const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                      0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (std::uint32_t e : expected)
        EXPECT_EQ(rng.next_uint32(), e);
}

TEST(Pcg32, DefaultConstructionHoldsThePublishedDefaults)
{
    pcg32_t rng;
    EXPECT_EQ(rng.state(), 0x853c49e6748fea9bULL);
    EXPECT_EQ(rng.increment(), 0xda3e39cb94b95bdbULL);
    // One step: the old state's output, state advanced by the LCG.
    const std::uint32_t first = rng.next_uint32();
    EXPECT_EQ(first, pcg32_t::output(0x853c49e6748fea9bULL));
    EXPECT_EQ(rng.state(), 0x853c49e6748fea9bULL * 0x5851f42d4c957f2dULL + 0xda3e39cb94b95bdbULL);
}

TEST(Pcg32, IndexSeedingSetsStreamAndMixedState)
{
    pcg32_t one;
    one.seed_index(1);
    EXPECT_EQ(one.increment(), 3u);

    // The texture sampling's fixed generator (state 0xa2261d646962f185, increment 35) is
    // the one seeded by index 17.
    pcg32_t seventeen;
    seventeen.seed_index(17);
    EXPECT_EQ(seventeen.increment(), 35u);
    EXPECT_EQ(seventeen.state(), 0xa2261d646962f185ULL);

    // Negative indices are widened with their sign.
    pcg32_t minus;
    minus.seed_index(-1);
    EXPECT_EQ(minus.increment(), 0xffffffffffffffffULL);

    // Different indices give different streams.
    std::set<std::uint32_t> firsts;
    for (int i = 0; i < 64; ++i) {
        pcg32_t rng;
        rng.seed_index(i);
        firsts.insert(rng.next_uint32());
    }
    EXPECT_EQ(firsts.size(), 64u);
}

TEST(Pcg32, FloatsStayBelowOne)
{
    // A state whose output is 0xffffffff would give exactly 1.0 after float rounding;
    // the draw is capped at the largest float below 1 instead. Check the cap on the
    // largest outputs, and the range over many draws.
    EXPECT_LT(pcg32_t::one_minus_epsilon, 1.0f);
    EXPECT_EQ(std::nextafter(pcg32_t::one_minus_epsilon, 2.0f), 1.0f);
    pcg32_t rng;
    rng.seed(7, 7);
    for (int i = 0; i < 100000; ++i) {
        const float f = rng.next_float();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, pcg32_t::one_minus_epsilon);
    }
}

TEST(Pcg32, UniformClosedDrawStaysInRangeAndSkipsRejectionForPowersOfTwo)
{
    pcg32_t rng;
    rng.seed_index(3);
    for (std::uint64_t t : {0ull, 1ull, 2ull, 5ull, 6ull, 254ull, 1000ull}) {
        std::set<std::uint64_t> seen;
        for (int i = 0; i < 4000; ++i) {
            const std::uint64_t k = rng.uniform_closed(t);
            ASSERT_LE(k, t);
            seen.insert(k);
        }
        if (t <= 6) {
            EXPECT_EQ(seen.size(), t + 1) << "t = " << t;
        }
    }

    // Bounds that divide 2^32 reject nothing: the draw is the output modulo the bound.
    for (std::uint64_t t : {1ull, 3ull, 255ull, 0xffffffffull}) {
        pcg32_t a, b;
        a.seed_index(11);
        b.seed_index(11);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(a.uniform_closed(t), b.next_uint32() % (t + 1));
    }
}

// Jumping ahead lands where that many draws would: the sampler's patterns hand each block
// of work the generator state at its first draw.
TEST(Pcg32, AdvanceLandsWhereTheDrawsWould)
{
    for (const std::uint64_t delta : {0ull, 1ull, 2ull, 3ull, 255ull, 1000ull, (1ull << 20) + 7}) {
        pcg32_t drawn, jumped;
        drawn.seed(42, 54);
        jumped = drawn;
        for (std::uint64_t i = 0; i < delta; ++i)
            drawn.next_uint32();
        jumped.advance(delta);
        EXPECT_EQ(jumped.state(), drawn.state()) << delta;
        EXPECT_EQ(jumped.next_uint32(), drawn.next_uint32()) << delta;
    }
    // A full period of 2^64 draws returns to the start.
    pcg32_t rng;
    rng.seed(7, 3);
    const std::uint64_t start = rng.state();
    rng.advance(~0ull);
    rng.advance(1);
    EXPECT_EQ(rng.state(), start);
}
