#pragma once

#include "vorta_ns.h"

#include <cstdint>
#include <utility>

namespace VORTA_NS {

// The path from the light BVH's root to a node in one word: the top bits hold the length L
// (the number of levels, 1 for the root), the low PathBits hold L - 1 child indices of
// StepBits each, the step below level k in bits StepBits·k and up (bits 0..StepBits-1 stay
// clear). Steps that fall above PathBits are cut off; the builder keeps trees shallow
// enough that this never happens.
template <class Word, int StepBits, int PathBits>
struct bit_trail {
    static constexpr int word_bits = int(sizeof(Word) * 8);
    static constexpr Word path_mask = (Word(1) << PathBits) - 1;
    static constexpr Word step_mask = (Word(1) << StepBits) - 1;
    static constexpr int max_steps = PathBits / StepBits - 1; // steps a trail records in full

    Word word = Word(1) << PathBits; // the root

    bit_trail() noexcept = default;
    // Length 1 with path bits = w sign-extended and kept to the path bits.
    explicit bit_trail(std::int32_t w) noexcept : word((Word(1) << PathBits) | (Word(std::int64_t(w)) & path_mask)) {}
    static bit_trail from_word(Word w) noexcept
    {
        bit_trail t;
        t.word = w;
        return t;
    }

    int length() const noexcept { return int(word >> PathBits); }
    Word path() const noexcept { return word & path_mask; }
    // The child index taken below level k (1 ≤ k < length).
    int step(int k) const noexcept { return int((word >> ((StepBits * k) % word_bits)) & step_mask); }

    // The trail of child i of this node: step i at bits StepBits·L, length L + 1.
    bit_trail child(int i) const noexcept
    {
        const int l = length();
        const int shift = (StepBits * l) % word_bits;
        const Word p = (path() & ~(step_mask << shift)) | ((Word(i) & step_mask) << shift);
        const Word len = (Word(l + 1) & ((Word(1) << (word_bits - PathBits)) - 1)) << PathBits;
        return from_word(len | (p & path_mask));
    }

    friend bool operator==(const bit_trail&, const bit_trail&) = default;
};

using light_trail_t = bit_trail<std::uint64_t, 2, 58>;

// A located candidate or placement pair: (v, a length-1 trail made from w).
inline std::pair<std::int32_t, light_trail_t> make_trail_pair(std::int32_t v, std::int32_t w) noexcept
{
    return {v, light_trail_t(w)};
}

} // namespace VORTA_NS
