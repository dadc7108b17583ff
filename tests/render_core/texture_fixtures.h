#pragma once

// Small images and textures for the texture and image tests.

#include "base/surface_record.h"
#include "images/image.h"
#include "imaging/tiled_image.h"
#include "textures/image_texture.h"
#include "textures/texture_queries.h"
#include "textures/uvw_mapping.h"

#include <boost/make_shared.hpp>

#include <functional>

namespace texture_fixtures {

using namespace VORTA_NS;

// A w x h tiled image (alignment 64) whose pixel (x, y) is f(x, y).
template <typename P>
boost::shared_ptr<gilext::any_tiled_image_t> tiled(int w, int h, const std::function<P(int, int)>& f)
{
    gilext::tiled_image_of<P> img(w, h, 64);
    auto v = boost::gil::view(img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v(x, y) = f(x, y);
    return boost::make_shared<gilext::any_tiled_image_t>(std::move(img));
}

template <typename P>
boost::shared_ptr<gilext::any_tiled_image_t> uniform(int w, int h, const P& p)
{
    return tiled<P>(w, h, [&](int, int) { return p; });
}

// An image of the given levels (used as they are, not as a mip chain).
inline plexo::iptr<i_image_t> core_image(const gilext::tiled_levels_t& levels) { return image_t::create(levels); }

// A chain of `n` levels of sides 2^(n-1-i) filled with p.
template <typename P>
gilext::tiled_levels_t uniform_chain(int n, const P& p)
{
    gilext::tiled_levels_t levels;
    for (int i = n - 1; i >= 0; --i)
        levels.push_back(uniform<P>(1 << i, 1 << i, p));
    return levels;
}

inline plexo::iptr<plexo::i_unknown_t> identity_mapping()
{
    plexo::iptr<i_param_t> m;
    uvw_mapping_t::create(m, math::affine::identity(), 0);
    return m;
}

inline plexo::iptr<plexo::i_unknown_t> placement_mapping(float sx, float sy, float rotation = 0, float tx = 0, float ty = 0)
{
    plexo::iptr<i_param_t> m;
    uvw_mapping_t::create(m, uv_placement(sx, sy, rotation, tx, ty), 0);
    return m;
}

inline plexo::iptr<i_param_t> image_texture(const gilext::tiled_levels_t& levels,
    const simd::float4& multiplier = simd::float4(1.0f), plexo::iptr<plexo::i_unknown_t> mapping = identity_mapping())
{
    plexo::iptr<i_param_t> t;
    image_texture_t::create(t, core_image(levels), multiplier, mapping);
    return t;
}

template <class I>
plexo::iptr<I> ask(const plexo::iptr<i_param_t>& t, const plexo::guid_t& iid)
{
    return plexo::iptr<I>::query(t, iid);
}

// The 2D lookups with a footprint of (f, f, f, f).
inline float numeric_2d(i_2d_numeric_t& t, float u, float v, float f = 0)
{
    float value = -1;
    tex2d_query_t q{{u, v}, {f, f, f, f}, &value, nullptr};
    t.lookup(q);
    return value;
}

inline simd::float4 colour_2d(i_2d_spectrum_t& t, float u, float v, float f = 0)
{
    const float uv[2] = {u, v};
    const float fp[4] = {f, f, f, f};
    alignas(16) float out[4] = {-1, -1, -1, -1};
    t.lookup_spectrum({uv, fp, out, nullptr, nullptr});
    return simd::float4::load(out);
}

inline surface_record_t hit_at(float u, float v, float duv = 0)
{
    surface_record_t hit;
    hit.uv = simd::float4(u, v, 0, 0);
    hit.duv_dxy = simd::float4(duv);
    return hit;
}

} // namespace texture_fixtures
