/*
 * Implements the perspective camera. update samples the transform and film parameters at eight
 * shutter keys into camera_keys_t. Four sensor objects, exposed by query_interface, hand those
 * keys to the single-ray or four-ray generators. Auto-focus traces one ray through the film centre
 * with the rgb sensor. The view and projection queries rebuild their matrices from the transform
 * and the film window. The keys start zeroed, so update must run before rays are generated.
 */
#include "camera/perspective_camera.h"

#include "base/i_scene.h"
#include "camera/film_window.h"
#include "ids.h"

#include "scenix/params.h"
#include "scenix/values.h"

#include <boost/any.hpp>

#include <cstring>

namespace VORTA_NS {

template <class Interface, int Width, int WeightChannels>
void perspective_camera_t::sensor_t<Interface, Width, WeightChannels>::generate_rays(const ray_batch_t& batch)
{
    // Width picks the generator at compile time; WeightChannels tells the packet generator whether
    // the weights are rgb or four wavelengths.
    if constexpr (Width == 1)
        generate_rays_1(*m_camera.m_keys, batch);
    else
        generate_rays_4(*m_camera.m_keys, batch, WeightChannels);
}

plexo::iptr<i_camera_t> perspective_camera_t::create(const std::shared_ptr<scenix::path_node_t>& node,
                                                     const plexo::any_map& params,
                                                     const plexo::iptr<i_transform_t>& transform)
{
    return plexo::iptr<i_camera_t>(static_cast<i_camera_t*>(new perspective_camera_t(node, params, transform)));
}

perspective_camera_t::perspective_camera_t(const std::shared_ptr<scenix::path_node_t>& node,
                                           const plexo::any_map& params, const plexo::iptr<i_transform_t>& transform)
    : camera_t(node, params, transform)
{
}

bool perspective_camera_t::query_interface(const plexo::guid_t& iid, void** out)
{
    // The out pointer is cleared first, and an unmatched interface is passed on to the base
    // camera.
    plexo::clear_out(out);
    if (iid == iid_sensor_rgb)
        return plexo::answer(out, static_cast<i_sensor_rgb_t*>(&m_sensor_rgb));
    if (iid == iid_sensor_rgb_simd)
        return plexo::answer(out, static_cast<i_sensor_rgb_simd_t*>(&m_sensor_rgb_simd));
    if (iid == iid_sensor_wavelength)
        return plexo::answer(out, static_cast<i_sensor_wavelength_t*>(&m_sensor_wavelength));
    if (iid == iid_sensor_wavelength_simd)
        return plexo::answer(out, static_cast<i_sensor_wavelength_simd_t*>(&m_sensor_wavelength_simd));
    return camera_t::query_interface(iid, out);
}

// Keys derived from the parameters change only at the next update, while the projection query
// reads them directly.
void perspective_camera_t::set_params(const plexo::any_map& params) { m_params = scenix::merge(m_params, params); }

namespace {

// Refined reciprocal: r := 2r - x·r².
float refined_reciprocal(float x) { return simd::rcp(x); }

// Writes the xyz of each column as components 0–11 of key k, component-major: the translation's x
// (component 9) of key 3 lands at 9·8 + 3 = 75.
void store_affine(float* keys, int k, const math::affine& a)
{
    const simd::float4 columns[4] = {a.x, a.y, a.z, a.t};
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 3; ++j)
            keys[camera_keys_t::index(3 * c + j, k)] = columns[c][j];
}

} // namespace

void perspective_camera_t::update(progress_t progress, const plexo::iptr<i_scene_t>& scene,
                                  const vorta::math::vec<int, 2>& resolution, float shutter_open, float shutter_close)
{
    namespace p = scenix::params;
    const std::string text = scenix::_Tr("Updating Camera");
    progress(0.0f, text);

    const float width = float(resolution[0]), height = float(resolution[1]);
    // Kept for the projection query, which rebuilds the window from it.
    m_aspect = width / height;
    camera_keys_t& keys = *m_keys;
    keys.inv_width = refined_reciprocal(width);
    keys.inv_height = refined_reciprocal(height);

    // Key k's parameters are read at shutter_open + k·step, while the transform is interpolated at
    // the normalised time k/7. Example: shutter 0 to 1 gives key 7 at time 1.
    const float step = (shutter_close - shutter_open) / 7.0f;
    for (int k = 0; k < camera_keys_t::key_count; ++k) {
        const math::affine c = m_transform ? m_transform->interpolate(float(k) / 7.0f) : math::affine::identity();
        store_affine(keys.camera, k, c);
        const float tau = shutter_open + float(k) * step;
        store_affine(keys.film, k, film_to_camera(film_window(m_params, tau, m_aspect)));
        keys.lens_radius[k] = scenix::get(m_params, p::_lens_radius_, tau, 0.0f);
        keys.focal_distance[k] = scenix::get(m_params, p::_focal_distance_, tau, 1.0f);
    }

    // Auto-focus needs the flag stored as a true bool. It must follow the loop, because the focus
    // ray is generated from the keys just written.
    if (const auto it = m_params.find(p::_auto_focus_); it != m_params.end()) {
        const bool* on = boost::any_cast<bool>(&it->second);
        if (on && *on && scene)
            focus_on_film_centre(scene);
    }
    progress(1.0f, text);
}

void perspective_camera_t::focus_on_film_centre(const plexo::iptr<i_scene_t>& scene)
{
    const float film[2] = {0.5f, 0.5f}, lens[2] = {0.5f, 0.5f}, time = 0.0f;
    alignas(16) RTCRayHit record;
    std::memset(&record, 0, sizeof record);
    generate_single_ray(m_sensor_rgb, film, lens, time, record);
    // A ray the sensor marks invalid is not traced, and the focal distances stay as read.
    if (is_invalid_ray(record.ray.tnear, record.ray.tfar))
        return;
    // Invalid IDs let a miss be told from a hit after intersection.
    record.hit.primID = record.hit.geomID = record.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;

    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    scene->intersect(args, record);
    // On a hit, tfar is the hit's ray parameter, and it replaces the focal distance of all eight
    // keys.
    if (record.hit.geomID != RTC_INVALID_GEOMETRY_ID)
        std::fill(std::begin(m_keys->focal_distance), std::end(m_keys->focal_distance), record.ray.tfar);
}

bool perspective_camera_t::get_view_matrix(float time, double (&m)[16])
{
    const math::affine c = m_transform ? m_transform->interpolate(time) : math::affine::identity();
    // The view matrix is the inverse of the camera-to-world map at time. It is written
    // column-major, element (row, col) at 4·col + row, with bottom row (0, 0, 0, 1).
    const math::affine v = math::inverse_affine(c);
    const simd::float4 columns[4] = {v.x, v.y, v.z, v.t};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row)
            m[4 * col + row] = columns[col][row];
        m[4 * col + 3] = col == 3 ? 1.0 : 0.0;
    }
    return true;
}

bool perspective_camera_t::get_projection_matrix(float time, double near, double far, double (&m)[16])
{
    const film_window_t w = film_window(m_params, time, m_aspect);
    const double l = w.left, r = w.right, b = w.bottom, t = w.top;
    std::fill(std::begin(m), std::end(m), 0.0);
    // The frustum matrix for a near plane whose bounds are the unit-distance window scaled by
    // near, column-major. A centred window gives m[8] = m[9] = 0.
    m[0] = 2.0 / (r - l);
    m[5] = 2.0 / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(far + near) / (far - near);
    m[11] = -1.0;
    m[14] = -2.0 * far * near / (far - near);
    return true;
}

} // namespace VORTA_NS
