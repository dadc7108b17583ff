#pragma once

// Environment textures: a latitude-longitude picture of the surroundings for the
// environment light, in the unit square of (u, v) (u = φ / 2π, v = 1 - θ / π; level 0 holds
// the picture's rows bottom first, so its top row lies near v = 1). They answer
// i_2d_spectrum_t (filtered colour, mean luminance) and i_latlong_samplable_t (sampling
// in proportion to luminance times the solid angle of the row, its density, the mean
// sampled position). One class per pixel layout: the colour layouts and the
// floating-point gray layouts; the 8- and 16-bit gray layouts have none.

#include "vorta_ns.h"

#include "base/i_texture.h"
#include "base/param.h"
#include "images/i_image.h"
#include "sampling/regular_distribution_2d.h"
#include "textures/i_samplable.h"

#include <memory>
#include <mutex>

namespace VORTA_NS {

class env_texture_t : public param_t, public i_2d_spectrum_t, public i_latlong_samplable_t {
public:
    // out receives the texture holding one reference, or null for an image without levels
    // or of a layout without an environment texture.
    static void create(plexo::iptr<i_param_t>& out, const plexo::iptr<i_image_t>& image,
                       const simd::float4& multiplier);

    // Answers i_latlong_samplable_t (fetching the image's lat-long distribution on the
    // first such query) and i_2d_spectrum_t, then i_param_t.
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    virtual const gilext::tiled_levels_t& get_levels() const = 0;

    // Without a distribution these give the density 0 (and the point (0, 0)).
    float* mean_sample_uv(float* uv) override;
    float sample(const sample_2d_query_t& query) override;
    void pdf(const pdf_2d_query_t& query) override;

protected:
    explicit env_texture_t(const plexo::iptr<i_image_t>& image) : m_image(image) {}
    ~env_texture_t() override;

private:
    plexo::iptr<i_image_t> m_image;
    std::once_flag m_distribution_once;
    std::shared_ptr<regular_distribution_2d> m_distribution;
};

// The layout class of pixel type P (instantiated per layout with an environment texture).
template <typename P>
env_texture_t* new_env_texture(const plexo::iptr<i_image_t>& image, const simd::float4& multiplier);

} // namespace VORTA_NS
