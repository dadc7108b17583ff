// The camera rays of a tile: generated from the sampler's tables exactly as the camera
// makes single rays, intersected as one batch into hit records.

#include "camera_test_support.h"
#include "ray_services_support.h"

#include "integrators/tile_rays.h"
#include "sampling/blackman_harris_filter.h"
#include "sampling/ld_sampler.h"

#include <gtest/gtest.h>

namespace {

using namespace ray_services;

// Checks that a tile's batch of camera rays agrees with rays the camera makes one at a time, and
// with hits found by tracing each ray alone. SetUp builds a scene holding one cube, a 40 by 30
// camera with an RGB sensor, and a low-discrepancy sampler prepared for 256 pixels of 2 samples
// each. source() passes these to prepare_tile_rays. Each test calls sampler->start_tile before
// prepare_tile_rays, because the sampler's offset, lens and time tables are read for the current
// tile. Batch entry j is sample j mod 2 of the pixel j div 2, counted row by row within the tile.
class tile_rays_test : public ray_services_scene {
protected:
    static constexpr int width = 40, height = 30;
    static constexpr std::uint64_t spp = 2;

    void SetUp() override
    {
        ray_services_scene::SetUp();
        // A cube in front of the camera, which looks down −z from the origin.
        place("Cube", cube(-1, 1), matrix_params(placement({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -5})));
        make_scene();
        update();
        camera = camera_test::make_camera({});
        camera_test::update(camera, width, height);
        sensor = camera_test::rgb_sensor(camera);
        plexo::iptr<i_filter_t> filter;
        blackman_harris_filter_t::create(filter, 2.0f);
        ld_sampler_t::create(sampler, filter, 27);
        // The sampler's tables are sized for 256 pixels of spp samples, and source() repeats that
        // product as samples_per_tile.
        sampler->prepare(256, spp);
    }

    tile_ray_source_t source()
    {
        tile_ray_source_t s;
        s.scene = internal.get();
        s.sensor = sensor.get();
        s.sampler = sampler.get();
        s.inverse_width = 1.0f / width;
        s.inverse_height = 1.0f / height;
        s.samples_per_pixel = spp;
        s.samples_per_tile = 256 * spp;
        return s;
    }

    camera_test::camera_handle camera;
    plexo::iptr<i_sensor_rgb_t> sensor;
    plexo::iptr<i_sampler_t> sampler;
};

TEST_F(tile_rays_test, tile_rays_match_the_cameras_single_rays_and_their_hits)
{
    int hits = 0, misses = 0;
    // The first tile is a full 16 by 16 block: 256 pixels, 512 rays. The second, 8 by 14 at the
    // image's corner, has 112 pixels, so count is 224 while the buffers keep all 512 entries.
    for (const tile_bounds_t tile : {tile_bounds_t{16, 0, 31, 15}, tile_bounds_t{32, 16, 39, 29}}) {
        sampler->start_tile(tile.x0, 16, tile.y0);
        tile_rays_t work;
        const std::uint64_t count = prepare_tile_rays(source(), tile, work, nullptr);
        ASSERT_EQ(count, std::uint64_t((tile.x1 - tile.x0 + 1) * (tile.y1 - tile.y0 + 1)) * spp);
        EXPECT_EQ(work.rays.size(), 256 * spp);
        EXPECT_EQ(work.hits.size(), 256 * spp);

        const math::vec2f* offsets = sampler->get_filter_offsets();
        const math::vec2f* lens = sampler->get_lens_samples();
        const float* times = sampler->get_time_samples();
        std::uint64_t j = 0;
        for (int y = tile.y0; y <= tile.y1; ++y)
            for (int x = tile.x0; x <= tile.x1; ++x)
                for (std::uint64_t k = 0; k < spp; ++k, ++j) {
                    // This is the batch's pixel-to-screen mapping: pixel centre plus filter
                    // offset, over the image size. For example, x = 16 with a zero offset gives u
                    // = 16.5 / 40 = 0.4125.
                    const float u = (float(x) + 0.5f + offsets[j].x) / width;
                    const float v = (float(y) + 0.5f + offsets[j].y) / height;
                    const auto single = camera_test::generate(camera, u, v, lens[j].x, lens[j].y, times[j]);
                    const RTCRay& r = work.rays[j].ray;
                    ASSERT_NEAR(r.org_x, single.ray.org_x, 1e-6f) << j;
                    ASSERT_NEAR(r.dir_x, single.ray.dir_x, 1e-6f) << j;
                    ASSERT_NEAR(r.dir_y, single.ray.dir_y, 1e-6f) << j;
                    ASSERT_NEAR(r.dir_z, single.ray.dir_z, 1e-6f) << j;
                    ASSERT_NEAR(work.differentials[j].direction_x[0], single.diff.direction_x[0], 1e-6f) << j;
                    ASSERT_NEAR(work.differentials[j].direction_y[1], single.diff.direction_y[1], 1e-6f) << j;

                    // The same ray traced alone.
                    RTCRayHit alone{};
                    alone.ray = single.ray;
                    // Invalid ids mark the hit as empty before intersect_record fills it.
                    alone.hit.geomID = alone.hit.primID = alone.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
                    RTCIntersectArguments args;
                    rtcInitIntersectArguments(&args);
                    surface_record_t record;
                    internal->intersect_record(args, alone, record);
                    ASSERT_EQ(work.hits[j].inst_id, record.inst_id) << j;
                    ASSERT_EQ(work.rays[j].hit.primID, alone.hit.primID) << j;
                    // Rays that miss the scene's sphere keep an infinite distance.
                    const float t = work.rays[j].ray.tfar;
                    // Exact equality covers misses, where both distances stay infinite and their
                    // difference would be NaN, failing the tolerance test.
                    ASSERT_TRUE(t == alone.ray.tfar || std::abs(t - alone.ray.tfar) < 1e-4f) << j;
                    if (record.inst_id != 0) {
                        ++hits;
                        // The cube [−1, 1]³ moved by −5 in z spans z from −6 to −4, so rays from
                        // the origin down −z meet its front face at z = −4.
                        ASSERT_NEAR(work.hits[j].p[2], -4.0f, 1e-4f) << "the cube's front face";
                    } else {
                        ++misses;
                    }
                }
        sampler->end_tile();
    }
    // Both counts above zero show the tiles cover the cube and the empty background alike.
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
}

TEST_F(tile_rays_test, cancelled_tile_makes_no_rays_and_no_query)
{
    tile_rays_t work;
    work.rays.resize(256 * spp);
    for (auto& r : work.rays)
        r.ray.tfar = 123.0f;
    // A nonzero cancel flag makes prepare_tile_rays return 0. The sentinel 123 left in every tfar
    // shows that no ray was written or traced.
    const std::atomic<std::uint64_t> cancel{1};
    sampler->start_tile(0, 16, 0);
    EXPECT_EQ(prepare_tile_rays(source(), tile_bounds_t{0, 0, 15, 15}, work, &cancel), 0u);
    for (const auto& r : work.rays)
        ASSERT_EQ(r.ray.tfar, 123.0f);
}

} // namespace
