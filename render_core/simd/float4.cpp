/*
 * Out-of-line parts of the 4-lane vectors: a three-component normalisation and the printers that
 * show lanes in test failures.
 */
#include "simd/float4.h"

#include <ostream>

namespace VORTA_NS::simd {

float4 normalize3(const float4& a) noexcept
{
    const float4 p = a * a;
    // The two broadcasts put |a|² in every lane, so w is scaled along with x, y and z.
    const float4 len2 = broadcast<0>(p) + broadcast<1>(p) + broadcast<2>(p);
    return a * rsqrt(len2);
}

void PrintTo(const float4& v, std::ostream* os)
{
    // store needs 16-byte alignment.
    alignas(16) float l[4];
    v.store(l);
    *os << '(' << l[0] << ", " << l[1] << ", " << l[2] << ", " << l[3] << ')';
}

void PrintTo(const int4& v, std::ostream* os)
{
    alignas(16) std::int32_t l[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), v.v);
    *os << '(' << l[0] << ", " << l[1] << ", " << l[2] << ", " << l[3] << ')';
}

} // namespace VORTA_NS::simd
