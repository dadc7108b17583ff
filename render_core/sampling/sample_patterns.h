#pragma once

// Sample patterns: stratified, scrambled point sets made once per pass and shuffled so
// that every group (one pixel's samples, say) gets well-spread but decorrelated points.
//
// A pattern of `count` samples in each of `n` groups is a flat array of count·n points;
// group g occupies entries g·count to g·count + count − 1. Every coordinate lies in
// [0, pcg32_t::one_minus_epsilon].

#include "vorta_ns.h"

#include "math/vec.h"
#include "sampling/pcg32.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace VORTA_NS {

// The standard shuffle: for t = 1 … m−1 swap element t with a uniform pick in [0, t].
template <class RandomIt>
void shuffle(RandomIt first, RandomIt last, pcg32_t& rng)
{
    const auto m = static_cast<std::uint64_t>(last - first);
    for (std::uint64_t t = 1; t < m; ++t) {
        const std::uint64_t k = rng.uniform_closed(t);
        if (k != t) {
            using std::swap;
            swap(first[t], first[k]);
        }
    }
}

// Three digit permutations, written in this order: of {0,1}, of {0,1,2}, of {0,…,4}.
inline constexpr std::size_t digit_permutation_bytes = 2 + 3 + 5;
void make_digit_permutations(std::uint8_t* out, pcg32_t& rng);

// Base-2 radical inverse of i, its bits xor-scrambled by `scramble`, to 24 bits.
float radical_inverse_2(std::uint32_t i, std::uint32_t scramble);
// The second Sobol' dimension of i, xor-scrambled, to 24 bits.
float sobol_2(std::uint32_t i, std::uint32_t scramble);
// Radical inverse of i in `base` with every digit d replaced by perm[d]; the infinite
// tail of zero digits becomes perm[0]/(base − 1) at the end. Identity permutations give
// the Halton sequence.
float permuted_radical_inverse(std::uint32_t base, std::uint64_t i, const std::uint8_t* perm);

// (0,2)-sequence: base-2 radical inverse and second Sobol' dimension, scrambled by two
// outputs of the generator.
void make_sample_pattern(std::uint64_t count, std::uint64_t n, math::vec2f* out, pcg32_t& rng);
// Scrambled base-2 radical inverse.
void make_sample_pattern_1d(std::uint64_t count, std::uint64_t n, float* out, pcg32_t& rng);
// Halton points in bases 2, 3, 5 with fresh digit permutations; w repeats z.
void make_sample_pattern_3d(std::uint64_t count, std::uint64_t n, math::vec4f* out, pcg32_t& rng);

// Patterns made together from one generator: each add() takes from the generator what the
// single-pattern function above would take before its points (the scramble) and jumps it
// over the pattern's shuffle draws, so after a sequence of adds (and of other draws in
// between) the generator is where as many single-pattern calls would have left it. make()
// then makes every pattern added, all in parallel, each bit for bit what its single call
// would have made. The outputs must stay valid until make().
class sample_pattern_batch_t {
public:
    // The 2-D, 1-D and 3-D pattern of count·n points, as make_sample_pattern{,_1d,_3d}.
    void add(std::uint64_t count, std::uint64_t n, math::vec2f* out, pcg32_t& rng);
    void add(std::uint64_t count, std::uint64_t n, float* out, pcg32_t& rng);
    void add(std::uint64_t count, std::uint64_t n, math::vec4f* out, pcg32_t& rng);

    // Makes the patterns added so far and empties the batch.
    void make();

private:
    std::vector<std::function<void()>> m_jobs; // one a pattern: its points and shuffles
};

// `dimensions` patterns of count·n points, pattern d at out + d·count·n: what as many calls
// of the single-pattern function above would make, drawing the same values from rng and
// leaving it in the same state, but with the patterns made in parallel.
void make_sample_patterns(std::uint64_t dimensions, std::uint64_t count, std::uint64_t n, math::vec2f* out,
                          pcg32_t& rng);
void make_sample_patterns_1d(std::uint64_t dimensions, std::uint64_t count, std::uint64_t n, float* out, pcg32_t& rng);
void make_sample_patterns_3d(std::uint64_t dimensions, std::uint64_t count, std::uint64_t n, math::vec4f* out,
                             pcg32_t& rng);

} // namespace VORTA_NS
