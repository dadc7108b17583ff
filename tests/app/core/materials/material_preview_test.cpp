// Material previews rendered for real: a diffuse sphere under a constant environment of
// radiance 1/6 (three times that in the preview, 0.5), so that every expected pixel is a
// closed form, the scene choice, the progress and a cancel.

#include "app/core/materials/material_preview.h"

#include "app/core/core_test_support.h"
#include "app/core/document_test_support.h"

#include "imaging/image_io.h"
#include "scenix/params.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <mutex>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace p = scenix::params;
using scenix::math::vec3f;

// Images are side × side pixels, so centre_mean reads rows and columns 12 to 19, which are 64
// pixels inside the sphere.
constexpr int side = 32;
// Sixteen passes put the pass reports 0.8 / 16 = 0.05 apart above the preparation fifth, e.g.
// 0.25, 0.30, … 1.0.
constexpr int passes = 16;

class MaterialPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The constant 16 × 8 HDR sky goes into an "images" folder under the temporary folder,
        // which render passes as the only search folder, so every test renders under the same
        // uniform environment.
        const fs::path images = t.path() / "images";
        fs::create_directories(images);
        gilext::rgb32f_image_t sky(16, 8);
        // Radiance 1/6 per channel; the preview shows three times that, 0.5, which is what every
        // expected pixel value below is derived from.
        boost::gil::fill_pixels(boost::gil::view(sky), gilext::rgb32f_pixel_t(1.0f / 6, 1.0f / 6, 1.0f / 6));
        gilext::write_image((images / "preview_env1.hdr").string(), boost::make_shared<gilext::any_image_t>(std::move(sky)), 0);
    }

    // The default progress callback always returns true, so the render runs to the end unless a
    // test passes its own callback.
    boost::shared_ptr<gilext::any_image_t> render(const plexo::any_map& material, std::function<bool(float)> progress = [](float) {
        return true;
    })
    {
        // Starts null and is filled only through render_material_preview's out parameter, so a
        // null result fails the callers' ASSERT_TRUE.
        boost::shared_ptr<gilext::any_image_t> image;
        // Arguments in order: device, search folders, material, image size, pass count, progress
        // callback, out image.
        app::render_material_preview(document_test::real_device(), {t.path()}, material, {side, side}, passes, progress, image);
        return image;
    }

    // Each fixture instance gets its own temporary folder, so SetUp rewrites the sky file for
    // every test.
    core_test::temp_folder_t t;
};

// A principled material with only a front face and specular 0, so the shading is purely diffuse
// and a sphere of albedo c under radiance 0.5 shows 0.5 × c.
plexo::any_map diffuse(const vec3f& colour)
{
    return {{p::_type_, p::_principled_}, {p::_front_, plexo::any_map{{p::_basecolor_, colour}, {p::_specular_, 0.0f}}}};
}

// The mean of each channel over the middle 8 × 8 pixels (all on the sphere).
std::array<double, 3> centre_mean(const gilext::any_image_t& image)
{
    // boost::variant2::get throws if the preview is not an rgba8 image, so the tests also check
    // the output pixel format.
    const auto& rgba = boost::variant2::get<gilext::rgba8_image_t>(image);
    const auto view = boost::gil::const_view(rgba);
    std::array<double, 3> sum{};
    // Rows and columns from 12 to 19 inclusive give 8 × 8 = 64 samples, matching the division by
    // 64.
    for (int y = side / 2 - 4; y < side / 2 + 4; ++y)
        for (int x = side / 2 - 4; x < side / 2 + 4; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += view(x, y)[c];
    for (double& s : sum)
        s /= 64.0;
    return sum;
}

TEST_F(MaterialPreview, AWhiteDiffuseSphereVanishesIntoTheEnvironment)
{
    // With albedo 1 the sphere reflects exactly the 0.5 it receives, so its centre must match the
    // corner pixel that shows the sky.
    const auto image = render(diffuse(vec3f(1, 1, 1)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), side);
    EXPECT_EQ(image->height(), side);
    // The corners show the environment itself: 0.5 → trunc(255 × 0.5^(1/2.2)) = 186.
    const auto& rgba = boost::variant2::get<gilext::rgba8_image_t>(*image);
    // A tolerance of 2 absorbs sampling noise and 8-bit rounding.
    EXPECT_NEAR(boost::gil::const_view(rgba)(0, 0)[0], 186, 2);
    for (const double mean : centre_mean(*image))
        EXPECT_NEAR(mean, 186.0, 2.0);
}

TEST_F(MaterialPreview, TheBaseColourShowsThroughTheDisplayGamma)
{
    // Expected value 255 × (0.5 c)^(1/2.2), with 0.4545 standing for 1/2.2; for c = 0.25,
    // 0.125^0.4545 ≈ 0.389, which gives ≈ 99.
    for (const vec3f colour : {vec3f(0.25f, 0.25f, 0.25f), vec3f(0.8f, 0.2f, 0.5f)}) {
        const auto image = render(diffuse(colour));
        ASSERT_TRUE(image);
        const auto mean = centre_mean(*image);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mean[c], 255.0 * std::pow(0.5 * colour[c], 0.4545), 3.0) << "channel " << c << " of " << colour[0];
    }
}

TEST_F(MaterialPreview, ProgressRunsToAFifthWhilePreparingThenByPasses)
{
    std::mutex mutex;
    std::vector<float> seen;
    // The lock serialises the pushes should progress reports arrive from more than one thread.
    const auto image = render(diffuse(vec3f(1, 1, 1)), [&](float f) {
        std::lock_guard lock(mutex);
        seen.push_back(f);
        return true;
    });
    ASSERT_TRUE(image);
    ASSERT_FALSE(seen.empty());
    bool passes_begun = false;
    // Reports at or below 0.2 are preparation and must all come before the first pass; each later
    // report must sit on a pass boundary, e.g. f = 0.45 gives (0.25 / 0.8) × 16 = 5.
    for (const float f : seen) {
        if (f <= 0.2f) {
            EXPECT_FALSE(passes_begun) << "a preparation report after the first pass: " << f;
            EXPECT_GE(f, 0.0f);
            continue;
        }
        passes_begun = true;
        const double k = (f - 0.2) / 0.8 * passes;
        EXPECT_NEAR(k, std::round(k), 1e-3) << f;
    }
    // The last report must be exactly 1, i.e. the sixteenth pass.
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
}

TEST_F(MaterialPreview, ACancelDuringThePassesKeepsTheCallersImage)
{
    auto image = boost::make_shared<gilext::any_image_t>(gilext::gray8_image_t(3, 3));
    const auto before = image;
    // The callback returns false at the first report of 0.5 or more, which falls inside the pass
    // range.
    app::render_material_preview(document_test::real_device(), {t.path()}, diffuse(vec3f(1, 1, 1)), {side, side}, passes,
                                 [](float f) { return f < 0.5f; }, image);
    // Compares the shared pointers, not pixels: after a cancel the caller's pointer must be left
    // untouched.
    EXPECT_EQ(image, before);
}

TEST(MaterialPreviewScene, EmissionAndBackdropDecisions)
{
    const plexo::any_map mask{{p::_type_, p::_image_texture_}, {p::_file_path_, plexo::ustring("mask.png")}};
    const struct {
        const char* what;
        plexo::any_map material;
        bool emissive, backdrop;
    } cases[] = {
        {"no faces", {}, false, false},
        {"front emits", {{p::_front_, plexo::any_map{{p::_emission_power_, 2.0f}}}}, true, false},
        {"back emits, two-sided",
         {{p::_two_sided_, true}, {p::_front_, plexo::any_map{{p::_emission_power_, 0.0f}}}, {p::_back_, plexo::any_map{{p::_emission_power_, 5.0f}}}},
         true, false},
        {"back emits, one-sided", {{p::_back_, plexo::any_map{{p::_emission_power_, 5.0f}}}}, false, false},
        {"back emits, two-sided not a bool", {{p::_two_sided_, 1}, {p::_back_, plexo::any_map{{p::_emission_power_, 5.0f}}}}, false, false},
        {"half opaque", {{p::_front_, plexo::any_map{{p::_opacity_, 0.5f}}}}, false, true},
        {"opaque", {{p::_front_, plexo::any_map{{p::_opacity_, 1.0f}}}}, false, false},
        {"masked", {{p::_front_, plexo::any_map{{p::_mask_, mask}}}}, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::is_emissive_material(c.material), c.emissive) << c.what;
        EXPECT_EQ(app::needs_preview_backdrop(c.material), c.backdrop) << c.what;
    }
}

TEST_F(MaterialPreview, AHalfTransparentSphereShowsTheBackdropThroughIt)
{
    plexo::any_map glassy = diffuse(vec3f(1, 1, 1));
    // any_cast to a reference edits the front face inside the copied map in place.
    boost::any_cast<plexo::any_map&>(glassy[p::_front_])[p::_opacity_] = 0.0f;
    const auto image = render(glassy);
    ASSERT_TRUE(image);
    // Without the backdrop a transparent sphere would show the 186 of the environment.
    const auto mean = centre_mean(*image);
    // Only the red channel is checked, and only for a distance of more than 10 from the sky's 186.
    EXPECT_GT(std::abs(mean[0] - 186.0), 10.0);
}

TEST_F(MaterialPreview, AnEmissiveMaterialIsNormalisedFromItsImage)
{
    // An emission power of 1000 would saturate every pixel without normalisation.
    const plexo::any_map lamp{{p::_type_, p::_principled_},
                              {p::_front_, plexo::any_map{{p::_basecolor_, vec3f(1, 1, 1)}, {p::_emission_power_, 1000.0f}}}};
    const auto image = render(lamp);
    ASSERT_TRUE(image);
    const auto& rgba = boost::variant2::get<gilext::rgba8_image_t>(*image);
    const auto view = boost::gil::const_view(rgba);
    double sum = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            sum += view(x, y)[1];
    // The average luminance becomes 0.1 (≈ 89 after the gamma): neither black nor burnt out.
    const double mean = sum / (side * side);
    // Wide bounds on the green-channel mean around the expected ≈ 89 allow for noise while
    // rejecting black and burnt-out images.
    EXPECT_GT(mean, 20.0);
    EXPECT_LT(mean, 200.0);
}

} // namespace
