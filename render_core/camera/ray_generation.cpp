// Single-ray generation of the perspective camera's sensors.

#include "camera/camera_keys.h"

#include "math/constants.h"
#include "rtc/embree.h"
#include "simd/float4.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace VORTA_NS {

namespace {

struct v3 {
    float x, y, z;
};

v3 operator+(v3 a, v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
v3 operator-(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 operator*(float s, v3 a) { return {s * a.x, s * a.y, s * a.z}; }

// The pair of keys around normalised time t and the position a between them.
struct key_pair_t {
    int k0, k1;
    float a;
};

// f = 7t spreads t ∈ [0, 1] over the seven gaps between the eight keys: t = 0.5 gives f = 3.5,
// keys 3 and 4, a = 0.5, and t = 1 gives keys 7 and 7 with a = 0, which is the last key itself. A
// NaN time leaves a NaN in a, which carries through the blend to an invalid ray.
key_pair_t key_pair(float t) noexcept
{
    const float f = 7.0f * t;
    const float whole = std::trunc(f);
    // NaN and out-of-range times keep the indices inside 0..7.
    const float clamped = whole > 0.0f ? (whole < 7.0f ? whole : 7.0f) : 0.0f;
    const int k = int(clamped);
    return {k, k < 7 ? k + 1 : 7, f - whole};
}

// The keyed values of one time: camera-to-world C (columns cx, cy, cz, p) and
// film-to-camera F (columns f0, f1, f2, f3).
struct frame_t {
    v3 cx, cy, cz, p;
    v3 f0, f1, f2, f3;
    float radius, focus;
};

// Linear blend from values[k0] at a = 0 to values[k1] at a = 1.
float keyed(const float* values, const key_pair_t& k) noexcept
{
    const float v0 = values[k.k0], v1 = values[k.k1];
    return (v1 - v0) * k.a + v0;
}

// The three components of a column start at index(3·column, 0), each one key_count floats after
// the one before.
v3 keyed3(const float* keys, int column, const key_pair_t& k) noexcept
{
    const float* c = keys + camera_keys_t::index(3 * column, 0);
    return {keyed(c, k), keyed(c + camera_keys_t::key_count, k), keyed(c + 2 * camera_keys_t::key_count, k)};
}

// Both matrices and the lens use the same key pair. focus stays 0 for a pinhole frame, where it is
// never read.
frame_t frame_at(const camera_keys_t& keys, float t) noexcept
{
    const key_pair_t k = key_pair(t);
    frame_t f;
    f.cx = keyed3(keys.camera, 0, k);
    f.cy = keyed3(keys.camera, 1, k);
    f.cz = keyed3(keys.camera, 2, k);
    f.p = keyed3(keys.camera, 3, k);
    f.f0 = keyed3(keys.film, 0, k);
    f.f1 = keyed3(keys.film, 1, k);
    f.f2 = keyed3(keys.film, 2, k);
    f.f3 = keyed3(keys.film, 3, k);
    f.radius = keyed(keys.lens_radius, k);
    f.focus = f.radius != 0.0f ? keyed(keys.focal_distance, k) : 0.0f;
    return f;
}

// F applied to the homogeneous point (u, v, −1, 1), giving the camera-space point of film sample
// (u, v).
v3 film_point(const frame_t& f, float u, float v) noexcept { return u * f.f0 + v * f.f1 - f.f2 + f.f3; }
v3 to_world(const frame_t& f, v3 v) noexcept { return v.x * f.cx + v.y * f.cy + v.z * f.cz; }

// d/|d| with the refined reciprocal square root; false when d has no direction.
bool normalized(v3 d, v3& out) noexcept
{
    // A zero, NaN or overflowing squared length fails here, before the reciprocal root could turn
    // it into inf or NaN.
    const float x = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!(x > 0.0f) || !std::isfinite(x))
        return false;
    out = simd::rsqrt(x) * d;
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

bool finite(v3 v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Concentric square-to-disk mapping.
void square_to_disk(float su, float sv, float& x, float& y) noexcept
{
    // The unit square becomes [−1, 1]², and the coordinate of larger magnitude is the radius, so
    // each square ring lands on a circle. For example, (1, 0.5) gives alpha 1 and beta 0, which
    // maps to (1, 0), and (0.5, 1) maps to (0, 1).
    const float alpha = 2.0f * su - 1.0f, beta = 2.0f * sv - 1.0f;
    if (alpha == 0.0f && beta == 0.0f) {
        x = y = 0.0f;
        return;
    }
    float rho, theta;
    // The divisor is always the coordinate of larger magnitude, which cannot be zero once the
    // centre has returned.
    if (std::fabs(beta) > std::fabs(alpha)) {
        rho = beta;
        theta = math::half_pi - 0.7853982f * (alpha / beta);
    } else {
        rho = alpha;
        theta = 0.7853982f * (beta / alpha);
    }
    x = rho * std::cos(theta);
    y = rho * std::sin(theta);
}

void write_vec(float (&dst)[4], v3 v) noexcept
{
    dst[0] = v.x;
    dst[1] = v.y;
    dst[2] = v.z;
    dst[3] = 0.0f;
}

// Building the whole ray first and copying it means the record at rays + i·stride needs no RTCRay
// alignment.
void write_ray(std::byte* record, v3 o, v3 d, float time, bool valid) noexcept
{
    RTCRay ray;
    ray.org_x = o.x;
    ray.org_y = o.y;
    ray.org_z = o.z;
    ray.tnear = 0.0f;
    ray.dir_x = d.x;
    ray.dir_y = d.y;
    ray.dir_z = d.z;
    ray.time = valid ? time : 0.0f;
    ray.tfar = valid ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    ray.mask = valid ? 0xffffffffu : 0u;
    ray.id = 0;
    ray.flags = 0;
    std::memcpy(record, &ray, sizeof ray);
}

} // namespace

void generate_rays_1(const camera_keys_t& keys, const ray_batch_t& batch) noexcept
{
    for (std::uint64_t i = 0; i < batch.count; ++i) {
        const float u = batch.film[2 * i], v = batch.film[2 * i + 1];
        const float t = batch.time[i];
        const frame_t f = frame_at(keys, t);

        const v3 q = film_point(f, u, v);
        // The film points one pixel further over (inv_width, inv_height) give the differential
        // rays, at the same time and through the same lens point.
        const v3 qx = film_point(f, u + keys.inv_width, v);
        const v3 qy = film_point(f, u, v + keys.inv_height);

        v3 o = f.p, d{}, dx{}, dy{};
        bool valid;
        if (f.radius == 0.0f) {
            valid = normalized(to_world(f, q), d) && normalized(to_world(f, qx), dx) && normalized(to_world(f, qy), dy);
        } else {
            float lx, ly;
            // The lens point l lies on a disk of the keyed radius in the camera's z = 0 plane.
            // Aiming at focus·q − l makes every lens ray of one film sample pass through focus·q,
            // so points at that scale stay sharp.
            square_to_disk(batch.lens[2 * i], batch.lens[2 * i + 1], lx, ly);
            const v3 l{f.radius * lx, f.radius * ly, 0.0f};
            o = to_world(f, l) + f.p;
            valid = normalized(to_world(f, f.focus * q - l), d) && normalized(to_world(f, f.focus * qx - l), dx) &&
                    normalized(to_world(f, f.focus * qy - l), dy);
        }
        // A non-finite origin also invalidates the ray. Invalid rays get zero vectors, so no NaN
        // reaches the record or the differentials.
        valid = valid && finite(o);
        if (!valid)
            o = d = dx = dy = v3{0, 0, 0};

        write_ray(batch.rays + i * batch.stride, o, d, t, valid);
        // Both differential rays share the main ray's origin, and ray i's four weight floats start
        // at 4·i.
        ray_differential_t& diff = batch.differentials[i];
        write_vec(diff.origin_x, o);
        write_vec(diff.direction_x, dx);
        write_vec(diff.origin_y, o);
        write_vec(diff.direction_y, dy);
        const float w = valid ? 1.0f : 0.0f;
        for (int c = 0; c < 4; ++c)
            batch.weights[4 * i + c] = w;
    }
}

} // namespace VORTA_NS
