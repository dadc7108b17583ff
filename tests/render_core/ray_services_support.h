#pragma once

// Scenes for the kernel ray services: scene-graph meshes whose render instances get
// materials made here (pass-through with a tint, opaque, Lambertian), with or without a
// medium behind the surface.

#include "scene_fixture.h"

#include "base/i_instance.h"
#include "base/material.h"
#include "base/surface_record.h"
#include "base/surface_scattering.h"
#include "bsdf/bsdf_types.h"
#include "base/path_context.h"
#include "base/path_media.h"
#include "media/vacuum.h"

#include <cmath>
#include <limits>

namespace ray_services {

using namespace scene_fixture;
using simd::float4;

// The BSDF a surface answers: a straight pass-through lobe of some tint, a Lambertian
// lobe, or the null lobe (which evaluates nothing: opaque to shadow rays).
class test_scattering_t final : public surface_scattering_t {
public:
    enum kind_t { pass, lambert, opaque };

    static plexo::iptr<i_surface_scattering_t> create(kind_t kind, float4 colour = float4(1.0f))
    {
        return plexo::iptr<i_surface_scattering_t>(new test_scattering_t(kind, colour));
    }

    i_bsdf* make_bsdf(const RTCRay&, surface_record_t& hit, path_context_t& context) override
    {
        const bsdf_frame_t frame{hit.s, hit.t, hit.ns, hit.dndu, hit.dndv};
        switch (m_kind) {
        case pass: return place_bsdf<single_type<lobe_P>>(*context.pool, hit.ng, frame, lobe_P{rgb_spec(m_colour)});
        case lambert:
            return place_bsdf<single_type<lobe_lambert>>(*context.pool, hit.ng, frame,
                                                         lobe_lambert{rgb_spec(m_colour)});
        default: return place_bsdf<single_type<lobe_null>>(*context.pool, hit.ng, frame, lobe_null{});
        }
    }
    i_bsdf* make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) override
    {
        return make_bsdf(ray, hit, context);
    }

private:
    test_scattering_t(kind_t kind, float4 colour) : m_kind(kind), m_colour(colour) {}
    kind_t m_kind;
    float4 m_colour;
};

inline plexo::iptr<i_material_t> make_material(const plexo::iptr<i_surface_scattering_t>& front,
                                              const plexo::iptr<i_surface_scattering_t>& back = {},
                                              const plexo::iptr<i_medium_t>& medium = {})
{
    plexo::iptr<i_material_t> m;
    material_t::create(m, front, back ? back : front, {}, medium, {}, {});
    return m;
}

inline plexo::iptr<i_material_t> pass_material(float4 tint, const plexo::iptr<i_medium_t>& medium = {})
{
    return make_material(test_scattering_t::create(test_scattering_t::pass, tint), {}, medium);
}

inline plexo::iptr<i_material_t> opaque_material()
{
    return make_material(test_scattering_t::create(test_scattering_t::opaque));
}

// A square of side 2·h in the plane z = 0 facing +z, as two triangles.
inline mesh_data square(float h)
{
    mesh_data m;
    m.positions = {{-h, -h, 0.f}, {h, -h, 0.f}, {-h, h, 0.f}, {h, h, 0.f}};
    m.indices = {0, 1, 2, 1, 3, 2};
    return m;
}

// A placement matrix from its three axis columns and translation.
inline scenix::matrix_t placement(vec3f x, vec3f y, vec3f z, vec3f t)
{
    scenix::matrix_t m;
    m.c[0] = {x[0], x[1], x[2], 0.f};
    m.c[1] = {y[0], y[1], y[2], 0.f};
    m.c[2] = {z[0], z[1], z[2], 0.f};
    m.c[3] = {t[0], t[1], t[2], 1.f};
    return m;
}

inline plexo::any_map matrix_params(const scenix::matrix_t& m)
{
    return {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, m}};
}

inline RTCRay ray_from(float4 origin, float4 towards, float tfar)
{
    const float4 d = towards * (1.0f / std::sqrt(simd::dot3(towards, towards)));
    RTCRay r{};
    r.org_x = origin.x(), r.org_y = origin.y(), r.org_z = origin.z();
    r.dir_x = d.x(), r.dir_y = d.y(), r.dir_z = d.z();
    r.tnear = 0;
    r.tfar = tfar;
    r.mask = ~0u;
    return r;
}

class ray_services_scene : public scene_test {
protected:
    // Places `mesh` under a group at /name with `transform_params`; returns the group, whose
    // render instance holds the mesh.
    scenix::path_node_ptr place(const char* name, const mesh_data& mesh, const plexo::any_map& transform_params = {},
                                const plexo::any_map& node_params = {})
    {
        auto group = add_group(name, transform_params);
        add_child(group, "Mesh", make_mesh(mesh), node_params);
        return group;
    }

    // After the scene is made and updated: the material of the group's instance.
    void set_material(const scenix::path_node_ptr& node, const plexo::iptr<i_material_t>& material)
    {
        const auto* record = record_of(node);
        ASSERT_TRUE(record && record->object);
        record->object->set_materials({material});
    }

    std::uint32_t instance_id(const scenix::path_node_ptr& node) const
    {
        const auto* record = record_of(node);
        for (std::uint32_t id = 1; record && id < 1024; ++id)
            if (scene->get_object(id).get() == record->object.get())
                return id;
        return ~0u;
    }

    // A sample's context: pool, medium state with the vacuum, no sampler.
    path_context_t& sample_context()
    {
        pool.reset();
        sample = path_context_t{};
        sample.pool = &pool;
        sample.media = path_media_t::create(pool, internal->get_medium().get());
        return sample;
    }

    sys::sample_pool pool;
    path_context_t sample;
};

} // namespace ray_services
