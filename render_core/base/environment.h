#pragma once

#include "vorta_ns.h"

#include "base/i_environment.h"
#include "base/light.h"

namespace VORTA_NS {

// Base of the environment lights: light_t plus i_environment_t. A ray that leaves the
// scene reaches the environment through escape, which fills the hit record with the
// environment's latitude-longitude frame of the ray's direction.
class environment_t : public light_t, public i_environment_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return light_t::add_ref(); }
    long release() override { return light_t::release(); }

    bool escape(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override;

protected:
    environment_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
                  const plexo::iptr<i_transform_t>& transform)
        : light_t(node, params, transform)
    {
    }
};

// The environment frame of a local direction at angles (θ from +z, φ from +x towards +y),
// in the environment's local space: uv = (φ/2π, 1 - θ/π), the point on the unit sphere,
// its uv derivatives, the inward normal and a shading frame around it.
void fill_environment_frame(float theta, float phi, surface_record_t& record) noexcept;

// Carries a local environment frame to world space with the transform M and its normal
// matrix N (normals through N, the tangent frame re-orthonormalised about the normal).
void environment_frame_to_world(const math::affine& m, const math::matrix3& n, surface_record_t& record) noexcept;

} // namespace VORTA_NS
