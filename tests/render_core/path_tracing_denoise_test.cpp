// The published image of a noisy render is denoised: after a few samples per pixel it is
// closer to a converged reference than the noisy colour the denoiser was given.

#include "path_tracing_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
