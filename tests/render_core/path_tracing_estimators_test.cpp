// The three estimators of the path tracer must agree: light sampling only, BSDF sampling
// only and their combination by multiple importance sampling each give the same image in
// expectation. A constant sky cannot show a fault of the environment's lookup (every
// direction carries the same radiance, so a lookup at the wrong place or the wrong blur still
// finds it); the scenes for those are lit by environments with structure: a small bright disc
// on a dim sky, a smooth gradient, and a white sky seen through rough glass, where light
// samples must reach the sky from the inside of the glass. A constant sky serves where the
// rays themselves may go wrong (what a shadow ray or a path ray meets), against analytic
// radiances.
//
// The cameras look from afar through narrow fields, so that a pixel spans about a tenth of a
// degree as in a full-size image: the footprints of the environment lookups after a bounce
// (which follow the camera's pixel spread) are then those of real renders.
//
// The suite's run renders few samples, so some of the bounds below are wider than 1 %;
// `LUMIVEX_STATISTICS_SCALE=150 build/bin/test_render_core_path_tracing_estimators_test`
// renders 150 times the samples, where every estimator must agree within 1 % (one to two
// hours on 8 cores).

#include "path_tracing_fixture.h"

#include "imaging/pixel_convert.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace path_tracing_fixture;
using scenix::math::vec3fa;

namespace {

constexpr float pi = 3.14159265358979f;

// The disc sky: radiance 16 inside a cap of angular radius 14° whose centre lies 45° from
// the zenith (towards -x), 0.5 elsewhere. The cap stays clear of the poles, where the
// picture's rows crowd.
constexpr int sky_width = 512, sky_height = 256;
constexpr float disc_radiance = 16.0f, sky_radiance = 0.5f;
constexpr float disc_angle = 14.0f * pi / 180.0f, disc_zenith_angle = 45.0f * pi / 180.0f;

bool in_disc(float theta, float phi)
{
    const float c = std::cos(theta) * std::cos(disc_zenith_angle) +
                    std::sin(theta) * std::sin(disc_zenith_angle) * std::cos(phi - pi);
    return c > std::cos(disc_angle);
}

// LUMIVEX_STATISTICS_SCALE=n multiplies every sample count by n (default 1). The default
// keeps the test quick, at the price of bounds wider than 1 % where the samples do not resolve
// it; at a raised scale the samples must resolve 1 % (four standard errors below it), so
// that the bound is the plain 1 %. From 150 on every case resolves it (light sampling
// through the rough glass needs the most).
int statistics_scale()
{
    const char* text = std::getenv("LUMIVEX_STATISTICS_SCALE");
    if (!text || !*text)
        return 1;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end || n < 1 || n > 100000) {
        ADD_FAILURE() << "LUMIVEX_STATISTICS_SCALE must be a whole number from 1 to 100000, not \"" << text << '"';
        return 1;
    }
    return int(n);
}

// The radiance a picture written with value v holds when read: the shared-exponent encoder
// scales mantissas by 256, the decoder divides them by 255, so that 0.5 and 16 (mantissas
// 128) come back 256/255 times as large, 0.4 % above the values written.
float as_read(float v)
{
    gilext::rgbe8_pixel_t stored;
    gilext::rgb32f_to_rgbe8(gilext::rgb32f_pixel_t(v, v, v), stored);
    gilext::rgb32f_pixel_t read;
    gilext::convert_pixel(stored, read);
    return float(read[0]);
}

const char* name_of(light_strategy_t s)
{
    switch (s) {
    case light_strategy_t::light_only: return "light sampling only";
    case light_strategy_t::bsdf_only: return "BSDF sampling only";
    default: return "MIS";
    }
}

// An image mean (luminance weights) with its standard error.
struct estimate_t {
    double mean = 0;
    double error = 0;
    double samples = 0; // in the film (0 for an analytic value)
    double seconds = 0; // of the render
};

// The luminance summed over a film's pixels, and the samples it holds.
struct film_total_t {
    double radiance = 0;
    double samples = 0;
};

film_total_t film_total(film_set_t& films)
{
    film_total_t t;
    for (int y = 0; y < films.height(); ++y)
        for (int x = 0; x < films.width(); ++x) {
            const float4 s = films.radiance().at(x, y);
            t.radiance += 0.2126 * s.x() + 0.7152 * s.y() + 0.0722 * s.z();
            t.samples += s.w();
        }
    return t;
}

// The mean of the samples of a film's passes, with its standard error from how the pass
// means scatter. The passes are the independent draws: each pass makes new tables of sample
// values and of pre-sampled light points, but every tile of a pass takes its values from
// the same tables (in an order of its own), so the pixels of one pass are no independent
// draws, and their own variances can understate the error of the image mean several-fold
// in an image of many tiles.
estimate_t mean_of_passes(const std::vector<film_total_t>& passes)
{
    film_total_t all;
    for (const film_total_t& p : passes) {
        all.radiance += p.radiance;
        all.samples += p.samples;
    }
    const double mean = all.radiance / all.samples, k = double(passes.size());
    double scatter = 0; // of the pass means about the mean, by their shares of the samples
    for (const film_total_t& p : passes) {
        const double share = p.samples * k / all.samples, d = p.radiance / p.samples - mean;
        scatter += share * share * d * d;
    }
    return {mean, k > 1 ? std::sqrt(scatter / (k * (k - 1))) : mean, all.samples, 0};
}

class estimators_test : public render_test {
protected:
    // The mean radiance of the final film after `quality` samples per pixel (times the
    // statistics scale) with the given strategy; unguided, so that only the estimator
    // differs. The film's total is read after every pass; a total that falls is a new film.
    estimate_t render_mean(int w, int h, int quality, light_strategy_t strategy)
    {
        const auto start = std::chrono::steady_clock::now();
        quality *= statistics_scale();
        const auto integrator = make_integrator(w, h, {{vorta::params::_quality_, quality}});
        integrator->set_light_strategy(strategy);
        integrator->set_guided_sampling(false);
        auto& films = integrator->get_films();
        std::vector<film_total_t> passes;
        film_total_t last;
        tbb::task_group_context context;
        for (int pass = 0; pass < 4 || integrator->get_render_stats()->samples_per_pixel < float(quality); ++pass) {
            if (!integrator->run_pass(context, nullptr)) {
                ADD_FAILURE() << "pass " << pass << " failed";
                return {};
            }
            const film_total_t now = films.width() == w && films.height() == h ? film_total(films) : film_total_t{};
            if (now.samples < last.samples || now.samples == 0) {
                passes.clear();
                last = {};
            }
            if (now.samples > 0)
                passes.push_back({now.radiance - last.radiance, now.samples - last.samples});
            last = now;
        }
        // The final film's passes each add the same samples per pixel (but for the few
        // samples a film refuses), which a new film missed above would not.
        for (const film_total_t& p : passes)
            EXPECT_NEAR(p.samples, passes.back().samples, 0.01 * passes.back().samples) << "a pass of another film";
        EXPECT_GE(passes.size(), 8u) << "too few passes for their scatter";
        estimate_t e = mean_of_passes(passes);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        e.seconds = seconds.count();
        return e;
    }

    // Renders with the three strategies and expects each single strategy to agree with MIS
    // within 1 %, or, where the samples do not resolve 1 % (only at the default statistics
    // scale), within four standard errors of the difference (a render is deterministic, so
    // the bound must hold for the noise of any sample pattern, not just this one); returns
    // the MIS estimate.
    estimate_t expect_agreement(int w, int h, int quality, double tolerance = 0.01)
    {
        const estimate_t mis = render_mean(w, h, quality, light_strategy_t::mis);
        EXPECT_GT(mis.mean, 0.0);
        for (const light_strategy_t s : {light_strategy_t::light_only, light_strategy_t::bsdf_only}) {
            prepare_scene(w, h);
            after_prepare();
            const estimate_t m = render_mean(w, h, quality, s);
            expect_within(m, mis, name_of(s), tolerance);
        }
        return mis;
    }

    static void expect_within(const estimate_t& m, const estimate_t& reference, const char* what,
                              double tolerance = 0.01)
    {
        const double noise = std::sqrt(m.error * m.error + reference.error * reference.error);
        const double percent = tolerance * reference.mean;
        const double bound = std::max(percent, 4.0 * noise);
        EXPECT_NEAR(m.mean, reference.mean, bound) << what;
        const int scale = statistics_scale();
        if (scale > 1) {
            // The samples grow as the square of the precision, and the final film keeps a
            // smaller share of them as the count grows: a lower bound on the scale.
            const double enough = std::ceil(scale * (4.0 * noise / percent) * (4.0 * noise / percent));
            EXPECT_LE(4.0 * noise, percent) << what << ": the samples do not resolve " << 100.0 * tolerance
                                            << " %; raise the statistics scale "
                                            << "to more than " << enough;
        }
        std::printf("%s: %.5f ± %.5f, reference %.5f ± %.5f: %+.2f %% (%+.2f standard errors, bound %.2f %%); "
                    "%.3g samples, %.1f s\n",
                    what, m.mean, m.error, reference.mean, reference.error, 100.0 * (m.mean / reference.mean - 1.0),
                    (m.mean - reference.mean) / noise, 100.0 * bound / reference.mean, m.samples, m.seconds);
    }

    // Within 1 % of an analytic value and, as a bias shows well below 1 %, within a few
    // standard errors of it (to rounding for an estimator without variance).
    static void expect_analytic(const estimate_t& m, double expected, const char* what)
    {
        expect_within(m, {expected, 0.0}, what);
        EXPECT_NEAR(m.mean, expected, 4.5 * m.error + 1e-5 * expected) << what;
    }

    // Lambertian surfaces of albedo 0.5 replace the principled ones after each scene update.
    virtual void after_prepare()
    {
        for (const auto& g : diffuse)
            set_material(g, lambert_material(albedo));
        for (const auto& g : black)
            set_material(g, lambert_material(0.0f));
    }

    void add_disc_sky()
    {
        add_environment_picture(sky_width, sky_height, [](float theta, float phi) {
            const float l = in_disc(theta, phi) ? disc_radiance : sky_radiance;
            return vec3f(l, l, l);
        });
    }

    static constexpr float albedo = 0.5f;
    std::vector<scenix::path_node_ptr> diffuse;
    std::vector<scenix::path_node_ptr> black; // absorb all light: they only occlude
};

// A diffuse floor alone under the disc sky: its radiance is
// ρ · (L_sky + (L_disc − L_sky) · sin²α · cos θc) for a cap of angular radius α whose centre
// lies θc from the normal, whichever estimator finds it (with the radiances the picture
// holds; its bilinear texels move the result by less than 0.02 %).
TEST_F(estimators_test, floor_under_a_disc_sky_has_the_analytic_radiance)
{
    add_disc_sky();
    add_camera({0, 0, 2}, {0, 0, 0}, 2.0f, {0, 1, 0});
    diffuse.push_back(add_plane("Floor", {0, 0, 0}, 40.0f));
    prepare_scene(16, 16);
    after_prepare();
    const float s2 = std::sin(disc_angle) * std::sin(disc_angle);
    const float sky = as_read(sky_radiance), disc = as_read(disc_radiance);
    const float expected = albedo * (sky + (disc - sky) * s2 * std::cos(disc_zenith_angle));
    expect_within(expect_agreement(16, 16, 1024), {expected, 0.0}, "MIS against the analytic radiance");
}

// A black ball (it only occludes) over a diffuse floor under a constant sky: the floor point
// P below the camera sees the sky but for the ball's cap, of angular radius α (sin α = R/d
// for a ball of radius R whose centre lies d from P) around a centre θc from the normal, and
// has the radiance ρ·L·(1 − sin²α·cos θc) while the cap stays above the horizon. Each
// estimator must find it alone: light samples meet the ball through shadow rays, BSDF
// samples through path rays, so a ball that the two kinds of ray see differently (other
// distances, offsets or roots) shows as a gap between them. The camera looks straight down
// through a narrow field; its patch of floor is small enough that the cap changes across it
// by far less than the precision here.
struct occluder_case_t {
    const char* name;
    float radius, distance, zenith_degrees; // of the ball's centre, seen from P
};

class occluder_test : public estimators_test, public ::testing::WithParamInterface<occluder_case_t> {};

TEST_P(occluder_test, floor_under_a_black_ball_has_the_analytic_radiance)
{
    const occluder_case_t c = GetParam();
    const float zenith = c.zenith_degrees * pi / 180.0f;
    ASSERT_LE(std::asin(c.radius / c.distance) + zenith, 0.5f * pi + 1e-4f) << "the cap must stay above the horizon";
    add_constant_environment(1.0f);
    add_camera({0, 0, 0.5f}, {0, 0, 0}, 1.0f, {0, 1, 0}); // below the overhead ball
    diffuse.push_back(add_plane("Floor", {0, 0, 0}, 40.0f));
    black.push_back(add_sphere("Ball", {c.distance * std::sin(zenith), 0, c.distance * std::cos(zenith)}, c.radius));
    const float s = c.radius / c.distance;
    const double expected = albedo * (1.0 - double(s * s) * std::cos(double(zenith)));
    for (const light_strategy_t strategy : {light_strategy_t::mis, light_strategy_t::light_only, light_strategy_t::bsdf_only}) {
        prepare_scene(16, 16);
        after_prepare();
        expect_analytic(render_mean(16, 16, 1024, strategy), expected, name_of(strategy));
    }
}

INSTANTIATE_TEST_SUITE_P(balls, occluder_test,
                         ::testing::Values(occluder_case_t{"overhead", 1.0f, 2.5f, 0.0f},
                                           occluder_case_t{"oblique", 1.0f, 3.0f, 45.0f},
                                           // resting on the floor: the cap touches the horizon
                                           occluder_case_t{"resting", 1.0f, 2.0f, 60.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A diffuse ball alone under a constant sky: convex, every point sees the sky over its whole
// hemisphere and has the radiance ρ·L. The camera looks from afar (as in a real render, where
// the hit points a far ray finds carry the rounding of that distance) through a field that
// the ball fills. A path leaving the ball must not meet it again, or BSDF samples lose light
// that shadow rays, started off the surface, still find.
class lone_ball_test : public estimators_test, public ::testing::WithParamInterface<float> {};

TEST_P(lone_ball_test, diffuse_ball_under_a_constant_sky_has_the_analytic_radiance)
{
    const float distance = GetParam(); // of the camera, in radii
    add_constant_environment(1.0f);
    // The view spans 1.2 radii across, wholly on the ball.
    const float fov = 2.0f * std::atan(0.6f / distance) * 180.0f / pi;
    add_camera({0.8f * distance, 0, 0.6f * distance}, {0, 0, 0}, fov, {0, 0, 1});
    diffuse.push_back(add_sphere("Ball", {0, 0, 0}, 1.0f));
    for (const light_strategy_t strategy : {light_strategy_t::mis, light_strategy_t::light_only, light_strategy_t::bsdf_only}) {
        prepare_scene(16, 16);
        after_prepare();
        expect_analytic(render_mean(16, 16, 1024, strategy), albedo, name_of(strategy));
    }
}

INSTANTIATE_TEST_SUITE_P(camera_distances, lone_ball_test, ::testing::Values(5.0f, 100.0f, 1000.0f),
                         [](const auto& info) { return std::to_string(int(info.param)) + "_radii"; });

// A diffuse sphere on a diffuse floor: shadows, interreflection, and paths of every length,
// under the disc sky (true) and under a smooth gradient (false).
class sphere_and_floor_test : public estimators_test, public ::testing::WithParamInterface<bool> {};

TEST_P(sphere_and_floor_test, estimators_agree)
{
    if (GetParam())
        add_disc_sky();
    else
        add_environment_picture(sky_width / 4, sky_height / 4, [](float theta, float phi) {
            // Bright towards the zenith and towards +x, dim at the nadir.
            const float up = 0.5f + 0.5f * std::cos(theta);
            const float side = 1.0f + 0.5f * std::sin(theta) * std::cos(phi);
            return vec3f(2.0f * up * side, 1.5f * up * side, 1.0f * up);
        });
    add_camera({80, 0, 48}, {0, 0, 0.7f}, 3.0f, {0, 0, 1});
    diffuse.push_back(add_plane("Floor", {0, 0, 0}, 40.0f));
    diffuse.push_back(add_sphere("Ball", {0, 0, 1}, 1.0f));
    prepare_scene(24, 24);
    after_prepare();
    expect_agreement(24, 24, 512);
}

INSTANTIATE_TEST_SUITE_P(skies, sphere_and_floor_test, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "disc" : "gradient"); });

// Concave meshes under an environment: light samples and BSDF samples must find the same
// light where faces meet. The cases:
//  - a V-shaped trough seen from above, its flanks meeting at a right angle, shaded smoothly
//    across the crease (the crease's vertex normals point straight up, so the shading normals
//    there lean 45° away from the flanks): points near the crease see the other flank as much
//    as the sky;
//  - the inside corner of a box, three flat-shaded faces;
//  - where the shading normal leans far from the surface's (at the terminator of smooth
//    normals), a square seen below its shading normal's horizon under a white sky:
//    next-event estimates must start above the surface, not beneath it.
struct concave_case_t {
    const char* name;
    std::vector<vec3fa> positions;
    std::vector<vec3fa> normals; // empty: flat shading
    std::vector<std::uint32_t> indices;
    vec3f eye, target;
    bool white_sky = false; // a constant sky instead of the gradient
};

void PrintTo(const concave_case_t& c, std::ostream* os) { *os << c.name; }

// Flanks of `cells` × `cells` quads each, from the crease (x = 0, z = 0) rising at `slope`
// degrees to x = ±1; y runs from −1 to 1.
concave_case_t smooth_trough(const char* name, float slope, int cells, vec3f eye, vec3f target, bool white_sky)
{
    concave_case_t c{name, {}, {}, {}, eye, target, white_sky};
    const float a = slope * pi / 180.0f, rise = std::tan(a);
    for (const float side : {-1.0f, 1.0f}) {
        const auto first = std::uint32_t(c.positions.size());
        for (int i = 0; i <= cells; ++i)     // across, from the crease
            for (int j = 0; j <= cells; ++j) { // along y
                const float x = float(i) / float(cells);
                c.positions.push_back({side * x, 2.0f * float(j) / float(cells) - 1.0f, rise * x});
                c.normals.push_back(i == 0 ? vec3fa{0.0f, 0.0f, 1.0f}
                                           : vec3fa{-side * std::sin(a), 0.0f, std::cos(a)});
            }
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                const std::uint32_t v = first + std::uint32_t(i * (cells + 1) + j), w = v + std::uint32_t(cells + 1);
                // counter-clockwise seen from above the flank
                if (side > 0)
                    c.indices.insert(c.indices.end(), {v, w, w + 1, v, w + 1, v + 1});
                else
                    c.indices.insert(c.indices.end(), {v, w + 1, w, v, v + 1, w + 1});
            }
    }
    return c;
}

// The floor z = 0, the wall x = 0 and the wall y = 0 of [0, 1]³, two triangles each.
concave_case_t box_corner()
{
    return {"box_corner",
            {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}},
            {},
            {0, 1, 2, 0, 2, 3, 0, 3, 5, 0, 5, 4, 0, 4, 6, 0, 6, 1},
            {4.0f, 4.0f, 3.0f},
            {0.2f, 0.2f, 0.2f}};
}

// A square in z = 0 whose vertex normals all lean 30° towards +x, seen from −x at 20° above
// the square: the view lies below the shading normal's horizon but above the surface, where
// the light it reflects comes from the wedge between the two planes.
concave_case_t tilted_normals()
{
    const vec3fa n{0.5f, 0.0f, 0.8660254f};
    const float up = 20.0f * pi / 180.0f;
    return {"square_seen_below_its_shading_horizon",
            {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
            {n, n, n, n},
            {0, 1, 2, 0, 2, 3},
            {-6.0f * std::cos(up), 0.0f, 6.0f * std::sin(up)},
            {0.0f, 0.0f, 0.0f},
            true};
}

std::vector<concave_case_t> concave_cases()
{
    return {smooth_trough("right_angled_trough_from_above", 45.0f, 4, {0.35f, -6.0f, 4.0f}, {0.0f, 0.0f, 0.25f}, false),
            box_corner(), tilted_normals()};
}

class concave_mesh_test : public estimators_test, public ::testing::WithParamInterface<concave_case_t> {};

TEST_P(concave_mesh_test, estimators_agree_within_half_a_percent)
{
    const concave_case_t& c = GetParam();
    if (c.white_sky)
        add_constant_environment(1.0f);
    else
        add_environment_picture(sky_width / 4, sky_height / 4, [](float theta, float phi) {
            const float up = 0.5f + 0.5f * std::cos(theta);
            const float side = 1.0f + 0.5f * std::sin(theta) * std::cos(phi);
            return vec3f(2.0f * up * side, 1.5f * up * side, 1.0f * up);
        });
    add_camera(c.eye, c.target, 4.0f, {0, 0, 1});
    auto group = add_group("Mesh");
    add_child(group, "Faces",
              scenix::create_mesh(plexo::make_uany_map({{sp::_primitive_type_, sp::_triangle_}}), c.positions,
                                  c.normals, c.indices, {}, {}, {}));
    diffuse.push_back(group);
    prepare_scene(16, 16);
    after_prepare();
    expect_agreement(16, 16, 1024, 0.005);
}

INSTANTIATE_TEST_SUITE_P(meshes, concave_mesh_test, ::testing::ValuesIn(concave_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Rough glass (index 1.5, roughness 0.3) under a white sky: light samples taken inside the
// sphere leave through its surface.
TEST_F(estimators_test, rough_glass_sphere_agrees_under_a_white_sky)
{
    add_constant_environment(1.0f);
    add_camera({0, 0, 60}, {0, 0, 0}, 2.5f);
    const plexo::any_map medium{{sp::_type_, sp::_principled_medium_}, {sp::_ior_, 1.5f}};
    add_sphere("Glass", {0, 0, 0}, 1.0f,
               principled({{sp::_basecolor_, 1.0f}, {sp::_opacity_, 0.0f}, {sp::_roughness_, 0.3f},
                           {sp::_metallic_, 0.0f}},
                          {{sp::_medium_, medium}}));
    prepare_scene(24, 24);
    // Light sampling alone is by far the noisiest estimator here (narrow lobes met by few
    // light samples): a standard error of about 2.4 % at this count, which its bound
    // follows. At 150 times the samples (a standard error of 0.19 %) it came out 0.21 %
    // below MIS, so it converges to the same image.
    expect_agreement(24, 24, 1024);
}

} // namespace
