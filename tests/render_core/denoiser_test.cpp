// The edge-aware denoiser: it brings a noisy image closer to its reference, keeps the
// edges that albedo and normal mark, and reports errors as the denoising library would.

#include "integrators/denoiser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace VORTA_NS;
using simd::float4;

constexpr int width = 96, height = 64, edge = 48;  // the edge lies between columns 47 and 48

// A piecewise-smooth scene: two surfaces meet at column `edge`. Each has its albedo and
// normal; the light on each varies smoothly across the image.
struct scene_case {
    const char* name;
    float4 albedo_left, albedo_right;
    float4 normal_left, normal_right;
    float light_right;  // light on the right surface relative to the left one
};

struct images {
    std::vector<float4> reference, noisy, albedo, normal;
};

float light(int x, int y) { return 0.6f + 0.3f * std::sin(float(x) / 17.0f) * std::cos(float(y) / 13.0f); }

// Noise like that of a few samples per pixel: each pixel scaled by 1 + 0.5·N(0, 1),
// clamped at 0 (radiance is never negative).
images make_images(const scene_case& c, unsigned seed = 7)
{
    images im;
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 0.5f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool left = x < edge;
            const float4 a = left ? c.albedo_left : c.albedo_right;
            const float e = light(x, y) * (left ? 1.0f : c.light_right);
            const float4 ref = a * e;
            im.reference.push_back(ref);
            im.albedo.push_back(a);
            im.normal.push_back(left ? c.normal_left : c.normal_right);
            const float4 n(std::max(0.0f, 1.0f + noise(rng)), std::max(0.0f, 1.0f + noise(rng)),
                           std::max(0.0f, 1.0f + noise(rng)), 0.0f);
            im.noisy.push_back(ref * n);
        }
    return im;
}

float rmse(const std::vector<float4>& a, const std::vector<float4>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c)
            sum += double(a[i][c] - b[i][c]) * double(a[i][c] - b[i][c]);
    return float(std::sqrt(sum / double(3 * a.size())));
}

// Mean signed error of the luminance-like sum over one column, relative to the reference.
float column_bias(const std::vector<float4>& out, const std::vector<float4>& ref, int x)
{
    double diff = 0, level = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t i = std::size_t(y) * width + x;
        diff += (out[i][0] + out[i][1] + out[i][2]) - (ref[i][0] + ref[i][1] + ref[i][2]);
        level += ref[i][0] + ref[i][1] + ref[i][2];
    }
    return float(diff / level);
}

const float4 up(0, 0, 1, 0);
const float4 side(0.8f, 0, 0.6f, 0);

const scene_case cases[] = {
    {"albedo edge", float4(0.8f, 0.7f, 0.6f, 0), float4(0.15f, 0.25f, 0.1f, 0), up, up, 1.0f},
    {"normal edge", float4(0.5f, 0.5f, 0.5f, 0), float4(0.5f, 0.5f, 0.5f, 0), up, side, 0.25f},
    {"albedo and normal edge", float4(0.9f, 0.9f, 0.9f, 0), float4(0.1f, 0.4f, 0.2f, 0), up, side, 0.5f},
};

TEST(denoiser, noisy_image_comes_closer_to_the_reference_and_edges_stay)
{
    for (const auto& c : cases) {
        for (const int quality : {4, 6}) {
            SCOPED_TRACE(std::string(c.name) + " quality " + std::to_string(quality));
            images im = make_images(c);
            std::vector<float4> out(im.noisy.size(), float4(-1.0f));
            denoiser_t d;
            denoise_settings_t settings;
            settings.quality = quality;
            ASSERT_TRUE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), out.data(), width, height,
                                  settings));
            const float before = rmse(im.noisy, im.reference);
            const float after = rmse(out, im.reference);
            EXPECT_LT(after, 0.25f * before) << "noisy " << before << " denoised " << after;

            // The columns next to the edge keep their own side's level: a filter that
            // blurred across would pull them towards the other side by tens of percent.
            for (int x : {edge - 2, edge - 1, edge, edge + 1})
                EXPECT_LT(std::abs(column_bias(out, im.reference, x)), 0.06f) << "column " << x;
        }
    }
}

TEST(denoiser, without_guides_it_still_smooths)
{
    images im = make_images(cases[0]);
    std::vector<float4> out(im.noisy.size());
    denoiser_t d;
    ASSERT_TRUE(d.denoise(im.noisy.data(), nullptr, nullptr, out.data(), width, height, {}));
    EXPECT_LT(rmse(out, im.reference), 0.7f * rmse(im.noisy, im.reference));
}

TEST(denoiser, flat_image_stays_flat_and_only_rgb_is_written)
{
    const int w = 33, h = 17;
    std::vector<float4> color(w * h, float4(2.0f, 1.0f, 0.5f, 7.0f));
    std::vector<float4> albedo(w * h, float4(0.5f, 0.5f, 0.5f, 0.0f));
    std::vector<float4> normal(w * h, float4(0, 1, 0, 0));
    std::vector<float4> out(w * h, float4(0, 0, 0, 9.0f));
    denoiser_t d;
    ASSERT_TRUE(d.denoise(color.data(), albedo.data(), normal.data(), out.data(), w, h, {}));
    for (const float4& p : out) {
        EXPECT_NEAR(p[0], 2.0f, 1e-5f);
        EXPECT_NEAR(p[1], 1.0f, 1e-5f);
        EXPECT_NEAR(p[2], 0.5f, 1e-5f);
        EXPECT_EQ(p[3], 9.0f);
    }
}

TEST(denoiser, in_place_output_and_non_finite_input)
{
    images im = make_images(cases[2]);
    im.noisy[100] = float4(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1, 0);
    denoiser_t d;
    ASSERT_TRUE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), im.noisy.data(), width, height, {}));
    for (const float4& p : im.noisy)
        for (int c = 0; c < 3; ++c)
            ASSERT_TRUE(std::isfinite(p[c]));
    EXPECT_LT(rmse(im.noisy, im.reference), 0.2f);
}

TEST(denoiser, cancelled_call_leaves_the_output_untouched)
{
    images im = make_images(cases[0]);
    std::vector<float4> out(im.noisy.size(), float4(-1.0f));
    const std::atomic<std::uint64_t> cancel{1};
    denoiser_t d;
    EXPECT_FALSE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), out.data(), width, height, {}, &cancel));
    for (const float4& p : out)
        ASSERT_EQ(p[0], -1.0f);
    std::vector<float4> guide = im.normal;
    EXPECT_FALSE(d.prefilter(guide.data(), width, height, &cancel));
    EXPECT_EQ(guide[5][2], im.normal[5][2]);
    EXPECT_EQ(d.last_error(), denoiser_error_t::none);  // cancelling is no error
}

// A noisy normal guide is cleaned without rounding its edge.
TEST(denoiser, prefilter_cleans_a_guide_and_keeps_its_edge)
{
    images im = make_images(cases[1]);
    std::vector<float4> noisy = im.normal;
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (float4& n : noisy)
        n = n + float4(noise(rng), noise(rng), noise(rng), 0.0f);
    std::vector<float4> filtered = noisy;
    denoiser_t d;
    ASSERT_TRUE(d.prefilter(filtered.data(), width, height));
    EXPECT_LT(rmse(filtered, im.normal), 0.6f * rmse(noisy, im.normal));
    for (int y = 0; y < height; ++y) {
        EXPECT_NEAR(filtered[std::size_t(y) * width + edge - 1][0], 0.0f, 0.08f);
        EXPECT_NEAR(filtered[std::size_t(y) * width + edge][0], 0.8f, 0.08f);
    }
}

TEST(denoiser, errors_print_as_the_library_prints_them)
{
    struct name_case {
        int code;
        const char* name;
    } names[] = {{1, "OIDN_ERROR_UNKNOWN"},           {2, "OIDN_ERROR_INVALID_ARGUMENT"},
                 {3, "OIDN_ERROR_INVALID_OPERATION"}, {4, "OIDN_ERROR_OUT_OF_MEMORY"},
                 {5, "OIDN_ERROR_UNSUPPORTED_CPU"},   {42, "invalid error code"}};
    for (const auto& c : names) {
        EXPECT_STREQ(denoiser_error_name(c.code), c.name);
        EXPECT_EQ(denoiser_error_line(c.code, "m"), std::string("OIDN: ") + c.name + " (m) ");
    }
    EXPECT_EQ(denoiser_error_line(0, "m"), "");
    EXPECT_EQ(denoiser_error_line(6, "m"), "");

    denoiser_t d;
    std::vector<float4> out(4, float4(-1.0f));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(d.denoise(nullptr, nullptr, nullptr, out.data(), 2, 2, {}));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("OIDN: OIDN_ERROR_INVALID_ARGUMENT (", 0), 0u) << printed;
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_EQ(d.last_error(), denoiser_error_t::invalid_argument);
    EXPECT_EQ(out[0][0], -1.0f);

    // An empty image is no error.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(d.denoise(nullptr, nullptr, nullptr, nullptr, 0, 0, {}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
