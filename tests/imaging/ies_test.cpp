/*
 * Tests parsing of IES photometric profiles and their sampling into a 512 x 256 half-precision
 * gray map. profile_text builds LM-63 text from angle lists and candela values, read_map loads it
 * through read_image and flattens the view, and at indexes the result by row and column. The
 * checks cover normalisation to the largest value, a cosine profile, expansion of horizontal
 * symmetries with interpolation between planes, tokenising details, exact refusal reasons together
 * with the front end's single failure message, and the channel and view checks of the sampler and
 * reader.
 */
#include "imaging/file_mgr.h"
#include "imaging/ies_profile.h"
#include "imaging/ies_reader.h"
#include "imaging/image_io.h"
#include "image_io_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace gilext;
using namespace image_io_test;

namespace {

// Columns cover 360 degrees of horizontal angle and rows 180 degrees of vertical angle, row i
// being i x 180 / 256 degrees.
constexpr int map_width = 512, map_height = 256;

// A profile text: keywords, TILT=NONE, the thirteen numbers, the angles and the values.
std::string profile_text(const std::vector<float>& vertical, const std::vector<float>& horizontal,
    const std::vector<float>& candela, float multiplier = 1.0f)
{
    std::ostringstream out;
    out << "IESNA:LM-63-2002\r\n[TEST] lumivex\r\n[MANUFAC] none\r\nTILT=NONE\r\n";
    // The thirteen numbers: lamp count 1, lumens 1000, the multiplier, the vertical and horizontal
    // angle counts, photometric type 1, units type 2 and three zero dimensions, then the ballast
    // factor, a factor and input watts on the second line.
    out << "1 1000 " << multiplier << " " << vertical.size() << " " << horizontal.size() << " 1 2 0 0 0\r\n1 1 100\r\n";
    for (float v : vertical)
        out << v << " ";
    out << "\r\n";
    for (float h : horizontal)
        out << h << " ";
    out << "\r\n";
    // Candela values are listed plane by plane: all vertical angles of the first horizontal angle,
    // then the next.
    for (float c : candela)
        out << c << " ";
    out << "\r\nEND\r\n";
    return out.str();
}

std::vector<float> steps(float first, float last, float step)
{
    std::vector<float> out;
    // The 1e-3 slack keeps the last angle despite float accumulation, so steps(0, 90, 10) yields
    // 10 angles.
    for (float a = first; a <= last + 1e-3f; a += step)
        out.push_back(a);
    return out;
}

// The map of a profile as the front end reads it.
std::vector<float> read_map(const scratch_dir& dir, const std::string& text)
{
    const std::string path = dir.file("lamp.IES");
    write_file(path, text);
    boost::shared_ptr<any_image_t> image;
    float gamma = 0;
    read_image(path, image, &gamma);
    EXPECT_EQ(gamma, 1.0f);
    EXPECT_EQ(image->index(), std::size_t(gray16f_index));
    EXPECT_EQ(image->dimensions(), boost::gil::point_t(map_width, map_height));
    // The index was checked above, and the get picks the gray16f alternative's view.
    const auto v = boost::variant2::get<gray16f_image_t>(*image)._view;
    std::vector<float> out;
    for (int y = 0; y < map_height; ++y)
        for (int x = 0; x < map_width; ++x)
            out.push_back(float(half(v(x, y)[0])));
    return out;
}

float at(const std::vector<float>& map, int row, int column) { return map[std::size_t(row * map_width + column)]; }

} // namespace

TEST(ies_reader, isotropic_profile_is_one_up_to_the_last_vertical_angle)
{
    scratch_dir dir;
    const auto vertical = steps(0, 90, 10);
    // Every value is 250, so after division by the largest value each sampled angle gives 1.
    const auto map = read_map(dir, profile_text(vertical, {0}, std::vector<float>(vertical.size(), 250.0f)));
    // Row i is the vertical angle i x 180 / 256: row 128 is 90 degrees exactly.
    for (int row : {0, 1, 64, 127, 128})
        for (int column : {0, 100, 511})
            EXPECT_EQ(at(map, row, column), 1.0f) << row << ", " << column;
    // Row 129 is about 90.7 degrees, past the last vertical angle, so those rows hold 0.
    for (int row : {129, 200, 255})
        EXPECT_EQ(at(map, row, 0), 0.0f) << row;
}

TEST(ies_reader, cosine_profile_samples_cosine_of_the_vertical_angle)
{
    scratch_dir dir;
    // 181 vertical angles in 1-degree steps on five planes that all carry the same cosine curve.
    const auto vertical = steps(0, 180, 1);
    const std::vector<float> horizontal = {0, 90, 180, 270, 360};
    std::vector<float> candela;
    for (std::size_t h = 0; h < horizontal.size(); ++h)
        for (float v : vertical)
            candela.push_back(1200.0f * std::max(0.0f, std::cos(v * 3.14159265f / 180.0f)));
    const auto map = read_map(dir, profile_text(vertical, horizontal, candela));
    for (int row = 0; row < map_height; ++row) {
        const double theta = row * 180.0 / map_height * 3.14159265358979 / 180.0;
        for (int column : {0, 77, 256, 511})
            ASSERT_NEAR(at(map, row, column), std::max(0.0, std::cos(theta)), 1e-3) << row << ", " << column;
    }
}

TEST(ies_profile, horizontal_symmetries_and_interpolation)
{
    // Values that grow with the horizontal angle: c = 100 + h, the same at every vertical angle.
    auto planes = [](const std::vector<float>& horizontal, int vertical_count) {
        std::vector<float> out;
        for (float h : horizontal)
            for (int k = 0; k < vertical_count; ++k)
                out.push_back(100.0f + h);
        return out;
    };
    struct symmetry_case {
        const char* name;
        std::vector<float> horizontal;
        int column;     // sampled column: horizontal angle column x 360 / 512
        float expected; // candela there, before normalisation
    };
    const symmetry_case cases[] = {
        // Quadrant symmetry: 315 degrees mirrors to 45.
        {"quadrant", {0, 45, 90}, 448, 145},
        // Bilateral symmetry: 270 degrees mirrors to 90.
        {"bilateral", {0, 90, 180}, 384, 190},
        // Angles 90, 180, 270 become 0, 90, 180 (bilateral): 270 mirrors to 90, the plane
        // given as 180.
        {"shifted to bilateral", {90, 180, 270}, 384, 280},
        // A full circle in 10-degree steps gains the 360 plane (a copy of 0): column 504 is
        // 354.375 degrees, between 350 (450) and 360 (100).
        {"closed circle", steps(0, 350, 10), 504, 450.0f + (100.0f - 450.0f) * 0.4375f},
        // Halfway between two planes.
        {"interpolated", {0, 90, 180, 270, 360}, 64, 145},
        // Beyond the last plane of an open range: nothing.
        {"open range", {0, 90, 120}, 256, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ies_profile profile;
        // Two vertical angles, so each horizontal plane carries two equal values.
        ASSERT_TRUE(parse_ies_profile(profile_text({0, 90}, c.horizontal, planes(c.horizontal, 2)), profile)) << profile.error;
        std::vector<float> map(std::size_t(map_width * map_height));
        // Output channel count 1, so the map holds one float per pixel.
        ASSERT_TRUE(sample_ies_profile(profile, map.data(), map_width, map_height, 1));
        // The expected value is divided by the largest stored value after expansion. In the
        // bilateral case that is 280 (the 180 plane), giving 190 / 280.
        float largest = 0;
        for (float v : profile.candela_values)
            largest = std::max(largest, v);
        EXPECT_NEAR(at(map, 10, c.column), c.expected / largest, 1e-5);
    }
}

TEST(ies_profile, grammar_details)
{
    ies_profile profile;
    // Angles 90, 180, 270 start at 0; a full circle in 10-degree steps gains 360 and a copy of
    // the first plane; 0 and 180 alone become 0, 180, 360.
    ASSERT_TRUE(parse_ies_profile(profile_text({0, 90}, {90, 180, 270}, {1, 2, 3, 4, 5, 6}), profile));
    EXPECT_EQ(profile.horizontal_angles, (std::vector<float>{0, 90, 180}));
    // With only 0 and 180, the 360 plane is added as a copy of plane 0, so its values 1, 2 are
    // appended.
    ASSERT_TRUE(parse_ies_profile(profile_text({0, 90}, {0, 180}, {1, 2, 3, 4}), profile));
    EXPECT_EQ(profile.horizontal_angles, (std::vector<float>{0, 180, 360}));
    EXPECT_EQ(profile.candela_values, (std::vector<float>{1, 2, 3, 4, 1, 2}));
    // 0 and 90 alone are left as they are.
    ASSERT_TRUE(parse_ies_profile(profile_text({0, 90}, {0, 90}, {1, 2, 3, 4}), profile));
    EXPECT_EQ(profile.horizontal_angles.size(), 2u);
    // The multiplier scales every value; the version line is kept as it is.
    ASSERT_TRUE(parse_ies_profile(profile_text({0, 90}, {0}, {1, 2}, 2.5f), profile));
    EXPECT_EQ(profile.candela_values, (std::vector<float>{2.5f, 5.0f}));
    EXPECT_EQ(profile.version, "IESNA:LM-63-2002");
    EXPECT_TRUE(profile.error.empty());

    // Commas: joined header numbers form one token (its first number counts); an empty list
    // token between commas reads as 0; equal vertical angles are accepted; trailing text on the
    // TILT line is ignored.
    const std::string commas = "IESNA91\nTILT=NONE and more\n1 1000 1 4 1 1,7 2 0 0 0 1 1 100\n0, 0, , 10\n0\n5,, 7 ,9 ,11\nEND";
    ASSERT_TRUE(parse_ies_profile(commas, profile)) << profile.error;
    EXPECT_EQ(profile.photometric_type, 1);
    EXPECT_EQ(profile.units_type, 2);
    EXPECT_EQ(profile.vertical_angles, (std::vector<float>{0, 0, 0, 10}));
    EXPECT_EQ(profile.horizontal_angles, (std::vector<float>{0}));
    EXPECT_EQ(profile.candela_values, (std::vector<float>{5, 7, 9, 11}));
}

TEST(ies_profile, refused_profiles_name_their_reason_and_the_reader_fails)
{
    const std::string good = profile_text({0, 90}, {0}, {1, 2});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        // Only the first match is replaced, so "1 1000 1 2 1" hits the header's numbers line.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty first line", "\n" + good, "Unknown IES version"},
        {"tilt include", replaced("TILT=NONE", "TILT=INCLUDE"), "Not supported yet."},
        {"tilt file with blanks", replaced("TILT=NONE", "TILT = lamp.tlt"), "Not supported yet."},
        {"no tilt line", "IESNA91\n[TEST] x\n", "Unexpected end of data."},
        {"negative lamp count", replaced("1 1000 1 ", "-1 1000 1 "), "Light Count is not valid"},
        {"negative multiplier", replaced("1 1000 1 ", "1 1000 -1 "), "CandalaMult is not positive number"},
        {"zero vertical angles", replaced("1 1000 1 2 1", "1 1000 1 0 1"), "VAnglesNum is not valid"},
        {"zero horizontal angles", replaced("1 1000 1 2 1", "1 1000 1 2 0"), "HAnglesNum is not valid"},
        {"too many vertical angles", replaced("1 1000 1 2 1", "1 1000 1 40000 1"), "VAnglesNum is not valid"},
        {"counts the text cannot hold", replaced("1 1000 1 2 1", "1 1000 1 30000 30000"), "Unexpected end of data."},
        {"decreasing vertical angles", profile_text({0, 10, 5}, {0}, {1, 2, 3}), "V Values is not valid"},
        {"decreasing horizontal angles", profile_text({0}, {0, 20, 10}, {1, 2, 3}), "H Values is not valid"},
        {"missing candela values", replaced("1 2 \r\nEND", "1"), "Unexpected end of data."},
        {"all values zero", profile_text({0, 90}, {0}, {0, 0}), "Candela values are all zero"},
        {"zero multiplier", profile_text({0, 90}, {0}, {1, 2}, 0.0f), "Candela values are all zero"},
        {"infinite value", profile_text({0, 90}, {0}, {1, INFINITY}), "Candela values are not valid"},
        {"END twice", good + "END\r\n", "Unexpected content after END."},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ies_profile profile;
        EXPECT_FALSE(parse_ies_profile(c.text, profile));
        EXPECT_EQ(profile.error, c.reason);
        const std::string path = dir.file("broken.ies");
        write_file(path, c.text);
        boost::shared_ptr<any_image_t> out;
        float gamma = 7;
        // Whatever the reason, the front end reports one fixed message and leaves out and gamma as
        // they were.
        EXPECT_TRUE(fails_with([&] { read_image(path, out, &gamma); }, "Cannot load ies profile."));
        EXPECT_FALSE(out);
        EXPECT_EQ(gamma, 7);
    }
}

TEST(ies_reader, sampling_and_view_checks)
{
    ies_profile profile;
    ASSERT_TRUE(parse_ies_profile(profile_text({0, 90}, {0}, {1, 2}), profile));
    std::vector<float> rgba(4 * 4 * 2);
    // With 4 channels, r, g and b get the normalised value and alpha gets 1. At theta 0 the value
    // is 1 of a largest 2, so 0.5.
    ASSERT_TRUE(sample_ies_profile(profile, rgba.data(), 4, 2, 4));
    EXPECT_EQ(rgba[0], 0.5f); // theta 0: 1 / 2
    EXPECT_EQ(rgba[1], 0.5f);
    EXPECT_EQ(rgba[2], 0.5f);
    EXPECT_EQ(rgba[3], 1.0f);
    // A channel count of 2 is refused.
    EXPECT_FALSE(sample_ies_profile(profile, rgba.data(), 4, 2, 2));

    scratch_dir dir;
    const std::string path = dir.file("view.ies");
    write_file(path, profile_text({0, 90}, {0}, {1, 2}));
    // Width and height are swapped against the 512 x 256 map, so the view fails the size check.
    // The gray16 image below is an integer type of the right size and fails the type check.
    gray16f_image_t wrong_size(256, 512);
    EXPECT_TRUE(fails_with(
        [&] { ies_reader(file_mgr(path.c_str(), "rb"), 512, 256, 16, 1).apply(any_image_view_t(boost::gil::view(wrong_size))); },
        "ies_read_view: input view size does not match ies file size"));
    gray16_image_t wrong_type(512, 256);
    EXPECT_TRUE(fails_with(
        [&] { ies_reader(file_mgr(path.c_str(), "rb"), 512, 256, 16, 1).apply(any_image_view_t(boost::gil::view(wrong_type))); },
        "ies_read_view: input view type is incompatible with the image type"));
}
