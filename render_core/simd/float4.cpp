#include "simd/float4.h"

namespace VORTA_NS::simd {

float4 normalize3(const float4& a) noexcept
{
    const float4 p = a * a;
    const float4 len2 = broadcast<0>(p) + broadcast<1>(p) + broadcast<2>(p);
    return a * rsqrt(len2);
}

} // namespace VORTA_NS::simd
