/*
 * Creates environment textures through the per-layout class of the first level's pixel layout, and
 * implements the sampling they share. The lat-long distribution is fetched only when
 * i_latlong_samplable_t is first queried. sample, pdf and mean_sample_uv read it and give zeros
 * while it is still null, so that interface must be queried before sampling.
 */
#include "textures/env_texture.h"

#include "ids.h"
#include "sampling/pcg32.h"
#include "sampling/sample_patterns.h"
#include "sys/aligned.h"

namespace VORTA_NS {

namespace {

// Layouts with an environment texture: the colour layouts, and (read linearly) the
// floating-point gray layouts.
template <typename P>
constexpr bool has_env_texture = gilext::pixel_traits<P>::model != gilext::colour_model::gray ||
                                 gilext::pixel_traits<P>::channel == gilext::channel_kind::f16 ||
                                 gilext::pixel_traits<P>::channel == gilext::channel_kind::f32;

// Matches the 0.001 scale in mean_sample_uv.
constexpr int mean_sample_count = 1000;
// A fixed state and increment make the mean point the same on every call.
constexpr std::uint64_t mean_sample_state = 0xa2261d646962f185ULL;
constexpr std::uint64_t mean_sample_increment = 0x23;

} // namespace

void env_texture_t::create(plexo::iptr<i_param_t>& out, const plexo::iptr<i_image_t>& image,
                           const simd::float4& multiplier)
{
    // Cleared first so that every early return leaves out null.
    out = nullptr;
    if (!image || image->get_levels().empty())
        return;
    const int layout = int(image->get_levels().front()->index());
    // The lambda is compiled once per layout. Layouts without an environment texture return null,
    // and out stays null.
    env_texture_t* texture = gilext::visit_pixel_type(layout, [&](auto t) -> env_texture_t* {
        using pixel_t = typename decltype(t)::type;
        if constexpr (has_env_texture<pixel_t>)
            return new_env_texture<pixel_t>(image, multiplier);
        else
            return nullptr;
    });
    if (texture)
        out = plexo::iptr<i_param_t>(static_cast<i_param_t*>(texture));
}

env_texture_t::~env_texture_t() = default;

bool env_texture_t::query_interface(const plexo::guid_t& iid, void** out)
{
    if (iid == iid_latlong_samplable) {
        // The image hands out the same distribution every time: fetch it once.
        std::call_once(m_distribution_once, [this] { m_distribution = m_image->get_latlong_distribution(); });
        plexo::clear_out(out);
        return plexo::answer(out, static_cast<i_latlong_samplable_t*>(this));
    }
    if (iid == iid_2d_spectrum) {
        plexo::clear_out(out);
        return plexo::answer(out, static_cast<i_2d_spectrum_t*>(this));
    }
    // Any other id falls through to param_t.
    return param_t::query_interface(iid, out);
}

float* env_texture_t::mean_sample_uv(float* uv)
{
    uv[0] = uv[1] = 0.0f;
    if (!m_distribution || m_distribution->rows().empty())
        return uv;
    sys::aligned_vector<math::vec2f> points(mean_sample_count);
    pcg32_t rng(mean_sample_state, mean_sample_increment);
    make_sample_pattern(mean_sample_count, 1, points.data(), rng);
    float su = 0.0f, sv = 0.0f;
    for (const math::vec2f& p : points) {
        const auto s = m_distribution->sample(p.x, p.y);
        su += s.p.x;
        sv += s.p.y;
    }
    // Multiplying by 0.001 divides by the 1000 samples: sums (500, 250) give the mean point (0.5,
    // 0.25).
    uv[0] = su * 0.001f;
    uv[1] = sv * 0.001f;
    return uv;
}

float env_texture_t::sample(const sample_2d_query_t& query)
{
    if (!m_distribution) {
        query.uv[0] = query.uv[1] = query.uv[2] = 0.0f;
        return 0.0f;
    }
    const auto s = m_distribution->sample(query.numbers[0], query.numbers[1]);
    query.uv[0] = s.p.x;
    query.uv[1] = s.p.y;
    // The density is both stored in uv[2] and returned.
    query.uv[2] = s.pdf;
    return s.pdf;
}

void env_texture_t::pdf(const pdf_2d_query_t& query)
{
    *query.density = m_distribution ? m_distribution->pdf({query.uv[0], query.uv[1]}) : 0.0f;
}

} // namespace VORTA_NS
