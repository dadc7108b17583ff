#pragma once

// PCG32 (PCG-XSH-RR with 64-bit state and 32-bit output): the render core's one source of
// random numbers. Every integrator, sampler and pattern generator draws from it, so a
// given seed reproduces a pass exactly.

#include "vorta_ns.h"

#include <cstdint>

namespace VORTA_NS {

class pcg32_t {
public:
    static constexpr std::uint64_t multiplier = 0x5851f42d4c957f2dULL;
    static constexpr std::uint64_t default_state = 0x853c49e6748fea9bULL;
    static constexpr std::uint64_t default_increment = 0xda3e39cb94b95bdbULL;
    // The largest float below 1: no draw ever reaches 1.
    static constexpr float one_minus_epsilon = 0x1.fffffep-1f;

    constexpr pcg32_t() = default;
    constexpr pcg32_t(std::uint64_t state, std::uint64_t increment) : state_(state), inc_(increment) {}

    // The reference generator's seeding: stream `initseq` (increment 2·initseq + 1), then
    // state 0, one step, state += initstate, one step.
    void seed(std::uint64_t initstate, std::uint64_t initseq);

    // Seeding by an index: stream i, initial state a 64-bit mix of i, so neighbouring
    // indices give unrelated streams.
    void seed_index(std::int32_t index);

    // Seeding for one item of a pass (a tile, a chunk of light paths): state and stream
    // both mixed from the pass's seed and the item's key, so that what an item draws
    // depends on the item alone, not on which worker takes it or when.
    void seed_item(std::uint64_t pass_seed, std::uint64_t key);

    // A 64-bit value from two draws (high word first): a pass seed for seed_item.
    std::uint64_t next_uint64();

    // The output of the old state, then one step.
    std::uint32_t next_uint32()
    {
        const std::uint64_t old = state_;
        step();
        return output(old);
    }
    // The state `delta` draws later, in O(log delta) steps: lets independent consumers of
    // one sequence start where a serial loop would have reached.
    void advance(std::uint64_t delta);
    // next_uint32 · 2^-32, at most one_minus_epsilon.
    float next_float();
    // A uniform integer in [0, t], drawn by rejection (the draw of the standard shuffle).
    std::uint64_t uniform_closed(std::uint64_t t);

    // The XSH-RR output function of a state.
    static constexpr std::uint32_t output(std::uint64_t s)
    {
        const auto x = static_cast<std::uint32_t>(((s >> 18) ^ s) >> 27);
        const auto rot = static_cast<std::uint32_t>(s >> 59);
        return (x >> rot) | (x << ((32u - rot) & 31u));
    }

    std::uint64_t state() const { return state_; }
    std::uint64_t increment() const { return inc_; }

private:
    void step() { state_ = state_ * multiplier + inc_; }

    std::uint64_t state_ = default_state;
    std::uint64_t inc_ = default_increment;
};

} // namespace VORTA_NS
