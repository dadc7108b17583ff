// The pixel conversion rules between the 13 pixel types, and the shared-exponent encoder.

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace gilext;
using gilext::test::channel_values;
using gilext::test::make_pixel;

namespace {

// Builds a pixel of type `from` with the given channel values, converts it to type `to` and
// returns the result's channels as doubles. The nested visits resolve both runtime indices to
// static types, so every pair of types is instantiated.
std::vector<double> convert(int from, const std::vector<double>& values, int to)
{
    return visit_pixel_type(from, [&](auto s) {
        using S = typename decltype(s)::type;
        const S src = make_pixel<S>(values);
        return visit_pixel_type(to, [&](auto d) {
            using D = typename decltype(d)::type;
            D dst;
            convert_pixel(src, dst);
            return channel_values(dst);
        });
    });
}

struct conversion_case {
    const char* what;
    int from;
    std::vector<double> source;
    int to;
    std::vector<double> expected;
    // Zero means exact equality. Rows expecting infinity must keep it, because EXPECT_NEAR on two
    // infinities fails.
    double tolerance = 0.0;
};

// NaN cannot be constexpr here while infinity can; both are used in the table's channel values.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Each row is one conversion. The listed values follow patterns such as these: 16-bit to 8-bit
// rounds v * 255 / 65535, alpha scales colour, as in 200 * 128 / 255 ≈ 100, and rgbe8 decodes c /
// 255 * 2^(e - 128). For example, (128, 128, 128, 129) gives 256/255, which saturates to 255 in
// rgb8. Encoding picks a mantissa times 2^(e - 128) / 256, as in 1.0 → 128 with e = 129.
const conversion_case conversion_cases[] = {
    // channels
    {"16-bit 32768 to 8-bit", gray16_index, {32768}, gray8_index, {128}},
    {"16-bit 65535 to 8-bit", gray16_index, {65535}, gray8_index, {255}},
    {"16-bit 128 to 8-bit", gray16_index, {128}, gray8_index, {0}},
    {"16-bit 129 to 8-bit", gray16_index, {129}, gray8_index, {1}},
    {"16-bit 65535 to float", gray16_index, {65535}, gray32f_index, {1.0}},
    {"8-bit 255 to 16-bit", gray8_index, {255}, gray16_index, {65535}},
    {"float 0.5 to 8-bit", gray32f_index, {0.5}, gray8_index, {128}},
    {"float 1.0 to 8-bit", gray32f_index, {1.0}, gray8_index, {255}},
    {"float 0.001 to 8-bit", gray32f_index, {0.001}, gray8_index, {0}},
    {"float 0.002 to 8-bit", gray32f_index, {0.002}, gray8_index, {1}},
    {"half 1.0 to 8-bit", gray16f_index, {1.0}, gray8_index, {255}},
    {"half 0.5 to rgb8", gray16f_index, {0.5}, rgb8_index, {128, 128, 128}},
    {"float 0.5 to 16-bit", gray32f_index, {0.5}, gray16_index, {32768}},
    // float and half outside [0, 1] saturate, NaN gives 0
    {"float 1.5 to 8-bit saturates", gray32f_index, {1.5}, gray8_index, {255}},
    {"float 2.0 to 8-bit saturates", gray32f_index, {2.0}, gray8_index, {255}},
    {"float -0.2 to 8-bit saturates", gray32f_index, {-0.2}, gray8_index, {0}},
    {"float +inf to 8-bit", gray32f_index, {inf}, gray8_index, {255}},
    {"float -inf to 8-bit", gray32f_index, {-inf}, gray8_index, {0}},
    {"float NaN to 8-bit", gray32f_index, {nan}, gray8_index, {0}},
    {"float 1e30 to 16-bit", gray32f_index, {1e30}, gray16_index, {65535}},
    {"float -3 to 16-bit", gray32f_index, {-3.0}, gray16_index, {0}},
    {"float NaN to 16-bit", gray32f_index, {nan}, gray16_index, {0}},
    {"half 2.0 to 8-bit saturates", gray16f_index, {2.0}, gray8_index, {255}},
    {"half -1 to rgb16 saturates", rgb16f_index, {-1.0, 0.5, 4.0}, rgb16_index, {0, 32768, 65535}},
    // luminance
    {"rgb8 white to gray8", rgb8_index, {255, 255, 255}, gray8_index, {255}},
    {"rgb8 black to gray8", rgb8_index, {0, 0, 0}, gray8_index, {0}},
    {"rgb8 red weight", rgb8_index, {255, 0, 0}, gray8_index, {76}},
    {"rgb8 green weight", rgb8_index, {0, 255, 0}, gray8_index, {150}},
    {"rgb8 blue weight", rgb8_index, {0, 0, 255}, gray8_index, {28}},
    {"rgb8 white to gray32f", rgb8_index, {255, 255, 255}, gray32f_index, {1.0}},
    {"rgb8 red to gray32f is L8/255", rgb8_index, {255, 0, 0}, gray32f_index, {double(76.0f / 255.0f)}},
    {"rgb16 white to gray32f", rgb16_index, {65535, 65535, 65535}, gray32f_index, {1.0}},
    {"rgb16 white to gray8", rgb16_index, {65535, 65535, 65535}, gray8_index, {255}},
    {"rgb32f white to gray32f", rgb32f_index, {1, 1, 1}, gray32f_index, {1.0}},
    {"rgb32f 0.30/0.59/0.11", rgb32f_index, {1, 0, 0}, gray32f_index, {double(0.3f)}},
    // alpha
    {"rgba8 full alpha to rgb8", rgba8_index, {200, 100, 50, 255}, rgb8_index, {200, 100, 50}},
    {"rgba8 alpha 0 to rgb8", rgba8_index, {200, 100, 50, 0}, rgb8_index, {0, 0, 0}},
    {"rgba8 alpha 128 to rgb8", rgba8_index, {200, 100, 50, 128}, rgb8_index, {100, 50, 25}},
    {"rgba8 alpha 0 to gray32f", rgba8_index, {200, 100, 50, 0}, gray32f_index, {0.0}},
    {"rgba8 white alpha 128 to gray8", rgba8_index, {255, 255, 255, 128}, gray8_index, {128}},
    {"rgba16 alpha 32768 to rgb8", rgba16_index, {65535, 65535, 65535, 32768}, rgb8_index, {128, 128, 128}},
    {"rgba16 full alpha to gray32f", rgba16_index, {65535, 65535, 65535, 65535}, gray32f_index, {1.0}},
    {"rgba32f alpha 2 doubles luminance", rgba32f_index, {0.5, 0.5, 0.5, 2}, gray32f_index, {1.0}, 1e-6},
    {"rgba32f negative alpha", rgba32f_index, {1, 1, 1, -1}, gray32f_index, {-1.0}, 1e-6},
    {"rgba16f product overflows half", rgba16f_index, {60000, 0, 0, 2}, gray32f_index, {inf}},
    {"rgba16f product just below 65520 rounds to 65504", rgba16f_index, {65440, 0, 0, 1.0009765625}, gray32f_index, {65504 * 0.3}, 1e-2},
    {"rgba16f product from 65520 is infinite", rgba16f_index, {65472, 0, 0, 1.0009765625}, gray32f_index, {inf}},
    {"rgba32f to rgb32f drops alpha unmultiplied", rgba32f_index, {0.5, 2, 3, 0.25}, rgb32f_index, {0.5, 2, 3}},
    {"gray8 to rgba8 has full alpha", gray8_index, {7}, rgba8_index, {7, 7, 7, 255}},
    {"rgb32f to rgba16f has alpha 1", rgb32f_index, {0.5, 0.25, 2}, rgba16f_index, {0.5, 0.25, 2, 1}},
    // rgbe decoding
    {"rgbe8 (128,128,128,129) to rgb8", rgbe8_index, {128, 128, 128, 129}, rgb8_index, {255, 255, 255}},
    {"rgbe8 e=0 is black", rgbe8_index, {255, 200, 100, 0}, rgb32f_index, {0, 0, 0}},
    {"rgbe8 e=1 is black", rgbe8_index, {255, 200, 100, 1}, rgb8_index, {0, 0, 0}},
    {"rgbe8 e=128 keeps bytes", rgbe8_index, {255, 17, 3, 128}, rgb8_index, {255, 17, 3}},
    {"rgbe8 e=129 doubles, limited", rgbe8_index, {100, 200, 3, 129}, rgb8_index, {200, 255, 6}},
    {"rgbe8 e=127 halves", rgbe8_index, {255, 255, 255, 127}, rgb8_index, {128, 128, 128}},
    {"rgbe8 e=128 c=255 is 1.0", rgbe8_index, {255, 255, 255, 128}, rgb32f_index, {1, 1, 1}},
    {"rgbe8 e=129 c=128 is 256/255", rgbe8_index, {128, 0, 0, 129}, rgb32f_index, {256.0 / 255.0, 0, 0}, 1e-6},
    {"rgbe8 white to gray32f", rgbe8_index, {255, 255, 255, 128}, gray32f_index, {1.0}, 1e-6},
    {"rgbe8 (128,128,128,129) to gray32f", rgbe8_index, {128, 128, 128, 129}, gray32f_index, {1.0039216}, 1e-6},
    {"rgbe8 luminance uses Rec. 709", rgbe8_index, {255, 0, 0, 128}, gray32f_index, {double(0.212671f)}, 1e-7},
    {"rgbe8 e=1 to gray32f", rgbe8_index, {255, 255, 255, 1}, gray32f_index, {0.0}},
    {"rgbe8 to gray8 is decoded", rgbe8_index, {255, 255, 255, 127}, gray8_index, {128}},
    {"rgbe8 to gray8 limits", rgbe8_index, {255, 255, 255, 140}, gray8_index, {255}},
    {"rgbe8 to gray8 e=0", rgbe8_index, {255, 255, 255, 0}, gray8_index, {0}},
    // rgbe encoding
    {"rgb32f (0.5,0.25,0) to rgbe8", rgb32f_index, {0.5, 0.25, 0}, rgbe8_index, {128, 64, 0, 128}},
    {"rgb32f (1,1,1) to rgbe8", rgb32f_index, {1, 1, 1}, rgbe8_index, {128, 128, 128, 129}},
    {"rgb32f black to rgbe8", rgb32f_index, {0, 0, 0}, rgbe8_index, {0, 0, 0, 0}},
    {"rgb32f below 1e-32 to rgbe8", rgb32f_index, {9e-33, 1e-33, 0}, rgbe8_index, {0, 0, 0, 0}},
    {"rgb8 white to rgbe8", rgb8_index, {255, 255, 255}, rgbe8_index, {128, 128, 128, 129}},
    {"rgbe8 to rgbe8 copies", rgbe8_index, {1, 2, 3, 4}, rgbe8_index, {1, 2, 3, 4}},
    {"negative and NaN channels encode as 0", rgb32f_index, {-1, 0.5, nan}, rgbe8_index, {0, 128, 0, 128}},
    {"infinite channel saturates the exponent", rgb32f_index, {inf, 0, 0}, rgbe8_index, {255, 0, 0, 255}},
    {"huge channel saturates the exponent", rgb32f_index, {3e38, 1e38, 0}, rgbe8_index, {255, 150, 0, 255}},
    {"largest exponent below saturation", rgb32f_index, {1e38, 0, 0}, rgbe8_index, {150, 0, 0, 255}},
};

class conversion : public ::testing::TestWithParam<conversion_case> {};

TEST_P(conversion, gives_the_listed_channels)
{
    const conversion_case& c = GetParam();
    const std::vector<double> got = convert(c.from, c.source, c.to);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // A tolerance of zero demands exact equality, and a positive one allows that absolute
        // difference per channel.
        if (c.tolerance == 0.0) EXPECT_EQ(got[i], c.expected[i]) << "channel " << i;
        else EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << "channel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(table, conversion, ::testing::ValuesIn(conversion_cases),
    [](const auto& info) {
        // The index keeps names unique, and characters other than letters and digits are replaced
        // because test names must be identifiers.
        std::string n = std::to_string(info.index) + "_" + info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Every half bit pattern converts to float exactly as Imath does, and back.
TEST(half_conversion, all_65536_values_agree_with_imath)
{
    // Every 16-bit pattern is tried, including infinities, NaNs, subnormals and both zeros.
    for (std::uint32_t bits = 0; bits < 65536; ++bits) {
        const half h(half::FromBits, std::uint16_t(bits));
        const float expected = float(h);

        gray16f_pixel_t g;
        g[0] = half_t(h);
        gray32f_pixel_t f;
        convert_pixel(g, f);
        // Bit patterns are compared, so -0 and +0 differ and NaN payloads must match, which float
        // == would not check.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(float(f[0])), std::bit_cast<std::uint32_t>(expected)) << bits;

        gray16f_pixel_t back;
        convert_pixel(f, back);
        // Every non-NaN half must come back with its exact bits.
        if (!h.isNan()) ASSERT_EQ(half(back[0]).bits(), bits) << bits;

        // float to half rounds as Imath does, also between half values
        const float between = std::nextafter(expected, INFINITY);
        // Skipped for +inf and NaN, where no finite neighbour exists.
        if (std::isfinite(between)) {
            gray32f_pixel_t fb(float32_t{between});
            convert_pixel(fb, back);
            ASSERT_EQ(half(back[0]).bits(), half(between).bits()) << bits;
        }
    }
}

// The 8-bit value of every half follows from its float value, saturated.
TEST(half_conversion, every_half_to_8_bit_saturates_through_its_float_value)
{
    for (std::uint32_t bits = 0; bits < 65536; ++bits) {
        const half h(half::FromBits, std::uint16_t(bits));
        gray16f_pixel_t g;
        g[0] = half_t(h);
        gray8_pixel_t out;
        convert_pixel(g, out);
        const float f = float(h);
        // Values of 1 or more give 255 and positive values round f * 255. Everything else gives 0,
        // including negatives, -0 and NaN, for which both comparisons are false.
        int expected = 0;
        if (f >= 1.0f) expected = 255;
        else if (f > 0.0f) expected = int(f * 255.0f + 0.5f);
        ASSERT_EQ(int(out[0]), expected) << bits << " = " << f;
    }
}

TEST(rgbe_scale, is_a_power_of_two_with_e0_and_e1_zero)
{
    // Exponent bytes 0 and 1 both scale to zero, so such pixels decode to black.
    EXPECT_EQ(rgbe_scale(0), 0.0f);
    EXPECT_EQ(rgbe_scale(1), 0.0f);
    // For e ≥ 2 the scale is 2^(e - 128), so e = 2 gives 2^-126, the smallest normal float.
    EXPECT_EQ(rgbe_scale(2), std::ldexp(1.0f, -126));
    EXPECT_EQ(rgbe_scale(128), 1.0f);
    EXPECT_EQ(rgbe_scale(129), 2.0f);
    EXPECT_EQ(rgbe_scale(255), std::ldexp(1.0f, 127));
}

// Encoding and decoding: the largest channel keeps its value within one mantissa step.
TEST(rgbe_encoding, round_trip_keeps_the_largest_channel)
{
    // Magnitudes from 1e-30 to 1e20, with channel 1 always the largest of the three.
    for (float m : {1e-30f, 0.001f, 0.3f, 0.5f, 0.99f, 1.0f, 7.25f, 1000.0f, 1e20f}) {
        const rgb32f_pixel_t in(float32_t{m * 0.25f}, float32_t{m}, float32_t{m * 0.5f});
        rgbe8_pixel_t e;
        rgb32f_to_rgbe8(in, e);
        // The largest channel's mantissa byte is at least 128, so it uses the full upper half of
        // the byte.
        EXPECT_GE(int(e[1]), 128) << m;
        rgb32f_pixel_t out;
        convert_pixel(e, out);
        // decoding divides by 255 while encoding multiplies by 256
        EXPECT_NEAR(float(out[1]) * 255.0f / 256.0f, m, m / 128.0f) << m;
    }
}

TEST(color_converted_view, typed_views_read_through_the_library_rules)
{
    rgbe8_image_t img(2, 1);
    gil::view(img)(0, 0) = rgbe8_pixel_t(128, 128, 128, 129);
    gil::view(img)(1, 0) = rgbe8_pixel_t(255, 0, 0, 0);
    const auto v = gilext::color_converted_view<rgb8_pixel_t>(gil::const_view(img));
    // The first pixel decodes to 256/255, which saturates to 255, and exponent byte 0 gives black.
    EXPECT_EQ(v(0, 0), rgb8_pixel_t(255, 255, 255));
    EXPECT_EQ(v(1, 0), rgb8_pixel_t(0, 0, 0));
    // Boost.GIL's own colour-converted view knows rgbe8 through the same rules
    const auto g = gil::color_converted_view<rgb8_pixel_t>(gil::const_view(img));
    EXPECT_EQ(g(0, 0), rgb8_pixel_t(255, 255, 255));
    // the same pixel type reads the view itself
    static_assert(std::is_same_v<decltype(gilext::color_converted_view<rgbe8_pixel_t>(gil::const_view(img))), rgbe8c_view_t>);
}

} // namespace
