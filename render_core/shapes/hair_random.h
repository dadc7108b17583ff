#pragma once

// The random stream of procedural hair: one 32-bit Mersenne Twister seeded from the hair's
// seed at the start of every generation, so equal parameters grow equal hair. Nothing but
// the generation draws from it.

#include "vorta_ns.h"

#include <random>

namespace VORTA_NS {

class hair_random_t {
public:
    explicit hair_random_t(int seed) : m_engine(std::uint32_t(seed)) {}

    // A uniform double in [0, 1) from two consecutive outputs x0, x1:
    // (x0 + x1·2^32) / 2^64 (the standard 53-bit canonical double).
    double next() { return std::generate_canonical<double, 53>(m_engine); }
    float next_float() { return float(next()); }

private:
    std::mt19937 m_engine;
};

} // namespace VORTA_NS
