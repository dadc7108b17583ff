/*
 * Computes ray footprints at hits and carries ray differentials through specular events. A
 * footprint comes either from the offset rays meeting the tangent plane or from tangents whose
 * length follows from an accumulated spread. Both paths end in texture_derivatives, which fills
 * duv_dxy. reflect_differentials and refract_differentials read dpdx, dpdy and duv_dxy from the
 * same record, so a footprint must be computed at the hit before the differentials are carried on.
 */
#include "integrators/ray_differentials.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS {

using simd::dot3;
using simd::float4;

namespace {

float4 point(const float* v) noexcept { return float4(v[0], v[1], v[2], 0.0f); }

void store3(const float4& v, float* out) noexcept
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

// The normalised longer of x̂ × n and ŷ × n (ŷ × n on a tie), and n × that.
void tangent_frame_of(const float4& n, float4& t1, float4& t2) noexcept
{
    // The longer cross product is taken so the tangent cannot be near zero when n lies close to an
    // axis. For n = (1, 0, 0), x̂ × n is zero, so ŷ × n = (0, 0, −1) is chosen.
    const float4 a = simd::cross3(float4(1, 0, 0, 0), n);
    const float4 b = simd::cross3(float4(0, 1, 0, 0), n);
    const float4 longer = dot3(a, a) > dot3(b, b) ? a : b;
    t1 = longer * (1.0f / std::sqrt(dot3(longer, longer)));
    const float4 c = simd::cross3(n, t1);
    t2 = c * (1.0f / std::sqrt(dot3(c, c)));
}

// dn/dx and dn/dy of the shading normal from the texture derivatives.
void normal_derivatives(const surface_record_t& hit, const bsdf_frame_t& frame, float4& dndx, float4& dndy) noexcept
{
    const float4& d = hit.duv_dxy;
    // This is the chain rule, with duv_dxy laid out as (du/dx, dv/dx, du/dy, dv/dy).
    dndx = frame.dndu * d.x() + frame.dndv * d.y();
    dndy = frame.dndu * d.z() + frame.dndv * d.w();
}

} // namespace

bool texture_derivatives(surface_record_t& hit)
{
    const float ax = std::abs(hit.ng.x()), ay = std::abs(hit.ng.y()), az = std::abs(hit.ng.z());
    // The two axes that remain after dropping the dominant one.
    int i0, i1;
    // Dropping the axis where the normal is largest keeps the projection of the surface largest.
    // For example, ng = (0.1, 0.2, 0.9) has z dominant, so x and y are kept.
    if (ax > ay && ax > az)
        i0 = 1, i1 = 2;
    else if (ay > az)
        i0 = 0, i1 = 2;
    else
        i0 = 0, i1 = 1;
    const float a00 = hit.dpdu[i0], a01 = hit.dpdv[i0];
    const float a10 = hit.dpdu[i1], a11 = hit.dpdv[i1];
    const float det = a00 * a11 - a01 * a10;
    // The test is a negated >= so that a NaN determinant also fails. On failure duv_dxy is left as
    // it was.
    if (!(std::abs(det) >= 1e-10f))
        return false;
    const float inv = 1.0f / det;
    const float bx0 = hit.dpdx[i0], bx1 = hit.dpdx[i1];
    const float by0 = hit.dpdy[i0], by1 = hit.dpdy[i1];
    // Cramer's rule solves [a00 a01; a10 a11]·(du, dv) = (b0, b1).
    const float dudx = (bx0 * a11 - a01 * bx1) * inv;
    const float dvdx = (a00 * bx1 - bx0 * a10) * inv;
    const float dudy = (by0 * a11 - a01 * by1) * inv;
    const float dvdy = (a00 * by1 - by0 * a10) * inv;
    hit.duv_dxy = float4(dudx, dvdx, dudy, dvdy);
    return true;
}

bool footprint_from_differentials(const RTCRayHit& ray, const ray_differential_t& d, surface_record_t& hit)
{
    float4 dpdx, dpdy;
    // Instance 0 is treated as the environment: the offset directions, taken as points, minus p
    // give the footprint.
    if (ray.hit.instID[0] == 0) {
        dpdx = point(d.direction_x) - hit.p;
        dpdy = point(d.direction_y) - hit.p;
    } else {
        const float4 ox = point(d.origin_x), dx = point(d.direction_x);
        const float4 oy = point(d.origin_y), dy = point(d.direction_y);
        const float plane = dot3(hit.ng, hit.p);
        // The ray–plane distance is t = (ng·p − ng·o)/(ng·d). An offset ray parallel to the plane
        // gives an infinite or NaN t, which is caught before the record is written.
        const float tx = (plane - dot3(hit.ng, ox)) / dot3(hit.ng, dx);
        const float ty = (plane - dot3(hit.ng, oy)) / dot3(hit.ng, dy);
        if (!std::isfinite(tx) || !std::isfinite(ty))
            return false;
        dpdx = ox + dx * tx - hit.p;
        dpdy = oy + dy * ty - hit.p;
    }
    hit.dpdx = dpdx;
    hit.dpdy = dpdy;
    return texture_derivatives(hit);
}

bool footprint_from_spread(const RTCRayHit& ray, float spread, surface_record_t& hit)
{
    // An environment hit lies at distance 1 on the sphere of directions, so its footprint
    // still narrows with the spread: a blurred lookup after rough bounces would count a
    // bright, small light again through the BSDF-sampled share of the estimate.
    const float distance = ray.hit.instID[0] == 0 ? 1.0f : ray.ray.tfar;
    // Example: spread 10000 (θ = 0.01 for a camera ray) at distance 100 gives r = sqrt(0.01) =
    // 0.1.
    const float r = std::sqrt(distance / spread);
    float4 t1, t2;
    tangent_frame_of(hit.ng, t1, t2);
    hit.dpdx = t1 * r;
    hit.dpdy = t2 * r;
    return texture_derivatives(hit);
}

float camera_ray_spread(const RTCRay& ray, const ray_differential_t& d)
{
    const float4 dir(ray.dir_x, ray.dir_y, ray.dir_z, 0.0f);
    // The smaller cosine selects the wider of the two angles. The clamp keeps acos defined when
    // rounding pushes the dot product past ±1. Identical directions give θ = 0 and an infinite
    // spread.
    const float c = std::min(dot3(dir, point(d.direction_x)), dot3(dir, point(d.direction_y)));
    const float theta = std::acos(std::clamp(c, -1.0f, 1.0f));
    return 1.0f / (theta * theta);
}

void reflect_differentials(const float4& wo, const float4& wi, const surface_record_t& hit, const bsdf_frame_t& frame,
                           ray_differential_t& d)
{
    const float4& n = frame.n;
    float4 dndx, dndy;
    normal_derivatives(hit, frame, dndx, dndy);
    const float won = dot3(wo, n);
    // The offset rays' negated directions minus wo give the change of wo per pixel.
    const float4 dwodx = -point(d.direction_x) - wo;
    const float4 dwody = -point(d.direction_y) - wo;
    // The product rule for d(wo·n)/dx: the change of wo against n, plus wo against the change of
    // n.
    const float ddndx = dot3(dwodx, n) + dot3(wo, dndx);
    const float ddndy = dot3(dwody, n) + dot3(wo, dndy);
    store3(hit.p + hit.dpdx, d.origin_x);
    store3(hit.p + hit.dpdy, d.origin_y);
    // wi = −wo + 2 (wo·n) n differentiated: both terms of the product rule carry the 2.
    store3(wi - dwodx + (dndx * won + n * ddndx) * 2.0f, d.direction_x);
    store3(wi - dwody + (dndy * won + n * ddndy) * 2.0f, d.direction_y);
}

void refract_differentials(const float4& wo, const float4& wi, const surface_record_t& hit, const bsdf_frame_t& frame,
                           float eta, ray_differential_t& d)
{
    float4 n = frame.n;
    float4 dndx, dndy;
    normal_derivatives(hit, frame, dndx, dndy);
    // When wo is on the back side, n and its derivatives are flipped together so that wo·n is
    // positive in the formulas below.
    if (dot3(wo, n) < 0) {
        n = -n;
        dndx = -dndx;
        dndy = -dndy;
    }
    const float won = dot3(wo, n);
    const float win = std::abs(dot3(wi, n));
    const float4 dwodx = -point(d.direction_x) - wo;
    const float4 dwody = -point(d.direction_y) - wo;
    const float ddndx = dot3(dwodx, n) + dot3(wo, dndx);
    const float ddndy = dot3(dwody, n) + dot3(wo, dndy);
    const float mu = eta * won - win;
    // This is dμ/d(wo·n). It uses the fact that, by Snell's law, |wi·n| changes with wo·n at the
    // rate eta²(wo·n)/|wi·n|.
    const float dmu = eta - eta * eta * won / win;
    store3(hit.p + hit.dpdx, d.origin_x);
    store3(hit.p + hit.dpdy, d.origin_y);
    store3(wi - dwodx * eta + dndx * mu + n * (dmu * ddndx), d.direction_x);
    store3(wi - dwody * eta + dndy * mu + n * (dmu * ddndy), d.direction_y);
}

} // namespace VORTA_NS
