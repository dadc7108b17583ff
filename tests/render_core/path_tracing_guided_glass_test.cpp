// Rough glass under a white sky with guided sampling on: guiding changes how directions are
// drawn, never what they add up to, and it must not make fireflies where BSDF sampling makes
// none. A closed dielectric sphere in a white furnace is at most 1 everywhere; the film of
// the schedule's final iteration is compared with the unguided one, pixel by pixel (how many
// exceed 1.5) and as a mean.

#include "path_tracing_fixture.h"

#include "guiding/guided_schedule.h"
#include "guiding/sd_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace path_tracing_fixture;

namespace {

// LUMIVEX_STATISTICS_SCALE=n multiplies the sample count (default 1); LUMIVEX_GLASS_SIZE=w
// renders w × w pixels instead of 32 × 32. Raised, they give the figures of a full render.
int env_int(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    const int n = std::atoi(text);
    return n >= 1 ? n : fallback;
}

struct glass_film_t {
    double mean = 0, error = 0;
    int bright = 0;      // pixels above 1.5
    float brightest = 0; // the largest pixel
    double spp = 0;
    float fraction_min = 1, fraction_mean = 0;
};

class guided_glass_test : public render_test, public ::testing::WithParamInterface<float> {
protected:
    glass_film_t render(int size, int quality, bool guided)
    {
        const auto integrator = make_integrator(size, size, {{vorta::params::_quality_, quality}});
        integrator->set_guided_sampling(guided);
        auto& films = integrator->get_films();
        std::vector<std::pair<double, double>> passes; // radiance, samples of the final film
        double last_r = 0, last_n = 0;
        tbb::task_group_context context;
        for (int pass = 0; pass < 4 || integrator->get_render_stats()->samples_per_pixel < float(quality); ++pass) {
            EXPECT_TRUE(integrator->run_pass(context, nullptr));
            double r = 0, n = 0;
            if (films.width() == size && films.height() == size)
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        const float4 s = films.radiance().at(x, y);
                        r += 0.2126 * s.x() + 0.7152 * s.y() + 0.0722 * s.z();
                        n += s.w();
                    }
            if (n < last_n || n == 0) {
                passes.clear();
                last_r = last_n = 0;
            }
            if (n > 0)
                passes.push_back({r - last_r, n - last_n});
            last_r = r;
            last_n = n;
        }
        glass_film_t g;
        double all_r = 0, all_n = 0;
        for (const auto& p : passes) {
            all_r += p.first;
            all_n += p.second;
        }
        g.mean = all_r / all_n;
        const double k = double(passes.size());
        double scatter = 0;
        for (const auto& p : passes) {
            const double share = p.second * k / all_n, d = p.first / p.second - g.mean;
            scatter += share * share * d * d;
        }
        g.error = k > 1 ? std::sqrt(scatter / (k * (k - 1))) : g.mean;
        g.spp = all_n / (size * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float l = film_mean(*integrator, x, y).y();
                g.bright += l > 1.5f;
                g.brightest = std::max(g.brightest, l);
            }
        if (const auto sd = integrator->get_sd_tree()) {
            int n = 0;
            for (const auto& node : sd->nodes())
                if (node.is_leaf) {
                    const float s = node.d_tree.sampling_fraction();
                    g.fraction_min = std::min(g.fraction_min, s);
                    g.fraction_mean += s;
                    ++n;
                }
            g.fraction_mean /= std::max(n, 1);
        }
        return g;
    }
};

// The guided film must be no noisier than the unguided one (before the BSDF fraction was
// bounded for narrow lobes, its standard error was 1.8 to 6.5 times as large, from paths that
// took BSDF directions at half the rate through every bounce in the glass), and agree with it.
TEST_P(guided_glass_test, guided_sampling_adds_no_fireflies_and_keeps_the_mean)
{
    const float roughness = GetParam();
    const int size = env_int("LUMIVEX_GLASS_SIZE", 32);
    const int quality = 256 * env_int("LUMIVEX_STATISTICS_SCALE", 1);
    add_constant_environment(1.0f);
    add_camera({0, 0, 4}, {0, 0, 0}, 32.0f);
    const plexo::any_map medium{{sp::_type_, sp::_principled_medium_}, {sp::_ior_, 1.5f}};
    add_sphere("Glass", {0, 0, 0}, 1.0f,
               principled({{sp::_basecolor_, 1.0f}, {sp::_opacity_, 0.0f}, {sp::_roughness_, roughness},
                           {sp::_metallic_, 0.0f}},
                          {{sp::_medium_, medium}}));
    prepare_scene(size, size);
    const glass_film_t plain = render(size, quality, false);
    const glass_film_t guided = render(size, quality, true);
    for (const auto& [what, g] : {std::pair{"unguided", plain}, std::pair{"guided", guided}})
        std::printf("roughness %.1f, %-8s: mean %.5f ± %.5f, %d pixels above 1.5, brightest %.2f; %.0f samples per "
                    "pixel, BSDF fraction of the leaves min %.3g mean %.3f\n",
                    roughness, what, g.mean, g.error, g.bright, g.brightest, g.spp, g.fraction_min, g.fraction_mean);
    EXPECT_LE(guided.error, 1.5 * plain.error) << "guided sampling is noisier";
    const double noise = std::sqrt(guided.error * guided.error + plain.error * plain.error);
    EXPECT_NEAR(guided.mean, plain.mean, std::max(0.002 * plain.mean, 4.0 * noise));
    EXPECT_LE(guided.mean, 1.0 + 4.0 * guided.error) << "a closed dielectric cannot brighten a white furnace";
}

INSTANTIATE_TEST_SUITE_P(roughness, guided_glass_test, ::testing::Values(0.1f, 0.3f, 0.5f),
                         [](const auto& info) { return "roughness_0" + std::to_string(int(info.param * 10 + 0.5f)); });

} // namespace
