// Normal maps and masks derived from a material's single image.

#include "app/core/materials/image_material_maps.h"

#include <gtest/gtest.h>

#include <boost/gil.hpp>

#include <cstdlib>

namespace {

namespace gil = boost::gil;
using namespace gilext;
using app::has_fourth_channel;
using app::make_fourth_channel_mask;
using app::make_height_normal_map;

TEST(image_material_maps, a_uniform_image_gives_the_flat_normal_everywhere)
{
    any_image_t image = make_any_image(rgb8_index, 5, 4);
    gil::fill_pixels(gil::view(boost::variant2::get<rgb8_image_t>(image)), rgb8_pixel_t(90, 140, 200));
    // With uniform height there is no slope, so every pixel must be the flat normal, encoded as
    // about (128, 128, 255).
    const auto normals = make_height_normal_map(image);
    // A gray8 image gives an rgb8 result in the next test too.
    ASSERT_EQ(normals->index(), std::size_t(rgb8_index));
    const auto v = gil::const_view(boost::variant2::get<rgb8_image_t>(*normals));
    ASSERT_EQ(v.dimensions(), gil::point_t(5, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // A tolerance of 1 allows for rounding in the 8-bit encoding.
            EXPECT_LE(std::abs(int(gil::at_c<0>(v(x, y))) - 128), 1);
            EXPECT_LE(std::abs(int(gil::at_c<1>(v(x, y))) - 128), 1);
            EXPECT_LE(std::abs(int(gil::at_c<2>(v(x, y))) - 255), 1);
        }
}

TEST(image_material_maps, a_step_in_height_tilts_the_normal_across_it)
{
    // Left half dark, right half bright: at the step red rises above the flat 128 on one
    // side (the normal leans away from the higher side), green stays flat.
    any_image_t image = make_any_image(gray8_index, 8, 3);
    auto v = gil::view(boost::variant2::get<gray8_image_t>(image));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            v(x, y) = gray8_pixel_t(x < 4 ? 0 : 255);
    const auto normals = make_height_normal_map(image);
    const auto n = gil::const_view(boost::variant2::get<rgb8_image_t>(*normals));
    // Column 3 is the last dark column beside the step, and red below 100 there shows a strong
    // tilt. Column 1, away from the step, must stay at the flat value.
    EXPECT_LT(int(gil::at_c<0>(n(3, 1))), 100);
    EXPECT_LE(std::abs(int(gil::at_c<1>(n(3, 1))) - 128), 1);
    EXPECT_LE(std::abs(int(gil::at_c<0>(n(1, 1))) - 128), 1);
}

TEST(image_material_maps, the_mask_is_the_fourth_channel_and_only_four_channel_images_have_one)
{
    struct case_t {
        int index;
        bool has_fourth;
    };
    // rgbe8 counts as four-channel together with the RGBA formats. The gray and RGB formats,
    // whether 8-bit or float, do not.
    for (const auto c : {case_t{gray8_index, false}, case_t{rgb8_index, false}, case_t{rgb32f_index, false},
                         case_t{rgbe8_index, true}, case_t{rgba8_index, true}, case_t{rgba16_index, true},
                         case_t{rgba16f_index, true}, case_t{rgba32f_index, true}})
        EXPECT_EQ(has_fourth_channel(make_any_image(c.index, 1, 1)), c.has_fourth) << c.index;

    any_image_t rgba = make_any_image(rgba8_index, 2, 1);
    auto rv = gil::view(boost::variant2::get<rgba8_image_t>(rgba));
    // Alpha values 0 and 200 must appear unchanged in the gray8 mask.
    rv(0, 0) = rgba8_pixel_t(10, 20, 30, 0);
    rv(1, 0) = rgba8_pixel_t(10, 20, 30, 200);
    auto mask = make_fourth_channel_mask(rgba);
    auto mv = gil::const_view(boost::variant2::get<gray8_image_t>(*mask));
    EXPECT_EQ(int(mv(0, 0)), 0);
    EXPECT_EQ(int(mv(1, 0)), 200);

    // RGBE: the shared exponent byte is the fourth channel.
    any_image_t rgbe = make_any_image(rgbe8_index, 2, 1);
    auto ev = gil::view(boost::variant2::get<rgbe8_image_t>(rgbe));
    ev(0, 0) = rgbe8_pixel_t(128, 64, 32, 129);
    ev(1, 0) = rgbe8_pixel_t(128, 64, 32, 136);
    mask = make_fourth_channel_mask(rgbe);
    mv = gil::const_view(boost::variant2::get<gray8_image_t>(*mask));
    EXPECT_EQ(int(mv(0, 0)), 129);
    EXPECT_EQ(int(mv(1, 0)), 136);

    // Asking for the mask of a three-channel image throws std::invalid_argument.
    EXPECT_THROW(make_fourth_channel_mask(make_any_image(rgb8_index, 1, 1)), std::invalid_argument);
}

} // namespace
