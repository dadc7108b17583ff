/*
 * Fills a worker's tile work vectors with camera rays and intersects them. prepare_tile_rays walks
 * the tile's pixels row by row and builds one ray batch per pixel from the sampler's offset, lens
 * and time arrays. The sensor writes the rays straight into the RTCRayHit records, and their hit
 * parts are cleared. One coherent query over all generated rays then fills the surface records.
 */
#include "integrators/tile_rays.h"

#include "base/i_sampler.h"
#include "base/i_scene.h"
#include "scene/scene_query_context.h"

#include <vector>

namespace VORTA_NS {

void reset_hit(RTCRayHit& record) noexcept
{
    record.hit.Ng_x = record.hit.Ng_y = record.hit.Ng_z = 0.0f;
    record.hit.u = record.hit.v = 0.0f;
    record.hit.primID = RTC_INVALID_GEOMETRY_ID;
    record.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    record.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
}

std::uint64_t prepare_tile_rays(const tile_ray_source_t& source, const tile_bounds_t& tile, tile_rays_t& work,
                                const std::atomic<std::uint64_t>* cancel)
{
    work.rays.resize(source.samples_per_tile);
    work.differentials.resize(source.samples_per_tile);
    work.hits.resize(source.samples_per_tile);

    const math::vec2f* offsets = source.sampler->get_filter_offsets();
    const math::vec2f* lens = source.sampler->get_lens_samples();
    const float* times = source.sampler->get_time_samples();
    const std::uint64_t n = source.samples_per_pixel;

    // Scratch for one pixel, reused for every pixel: two film coordinates per sample, and four
    // weight floats per sample for the sensor to fill.
    std::vector<float> film(2 * n);
    std::vector<float> weights(4 * n);
    std::uint64_t j = 0;
    for (int y = tile.y0; y <= tile.y1; ++y)
        for (int x = tile.x0; x <= tile.x1; ++x) {
            if (cancel && cancel->load(std::memory_order_acquire) != 0)
                return 0;
            // Only whole pixels are generated. The break leaves just the x loop, so each later row
            // stops at its first pixel. Example: with 256 samples per tile and 4 per pixel, 64
            // pixels are generated.
            if (j + n > source.samples_per_tile)
                break;
            for (std::uint64_t k = 0; k < n; ++k) {
                // Example: x = 3, offset 0.25, width 100 (inverse 0.01) gives (3 + 0.5 + 0.25) ·
                // 0.01 = 0.0375.
                film[2 * k] = (float(x) + 0.5f + offsets[j + k].x) * source.inverse_width;
                film[2 * k + 1] = (float(y) + 0.5f + offsets[j + k].y) * source.inverse_height;
            }
            ray_batch_t batch;
            batch.film = film.data();
            batch.lens = reinterpret_cast<const float*>(lens + j);
            batch.time = times + j;
            batch.rays = reinterpret_cast<std::byte*>(work.rays.data() + j);
            batch.stride = sizeof(RTCRayHit);
            batch.differentials = work.differentials.data() + j;
            batch.weights = weights.data();
            batch.count = n;
            source.sensor->generate_rays(batch);
            for (std::uint64_t k = 0; k < n; ++k)
                reset_hit(work.rays[j + k]);
            j += n;
        }

    scene_query_context_t context;
    rtcInitRayQueryContext(&context.context);
    context.scene = source.scene;
    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    args.flags = RTC_RAY_QUERY_FLAG_COHERENT;
    args.context = &context.context;
    // Only the first j records are traced; records past j keep whatever an earlier tile left
    // there.
    source.scene->intersect_records(args, work.rays.data(), work.hits.data(), j);
    return j;
}

} // namespace VORTA_NS
