/*
 * Implements the affine uv mapping and the scene's placement matrix. The constructor stores the
 * matrix together with its inverse. Both map functions push points and screen derivatives forward
 * through the matrix, while map_gradient pulls gradients back through the inverse. One object
 * answers both mapping interfaces, so an image texture given it uses the same placement for 2D and
 * surface lookups.
 */
#include "textures/uvw_mapping.h"

#include "base/surface_record.h"
#include "ids.h"
#include "math/rotation.h"

namespace VORTA_NS {

namespace {

// v - v is 0 in a finite lane and NaN in an infinite or NaN one, so the test holds only when all
// four lanes are finite.
bool all_finite(const simd::float4& v) { return simd::all((v - v) == simd::float4(0.0f)); }

} // namespace

// The inverse is computed once here rather than for every gradient.
uvw_mapping_t::uvw_mapping_t(const math::affine& matrix, std::int32_t uv_index)
    : m_matrix(matrix), m_inverse(math::inverse_affine(matrix)), m_uv_index(uv_index)
{
}

void uvw_mapping_t::create(plexo::iptr<i_param_t>& out, const math::affine& matrix, std::int32_t uv_index)
{
    out = plexo::iptr<i_param_t>(static_cast<i_param_t*>(new uvw_mapping_t(matrix, uv_index)));
}

bool uvw_mapping_t::query_interface(const plexo::guid_t& iid, void** out)
{
    if (iid == iid_uvw_mapping) {
        plexo::clear_out(out);
        return plexo::answer(out, static_cast<i_uvw_mapping_t*>(this));
    }
    if (iid == iid_surface_uvw_mapping) {
        plexo::clear_out(out);
        return plexo::answer(out, static_cast<i_surface_uvw_mapping_t*>(this));
    }
    return param_t::query_interface(iid, out);
}

void uvw_mapping_t::map(const uvw_mapping_query_t& q)
{
    // The inputs are copied first because the outputs may alias them.
    const simd::float4 p = *q.p_in, d1 = *q.d1_in, d2 = *q.d2_in;
    *q.p_out = math::apply_point(m_matrix, p);
    *q.d1_out = math::apply_vector(m_matrix, d1);
    *q.d2_out = math::apply_vector(m_matrix, d2);
}

void uvw_mapping_t::map_gradient(const gradient_mapping_query_t& q)
{
    // A single non-finite lane zeroes the whole gradient, so neither NaN nor infinity is passed
    // on.
    const simd::float4 g = math::apply_vector(m_inverse, *q.in);
    *q.out = all_finite(g) ? g : simd::float4();
}

void uvw_mapping_t::map(const surface_mapping_query_t& q)
{
    const surface_record_t& hit = *q.hit;
    // The hit's third coordinate goes through the matrix as well. The derivatives get w = 0
    // because the hit carries only u and v derivatives.
    const simd::float4 uvw(hit.uv.x(), hit.uv.y(), hit.uv.z(), 0.0f);
    const simd::float4& d = hit.duv_dxy;
    *q.p = math::apply_point(m_matrix, uvw);
    *q.dx = math::apply_vector(m_matrix, simd::float4(d.x(), d.y(), 0.0f, 0.0f));
    *q.dy = math::apply_vector(m_matrix, simd::float4(d.z(), d.w(), 0.0f, 0.0f));
}

math::affine uv_placement(float sx, float sy, float rotation_degrees, float tx, float ty)
{
    // 0.017453292 is π/180, the factor from degrees to radians.
    const math::matrix3 r = math::rotation_matrix(simd::float4(0, 0, 1, 0), rotation_degrees * 0.017453292f);
    const math::matrix3 rs{r.x * simd::float4(sx), r.y * simd::float4(sy), r.z};
    const simd::float4 c(0.5f, 0.5f, 0.0f, 0.0f);
    // R·S·(p - c) + c + T = R·S·p + (c + T - R·S·c)
    const simd::float4 t = c + simd::float4(tx, ty, 0.0f, 0.0f) - math::apply(rs, c);
    // The translation goes in the last member with 1 in its fourth lane. Example: sx = sy = 2 with
    // no rotation or offset gives t = c - 2c = (-0.5, -0.5, 0), so the centre (0.5, 0.5) maps onto
    // itself.
    return {rs.x, rs.y, rs.z, simd::float4(t.x(), t.y(), t.z(), 1.0f)};
}

} // namespace VORTA_NS
