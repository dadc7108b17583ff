#include "sampling/pcg32.h"

#include <algorithm>

namespace VORTA_NS {

namespace {

// A 64-bit finaliser (two multiply-xorshift rounds) that spreads an index over the state.
std::uint64_t mix_index(std::uint64_t z)
{
    z ^= z >> 31;
    z *= 0x7fb5d329728ea185ULL;
    z ^= z >> 27;
    z *= 0x81dadef4bc2dd44dULL;
    z ^= z >> 33;
    return z;
}

} // namespace

void pcg32_t::seed(std::uint64_t initstate, std::uint64_t initseq)
{
    state_ = 0;
    inc_ = (initseq << 1) | 1u;
    step();
    state_ += initstate;
    step();
}

void pcg32_t::seed_index(std::int32_t index)
{
    const auto i = static_cast<std::uint64_t>(static_cast<std::int64_t>(index));
    seed(mix_index(i), i);
}

void pcg32_t::seed_item(std::uint64_t pass_seed, std::uint64_t key)
{
    const std::uint64_t k = mix_index(key + 0x9e3779b97f4a7c15ULL);
    seed(mix_index(pass_seed ^ k), k ^ pass_seed);
}

std::uint64_t pcg32_t::next_uint64()
{
    const std::uint64_t high = next_uint32();
    return (high << 32) | next_uint32();
}

// The k-fold step s ↦ a·s + c is again a step, s ↦ A·s + C; squaring the step per bit of
// delta composes it in log2(delta) rounds (all arithmetic modulo 2^64).
void pcg32_t::advance(std::uint64_t delta)
{
    std::uint64_t a = multiplier, c = inc_;
    std::uint64_t total_a = 1, total_c = 0;
    for (; delta != 0; delta >>= 1) {
        if (delta & 1u) {
            total_a *= a;
            total_c = total_c * a + c;
        }
        c *= a + 1;
        a *= a;
    }
    state_ = total_a * state_ + total_c;
}

float pcg32_t::next_float() { return std::min(static_cast<float>(next_uint32()) * 0x1p-32f, one_minus_epsilon); }

std::uint64_t pcg32_t::uniform_closed(std::uint64_t t)
{
    constexpr std::uint64_t max32 = 0xffffffffULL;
    const std::uint64_t bound = t + 1;
    const std::uint64_t buckets = max32 / bound;
    const bool exact = max32 % bound == t; // 2^32 is a multiple of bound: nothing to reject
    for (;;) {
        const std::uint64_t r = next_uint32();
        if (r / bound < buckets || exact)
            return r % bound;
    }
}

} // namespace VORTA_NS
