#pragma once

// The render core's camera: a pinhole or thin-lens camera looking down its local -z axis
// (x right, y up), placed by the camera node's motion transform, with optics from the
// node's animated parameters (`_fov_`, `_center_`, `_scale_`, `_lens_radius_`,
// `_focal_distance_`, `_auto_focus_`). `update` samples eight keys over the shutter;
// the four sensors (rgb and four wavelengths, single rays and packets of four) turn
// samples into primary rays from those keys only, so any number of threads may use
// them between updates.

#include "vorta_ns.h"

#include "base/camera.h"
#include "camera/camera_keys.h"
#include "camera/i_sensor.h"

#include <memory>

namespace scenix {
class path_node_t;
}

namespace VORTA_NS {

class perspective_camera_t final : public camera_t {
public:
    static plexo::iptr<i_camera_t> create(const std::shared_ptr<scenix::path_node_t>& node,
                                          const plexo::any_map& params, const plexo::iptr<i_transform_t>& transform);

    bool query_interface(const plexo::guid_t& iid, void** out) override;

    void update(progress_t progress, const plexo::iptr<i_scene_t>& scene, const vorta::math::vec<int, 2>& resolution,
                float shutter_open, float shutter_close) override;
    bool get_view_matrix(float time, double (&m)[16]) override;
    bool get_projection_matrix(float time, double near, double far, double (&m)[16]) override;

    // The new parameters are merged into the kept ones; they take effect at the next update.
    void set_params(const plexo::any_map& params) override;

    const camera_keys_t& keys() const noexcept { return *m_keys; }
    float aspect() const noexcept { return m_aspect; }

private:
    template <class Interface, int Width, int WeightChannels>
    class sensor_t final : public Interface {
    public:
        explicit sensor_t(perspective_camera_t& camera) : m_camera(camera) {}
        bool query_interface(const plexo::guid_t& iid, void** out) override
        {
            return m_camera.query_interface(iid, out);
        }
        long add_ref() override { return m_camera.add_ref(); }
        long release() override { return m_camera.release(); }
        void generate_rays(const ray_batch_t& batch) override;

    private:
        perspective_camera_t& m_camera;
    };

    perspective_camera_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
                         const plexo::iptr<i_transform_t>& transform);

    void focus_on_film_centre(const plexo::iptr<i_scene_t>& scene);

    sensor_t<i_sensor_rgb_t, 1, 4> m_sensor_rgb{*this};
    sensor_t<i_sensor_rgb_simd_t, 4, 3> m_sensor_rgb_simd{*this};
    sensor_t<i_sensor_wavelength_t, 1, 4> m_sensor_wavelength{*this};
    sensor_t<i_sensor_wavelength_simd_t, 4, 4> m_sensor_wavelength_simd{*this};

    std::unique_ptr<camera_keys_t> m_keys = std::make_unique<camera_keys_t>();
    float m_aspect = 1;
};

} // namespace VORTA_NS
