// The published image of a noisy render is denoised: after a few samples per pixel it is
// closer to a converged reference than the noisy colour the denoiser was given. What has no
// noise (a directly seen environment) comes through the denoiser as it went in.

#include "path_tracing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace path_tracing_fixture;

namespace {

constexpr int size = 16;

using denoise_test = render_test;

std::vector<float4> rows(const film_pixels_t& pixels) { return {pixels.begin(), pixels.end()}; }

float rmse(const std::vector<float4>& a, const std::vector<float4>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float4 d = a[i] - b[i];
        sum += simd::dot3(d, d) / 3.0;
    }
    return float(std::sqrt(sum / double(a.size())));
}

TEST_F(denoise_test, a_denoised_low_sample_render_is_closer_to_the_reference_than_its_noisy_colour)
{
    // Unlit: the clay image of the plain schedule, whose passes are cheap enough for a
    // reference of 4096 samples per pixel.
    add_camera({0, -4, 2.5f}, {0, 0, 0.6f}, 40.0f, {0, 0, 1});
    add_plane("Floor", {0, 0, 0}, 6.0f, principled({{sp::_basecolor_, 0.6f}}));
    add_sphere("Ball", {0, 0, 1}, 1.0f, principled({{sp::_basecolor_, 0.8f}, {sp::_roughness_, 0.3f}}));
    prepare_scene(size, size);
    ASSERT_FALSE(internal->has_lights());

    const auto reference = make_integrator(size, size, {{vorta::params::_quality_, 4096}});
    run_until(*reference, 4096.0f);
    const auto truth = rows(reference->get_films().denoise_color());

    const auto noisy = make_integrator(size, size, {{vorta::params::_quality_, 4096}});
    run_until(*noisy, 4.0f);
    const auto input = rows(noisy->get_films().denoise_color());
    std::vector<float4> output;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            output.push_back(published(*noisy, x, y));
    ASSERT_EQ(input.size(), truth.size());
    ASSERT_EQ(output.size(), truth.size());

    const float before = rmse(input, truth), after = rmse(output, truth);
    EXPECT_GT(before, 0.0f);
    EXPECT_LT(after, 0.8f * before) << "noisy " << before << ", denoised " << after;
}

// A lit scene whose background is the environment seen directly: a constant sky (true)
// or a textured one (false), around a diffuse sphere whose pixels are noisy.
class background_test : public render_test, public ::testing::WithParamInterface<bool> {};

TEST_P(background_test, a_directly_seen_environment_keeps_its_values_through_the_denoiser)
{
    const bool constant = GetParam();
    add_environment_picture(128, 64, [constant](float theta, float phi) {
        if (constant)
            return vec3f(0.7f, 0.6f, 0.5f);
        // A gradient with stripes a few pixels wide in the image.
        const float stripes = 0.5f + 0.5f * std::sin(24.0f * phi) * std::sin(12.0f * theta);
        const float l = 0.3f + 0.7f * (1.0f - theta / 3.14159265f) + 0.5f * stripes;
        return vec3f(l, 0.9f * l, 0.8f * l);
    });
    add_camera({0, -5, 1}, {0, 0, 1.2f}, 60.0f, {0, 0, 1});
    auto ball = add_sphere("Ball", {0, 0, 1}, 0.6f);
    prepare_scene(32, 32);
    set_material(ball, lambert_material(0.5f));
    const auto integrator = make_integrator(32, 32, {{vorta::params::_quality_, 64}});
    const int passes = run_until(*integrator, 64.0f);
    if (passes < 4)
        run_passes(*integrator, 4 - passes);

    // Background pixels: no sample of theirs met a surface (no albedo, no normal).
    const auto& films = integrator->get_films();
    const auto input = rows(films.denoise_color());
    const auto albedo = rows(films.denoise_albedo());
    double in_sum = 0, out_sum = 0;
    int count = 0;
    float worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::size_t p = std::size_t(y) * 32 + std::size_t(x);
            if (simd::dot3(albedo[p], albedo[p]) > 0)
                continue;
            const float4 in = input[p], out = published(*integrator, x, y);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(out[c] - in[c]) / std::max(in[c], 1e-6f));
            in_sum += simd::dot3(in, float4(0.2126f, 0.7152f, 0.0722f, 0.0f));
            out_sum += simd::dot3(out, float4(0.2126f, 0.7152f, 0.0722f, 0.0f));
            ++count;
        }
    ASSERT_GT(count, 32 * 32 / 2) << "the environment fills most of the image";
    if (constant) {
        EXPECT_LE(worst, 1e-4f) << "a noise-free pixel comes out as it went in";
    }
    EXPECT_NEAR(out_sum / in_sum, 1.0, 0.002) << "the background's mean through the denoiser";
}

INSTANTIATE_TEST_SUITE_P(skies, background_test, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "constant" : "textured"); });

} // namespace
