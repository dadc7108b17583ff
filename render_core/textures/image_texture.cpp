/*
 * Implements the layout-independent half of image textures. create reads the pixel layout of level
 * 0 and builds the matching image_texture_of. query_interface adds the sampling interface,
 * fetching the image's distribution on demand. The map helpers turn a query's coordinates and
 * footprint into the mapped point and derivatives that the layout classes filter. Both mapping
 * interfaces are queried once, at construction; either may come back null, and a null one passes
 * coordinates through unchanged.
 */
#include "textures/image_texture.h"

#include "base/surface_record.h"
#include "ids.h"

namespace VORTA_NS {

image_texture_t::image_texture_t(const plexo::iptr<i_image_t>& image, const plexo::iptr<plexo::i_unknown_t>& mapping)
    : m_image(image), m_uv_mapping(plexo::iptr<i_uvw_mapping_t>::query(mapping, iid_uvw_mapping)),
      m_surface_mapping(plexo::iptr<i_surface_uvw_mapping_t>::query(mapping, iid_surface_uvw_mapping))
{
}

image_texture_t::~image_texture_t() = default;

void image_texture_t::create(plexo::iptr<i_param_t>& out, const plexo::iptr<i_image_t>& image,
                             const simd::float4& multiplier, const plexo::iptr<plexo::i_unknown_t>& mapping)
{
    out = nullptr;
    // A null image stops at the first test, so get_levels is never called on it; both cases leave
    // out null.
    if (!image || image->get_levels().empty())
        return;
    const int layout = int(image->get_levels().front()->index());
    // The lambda receives a tag whose type member is the pixel type, so the layout class matches
    // level 0. Every other level must hold the same layout.
    image_texture_t* texture = gilext::visit_pixel_type(layout, [&](auto t) {
        return new_image_texture<typename decltype(t)::type>(image, multiplier, mapping);
    });
    out = plexo::iptr<i_param_t>(static_cast<i_param_t*>(static_cast<param_t*>(texture)));
}

bool image_texture_t::query_interface(const plexo::guid_t& iid, void** out)
{
    // call_once makes concurrent first queries wait for a single fetch, so m_distribution is fully
    // set before any caller that obtained the interface reaches sample or pdf.
    if (!(iid == iid_2d_samplable))
        return texture_t::query_interface(iid, out);
    // The image hands out the same distribution every time: fetch it once.
    std::call_once(m_distribution_once, [this] { m_distribution = m_image->get_distribution(); });
    plexo::clear_out(out);
    return plexo::answer(out, static_cast<i_2d_samplable_t*>(this));
}

void image_texture_t::sample(const sample_2d_query_t& query)
{
    // m_distribution is still null when the interface was never queried or the image gave no
    // distribution. Sampling then yields (0, 0), and pdf reports density 0 for it.
    if (!m_distribution) {
        query.uv[0] = query.uv[1] = 0.0f;
        return;
    }
    // The two uniform numbers go in, and the sampled point s.p comes back as (u, v).
    const auto s = m_distribution->sample(query.numbers[0], query.numbers[1]);
    query.uv[0] = s.p.x;
    query.uv[1] = s.p.y;
}

void image_texture_t::pdf(const pdf_2d_query_t& query)
{
    *query.density = m_distribution ? m_distribution->pdf({query.uv[0], query.uv[1]}) : 0.0f;
}

void image_texture_t::map_2d(const float* uv, const float* footprint, simd::float4& p, simd::float4& d1,
                             simd::float4& d2, path_context_t* context) const
{
    // The point gets w = 0, d1 = (du/dx, dv/dx) and d2 = (du/dy, dv/dy); every unused lane is 0.
    p = simd::float4(uv[0], uv[1], 0.0f, 0.0f);
    d1 = simd::float4(footprint[0], footprint[1], 0.0f, 0.0f);
    d2 = simd::float4(footprint[2], footprint[3], 0.0f, 0.0f);
    // Inputs and outputs are the same vectors, which the mapping query permits. Without a uv
    // mapping, p, d1 and d2 stay exactly as built.
    if (m_uv_mapping)
        m_uv_mapping->map({&p, &d1, &d2, &p, &d1, &d2, context});
}

void image_texture_t::map_hit(const tex_surface_query_t& query, simd::float4& p, simd::float4& d1,
                              simd::float4& d2) const
{
    // The surface mapping writes all three outputs itself, reading whatever it needs from the hit.
    if (m_surface_mapping) {
        m_surface_mapping->map({query.hit, &p, &d1, &d2, query.context});
        return;
    }
    const surface_record_t& hit = *query.hit;
    // Unmapped, the hit's uv is taken whole, and duv_dxy is split into its x/y and z/w pairs.
    p = hit.uv;
    d1 = simd::float4(hit.duv_dxy.x(), hit.duv_dxy.y(), 0.0f, 0.0f);
    d2 = simd::float4(hit.duv_dxy.z(), hit.duv_dxy.w(), 0.0f, 0.0f);
}

simd::float4 image_texture_t::map_gradient(const simd::float4& g, path_context_t* context) const
{
    // Copying first lets the mapping read and write the same vector. Without a mapping the
    // gradient returns unchanged.
    simd::float4 out = g;
    if (m_uv_mapping)
        m_uv_mapping->map_gradient({&out, &out, context});
    return out;
}

} // namespace VORTA_NS
