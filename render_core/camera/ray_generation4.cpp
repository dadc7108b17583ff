// Packets of four rays for the perspective camera's 4-wide sensors: the single-ray steps
// lane by lane, with the exact square root for normalisation.

#include "camera/camera_keys.h"

#include "math/constants.h"
#include "math/sincos_reduce.h"
#include "rtc/embree.h"
#include "simd/float4.h"

#include <cstring>
#include <limits>

namespace VORTA_NS {

namespace {

using simd::float4;
using simd::int4;

// Four vectors in structure-of-arrays form: lane j of x, y and z is one ray's vector.
struct v3x4 {
    float4 x, y, z;
};

v3x4 operator+(const v3x4& a, const v3x4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
v3x4 operator-(const v3x4& a, const v3x4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3x4 operator*(const float4& s, const v3x4& a) { return {s * a.x, s * a.y, s * a.z}; }

// Per-lane key indices, 16-byte aligned for the int4 stores, and the per-lane blend position.
struct keys4_t {
    alignas(16) int k0[4];
    alignas(16) int k1[4];
    float4 a;
};

// Truncation towards zero that is exact for every magnitude (|f| ≥ 2^23 is whole already).
float4 trunc(const float4& f) noexcept
{
    // to_int_trunc cannot hold magnitudes of 2^23 and above, so those lanes pass through
    // unchanged, as do NaN lanes, whose comparison is false. For example, 1e10 stays 1e10 and −2.7
    // becomes −2.
    return simd::select(simd::abs(f) < float4(8388608.0f), simd::to_float(simd::to_int_trunc(f)), f);
}

keys4_t key_pairs(const float4& t) noexcept
{
    // Lane by lane this is the same split as the single-ray key_pair: t = 1 gives k0 = k1 = 7 and
    // a = 0.
    const float4 f = float4(7.0f) * t;
    const float4 whole = trunc(f);
    // max takes 0 for a NaN lane, so the indices stay inside 0..7.
    const int4 k = simd::to_int_trunc(simd::min(simd::max(whole, float4(0.0f)), float4(7.0f)));
    keys4_t r;
    k.store(r.k0);
    simd::min(k + int4(1), int4(7)).store(r.k1);
    r.a = f - whole;
    return r;
}

float4 keyed(const float* values, const keys4_t& k) noexcept
{
    // Each lane is gathered on its own, since the four times may fall between different keys.
    const float4 v0(values[k.k0[0]], values[k.k0[1]], values[k.k0[2]], values[k.k0[3]]);
    const float4 v1(values[k.k1[0]], values[k.k1[1]], values[k.k1[2]], values[k.k1[3]]);
    return (v1 - v0) * k.a + v0;
}

v3x4 keyed3(const float* keys, int column, const keys4_t& k) noexcept
{
    const float* c = keys + camera_keys_t::index(3 * column, 0);
    return {keyed(c, k), keyed(c + camera_keys_t::key_count, k), keyed(c + 2 * camera_keys_t::key_count, k)};
}

struct frame4_t {
    v3x4 cx, cy, cz, p;
    v3x4 f0, f1, f2, f3;
    float4 radius, focus;
};

// Unlike the single-ray frame, focus is blended in every lane. generate_rays_4 replaces it in the
// pinhole lanes of a lens packet.
frame4_t frame_at(const camera_keys_t& keys, const float4& t) noexcept
{
    const keys4_t k = key_pairs(t);
    return {keyed3(keys.camera, 0, k),    keyed3(keys.camera, 1, k), keyed3(keys.camera, 2, k),
            keyed3(keys.camera, 3, k),    keyed3(keys.film, 0, k),   keyed3(keys.film, 1, k),
            keyed3(keys.film, 2, k),      keyed3(keys.film, 3, k),   keyed(keys.lens_radius, k),
            keyed(keys.focal_distance, k)};
}

v3x4 film_point(const frame4_t& f, const float4& u, const float4& v) noexcept
{
    // F applied to (u, v, −1, 1) in each lane.
    return u * f.f0 + v * f.f1 - f.f2 + f.f3;
}
v3x4 to_world(const frame4_t& f, const v3x4& v) noexcept { return v.x * f.cx + v.y * f.cy + v.z * f.cz; }

// All ones in lanes whose value is finite.
float4 finite(const float4& v) noexcept { return (v - v) == float4(0.0f); }
// Uses the v − v test above: inf − inf and NaN give NaN, which fails == 0. A lane passes only when
// x, y and z are all finite.
float4 finite(const v3x4& v) noexcept { return finite(v.x) & finite(v.y) & finite(v.z); }

// d/|d| and, in `valid`, the lanes where d has a finite, non-zero length.
v3x4 normalized(const v3x4& d, float4& valid) noexcept
{
    // valid is only ever narrowed, so the three calls that share one mask fail a lane if any of d,
    // dx or dy fails. A zero length divides to inf or NaN, which the finite test on r catches.
    const float4 x = d.x * d.x + d.y * d.y + d.z * d.z;
    const float4 len = simd::sqrt(x);
    valid = valid & (x > float4(0.0f)) & finite(x);
    const v3x4 r{d.x / len, d.y / len, d.z / len};
    valid = valid & finite(r);
    return r;
}

// sin and cos of x through the shared quadrant reduction and single-precision polynomials.
void sincos(const float4& x, float4& s, float4& c) noexcept
{
    // The reduction gives r and the quadrant q of |x|, and the two polynomials give cos r and sin
    // r.
    const math::reduced_angle_t red = math::sincos_reduce(simd::abs(x));
    const float4 y = red.r, y2 = y * y;
    const float4 cy = float4(1.0f) - float4(0.5f) * y2 +
                      y2 * y2 * ((float4(2.4433157e-5f) * y2 - float4(0.0013887315f)) * y2 + float4(0.041666646f));
    const float4 sy = y + y * y2 * ((float4(-0.00019515296f) * y2 + float4(0.00833216f)) * y2 - float4(0.16666654f));
    const float4 q = red.q;
    const float4 odd = (q == float4(1.0f)) | (q == float4(3.0f));
    // sin|x|: s, c, -s, -c; cos x: c, -s, -c, s for q = 0..3.
    const float4 sin_abs = simd::select(odd, cy, sy);
    const float4 sin_neg = q >= float4(2.0f);
    const float4 sin_mag = simd::select(sin_neg, -sin_abs, sin_abs);
    // sin is odd, so the sign of x is restored only here. cos is even and needs no sign.
    s = simd::copysign(float4(1.0f), x) * sin_mag;
    const float4 cos_abs = simd::select(odd, sy, cy);
    const float4 cos_neg = (q == float4(1.0f)) | (q == float4(2.0f));
    c = simd::select(cos_neg, -cos_abs, cos_abs);
}

// Concentric square-to-disk mapping of four lens samples.
void square_to_disk(const float4& su, const float4& sv, float4& x, float4& y) noexcept
{
    // Both angle formulas run in every lane, so divisions by zero occur in lanes that the select
    // or the centre mask then discard. su = sv = 0.5 is a centre lane and maps to (0, 0).
    const float4 alpha = float4(2.0f) * su - float4(1.0f), beta = float4(2.0f) * sv - float4(1.0f);
    const float4 beta_major = simd::abs(beta) > simd::abs(alpha);
    const float4 rho = simd::select(beta_major, beta, alpha);
    const float4 theta = simd::select(beta_major, float4(math::half_pi) - float4(0.7853982f) * (alpha / beta),
                                      float4(0.7853982f) * (beta / alpha));
    float4 s, c;
    sincos(theta, s, c);
    const float4 centre = (alpha == float4(0.0f)) & (beta == float4(0.0f));
    x = simd::andnot(rho * c, centre);
    y = simd::andnot(rho * s, centre);
}

void store3(float (&dst)[3][4], const v3x4& v) noexcept
{
    v.x.storeu(dst[0]);
    v.y.storeu(dst[1]);
    v.z.storeu(dst[2]);
}

// The bitwise and with the mask zeroes the invalid lanes, matching the zero vectors that the
// single-ray path writes.
v3x4 keep(const float4& valid, const v3x4& v) noexcept { return {valid & v.x, valid & v.y, valid & v.z}; }

} // namespace

// Packet i reads film and lens at 8·i (four u values, then four v values) and time at 4·i. The
// lens branch runs if any lane has a radius. A radius-0 lane there gets l = 0 and focus 1, so its
// ray starts at p and points along q, as a pinhole ray would.
void generate_rays_4(const camera_keys_t& keys, const ray_batch_t& batch, int weight_channels) noexcept
{
    auto* diffs = reinterpret_cast<ray_differential4_t*>(batch.differentials);
    for (std::uint64_t i = 0; i < batch.count; ++i) {
        const float4 u = float4::loadu(batch.film + 8 * i), v = float4::loadu(batch.film + 8 * i + 4);
        const float4 t = float4::loadu(batch.time + 4 * i);
        const frame4_t f = frame_at(keys, t);

        const v3x4 q = film_point(f, u, v);
        const v3x4 qx = film_point(f, u + float4(keys.inv_width), v);
        const v3x4 qy = film_point(f, u, v + float4(keys.inv_height));

        // Every lane starts valid, since 0 == 0 gives an all-ones mask.
        float4 valid = float4(0.0f) == float4(0.0f);
        v3x4 o = f.p, d, dx, dy;
        if (simd::all(f.radius == float4(0.0f))) {
            d = normalized(to_world(f, q), valid);
            dx = normalized(to_world(f, qx), valid);
            dy = normalized(to_world(f, qy), valid);
        } else {
            float4 lx, ly;
            square_to_disk(float4::loadu(batch.lens + 8 * i), float4::loadu(batch.lens + 8 * i + 4), lx, ly);
            const v3x4 l{f.radius * lx, f.radius * ly, float4(0.0f)};
            // A pinhole lane of a lens packet looks through the film point itself.
            const float4 focus = simd::select(f.radius == float4(0.0f), float4(1.0f), f.focus);
            o = to_world(f, l) + f.p;
            d = normalized(to_world(f, focus * q - l), valid);
            dx = normalized(to_world(f, focus * qx - l), valid);
            dy = normalized(to_world(f, focus * qy - l), valid);
        }
        valid = valid & finite(o);
        o = keep(valid, o);
        d = keep(valid, d);
        dx = keep(valid, dx);
        dy = keep(valid, dy);

        RTCRay4 rays;
        o.x.storeu(rays.org_x);
        o.y.storeu(rays.org_y);
        o.z.storeu(rays.org_z);
        float4(0.0f).storeu(rays.tnear);
        d.x.storeu(rays.dir_x);
        d.y.storeu(rays.dir_y);
        d.z.storeu(rays.dir_z);
        (valid & t).storeu(rays.time);
        // Invalid lanes get tfar −inf here, and time 0 from valid & t above, as the single-ray
        // records do.
        simd::select(valid, float4(std::numeric_limits<float>::infinity()),
                     float4(-std::numeric_limits<float>::infinity()))
            .storeu(rays.tfar);
        // The mask's bits become the ray mask: 0xffffffff in valid lanes and 0 elsewhere.
        simd::as_int(valid).storeu(reinterpret_cast<std::int32_t*>(rays.mask));
        int4(0).storeu(reinterpret_cast<std::int32_t*>(rays.id));
        int4(0).storeu(reinterpret_cast<std::int32_t*>(rays.flags));
        // One memcpy per packet, so the RTCRay4 needs no alignment at rays + i·stride.
        std::memcpy(batch.rays + i * batch.stride, &rays, sizeof rays);

        ray_differential4_t& diff = diffs[i];
        store3(diff.origin_x, o);
        store3(diff.direction_x, dx);
        store3(diff.origin_y, o);
        store3(diff.direction_y, dy);
        // The weight is 1 in valid lanes and 0 elsewhere. Packet i's weights start at
        // weight_channels·4·i floats; for example, rgb packet 2 (3 channels) fills floats 24 to
        // 35.
        const float4 w = valid & float4(1.0f);
        for (int c = 0; c < weight_channels; ++c)
            w.storeu(batch.weights + (std::uint64_t(weight_channels) * i + c) * 4);
    }
}

} // namespace VORTA_NS
