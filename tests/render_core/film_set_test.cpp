// Tiled films, film images, the inverse-variance combine and the flush into the render
// buffer.

#include "integrators/film_set.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace VORTA_NS;
using simd::float4;

// The defaults give a grey albedo of 0.5, the +z normal and full alpha, so most tests vary only
// the radiance.
film_sample_t sample_of(float4 radiance, float4 albedo = float4(0.5f, 0.5f, 0.5f, 0.0f),
                        float4 normal = float4(0, 0, 1, 0), float alpha = 1.0f)
{
    film_sample_t s;
    s.radiance = radiance;
    s.albedo = albedo;
    s.normal = normal;
    s.alpha = alpha;
    return s;
}

float4 gray(float v) { return float4(v, v, v, 0.0f); }

struct film_fixture : ::testing::Test {
    tbb::task_group_context context;
    vorta::render_buffer_t buffer;

    // flush copies the per-channel scale (2, 1, 0.5, 1) and gamma 2.2 into the buffer, as
    // flush_publishes_mean_size_tone_and_alpha checks.
    flush_target_t target(denoiser_t* denoiser = nullptr)
    {
        flush_target_t t;
        t.buffer = &buffer;
        t.scale[0] = 2, t.scale[1] = 1, t.scale[2] = 0.5f, t.scale[3] = 1;
        t.gamma = 2.2f;
        t.denoiser = denoiser;
        return t;
    }
    // Buffer pixels are row-major, unlike the film's tiled layout.
    const vorta::render_buffer_t::pixel_t& pixel(int x, int y) const { return buffer.pixels[y * buffer.width + x]; }
};

TEST(tiled_film, pixels_of_a_tile_are_contiguous_row_by_row)
{
    tiled_film_t<float> film;
    // Tiles are 16 × 16: 40 columns need 3 tile columns and 20 rows need 2, so there are 6 tiles
    // of 256 elements each.
    film.resize(40, 20);
    EXPECT_EQ(film.tiles_across(), 3);
    EXPECT_EQ(film.tiles_down(), 2);
    EXPECT_EQ(film.tile_count(), 6);
    EXPECT_EQ(film.size(), 6u * 256u);
    // Index = tile number·256 + local row·16 + local column, with tiles numbered across, then
    // down. For example, (17, 3) is tile 1 at local (1, 3), and (39, 19) is tile 5 at local (7,
    // 3).
    struct layout_case {
        int x, y;
        std::size_t index;
    } cases[] = {{0, 0, 0}, {15, 0, 15}, {0, 1, 16}, {16, 0, 256}, {17, 3, 256 + 3 * 16 + 1}, {0, 16, 3 * 256},
                 {39, 19, 5 * 256 + 3 * 16 + 7}};
    for (const auto& c : cases)
        EXPECT_EQ(film.index(c.x, c.y), c.index) << c.x << "," << c.y;
    // Every pixel of the image has its own element.
    std::set<std::size_t> seen;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_TRUE(seen.insert(film.index(x, y)).second);

    film.resize(1, 1);
    EXPECT_EQ(film.tile_count(), 1);
    // 17 rows spill one row into a second tile row.
    film.resize(16, 17);
    EXPECT_EQ(film.tiles_across(), 1);
    EXPECT_EQ(film.tiles_down(), 2);
}

TEST_F(film_fixture, empty_pixel_has_mean_zero_and_alpha_zero)
{
    film_set_t films(20, 18);
    // take puts one film image in use, and clear(true) empties it together with its guides; the
    // flush then publishes that single image.
    films.take();
    films.clear(true, context, nullptr);
    films.accumulate(3, 4, sample_of(gray(2.0f)));
    films.flush(true, 1.0f, target(), context, nullptr);

    // The image in use holds the mean as row-major float4 values, indexed y·20 + x.
    const auto& image = *films.used_films().back().pixels;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 20; ++x) {
            const float4 m = image[y * 20 + x];
            const auto& p = pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                ASSERT_FALSE(std::isnan(m[c]));
                ASSERT_FALSE(std::isnan(p[c]));
            }
            ASSERT_FALSE(std::isnan(p[3]));
            if (x == 3 && y == 4)
                continue;
            // A cleared count reads 1e-9 rather than 0 (see
            // clear_skips_tiles_once_cancelled_and_keeps_guides_unless_asked), and empty pixels
            // are expected to have mean 0 and never NaN.
            EXPECT_EQ(m[0], 0.0f);
            EXPECT_EQ(p[0], 0.0f);
            EXPECT_EQ(p[3], 0.0f);
        }
    EXPECT_NEAR(pixel(3, 4)[0], 2.0f, 1e-5f);
    EXPECT_NEAR(pixel(3, 4)[3], 1.0f, 1e-5f);
}

TEST_F(film_fixture, flush_publishes_mean_size_tone_and_alpha)
{
    film_set_t films(17, 5);
    films.take();
    films.clear(true, context, nullptr);
    // Pixel (16, 4) sits in the second tile column: the layout conversion must find it.
    films.accumulate(16, 4, sample_of(float4(1, 2, 3, 0), gray(0.5f), float4(0, 0, 1, 0), 1.0f));
    films.accumulate(16, 4, sample_of(float4(3, 4, 5, 0), gray(0.5f), float4(0, 0, 1, 0), 0.0f));
    // The stamp is reset to 0, so the check below shows that flush moved it forward.
    buffer.stamp = 0;
    films.flush(true, 2.0f, target(), context, nullptr);

    EXPECT_EQ(buffer.width, 17);
    EXPECT_EQ(buffer.height, 5);
    EXPECT_EQ(buffer.pixels.size(), 85u);
    EXPECT_GT(buffer.stamp, 0);
    EXPECT_EQ(buffer.scale[0], 2.0f);
    EXPECT_EQ(buffer.scale[2], 0.5f);
    EXPECT_EQ(buffer.scale[3], 1.0f);
    EXPECT_EQ(buffer.gamma, 2.2f);
    const auto& p = pixel(16, 4);
    EXPECT_NEAR(p[0], 2.0f, 1e-5f);
    EXPECT_NEAR(p[1], 3.0f, 1e-5f);
    EXPECT_NEAR(p[2], 4.0f, 1e-5f);
    EXPECT_NEAR(p[3], 0.5f, 1e-5f);  // alpha sum over the albedo count
    // The denoise guides are row-major, so pixel (16, 4) sits at 4·17 + 16.
    EXPECT_NEAR(films.denoise_albedo()[4 * 17 + 16][0], 0.5f, 1e-6f);
    EXPECT_NEAR(films.denoise_normal()[4 * 17 + 16][2], 1.0f, 1e-6f);
}

TEST_F(film_fixture, invalid_samples_leave_only_their_own_film)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    film_set_t films(16, 16);
    films.take();
    films.clear(true, context, nullptr);
    films.accumulate(0, 0, sample_of(gray(1.0f)));
    films.accumulate(0, 0, sample_of(float4(nan, 0, 0, 0)));             // radiance dropped, guides kept
    films.accumulate(0, 0, sample_of(float4(-1, 0, 0, 0)));              // negative radiance dropped
    films.accumulate(0, 0, sample_of(gray(inf), float4(inf, 0, 0, 0)));  // both dropped
    films.accumulate(0, 0, sample_of(gray(1.0f), gray(0.5f), float4(nan, 0, 0, 0), nan));

    // The radiance keeps only the first and last samples, giving sum 2 over count 2 + 1e-9. The
    // albedo loses only the fourth sample, and the normal and alpha lose only the fifth, so each
    // of those sums to 4.
    EXPECT_FLOAT_EQ(films.radiance().at(0, 0)[3], 2.0f + 1e-9f);
    EXPECT_FLOAT_EQ(films.radiance().at(0, 0)[0], 2.0f);
    EXPECT_FLOAT_EQ(films.radiance_squared().at(0, 0)[3], 2.0f);
    EXPECT_FLOAT_EQ(films.albedo().at(0, 0)[3], 4.0f);
    EXPECT_FLOAT_EQ(films.normal().at(0, 0)[2], 4.0f);
    EXPECT_FLOAT_EQ(films.alpha().at(0, 0), 4.0f);
}

// The noise estimate: Σ over pixels of min(Σ_c w_c (sq_c/n − mean_c²/s), 10000) over
// width·height·max(s − 1, 1e-5).
TEST_F(film_fixture, noise_estimate_follows_the_variance_of_the_samples)
{
    // Grey samples make the channel weights add up to 1, so each expected value is the per-pixel
    // variance over 4·max(s − 1, 1e-5). Capped case: 500000 − 250000/2 = 375000 is cut to 10000,
    // and 10000/4 = 2500. NaN case: s = 3 makes the divisor 4·2 = 8, and a NaN variance is
    // expected to count as the cap, so 10000/8 = 1250.
    struct noise_case {
        const char* name;
        float samples_per_pixel;
        std::vector<float> values;  // gray samples of pixel (0, 0); the other pixels stay empty
        bool nan_variance;
        float expected;
    } cases[] = {
        // mean 2, sq/n = 5, v = 5 − 4/2 = 3 over 1 · max(1, 1e-5)
        {"two samples", 2.0f, {1.0f, 3.0f}, false, 3.0f / 4.0f},
        // one sample per pixel: v = 4 − 4 = 0
        {"one sample", 1.0f, {2.0f}, false, 0.0f},
        // s = 1 divides by 1e-5: v = sq/n − mean² = 5 − 4 = 1 over 4 · 1e-5
        {"one sample per pixel, two samples", 1.0f, {1.0f, 3.0f}, false, 1.0f / (4.0f * 1e-5f)},
        {"variance capped", 2.0f, {0.0f, 1000.0f}, false, 10000.0f / 4.0f},
        {"NaN variance", 3.0f, {1.0f}, true, 10000.0f / (4.0f * 2.0f)},
    };
    for (const auto& c : cases) {
        film_set_t films(2, 2);
        films.take();
        films.clear(true, context, nullptr);
        for (float v : c.values)
            films.accumulate(0, 0, sample_of(gray(v)));
        // A NaN squared sum produces a NaN variance term without feeding in a NaN sample, which
        // accumulate would drop.
        if (c.nan_variance)
            films.radiance_squared().at(0, 0) = float4(std::numeric_limits<float>::quiet_NaN());
        // A non-final flush still gives the image its weight from the noise estimate.
        films.flush(false, c.samples_per_pixel, target(), context, nullptr);
        EXPECT_NEAR(films.used_films().back().weight, c.expected, 1e-4f * std::max(1.0f, c.expected)) << c.name;
    }
}

// The noise estimate sums one term per pixel; its bits must not depend on how many workers
// flush or in which order they finish (it weighs the film images, and so the published
// image, which must repeat bit for bit).
TEST_F(film_fixture, noise_estimate_is_the_same_for_any_worker_count)
{
    // 400 rows make 25 tile rows, enough blocks to split the flush across several workers.
    constexpr int width = 48, height = 400;  // 25 blocks of 16 rows
    film_set_t films(width, height);
    films.take();
    films.clear(true, context, nullptr);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(0.0f, 3.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                films.accumulate(x, y, sample_of(gray(value(rng))));
    const auto weight_with = [&](int workers) {
        float weight = 0;
        // The arena caps how many threads can take part in the flush.
        tbb::task_arena(workers).execute([&] {
            films.flush(false, 3.0f, target(), context, nullptr);
            weight = films.used_films().back().weight;
        });
        return weight;
    };
    const float one = weight_with(1);
    ASSERT_GT(one, 0.0f);
    // Exact float equality is required, repeated 20 times, since a sum that depends on order would
    // vary from run to run.
    for (int round = 0; round < 20; ++round)
        ASSERT_EQ(weight_with(8), one) << "round " << round;
}

// Two film images in use: the colour is their average weighted by the inverse of their
// noise estimates.
TEST_F(film_fixture, images_combine_by_inverse_noise)
{
    film_set_t films(4, 4);
    // start takes a fresh image on each call, so the two renders remain separate images in use.
    auto render_film = [&](float a, float b, bool final) {
        films.start(4, 4, context, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                films.accumulate(x, y, sample_of(gray(a)));
                films.accumulate(x, y, sample_of(gray(b)));
            }
        films.flush(final, 2.0f, target(), context, nullptr);
    };
    // By the noise formula above, this image scores 6 and the next 0.51. The expected colour is
    // therefore (2/6 + 1/0.51)/(1/6 + 1/0.51) ≈ 1.078.
    render_film(0.0f, 4.0f, false);  // mean 2, noisy
    render_film(0.9f, 1.1f, true);   // mean 1, quiet
    ASSERT_EQ(films.used_films().size(), 2u);
    const float w1 = films.used_films()[0].weight, w2 = films.used_films()[1].weight;
    ASSERT_GT(w1, w2);
    ASSERT_GT(w2, 0.0f);
    const float k1 = 1.0f / w1, k2 = 1.0f / w2;
    const float expected = (k1 * 2.0f + k2 * 1.0f) / (k1 + k2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(buffer.pixels[i][0], expected, 1e-4f);
        // denoise_color receives the same combined colour as the buffer.
        EXPECT_NEAR(films.denoise_color()[i][1], expected, 1e-4f);
    }
    EXPECT_LT(expected, 1.1f);  // the quiet image dominates
}

// Noise-free images have no usable noise estimate: they are averaged rather than
// published as black.
TEST_F(film_fixture, noise_free_images_average_instead_of_black)
{
    film_set_t films(4, 4);
    for (float v : {1.0f, 3.0f}) {
        films.start(4, 4, context, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                films.accumulate(x, y, sample_of(gray(v)));
        films.flush(v == 3.0f, 1.0f, target(), context, nullptr);
    }
    ASSERT_EQ(films.used_films().size(), 2u);
    // With one sample per pixel and s = 1, v = sq/n − mean² = 0 for every pixel. Both weights are
    // therefore 0, and the colour falls back to the plain average (1 + 3)/2 = 2.
    EXPECT_EQ(films.used_films()[0].weight, 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(buffer.pixels[i][0], 2.0f, 1e-5f);
}

// A single image in use goes to the denoiser directly; a flat image stays flat.
TEST_F(film_fixture, single_image_is_denoised_into_the_buffer)
{
    denoiser_t denoiser;
    film_set_t films(24, 20);
    films.take();
    films.clear(true, context, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            films.accumulate(x, y, sample_of(float4(0.25f, 0.5f, 0.75f, 0)));
    // Mark the buffer so that an unwritten colour would show.
    buffer.pixels.assign(24 * 20, vorta::render_buffer_t::pixel_t{-1, -1, -1, -1});
    buffer.width = 24, buffer.height = 20;
    films.flush(true, 1.0f, target(&denoiser), context, nullptr);
    for (const auto& p : buffer.pixels) {
        EXPECT_NEAR(p[0], 0.25f, 1e-4f);
        EXPECT_NEAR(p[1], 0.5f, 1e-4f);
        EXPECT_NEAR(p[2], 0.75f, 1e-4f);
        // Every sample has alpha 1, so the published alpha must be 1 exactly.
        EXPECT_NEAR(p[3], 1.0f, 1e-6f);
    }
}

// The flush hands the denoiser the film's mean with its albedo and normal guides: a noisy
// two-surface film comes out closer to its noise-free image than the plain mean.
TEST_F(film_fixture, flush_denoises_a_noisy_film_towards_its_reference)
{
    const int w = 64, h = 48;
    // The left half is bright and warm, the right half dark green at half the light, and the light
    // rises from 0.5 to 0.9 down the image. This forms a sharp edge that the guides mark.
    const auto reference = [&](int x, int y) {
        const float light = 0.5f + 0.4f * float(y) / float(h);
        return x < w / 2 ? float4(0.8f, 0.6f, 0.4f, 0) * light : float4(0.1f, 0.3f, 0.2f, 0) * (0.5f * light);
    };
    const auto rmse_to_reference = [&] {
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double d = double(pixel(x, y)[c]) - double(reference(x, y)[c]);
                    sum += d * d;
                }
        return std::sqrt(sum / (3.0 * w * h));
    };
    for (const bool full_resolution : {false, true}) {
        film_set_t films(w, h);
        films.take();
        films.clear(true, context, nullptr);
        std::mt19937 rng(21);
        std::exponential_distribution<float> noise(1.0f);  // mean 1, like a few path samples
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool left = x < w / 2;
                const float4 albedo = left ? float4(0.8f, 0.6f, 0.4f, 0) : float4(0.1f, 0.3f, 0.2f, 0);
                const float4 normal = left ? float4(0, 0, 1, 0) : float4(1, 0, 0, 0);
                // Two samples per pixel, matching the samples_per_pixel of 2 in the flushes;
                // albedo and normal differ between the two halves, so the guides carry the edge.
                for (int k = 0; k < 2; ++k)
                    films.accumulate(x, y, sample_of(reference(x, y) * noise(rng), albedo, normal));
            }
        // The first flush has no denoiser and sets the noisy baseline. The second flushes the same
        // films through the denoiser, with full_resolution off in the first round and on in the
        // second.
        films.flush(true, 2.0f, target(), context, nullptr);
        const double noisy = rmse_to_reference();
        denoiser_t denoiser;
        flush_target_t with_denoiser = target(&denoiser);
        with_denoiser.full_resolution = full_resolution;
        films.flush(true, 2.0f, with_denoiser, context, nullptr);
        const double denoised = rmse_to_reference();
        EXPECT_LT(denoised, 0.4 * noisy) << "full resolution " << full_resolution;
        EXPECT_NEAR(pixel(0, 0)[3], 1.0f, 1e-6f);
    }
}

TEST_F(film_fixture, cancelled_flush_still_updates_size_and_tone_and_writes_colour)
{
    denoiser_t denoiser;
    film_set_t films(8, 8);
    films.take();
    films.clear(true, context, nullptr);
    // A cancel value of 1 is seen as cancelled. The buffer starts with 3 marked pixels, so both
    // the resize to 64 and the colour write show up.
    const std::atomic<std::uint64_t> cancel{1};
    buffer.pixels.assign(3, vorta::render_buffer_t::pixel_t{-1, -1, -1, -1});
    films.flush(true, 1.0f, target(&denoiser), context, &cancel);
    EXPECT_EQ(buffer.width, 8);
    EXPECT_EQ(buffer.height, 8);
    EXPECT_EQ(buffer.pixels.size(), 64u);
    EXPECT_EQ(buffer.scale[0], 2.0f);
    for (const auto& p : buffer.pixels)
        EXPECT_FALSE(p[0] < 0.0f);
}

TEST_F(film_fixture, clear_skips_tiles_once_cancelled_and_keeps_guides_unless_asked)
{
    film_set_t films(32, 16);
    films.take();
    films.clear(true, context, nullptr);
    films.accumulate(20, 3, sample_of(gray(1.0f)));
    // clear(false) zeroes the radiance and resets its count to 1e-9, but it leaves the albedo sum
    // from the earlier sample.
    films.clear(false, context, nullptr);
    EXPECT_EQ(films.radiance().at(20, 3)[0], 0.0f);
    EXPECT_FLOAT_EQ(films.radiance().at(20, 3)[3], 1e-9f);
    EXPECT_FLOAT_EQ(films.albedo().at(20, 3)[3], 1.0f + 1e-9f);  // guides kept

    films.accumulate(20, 3, sample_of(gray(1.0f)));
    const std::atomic<std::uint64_t> cancel{1};
    // The cancelled clear leaves this tile alone, so the radiance 1 of the second sample survives.
    films.clear(true, context, &cancel);
    EXPECT_EQ(films.radiance().at(20, 3)[0], 1.0f);
}

// Four images circulate: restore reverses the order, take moves the back free image,
// start recycles the oldest image in use when none is free.
TEST_F(film_fixture, film_images_circulate_between_the_queues)
{
    film_set_t films(4, 4);
    ASSERT_EQ(films.free_films().size(), 4u);
    std::vector<const film_pixels_t*> ids;
    for (const auto& f : films.free_films())
        ids.push_back(f.pixels.get());

    // take moves the back of the free queue, so the first take gets ids[3] and the second gets
    // ids[2].
    films.take();
    films.take();
    ASSERT_EQ(films.used_films().size(), 2u);
    EXPECT_EQ(films.used_films()[0].pixels.get(), ids[3]);
    EXPECT_EQ(films.used_films()[1].pixels.get(), ids[2]);
    // restore returns the images in reverse order, which puts each one back at its original place.
    films.restore();
    EXPECT_TRUE(films.used_films().empty());
    EXPECT_EQ(films.free_films()[2].pixels.get(), ids[2]);
    EXPECT_EQ(films.free_films()[3].pixels.get(), ids[3]);

    // Four starts use up all the free images; the fifth recycles the front (oldest) image to the
    // back, so 4 stay in use.
    for (int i = 0; i < 4; ++i)
        films.start(4, 4, context, nullptr);
    EXPECT_TRUE(films.free_films().empty());
    const film_pixels_t* oldest = films.used_films().front().pixels.get();
    films.start(4, 4, context, nullptr);
    EXPECT_EQ(films.used_films().size(), 4u);
    EXPECT_EQ(films.used_films().back().pixels.get(), oldest);

    // A new size restores, resizes and clears with guides.
    films.accumulate(1, 1, sample_of(gray(1.0f)));
    // A new size restores every image, resizes to 8 × 2 (one tile) and clears with guides. The
    // albedo count at (1, 1) is back to 1e-9, and one image is in use.
    films.start(8, 2, context, nullptr);
    EXPECT_EQ(films.width(), 8);
    EXPECT_EQ(films.height(), 2);
    EXPECT_EQ(films.used_films().size(), 1u);
    EXPECT_FLOAT_EQ(films.albedo().at(1, 1)[3], 1e-9f);
    EXPECT_FLOAT_EQ(films.inverse_width(), 0.125f);
    EXPECT_EQ(films.tile_count(), 1);
}

} // namespace
