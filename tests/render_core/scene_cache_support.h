#pragma once

// A scene cache over a fresh device and scene graph, and readers of what it makes:
// materials from parameter maps, the values of constant and image textures at a hit,
// small image files in a scratch folder.

#include "bsdf/principled.h"
#include "device/device.h"
#include "ids.h"
#include "scene/scene_cache.h"

#include "scene_fixture.h"
#include "texture_fixtures.h"

#include "imaging/image_io.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <boost/gil/image_view_factory.hpp>

#include <filesystem>
#include <unistd.h>

namespace scene_cache_support {

using namespace VORTA_NS;
namespace sp = scenix::params;
using scenix::math::vec3f;
using scenix::math::vec4f;
using simd::float4;

// A folder of its own for each test program, removed with the fixture.
inline std::filesystem::path scratch_folder(const char* name)
{
    const auto leaf = std::string("lumivex_") + name + "_" + std::to_string(::getpid());
    auto dir = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::create_directories(dir);
    return dir;
}

// An 8-bit gray picture of w x h pixels, pixel (x, y) = f(x, y), written as `file`.
template <class F>
std::filesystem::path write_gray_png(const std::filesystem::path& file, int w, int h, F&& f)
{
    gilext::gray8_image_t picture(w, h);
    auto v = boost::gil::view(picture);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v(x, y) = gilext::gray8_pixel_t(std::uint8_t(f(x, y)));
    gilext::write_view(file.string(), gilext::any_image_view_t(v), 90);
    return file;
}

inline float4 spectrum_at_centre(const plexo::iptr<i_surface_spectrum_t>& t)
{
    const auto hit = texture_fixtures::hit_at(0.5f, 0.5f);
    alignas(16) float out[4] = {-1, -1, -1, -1};
    t->evaluate_spectrum({&hit, out, nullptr});
    return float4::load(out);
}

inline float numeric_at_centre(const plexo::iptr<i_surface_numeric_t>& t)
{
    const auto hit = texture_fixtures::hit_at(0.5f, 0.5f);
    alignas(16) float out[4] = {-1, -1, -1, -1};
    t->evaluate_numeric({&hit, out, nullptr});
    return out[0];
}

inline const principled_t& front_surface(const i_material_t& m)
{
    const auto* surface = dynamic_cast<const principled_t*>(m.get_front_scattering().get());
    if (!surface)
        throw std::runtime_error("the front side is no principled surface");
    return *surface;
}

inline std::array<float, 4> lanes(const float4& v)
{
    alignas(16) float a[4];
    v.store(a);
    return {a[0], a[1], a[2], a[3]};
}

// A scene graph with its device, a scene cache over both and a scratch folder as the
// graph's base folder; the render scene over the graph is made on demand (make_scene).
class cache_test : public scene_fixture::scene_test {
public:
    // Public, so that tables of checks can reach them through a fixture reference.
    using scene_test::add_child;
    using scene_test::add_group;
    using scene_test::device;
    using scene_test::graph;
    using scene_test::internal;
    using scene_test::make_scene;
    using scene_test::record_of;
    using scene_test::scene;
    using scene_test::update;

protected:
    void SetUp() override
    {
        scene_test::SetUp();
        folder = scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        graph->set_base_folder(folder);
        scene_cache_t::create(cache, device, graph);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

public:
    scene_cache_t& impl() { return static_cast<scene_cache_t&>(*cache); }

    plexo::iptr<scenix::i_node_t> material_node(const any_map& params)
    {
        return scenix::create_material_node(plexo::make_uany_map(params));
    }

    plexo::iptr<i_material_t> material_of(const any_map& params)
    {
        plexo::iptr<i_material_t> m;
        cache->get_material(m, nullptr, material_node(params));
        return m;
    }

    // A material whose front side is `side`.
    plexo::iptr<i_material_t> front_material(const any_map& side)
    {
        return material_of({{sp::_type_, sp::_principled_}, {sp::_front_, side}});
    }

    plexo::iptr<i_scene_cache_t> cache;
    std::filesystem::path folder;
};

} // namespace scene_cache_support
