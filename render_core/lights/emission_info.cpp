#include "lights/emission_info.h"

#include "math/constants.h"
#include "math/rotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VORTA_NS {

using simd::float4;

namespace {

struct cone_t {
    float4 axis;
    float theta_o;
};

// A unit vector perpendicular to a (a unit): the z axis made perpendicular to a, or the x
// axis when a lies along z.
float4 perpendicular(const float4& a) noexcept
{
    const float4 z(0, 0, 1, 0), x(1, 0, 0, 0);
    float4 w = z - a * float4(a.z());
    if (simd::dot3(w, w) < 1e-6f)
        w = x - a * float4(a.x());
    return simd::normalize3(w);
}

// The smallest cone around both cones, grown from `big` (the one with the larger θo)
// towards `small`, whose axes are angle θd apart.
cone_t cone_union(const cone_t& big, const cone_t& small) noexcept
{
    const float cos_d = simd::dot3(big.axis, small.axis);
    // Answers the test below would give without its arc cosine (the builder merges every
    // light into a bucket per axis, and most buckets soon hold the whole sphere): a cone of
    // the whole sphere holds every cone, and axes that agree give θd = acos(1) = 0 exactly,
    // where the wider cone holds the other. NaN operands take the full path, as before.
    if (!std::isnan(cos_d) && !std::isnan(small.theta_o) &&
        (big.theta_o >= math::pi || (cos_d >= 1.0f && big.theta_o >= small.theta_o)))
        return big;
    const float theta_d = std::acos(std::clamp(cos_d, -1.0f, 1.0f));
    if (big.theta_o >= std::min(theta_d + small.theta_o, math::pi))
        return big;
    const float theta = (big.theta_o + theta_d + small.theta_o) * 0.5f;
    if (theta >= math::pi)
        return {big.axis, math::pi};
    // Rotate big's axis by θ - θo(big) towards small's. For (nearly) opposite axes the
    // cross product vanishes; any axis perpendicular to big's then turns it by the right
    // angle, so that the result still holds both cones.
    float4 w = simd::cross3(big.axis, small.axis);
    w = simd::dot3(w, w) < 1e-9f ? perpendicular(big.axis) : simd::normalize3(w);
    const float4 axis = simd::normalize3(math::apply(math::rotation_matrix(w, theta - big.theta_o), big.axis));
    return {axis, theta};
}

} // namespace

void emission_info_t::merge_cones(const emission_info_t& b) noexcept
{
    const bool b_bigger = b.theta_o > theta_o;
    const cone_t mine{axis, theta_o}, theirs{b.axis, b.theta_o};
    const cone_t u = b_bigger ? cone_union(theirs, mine) : cone_union(mine, theirs);
    axis = u.axis;
    theta_o = u.theta_o;
    theta_e = std::max(theta_e, b.theta_e);
}

} // namespace VORTA_NS
