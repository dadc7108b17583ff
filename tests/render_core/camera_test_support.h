/*
 * Builds perspective cameras and single rays for the camera tests. make_camera wraps
 * perspective_camera_t over a transform made from the given placement samples, and update prepares
 * it for a resolution and shutter interval against a fake scene. generate then asks the camera's
 * RGB sensor for one ray through a film and lens position at a given time.
 */
#pragma once

// Perspective cameras for the camera tests: a camera over a motion transform of given
// samples, updated for a resolution and shutter, plus a single-ray helper.

#include "camera/perspective_camera.h"
#include "math/transform.h"
#include "renderer_fakes.h"

#include "scenix/params.h"

#include <boost/any.hpp>

#include <vector>

namespace camera_test {

using namespace VORTA_NS;

// The four columns are the x, y and z axes and the translation, in that order.
inline math::affine placement(simd::float4 x, simd::float4 y, simd::float4 z, simd::float4 t) { return {x, y, z, t}; }

inline plexo::iptr<i_transform_t> make_transform(const std::vector<math::affine>& samples)
{
    plexo::iptr<i_transform_t> t;
    transform_t::create(t, samples);
    return t;
}

struct camera_handle {
    plexo::iptr<i_camera_t> camera;
    // The cast holds only for cameras made by make_camera, which always creates a
    // perspective_camera_t.
    perspective_camera_t* impl() const { return static_cast<perspective_camera_t*>(camera.get()); }
};

inline camera_handle make_camera(const plexo::any_map& params,
                                 const std::vector<math::affine>& samples = {math::affine::identity()})
{
    return {perspective_camera_t::create(nullptr, params, make_transform(samples))};
}

// The progress callback ignores its arguments, and each call gets a new fake scene unless one is
// passed in.
inline void update(const camera_handle& c, int width, int height, float open = 0, float close = 0,
                   const plexo::iptr<i_scene_t>& scene = plexo::iptr<i_scene_t>(new fakes::scene))
{
    c.camera->update([](float, const std::string&) {}, scene, vorta::math::vec<int, 2>(width, height), open, close);
}

struct single_ray {
    RTCRay ray;
    ray_differential_t diff;
    float weight[4];
};

inline plexo::iptr<i_sensor_rgb_t> rgb_sensor(const camera_handle& c)
{
    return plexo::iptr<i_sensor_rgb_t>::query(c.camera, iid_sensor_rgb);
}

// Points a one-ray batch at locals: the film, lens and time inputs live only for this call. out is
// zero-initialised, so any field the sensor leaves unset reads as 0.
inline single_ray generate(const camera_handle& c, float u, float v, float lu = 0.5f, float lv = 0.5f, float t = 0)
{
    const float film[2] = {u, v}, lens[2] = {lu, lv};
    single_ray out{};
    ray_batch_t b;
    b.film = film;
    b.lens = lens;
    b.time = &t;
    b.rays = reinterpret_cast<std::byte*>(&out.ray);
    // The stride is one ray, since out holds a single RTCRay.
    b.stride = sizeof(RTCRay);
    b.differentials = &out.diff;
    b.weights = out.weight;
    b.count = 1;
    rgb_sensor(c)->generate_rays(b);
    return out;
}

} // namespace camera_test
