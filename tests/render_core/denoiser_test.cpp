// The edge-aware denoiser: it brings a noisy image closer to its reference, keeps the
// edges that albedo and normal mark, and reports errors as the denoising library would.

#include "integrators/denoiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

// Heap allocations of this program, counted for the scratch-reuse test.
namespace {
// Tests denoiser_t, an edge-aware filter over colour with optional albedo and normal guides, on
// synthetic images whose noise-free reference is known. make_images builds a two-surface scene
// split at column edge and adds per-channel multiplicative noise, so rmse and column_bias can
// measure how much noise is removed and how little leaks across the edge. plain_filter restates
// the filter tap by tap in scalar code, and small_scene reaches each of its paths, so the
// denoiser's result can be compared within float rounding. A counting global operator new lets the
// last test prove that repeat calls at one size allocate nothing.
std::atomic<long> heap_allocations{0};
}

// Replaces the global allocation function so every allocation through it bumps the counter. Size 0
// becomes 1 so a non-null pointer is returned, and failure throws as the standard requires.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both delete forms free what malloc returned, matching the replaced new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

// The light stays within 0.6 ± 0.3 and so is always positive, which keeps column_bias from
// dividing by zero.
float light(int x, int y) { return 0.6f + 0.3f * std::sin(float(x) / 17.0f) * std::cos(float(y) / 13.0f); }

// Noise like that of a few samples per pixel: each pixel scaled by 1 + 0.5·N(0, 1),
// clamped at 0 (radiance is never negative).
images make_images(const scene_case& c, unsigned seed = 7)
{
    images im;
    // A fixed seed (7 by default) gives the same noise on every run and for every case.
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
            // Each channel gets its own factor, with mean 1 and standard deviation 0.5; draws
            // below −2 deviations, about 2%, are clamped to 0.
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
    // Only rgb counts, so the mean is over three channels per pixel.
    return float(std::sqrt(sum / double(3 * a.size())));
}

// Mean signed error of the luminance-like sum over one column, relative to the reference.
float column_bias(const std::vector<float4>& out, const std::vector<float4>& ref, int x)
{
    double diff = 0, level = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t i = std::size_t(y) * width + x;
        // The sum of rgb stands for luminance; dividing by the column's total reference makes the
        // bias a fraction, so 0.06 means 6%.
        diff += (out[i][0] + out[i][1] + out[i][2]) - (ref[i][0] + ref[i][1] + ref[i][2]);
        level += ref[i][0] + ref[i][1] + ref[i][2];
    }
    return float(diff / level);
}

const float4 up(0, 0, 1, 0);
// A unit normal tilted towards x. up·side = 0.6, and plain_filter's 0.6^64 makes taps across a
// normal edge count for almost nothing.
const float4 side(0.8f, 0, 0.6f, 0);

// The three cases separate the sides only by albedo, only by normal (same albedo, right side four
// times darker), and by both.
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
            // Prefilled with −1, so an unwritten pixel would show as a large error.
            std::vector<float4> out(im.noisy.size(), float4(-1.0f));
            denoiser_t d;
            denoise_settings_t settings;
            settings.quality = quality;
            ASSERT_TRUE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), out.data(), width, height,
                                  settings));
            const float before = rmse(im.noisy, im.reference);
            const float after = rmse(out, im.reference);
            // A quarter of the noisy error is the bar for both qualities.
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
    // Without guides only luminance differences stop the filter, so the bar is looser: 70% of the
    // noisy error.
    ASSERT_TRUE(d.denoise(im.noisy.data(), nullptr, nullptr, out.data(), width, height, {}));
    EXPECT_LT(rmse(out, im.reference), 0.7f * rmse(im.noisy, im.reference));
}

TEST(denoiser, flat_image_stays_flat_and_only_rgb_is_written)
{
    const int w = 33, h = 17;
    // Alpha 7 in the input and 9 in the output show that the denoiser writes only rgb.
    std::vector<float4> color(w * h, float4(2.0f, 1.0f, 0.5f, 7.0f));
    std::vector<float4> albedo(w * h, float4(0.5f, 0.5f, 0.5f, 0.0f));
    std::vector<float4> normal(w * h, float4(0, 1, 0, 0));
    std::vector<float4> out(w * h, float4(0, 0, 0, 9.0f));
    denoiser_t d;
    ASSERT_TRUE(d.denoise(color.data(), albedo.data(), normal.data(), out.data(), w, h, {}));
    // A constant image has no luminance or guide differences, so the weighted mean of the taps is
    // the colour itself, up to rounding.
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
    // Pixel 100 gets a NaN and an infinity, and the output is the colour buffer itself. Every
    // channel must still come out finite, and the image close to the reference.
    im.noisy[100] = float4(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1, 0);
    denoiser_t d;
    ASSERT_TRUE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), im.noisy.data(), width, height, {}));
    for (const float4& p : im.noisy)
        for (int c = 0; c < 3; ++c)
            ASSERT_TRUE(std::isfinite(p[c]));
    EXPECT_LT(rmse(im.noisy, im.reference), 0.2f);
}

// Pixels marked free of noise come out exactly as they went in (also when the output is the
// colour itself); the others are filtered as without the mark.
TEST(denoiser, noise_free_pixels_pass_unchanged)
{
    const images im = make_images(cases[0]);
    // Every third pixel is marked noise-free (0). The others get 1, and the test expects them to
    // be bit-identical to the unmarked run.
    std::vector<float> noise(im.noisy.size(), 1.0f);
    for (std::size_t i = 0; i < noise.size(); i += 3)
        noise[i] = 0.0f;
    denoise_settings_t plain, marked;
    marked.noise = noise.data();
    for (const bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "separate output");
        // color is a fresh copy on each pass, so the in-place run does not start from the previous
        // pass's output.
        std::vector<float4> expected(im.noisy.size()), color = im.noisy, separate(im.noisy.size());
        denoiser_t d;
        // The same denoiser first filters without marks; its output is what the unmarked pixels
        // must match exactly.
        ASSERT_TRUE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), expected.data(), width, height,
                              plain));
        float4* const out = in_place ? color.data() : separate.data();
        ASSERT_TRUE(d.denoise(color.data(), im.albedo.data(), im.normal.data(), out, width, height, marked));
        int changed = 0;
        for (std::size_t i = 0; i < noise.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                if (noise[i] == 0.0f)
                    ASSERT_EQ(out[i][c], im.noisy[i][c]) << "pixel " << i;
                else
                    ASSERT_EQ(out[i][c], expected[i][c]) << "pixel " << i;
                changed += out[i][c] != im.noisy[i][c];
            }
        // changed counts channels: two thirds of the pixels times three channels is 2N, so more
        // than N changes shows the filter acted.
        EXPECT_GT(changed, int(noise.size())) << "the unmarked pixels are filtered";
    }
}

// The luminance variance of the mean of a pixel made by make_images: each channel of the
// reference scaled by 1 + 0.5·N(0, 1) (the clamp at 0 ignored).
float true_noise(const float4& reference)
{
    // The mean luminance is Σ w_c·ref_c·(1 + 0.5·N_c), whose variance is 0.25·Σ (w_c·ref_c)².
    // Example: a grey 0.5 reference gives 0.25·(0.106² + 0.358² + 0.036²) ≈ 0.035.
    const float r = 0.2126f * reference[0], g = 0.7152f * reference[1], b = 0.0722f * reference[2];
    return 0.25f * (r * r + g * g + b * b);
}

// A lamp's hot spot on a grey floor: a sharp bright disc (peak 8 times the floor, a few
// pixels wide) on a smooth gradient, noise-free as a converged render would be.
std::vector<float4> hot_spot_image(int w, int h, int cx, int cy)
{
    std::vector<float4> c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d2 = float((x - cx) * (x - cx) + (y - cy) * (y - cy));
            // A floor of 0.2 rising by 0.002 per column, plus a Gaussian of peak 1.6 and variance
            // 2 pixels² around (cx, cy). At the peak this gives 0.2 + 0.034 + 1.6 ≈ 1.83 against
            // about 0.23 on the floor nearby, the factor of 8.
            const float l = 0.2f + 0.002f * float(x) + 1.6f * std::exp(-d2 / 4.0f);
            // The halving puts the floor's luminance near 0.1, the floor_luminance the noise cases
            // use.
            c.push_back(float4(l, 0.95f * l, 0.9f * l, 0.0f) * 0.5f);
        }
    return c;
}

// What the samples say about a pixel's noise bounds how much the filter smooths it: a
// feature the noise cannot explain is kept as it is (so the image converges to the
// undenoised one as the noise vanishes), while noise that large still gets filtered as
// without an estimate.
TEST(denoiser, a_pixels_sample_noise_bounds_how_much_it_is_smoothed)
{
    const int w = 40, h = 32, cx = 17, cy = 15;
    const std::vector<float4> color = hot_spot_image(w, h, cx, cy);
    const std::vector<float4> albedo(color.size(), float4(0.5f, 0.5f, 0.5f, 0.0f));
    const std::vector<float4> normal(color.size(), float4(0, 0, 1, 0));
    const std::size_t peak = std::size_t(cy) * w + cx;
    for (const int quality : {4, 6}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        denoise_settings_t settings;
        settings.quality = quality;
        denoiser_t d;
        std::vector<float4> plain(color.size());
        ASSERT_TRUE(d.denoise(color.data(), albedo.data(), normal.data(), plain.data(), w, h, settings));
        // Without an estimate the spot is measured against the image's own variation and
        // taken for noise.
        EXPECT_LT(plain[peak][0], 0.9f * color[peak][0]);

        struct noise_case {
            const char* name;
            float variance;  // of the pixels' mean luminance, relative to the floor's squared luminance
            bool filtered;
        } noise_cases[] = {
            {"high noise", 100.0f, true},
            {"unknown noise", std::numeric_limits<float>::infinity(), true},
            {"a converged render", 1e-6f, false},
        };
        for (const auto& c : noise_cases) {
            SCOPED_TRACE(c.name);
            const float floor_luminance = 0.1f;
            // Variances are scaled by the floor's squared luminance, so high noise is 100 · 0.01 =
            // 1 and the converged case is 1e-8.
            std::vector<float> noise(color.size(), c.variance * floor_luminance * floor_luminance);
            // settings keeps the quality from the outer loop and now points at this case's
            // estimates, which live until the call below returns.
            settings.noise = noise.data();
            std::vector<float4> out(color.size());
            ASSERT_TRUE(d.denoise(color.data(), albedo.data(), normal.data(), out.data(), w, h, settings));
            if (c.filtered) {
                // High and unknown (infinite) noise must give exactly the unmarked output, bit for
                // bit.
                for (std::size_t i = 0; i < out.size(); ++i)
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(out[i][k], plain[i][k]) << "pixel " << i;
                continue;
            }
            float worst = 0;
            for (std::size_t i = 0; i < out.size(); ++i)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(out[i][k] - color[i][k]) / color[i][k]);
            // With a tiny variance, no channel may move by more than 0.5%, and the peak by no more
            // than 0.2%.
            EXPECT_LT(worst, 0.005f);
            EXPECT_NEAR(out[peak][0], color[peak][0], 0.002f * color[peak][0]);
        }
    }
}

// With noise estimates as a few samples per pixel give them, a noisy image is still
// filtered as strongly as without, and the edges stay.
TEST(denoiser, noise_estimates_of_a_noisy_image_keep_it_filtered)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const images im = make_images(c);
        std::vector<float> noise;
        for (const float4& r : im.reference)
            noise.push_back(true_noise(r));
        denoise_settings_t settings;
        settings.noise = noise.data();
        std::vector<float4> out(im.noisy.size()), plain(im.noisy.size());
        denoiser_t d;
        ASSERT_TRUE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), plain.data(), width, height, {}));
        ASSERT_TRUE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), out.data(), width, height,
                              settings));
        const float before = rmse(im.noisy, im.reference), after = rmse(out, im.reference);
        EXPECT_LT(after, 0.25f * before) << "noisy " << before << " denoised " << after;
        // The estimates may cost at most 15% more error than the unmarked filter.
        EXPECT_LT(after, 1.15f * rmse(plain, im.reference)) << "without estimates " << rmse(plain, im.reference);
        for (int x : {edge - 2, edge - 1, edge, edge + 1})
            EXPECT_LT(std::abs(column_bias(out, im.reference, x)), 0.06f) << "column " << x;
    }
}

TEST(denoiser, cancelled_call_leaves_the_output_untouched)
{
    images im = make_images(cases[0]);
    std::vector<float4> out(im.noisy.size(), float4(-1.0f));
    // Set before the call, so denoise must return false with no pixel written.
    const std::atomic<std::uint64_t> cancel{1};
    denoiser_t d;
    EXPECT_FALSE(d.denoise(im.noisy.data(), im.albedo.data(), im.normal.data(), out.data(), width, height, {}, &cancel));
    for (const float4& p : out)
        ASSERT_EQ(p[0], -1.0f);
    std::vector<float4> guide = im.normal;
    // prefilter honours the same flag and leaves the guide as it was; guide[5] is one sampled
    // pixel.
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
    // Guide noise with a standard deviation of 0.05 per component, far below the 0.8 jump in x at
    // the edge.
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (float4& n : noisy)
        n = n + float4(noise(rng), noise(rng), noise(rng), 0.0f);
    std::vector<float4> filtered = noisy;
    denoiser_t d;
    ASSERT_TRUE(d.prefilter(filtered.data(), width, height));
    EXPECT_LT(rmse(filtered, im.normal), 0.6f * rmse(noisy, im.normal));
    for (int y = 0; y < height; ++y) {
        EXPECT_NEAR(filtered[std::size_t(y) * width + edge - 1][0], 0.0f, 0.08f);
        // On every row, column 47 keeps up's x of 0 and column 48 keeps side's 0.8, each within
        // 0.08.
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
    // Codes 1 to 5 have the library's names; another code, here 42, prints as an invalid code.
    for (const auto& c : names) {
        EXPECT_STREQ(denoiser_error_name(c.code), c.name);
        // The line is the prefix, the name, the message in parentheses and a trailing space.
        EXPECT_EQ(denoiser_error_line(c.code, "m"), std::string("OIDN: ") + c.name + " (m) ");
    }
    // Codes 0 and 6 print no line at all.
    EXPECT_EQ(denoiser_error_line(0, "m"), "");
    EXPECT_EQ(denoiser_error_line(6, "m"), "");

    denoiser_t d;
    std::vector<float4> out(4, float4(-1.0f));
    testing::internal::CaptureStdout();
    // A null colour with a 2 × 2 size is rejected. An error line ending in a newline goes to
    // stdout, last_error is set and the output stays untouched.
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

// ---- the filter against a plain reading of it ------------------------------------------

// The filter written out pixel by pixel and tap by tap with std::exp, in double-free float
// arithmetic: the denoiser's vectorised passes must give its result within float rounding.
struct plain_filter {
    // Image size; the planes below are row-major and indexed through at().
    int w, h;
    // Colour planes divided by albedo, the per-pixel luminance variance, and the luminance of the
    // current colour.
    std::vector<float> r, g, b, var, lum;
    // Albedo clamped to [0, 1] and normals scaled to unit length, zero where there is no surface;
    // these are filled only when the guide is given.
    std::vector<float> ar, ag, ab, nx, ny, nz;
    bool use_albedo = false, use_normal = false;

    plain_filter(int width, int height) : w(width), h(height) {}

    // Rec. 709 weights, the same ones true_noise uses.
    static float luminance(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
    // NaN and infinities count as 0 in every input plane.
    static float finite(float v) { return std::isfinite(v) ? v : 0.0f; }
    std::size_t at(int x, int y) const { return std::size_t(y) * w + x; }

    // Variance of luminance in a (2·radius + 1)² window clipped to the image, computed as E[l²] −
    // E[l]²: radius 2 gives 25 taps inside the image and 9 in a corner. Rows are summed first and
    // then added, the order the float result depends on. The max with 0 removes negatives from
    // cancellation.
    void estimate_variance(int radius)
    {
        var.assign(r.size(), 0.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0, sum_sq = 0;
                int n = 0;
                // the window's rows summed first, then added up
                for (int qy = std::max(0, y - radius); qy <= std::min(h - 1, y + radius); ++qy) {
                    float a = 0, b2 = 0;
                    for (int qx = std::max(0, x - radius); qx <= std::min(w - 1, x + radius); ++qx, ++n) {
                        a += lum[at(qx, qy)];
                        b2 += lum[at(qx, qy)] * lum[at(qx, qy)];
                    }
                    sum += a;
                    sum_sq += b2;
                }
                const float mean = sum / float(n);
                var[at(x, y)] = std::max(0.0f, sum_sq / float(n) - mean * mean);
            }
    }

    // One à-trous pass: a 5 × 5 B3-spline kernel ([1, 4, 6, 4, 1] / 16 each way) with taps step
    // pixels apart, weighed by luminance, albedo and normal differences. Colour and variance go to
    // new planes that are then swapped in, so every pixel of a pass reads the previous pass's
    // values. Luminance is recomputed for the next pass.
    void iterate(int step, float albedo_sq)
    {
        static constexpr float b3[5] = {1.0f / 16, 1.0f / 4, 3.0f / 8, 1.0f / 4, 1.0f / 16};
        std::vector<float> r2(r.size()), g2(r.size()), b2(r.size()), var2(r.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t p = at(x, y);
                float v = 0, vw = 0;
                // The variance is first smoothed with a 3 × 3 [1, 2, 1] / 4 kernel, renormalised
                // by the weight of the taps inside the image.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) {
                            const float k = (dx == 0 ? 0.5f : 0.25f) * (dy == 0 ? 0.5f : 0.25f);
                            v += k * var[at(x + dx, y + dy)];
                            vw += k;
                        }
                // The luminance stop is |Δl| / (4σ). The 1e-6 keeps a zero variance from dividing
                // by zero, and it makes any luminance step stop the tap.
                const float inverse_deviation = 1.0f / (4.0f * std::sqrt(v / vw) + 1e-6f);
                // The normal weight applies only when both the pixel and the tap have a nonzero
                // normal.
                const bool p_normal = use_normal && (nx[p] != 0 || ny[p] != 0 || nz[p] != 0);
                float sr = 0, sg = 0, sb = 0, ws = 0, vs = 0;
                for (int j = 0; j < 5; ++j)
                    for (int i = 0; i < 5; ++i) {
                        const int qx = x + (i - 2) * step, qy = y + (j - 2) * step;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h)
                            continue;
                        const std::size_t q = at(qx, qy);
                        float e = std::abs(lum[q] - lum[p]) * inverse_deviation;
                        if (use_albedo) {
                            const float dr = ar[q] - ar[p], dg = ag[q] - ag[p], db = ab[q] - ab[p];
                            // Albedo differences count squared over albedo_sq: with 0.01, a
                            // difference of 0.1 in one channel adds 1 to e.
                            e += (dr * dr + dg * dg + db * db) * (1.0f / albedo_sq);
                        }
                        // exp(−30) is below 1e-13, so such taps are dropped outright.
                        if (e > 30.0f)
                            continue;
                        float weight = b3[i] * b3[j] * std::exp(-e);
                        if (p_normal && (nx[q] != 0 || ny[q] != 0 || nz[q] != 0))
                            weight *= std::pow(std::max(0.0f, nx[p] * nx[q] + ny[p] * ny[q] + nz[p] * nz[q]), 64.0f);
                        sr += r[q] * weight;
                        sg += g[q] * weight;
                        sb += b[q] * weight;
                        ws += weight;
                        // Variance is carried as Σ w²·var / (Σ w)², the variance of a weighted
                        // mean of independent samples.
                        vs += weight * weight * var[q];
                    }
                // ws is never zero: the centre tap has e = 0 and, with a unit normal, a cosine of
                // 1, so it adds at least (3/8)².
                r2[p] = sr / ws;
                g2[p] = sg / ws;
                b2[p] = sb / ws;
                var2[p] = vs / (ws * ws);
            }
        r.swap(r2);
        g.swap(g2);
        b.swap(b2);
        var.swap(var2);
        for (std::size_t i = 0; i < lum.size(); ++i)
            lum[i] = luminance(r[i], g[i], b[i]);
    }

    std::vector<float4> denoise(const std::vector<float4>& color, const float4* albedo, const float4* normal,
                                const denoise_settings_t& settings)
    {
        use_albedo = albedo != nullptr;
        use_normal = normal != nullptr;
        std::vector<float> dr, dg, db;
        for (std::size_t i = 0; i < color.size(); ++i) {
            float d[3] = {1, 1, 1};
            if (albedo) {
                ar.push_back(std::clamp(finite(albedo[i][0]), 0.0f, 1.0f));
                ag.push_back(std::clamp(finite(albedo[i][1]), 0.0f, 1.0f));
                ab.push_back(std::clamp(finite(albedo[i][2]), 0.0f, 1.0f));
                // Colour is divided by the albedo (at least 0.01) before filtering and multiplied
                // back at the end, so texture does not blur. A sky pixel with albedo 0 is scaled
                // by 100 and then back.
                d[0] = std::max(ar.back(), 0.01f);
                d[1] = std::max(ag.back(), 0.01f);
                d[2] = std::max(ab.back(), 0.01f);
            }
            if (normal) {
                float n[3] = {finite(normal[i][0]), finite(normal[i][1]), finite(normal[i][2])};
                const float l2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
                // Lengths below 1e-6 are treated as no normal and stay zero.
                const float s = l2 > 1e-12f ? 1.0f / std::sqrt(l2) : 0.0f;
                nx.push_back(n[0] * s);
                ny.push_back(n[1] * s);
                nz.push_back(n[2] * s);
            }
            dr.push_back(d[0]);
            dg.push_back(d[1]);
            db.push_back(d[2]);
            r.push_back(finite(color[i][0]) / d[0]);
            g.push_back(finite(color[i][1]) / d[1]);
            b.push_back(finite(color[i][2]) / d[2]);
            lum.push_back(luminance(r.back(), g.back(), b.back()));
        }
        const bool high = settings.quality >= 6;
        // Quality 6 and above widens the variance window to radius 3 and adds a fifth pass, giving
        // steps 1, 2, 4, 8 and 16 instead of 1 to 8.
        estimate_variance(high ? 3 : 2);
        for (int k = 0, step = 1; k < (high ? 5 : 4); ++k, step *= 2)
            iterate(step, settings.clean_aux ? 0.005f : 0.01f);
        std::vector<float4> out;
        for (std::size_t i = 0; i < r.size(); ++i)
            out.emplace_back(r[i] * dr[i], g[i] * dg[i], b[i] * db[i], 0.0f);
        return out;
    }

    // The guide prefilter: two iterations weighed by the guide's own rgb distance.
    std::vector<float4> prefilter(const std::vector<float4>& image)
    {
        static constexpr float b3[5] = {1.0f / 16, 1.0f / 4, 3.0f / 8, 1.0f / 4, 1.0f / 16};
        std::vector<float4> a;
        for (const float4& v : image)
            a.emplace_back(finite(v[0]), finite(v[1]), finite(v[2]), 0.0f);
        // Two passes, at steps 1 and 2.
        for (int step = 1; step <= 2; step *= 2) {
            std::vector<float4> next(a.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    float s[3] = {0, 0, 0}, ws = 0;
                    const float4& p = a[at(x, y)];
                    for (int j = 0; j < 5; ++j)
                        for (int i = 0; i < 5; ++i) {
                            const int qx = x + (i - 2) * step, qy = y + (j - 2) * step;
                            if (qx < 0 || qy < 0 || qx >= w || qy >= h)
                                continue;
                            const float4& q = a[at(qx, qy)];
                            const float d2 = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                             (q[2] - p[2]) * (q[2] - p[2]);
                            // The weight falls with the squared rgb distance over 0.02. An up/side
                            // normal pair is 0.8 apart squared, giving exp(−40), so such edges
                            // survive.
                            const float weight = b3[i] * b3[j] * std::exp(-d2 / 0.02f);
                            for (int c = 0; c < 3; ++c)
                                s[c] += q[c] * weight;
                            ws += weight;
                        }
                    // The result's alpha is 0.
                    next[at(x, y)] = float4(s[0] / ws, s[1] / ws, s[2] / ws, 0.0f);
                }
            a.swap(next);
        }
        return a;
    }
};

// A small scene that reaches every path of the filter: 83 columns (not a multiple of the
// vector width, and wide enough that some pixels have all taps inside at step 16), edges
// of albedo and normal, pixels without a surface (zero normal, black albedo), a gradient
// of light, noise and a non-finite sample.
struct small_scene {
    static constexpr int w = 83, h = 41;
    std::vector<float4> color, albedo, normal;

    small_scene()
    {
        std::mt19937 rng(21);
        std::normal_distribution<float> noise(1.0f, 0.6f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows 0 to 5 are sky, with zero albedo, zero normal and light 3. The albedo edge
                // runs diagonally at x = 30 + y / 4, and the normal edge is at x = 60.
                const bool sky = y < 6;
                const bool left = x < 30 + y / 4;
                const float4 a = sky ? float4(0.0f) : left ? float4(0.7f, 0.5f, 0.3f, 0) : float4(0.1f, 0.6f, 0.2f, 0);
                albedo.push_back(a);
                // (0.5, 0.1, 0.86) has length about 0.9998, so the filter's normalisation changes
                // it.
                normal.push_back(sky ? float4(0.0f) : x < 60 ? float4(0, 0, 1, 0) : float4(0.5f, 0.1f, 0.86f, 0));
                const float light = sky ? 3.0f : 0.3f + 2.0f * float(x) / w;
                // Noise factors have mean 1 and deviation 0.6, clamped at 0.
                color.push_back(float4(std::max(0.0f, noise(rng)), std::max(0.0f, noise(rng)), std::max(0.0f, noise(rng)), 0) *
                                (sky ? float4(light) : a * light));
            }
        // Pixel (40, 20) gets an infinite red channel, which plain_filter reads as 0.
        color[std::size_t(20) * w + 40] = float4(std::numeric_limits<float>::infinity(), 1, 1, 0);
    }
};

void expect_close(const std::vector<float4>& got, const std::vector<float4>& want)
{
    ASSERT_EQ(got.size(), want.size());
    int reported = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            // The tolerance is 1e-6 absolute plus 2e-5 relative, and the negated comparison also
            // fails on NaN. Only the first five failures are printed.
            const float tolerance = 1e-6f + 2e-5f * std::abs(want[i][c]);
            if (!(std::abs(got[i][c] - want[i][c]) <= tolerance) && reported++ < 5)
                ADD_FAILURE() << "pixel " << i % small_scene::w << ", " << i / small_scene::w << " channel " << c
                              << ": " << got[i][c] << " instead of " << want[i][c];
        }
}

TEST(denoiser, gives_the_plain_filter_result_within_rounding)
{
    const small_scene scene;
    struct guide_case {
        bool albedo, normal, clean;
        int quality;
    } cases[] = {{true, true, false, 4}, {true, true, true, 6}, {true, false, false, 4},
                 {false, true, false, 6}, {false, false, false, 4}};
    denoiser_t d;  // one denoiser for all cases: its scratch outlives every call
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("albedo ") + (c.albedo ? "yes" : "no") + ", normal " + (c.normal ? "yes" : "no") +
                     ", quality " + std::to_string(c.quality));
        denoise_settings_t settings;
        settings.quality = c.quality;
        settings.clean_aux = c.clean;
        const float4* albedo = c.albedo ? scene.albedo.data() : nullptr;
        const float4* normal = c.normal ? scene.normal.data() : nullptr;
        std::vector<float4> out(scene.color.size());
        ASSERT_TRUE(d.denoise(scene.color.data(), albedo, normal, out.data(), scene.w, scene.h, settings));
        // A new plain_filter for each case, since its planes are appended to and would otherwise
        // still hold the previous case's pixels.
        plain_filter reference(scene.w, scene.h);
        expect_close(out, reference.denoise(scene.color, albedo, normal, settings));
    }
    // The prefilter is checked on both of the scene's guide images.
    for (const auto* guide : {&scene.albedo, &scene.normal}) {
        std::vector<float4> image = *guide;
        ASSERT_TRUE(d.prefilter(image.data(), scene.w, scene.h));
        plain_filter reference(scene.w, scene.h);
        expect_close(image, reference.prefilter(*guide));
    }
}

// The scratch planes are kept between calls: a call after calls at other sizes, with other
// guides or after a prefilter gives what a fresh denoiser gives, and a call at the size of
// the last one allocates nothing.
TEST(denoiser, reused_scratch_changes_no_result_and_allocates_nothing_at_the_same_size)
{
    const small_scene scene;
    const images big = make_images(cases[2]);
    const denoise_settings_t settings;
    std::vector<float4> fresh(scene.color.size());
    // The expected result comes from a temporary denoiser with no earlier calls.
    ASSERT_TRUE(denoiser_t().denoise(scene.color.data(), scene.albedo.data(), scene.normal.data(), fresh.data(), scene.w,
                                     scene.h, settings));

    denoiser_t d;
    std::vector<float4> out(big.noisy.size()), guide = big.normal;
    // Calls at 96 × 64 with guides, at 83 × 41 without guides, and a 7 × 5 prefilter leave the
    // scratch in other shapes before the call under test.
    ASSERT_TRUE(d.denoise(big.noisy.data(), big.albedo.data(), big.normal.data(), out.data(), width, height, settings));
    ASSERT_TRUE(d.denoise(scene.color.data(), nullptr, nullptr, out.data(), scene.w, scene.h, settings));
    ASSERT_TRUE(d.prefilter(guide.data(), 7, 5));
    // Zeroed, so the exact comparison proves this call wrote every pixel.
    out.assign(scene.color.size(), float4(0.0f));
    ASSERT_TRUE(d.denoise(scene.color.data(), scene.albedo.data(), scene.normal.data(), out.data(), scene.w, scene.h,
                          settings));
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(out[i][c], fresh[i][c]) << "pixel " << i << " channel " << c;

    // The guide copy is made before the counter is read, so any allocation it makes is not
    // counted.
    guide = scene.normal;
    const long before = heap_allocations.load();
    ASSERT_TRUE(d.prefilter(guide.data(), scene.w, scene.h));
    ASSERT_TRUE(d.denoise(scene.color.data(), scene.albedo.data(), guide.data(), out.data(), scene.w, scene.h, settings));
    // The prefilter and the denoise at the last size must both make no allocation between the two
    // counter reads.
    EXPECT_EQ(heap_allocations.load() - before, 0);
}

} // namespace
