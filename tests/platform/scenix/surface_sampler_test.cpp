#include "scenix/node.h"
#include "scenix/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace scenix;
namespace sp = scenix::params;

plexo::iptr<i_surface_samplable_t> samplable(const plexo::iptr<i_geometry_t>& g)
{
    return plexo::iptr<i_surface_samplable_t>::query(g, iid_surface_samplable);
}

map_ptr triangles() { return plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}); }

// Two triangles of areas 1 and 3 in the z = 0 plane; uv set 0 repeats x and y.
plexo::iptr<i_geometry_t> two_triangles()
{
    std::vector<math::vec3fa> p = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 2.f, 0.f}, {2.f, 0.f, 0.f}, {5.f, 0.f, 0.f}, {2.f, 2.f, 0.f}};
    std::vector<math::vec4f> uv;
    for (const auto& v : p)
        uv.push_back({v[0], v[1], 0.f, 0.f});
    return create_mesh(triangles(), p, {}, {0, 1, 2, 3, 4, 5}, {uv}, {}, {});
}

// Which quarter (corner 0, 1, 2 or the middle) of a triangle the barycentrics fall in.
int quarter(float b0, float b1, float b2)
{
    if (b0 > 0.5f)
        return 0;
    if (b1 > 0.5f)
        return 1;
    if (b2 > 0.5f)
        return 2;
    return 3;
}

TEST(surface_sampler, point_density_is_uniform_by_area)
{
    // Placed twice as large and shifted: areas 4 and 12.
    const matrix_t world = srt_matrix({2.f, 2.f, 2.f}, {0.f, 0.f, 0.f}, {10.f, -3.f, 1.f});
    const auto sampler = samplable(two_triangles())->make_sampler(world);
    EXPECT_NEAR(sampler->area(), 16.f, 1e-4f);

    // Eight bins: each triangle cut into its four midpoint quarters (equal areas).
    const int n = 40000;
    std::vector<double> count(8, 0.);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u01(0.f, 1.f);
    for (int i = 0; i < n; ++i) {
        const float u = u01(rng);
        const math::vec2f pair{u01(rng), u01(rng)};
        const surface_sample_t s = sampler->sample(u, pair);
        const float x = (s.position[0] - 10.f) / 2.f, y = (s.position[1] + 3.f) / 2.f;
        ASSERT_NEAR(s.position[2], 1.f, 1e-5f);
        ASSERT_NEAR(s.normal[2], 1.f, 1e-5f);
        ASSERT_NEAR(s.uv[0], x, 1e-4f) << "uv follows the object-space point";
        ASSERT_NEAR(s.uv[1], y, 1e-4f);
        int bin;
        if (x < 1.5f) { // triangle (0,0) (1,0) (0,2)
            const float b1 = x, b2 = y / 2.f;
            bin = quarter(1.f - b1 - b2, b1, b2);
        } else { // triangle (2,0) (5,0) (2,2)
            const float b1 = (x - 2.f) / 3.f, b2 = y / 2.f;
            bin = 4 + quarter(1.f - b1 - b2, b1, b2);
        }
        count[bin] += 1.;
    }
    double chi2 = 0.;
    for (int b = 0; b < 8; ++b) {
        const double expected = n * (b < 4 ? 1. / 16. : 3. / 16.);
        chi2 += (count[b] - expected) * (count[b] - expected) / expected;
    }
    EXPECT_LT(chi2, 24.32) << "7 degrees of freedom, 0.1 % level";
}

TEST(surface_sampler, area_follows_the_placement_and_skips_bad_faces)
{
    // A unit quad mesh turned and stretched: area 2 × 3.
    std::vector<math::vec3fa> quad = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {1.f, 1.f, 0.f}, {0.f, 1.f, 0.f}};
    auto quads = create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_quad_}}), quad, {}, {0, 1, 2, 3}, {}, {}, {});
    EXPECT_NEAR(samplable(quads)->make_sampler(srt_matrix({2.f, 3.f, 1.f}, {30.f, 10.f, 0.f}, {1.f, 1.f, 1.f}))->area(), 6.f, 1e-4f);

    // A face with an index past the positions is left out, not read.
    auto broken = create_mesh(triangles(), quad, {}, {0, 1, 2, 0, 2, 99}, {}, {}, {});
    EXPECT_NEAR(samplable(broken)->make_sampler({})->area(), 0.5f, 1e-6f);

    // A plane of 2 × 3 stretched twice along x.
    auto plane = create_plane(plexo::make_uany_map({{sp::_width_, 2.f}, {sp::_height_, 3.f}}));
    EXPECT_NEAR(samplable(plane)->make_sampler(srt_matrix({2.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}))->area(), 12.f, 1e-5f);

    // Nothing to sample: zero area and an empty sample, no crash.
    auto empty = create_mesh(triangles(), {}, {}, {}, {}, {}, {});
    const auto sampler = samplable(empty)->make_sampler({});
    EXPECT_EQ(sampler->area(), 0.f);
    EXPECT_EQ(sampler->sample(0.5f, {0.5f, 0.5f}).normal, (math::vec4f{}));
}

TEST(surface_sampler, normals_come_from_the_vertices_through_the_inverse_transpose)
{
    // A triangle whose vertex normals all lean along (1, 0, 1); stretched along x, the
    // world normal leans less: inverse transpose diag(1/4, 1, 1).
    std::vector<math::vec3fa> p = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
    std::vector<math::vec3fa> n(3, math::vec3fa{1.f, 0.f, 1.f});
    auto mesh = create_mesh(triangles(), p, n, {0, 1, 2}, {}, {}, {});
    const auto s = samplable(mesh)->make_sampler(srt_matrix({4.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}))->sample(0.3f, {0.2f, 0.7f});
    const float len = std::sqrt(0.25f * 0.25f + 1.f);
    EXPECT_NEAR(s.normal[0], 0.25f / len, 1e-5f);
    EXPECT_NEAR(s.normal[2], 1.f / len, 1e-5f);
    EXPECT_EQ(s.position[3], 1.f);
}

} // namespace
