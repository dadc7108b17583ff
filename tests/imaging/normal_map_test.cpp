#include "imaging/normal_map.h"
#include "imaging/pixel_convert.h"

#include <gtest/gtest.h>

#include <boost/gil/algorithm.hpp>
#include <boost/mp11/algorithm.hpp>
#include <tbb/blocked_range.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace gilext;

namespace {

// ---- small helpers -------------------------------------------------------------------------

template <typename P>
image_of<P> filled(std::ptrdiff_t w, std::ptrdiff_t h, const P& value)
{
    image_of<P> img(w, h);
    gil::fill_pixels(gil::view(img), value);
    return img;
}

// Raw channel values as doubles (integers as stored, half and float as their value).
template <typename P>
std::vector<double> raw_channels(const P& p)
{
    std::vector<double> out;
    for (int c = 0; c < pixel_traits<P>::channels; ++c) {
        using C = typename pixel_traits<P>::channel_type;
        if constexpr (std::is_same_v<C, bits8_t> || std::is_same_v<C, bits16_t>)
            out.push_back(double(p[c]));
        else
            out.push_back(double(channel_to_float(C(p[c]))));
    }
    return out;
}

std::array<int, 3> rgb8_at(const rgb8_image_t& img, int x, int y)
{
    const rgb8_pixel_t p = gil::const_view(img)(x, y);
    return {int(p[0]), int(p[1]), int(p[2])};
}

rgb8_image_t normal_map_rgb8(const any_image_t& heights)
{
    const auto dims = heights.dimensions();
    any_image_t out(rgb8_image_t(dims.x, dims.y));
    parallel_make_normal_map(gil::const_view(heights), gil::view(out));
    return boost::variant2::get<rgb8_image_t>(std::move(out));
}

// Bit-for-bit equality of two images of one size.
template <typename P>
bool same_pixels(const image_of<P>& a, const image_of<P>& b)
{
    const auto va = gil::const_view(a), vb = gil::const_view(b);
    for (std::ptrdiff_t y = 0; y < va.height(); ++y)
        if (std::memcmp(&va(0, y), &vb(0, y), sizeof(P) * std::size_t(va.width())) != 0)
            return false;
    return true;
}

// A pixel of height 1 (within float rounding) of each type: white, opaque; for rgbe8 white
// mantissas with exponent byte 128.
template <typename P>
P unit_height_pixel()
{
    P p;
    using C = typename pixel_traits<P>::channel_type;
    for (int c = 0; c < pixel_traits<P>::channels; ++c)
        p[c] = gil::channel_traits<C>::max_value();
    if constexpr (pixel_traits<P>::model == colour_model::rgbe)
        p[3] = 128;
    return p;
}

template <typename P>
P zero_pixel()
{
    P p;
    using C = typename pixel_traits<P>::channel_type;
    for (int c = 0; c < pixel_traits<P>::channels; ++c)
        p[c] = C(gil::channel_traits<C>::min_value());
    return p;
}

// What a normal (r, g, b in [0, 1]) decodes to after packing into P, channel by channel,
// and the largest error that packing may make.
template <typename P>
std::vector<double> decoded(const P& p)
{
    if constexpr (pixel_traits<P>::model == colour_model::rgbe) {
        const double s = std::ldexp(1.0, int(p[3]) - 128);
        return {p[0] / 255.0 * s, p[1] / 255.0 * s, p[2] / 255.0 * s};
    } else {
        std::vector<double> v;
        using C = typename pixel_traits<P>::channel_type;
        for (int c = 0; c < pixel_traits<P>::channels; ++c)
            v.push_back(double(channel_to_float(C(p[c]))));
        return v;
    }
}

template <typename P>
std::vector<double> expected_packing(double r, double g, double b)
{
    switch (pixel_traits<P>::model) {
    case colour_model::gray: return {0.30 * r + 0.59 * g + 0.11 * b};
    case colour_model::rgba: return {r, g, b, 1.0};
    default: return {r, g, b};
    }
}

template <typename P>
double packing_tolerance()
{
    if constexpr (pixel_traits<P>::model == colour_model::rgbe) return 1.0 / 128;
    switch (pixel_traits<P>::channel) {
    case channel_kind::u8: return 1.0 / 255;
    case channel_kind::u16: return 1.0 / 65535;
    case channel_kind::f16: return 1.0 / 1024;
    default: return 1e-5;
    }
}

} // namespace

// ---- packing of a flat normal ---------------------------------------------------------------

TEST(NormalMap, FlatHeightPacksIntoEveryDestinationType)
{
    // Flat heights give the normal (0.5, 0.5, 1) everywhere.
    const std::vector<std::vector<double>> expected = {
        {142},                              // gray8
        {64, 64, 128, 129},                 // rgbe8
        {128, 128, 255},                    // rgb8
        {128, 128, 255, 255},               // rgba8
        {36372},                            // gray16
        {32768, 32768, 65535},              // rgb16
        {32768, 32768, 65535, 65535},       // rgba16
        {0.5, 0.5, 1.0},                    // rgb16f
        {0.5, 0.5, 1.0, 1.0},               // rgba16f
        {double(0.555f)},                   // gray32f
        {0.5, 0.5, 1.0},                    // rgb32f
        {0.5, 0.5, 1.0, 1.0},               // rgba32f
        {0.55517578125},                    // gray16f
    };
    const any_image_t heights(filled(5, 4, gray8_pixel_t(77)));
    boost::mp11::mp_for_each<pixel_types>([&](auto d) {
        using D = decltype(d);
        any_image_t out(image_of<D>(5, 4));
        parallel_make_normal_map(gil::const_view(heights), gil::view(out));
        const auto v = gil::const_view(boost::variant2::get<image_of<D>>(out));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(raw_channels(v(x, y)), expected[pixel_index_of<D>]) << pixel_type_name(pixel_index_of<D>);
        if constexpr (std::is_same_v<D, gray16f_pixel_t>) {
            EXPECT_EQ(half(v(0, 0)[0]).bits(), 0x3871);
        }
    });
}

// ---- the gradient and its sign ---------------------------------------------------------------

TEST(NormalMap, FourColumnStepWrapsAroundTheBorders)
{
    // Heights 0, 0, 1, 1 across the columns. Columns 1 and 2 climb toward +x, so their
    // normals lean toward -x (red low); columns 0 and 3 see the step across the wrap the
    // other way round.
    image_of<gray8_pixel_t> cols(4, 3), rows(3, 4);
    for (int i = 0; i < 4; ++i) {
        const gray8_pixel_t v(i < 2 ? 0 : 255);
        for (int j = 0; j < 3; ++j) {
            gil::view(cols)(i, j) = v;
            gil::view(rows)(j, i) = v;
        }
    }
    const rgb8_image_t across = normal_map_rgb8(any_image_t(cols));
    const rgb8_image_t down = normal_map_rgb8(any_image_t(rows));
    for (int j = 0; j < 3; ++j) {
        for (int i : {1, 2}) {
            EXPECT_EQ(rgb8_at(across, i, j), (std::array{4, 128, 158})) << "column " << i;
            EXPECT_EQ(rgb8_at(down, j, i), (std::array{128, 251, 158})) << "row " << i;
        }
        for (int i : {0, 3}) {
            EXPECT_EQ(rgb8_at(across, i, j), (std::array{251, 128, 158})) << "column " << i;
            EXPECT_EQ(rgb8_at(down, j, i), (std::array{128, 4, 158})) << "row " << i;
        }
    }
}

TEST(NormalMap, SpikeTiltsItsNeighboursAwayFromIt)
{
    image_of<gray8_pixel_t> field = filled(5, 5, gray8_pixel_t(0));
    gil::view(field)(2, 2) = gray8_pixel_t(255);
    const rgb8_image_t n = normal_map_rgb8(any_image_t(field));

    EXPECT_EQ(rgb8_at(n, 1, 2), (std::array{13, 128, 185}));   // left of the spike
    EXPECT_EQ(rgb8_at(n, 3, 2), (std::array{242, 128, 185}));  // right
    EXPECT_EQ(rgb8_at(n, 2, 1), (std::array{128, 242, 185}));  // above
    EXPECT_EQ(rgb8_at(n, 2, 3), (std::array{128, 13, 185}));   // below
    EXPECT_EQ(rgb8_at(n, 1, 1), (std::array{54, 201, 201}));   // upper left
    EXPECT_EQ(rgb8_at(n, 2, 2), (std::array{128, 128, 255}));  // the spike itself

    // In the tangent frame the texture reads the map in (s along +u = +x, t along +v,
    // which runs up the rows), the decoded normal of each neighbour points away from the
    // spike: the bump is lit from the side the light comes from, not inverted.
    for (auto [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}, {1, 1}, {3, 3}}) {
        const auto c = rgb8_at(n, x, y);
        const double ns = 2.0 * c[0] / 255 - 1, nt = 2.0 * c[1] / 255 - 1;
        const double to_spike_s = 2 - x, to_spike_t = -(2 - y);
        EXPECT_LT(ns * to_spike_s + nt * to_spike_t, 0.0) << "pixel " << x << "," << y;
    }
}

TEST(NormalMap, SixteenBitSourcesMatchEightBitOnesAndUseTheirLuminance)
{
    image_of<gray16_pixel_t> g16(4, 3);
    image_of<rgb16_pixel_t> green(4, 3);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y) {
            gil::view(g16)(x, y) = gray16_pixel_t(x < 2 ? 0 : 65535);
            gil::view(green)(x, y) = x < 2 ? rgb16_pixel_t(0, 0, 0) : rgb16_pixel_t(0, 65535, 0);
        }
    const rgb8_image_t a = normal_map_rgb8(any_image_t(g16));
    const rgb8_image_t b = normal_map_rgb8(any_image_t(green));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(rgb8_at(a, 1, y), (std::array{4, 128, 158}));
        EXPECT_EQ(rgb8_at(a, 3, y), (std::array{251, 128, 158}));
        EXPECT_EQ(rgb8_at(b, 2, y), (std::array{10, 128, 177}));  // height 0.59
        EXPECT_EQ(rgb8_at(b, 0, y), (std::array{245, 128, 177}));
    }
}

// ---- every pair of pixel types ----------------------------------------------------------------

namespace {

// The four-column step 0, 0, 1, 1 over two rows in pixel type S (its own "white" as 1).
template <typename S>
any_image_t step_heights()
{
    image_of<S> src(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            gil::view(src)(x, y) = x < 2 ? zero_pixel<S>() : unit_height_pixel<S>();
    return any_image_t(std::move(src));
}

// Checks that `out` holds the step's normals, decoded by its own pixel type.
void expect_step_normals(const any_image_t& out, const std::string& label)
{
    const double k = 1.0 / std::sqrt(17.0);
    const double low = (1.0 - 4.0 * k) / 2, high = (1.0 + 4.0 * k) / 2, blue = (1.0 + k) / 2;
    visit_pixel_type(int(out.index()), [&](auto d) {
        using D = typename decltype(d)::type;
        const auto v = gil::const_view(boost::variant2::get<image_of<D>>(out));
        for (int x = 0; x < 4; ++x) {
            const auto want = expected_packing<D>(x == 1 || x == 2 ? low : high, 0.5, blue);
            for (int y = 0; y < 2; ++y) {
                const auto got = decoded(v(x, y));
                ASSERT_EQ(got.size(), want.size()) << label;
                for (std::size_t c = 0; c < got.size(); ++c)
                    ASSERT_NEAR(got[c], want[c], packing_tolerance<D>()) << label << ", column " << x << ", channel " << c;
            }
        }
    });
}

} // namespace

TEST(NormalMap, EveryPairOfPixelTypesRunsItsOwnKernel)
{
    // Each source type with the step into each destination type, through the dynamic
    // selection: a pair that reached another pair's kernel would misread the source or
    // mispack the destination.
    int pairs = 0;
    boost::mp11::mp_for_each<pixel_types>([&](auto s) {
        using S = decltype(s);
        const any_image_t heights = step_heights<S>();
        for (int j = 0; j < pixel_type_count; ++j) {
            any_image_t out = make_any_image(j, 4, 2);
            parallel_make_normal_map(gil::const_view(heights), gil::view(out));
            ASSERT_EQ(int(out.index()), j);
            expect_step_normals(out, std::string(pixel_type_name(pixel_index_of<S>)) + " -> " + pixel_type_name(j));
            ++pairs;
        }
    });
    EXPECT_EQ(pairs, 169);
}

// ---- against an independent Sobel ---------------------------------------------------------------

TEST(NormalMap, MatchesAnIndependentWrappingSobelOnARandomField)
{
    constexpr int W = 37, H = 23;
    std::mt19937 gen(1234);
    std::uniform_int_distribution<int> dist(0, 65535);
    image_of<gray16_pixel_t> field(W, H);
    std::vector<double> h(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int v = dist(gen);
            gil::view(field)(x, y) = gray16_pixel_t(v);
            h[y * W + x] = v / 65535.0;
        }

    any_image_t out(rgb16_image_t(W, H));
    parallel_make_normal_map(gil::const_view(any_image_t(field)), gil::view(out));
    const auto got = gil::const_view(boost::variant2::get<rgb16_image_t>(out));

    // Normal of the surface z = h over the texture plane, with x along the columns and the
    // texture's v running up the rows: n ∝ (-dh/dx, +dh/dy_rows, 1), derivatives by Sobel.
    const int kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
    const int ky[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    auto at = [&](int x, int y) { return h[((y + H) % H) * W + (x + W) % W]; };
    int worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double gx = 0, gy = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    gx += kx[j][i] * at(x + i - 1, y + j - 1);
                    gy += ky[j][i] * at(x + i - 1, y + j - 1);
                }
            const double len = std::sqrt(gx * gx + gy * gy + 1);
            const double n[3] = {-gx / len, gy / len, 1 / len};
            for (int c = 0; c < 3; ++c) {
                const int want = int(std::lround((n[c] + 1) / 2 * 65535));
                worst = std::max(worst, std::abs(int(got(x, y)[c]) - want));
            }
        }
    EXPECT_LE(worst, 1);
}

// ---- rows and blocks --------------------------------------------------------------------------

TEST(NormalMap, ResultDoesNotDependOnHowRowsAreSplit)
{
    constexpr int W = 19, H = 17;
    std::mt19937 gen(99);
    std::uniform_int_distribution<int> dist(0, 65535);
    image_of<rgb16_pixel_t> field(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            gil::view(field)(x, y) = rgb16_pixel_t(dist(gen), dist(gen), dist(gen));
    const auto src = gil::const_view(field);

    const rgba16f_pixel_t sentinel(half(-7.0f), half(-7.0f), half(-7.0f), half(-7.0f));
    image_of<rgba16f_pixel_t> reference = filled(W, H, sentinel);
    parallel_make_normal_map(src, gil::view(reference));

    using fn_t = parallel_make_normal_map_fn<rgb16c_view_t, rgba16f_view_t>;
    const std::vector<std::vector<int>> splits = {
        {0, H},                         // one block
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
        {0, 5, 6, 11, 17},
        {0, 16, 17},
    };
    for (const auto& cuts : splits) {
        image_of<rgba16f_pixel_t> out = filled(W, H, sentinel);
        const auto dst = gil::view(out);
        const fn_t fn{src, dst};
        for (std::size_t i = cuts.size() - 1; i > 0; --i)  // blocks in reverse order
            fn(tbb::blocked_range<int>(cuts[i - 1], cuts[i]));
        EXPECT_TRUE(same_pixels(out, reference)) << "split into " << cuts.size() - 1 << " blocks";
    }

    // One block of the last row reads rows H-2, H-1 and 0 and writes row H-1 only.
    image_of<rgba16f_pixel_t> last = filled(W, H, sentinel);
    const auto last_view = gil::view(last);
    fn_t{src, last_view}(tbb::blocked_range<int>(H - 1, H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const rgba16f_pixel_t want = y == H - 1 ? gil::const_view(reference)(x, y) : sentinel;
            ASSERT_EQ(raw_channels(gil::const_view(last)(x, y)), raw_channels(want)) << x << "," << y;
        }
}

TEST(NormalMap, OnlyTheSourceExtentOfTheDestinationIsWritten)
{
    const rgb8_pixel_t sentinel(1, 2, 3);
    struct Case {
        int sw, sh, dw, dh;
    };
    for (const auto& c : {Case{4, 3, 6, 5}, Case{5, 0, 5, 3}, Case{0, 4, 3, 4}}) {
        image_of<gray8_pixel_t> src = filled(c.sw, c.sh, gray8_pixel_t(9));
        any_image_t out(filled(c.dw, c.dh, sentinel));
        parallel_make_normal_map(gil::const_view(any_image_t(std::move(src))), gil::view(out));
        const auto v = gil::const_view(boost::variant2::get<rgb8_image_t>(out));
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) {
                const bool inside = x < c.sw && y < c.sh;
                EXPECT_EQ(v(x, y), inside ? rgb8_pixel_t(128, 128, 255) : sentinel)
                    << c.sw << "x" << c.sh << " into " << c.dw << "x" << c.dh << " at " << x << "," << y;
            }
    }
}

TEST(NormalMap, NarrowImagesHaveNoGradientAcrossTheNarrowSide)
{
    // One or two pixels wide: left and right neighbour are the same pixel, so red is 0.5;
    // one or two rows high: green is 0.5. A 1x1 image is flat whatever its value.
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> dist(0, 255);
    for (auto [w, h] : {std::pair{1, 6}, {2, 6}, {6, 1}, {6, 2}, {1, 1}, {2, 2}}) {
        image_of<gray8_pixel_t> src(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                gil::view(src)(x, y) = gray8_pixel_t(dist(gen));
        const rgb8_image_t n = normal_map_rgb8(any_image_t(src));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto c = rgb8_at(n, x, y);
                if (w <= 2) {
                    EXPECT_EQ(c[0], 128) << w << "x" << h;
                }
                if (h <= 2) {
                    EXPECT_EQ(c[1], 128) << w << "x" << h;
                }
            }
    }
}

// ---- heights of the alpha and high-dynamic-range types ------------------------------------------

TEST(NormalMap, TransparentPixelsCountAsHeightZero)
{
    auto check = [](auto opaque_zero, auto clear_white) {
        using P = decltype(opaque_zero);
        image_of<P> src = filled(5, 5, opaque_zero);
        gil::view(src)(2, 2) = clear_white;
        gil::view(src)(0, 4) = clear_white;
        const rgb8_image_t n = normal_map_rgb8(any_image_t(std::move(src)));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(rgb8_at(n, x, y), (std::array{128, 128, 255})) << pixel_type_name(pixel_index_of<P>);
    };
    check(rgba8_pixel_t(0, 0, 0, 255), rgba8_pixel_t(255, 255, 255, 0));
    check(rgba16_pixel_t(0, 0, 0, 65535), rgba16_pixel_t(65535, 65535, 65535, 0));
    check(rgba32f_pixel_t(0.f, 0.f, 0.f, 1.f), rgba32f_pixel_t(50.f, 3.f, 1.f, 0.f));
    check(rgba16f_pixel_t(half(0.f), half(0.f), half(0.f), half(1.f)), rgba16f_pixel_t(half(9.f), half(9.f), half(9.f), half(0.f)));
}

TEST(NormalMap, SharedExponentHeights)
{
    // Exponent byte 0 or 1: height 0 whatever the mantissas.
    for (int e : {0, 1}) {
        image_of<rgbe8_pixel_t> src = filled(5, 5, rgbe8_pixel_t(0, 0, 0, 0));
        gil::view(src)(2, 2) = rgbe8_pixel_t(255, 255, 255, e);
        const rgb8_image_t n = normal_map_rgb8(any_image_t(std::move(src)));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(rgb8_at(n, x, y), (std::array{128, 128, 255})) << "e = " << e;
    }

    // Exponent byte 129: height 2, a steeper step than 8-bit sources can make.
    image_of<rgbe8_pixel_t> step(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            gil::view(step)(x, y) = x < 2 ? rgbe8_pixel_t(0, 0, 0, 0) : rgbe8_pixel_t(255, 255, 255, 129);
    const rgb8_image_t n = normal_map_rgb8(any_image_t(std::move(step)));
    EXPECT_EQ(rgb8_at(n, 1, 0), (std::array{1, 128, 143}));
    EXPECT_EQ(rgb8_at(n, 2, 1), (std::array{1, 128, 143}));
    EXPECT_EQ(rgb8_at(n, 0, 0), (std::array{254, 128, 143}));
    EXPECT_EQ(rgb8_at(n, 3, 1), (std::array{254, 128, 143}));
}

TEST(NormalMap, HugeHeightsFlattenOrPoisonTheirNeighbours)
{
    // Gradients whose squares overflow make m infinite and k zero: (0.5, 0.5, 0.5). An
    // infinite gradient times k = 0 is not a number, and float destinations keep it.
    auto spike = [](auto background, auto peak) {
        using P = decltype(background);
        image_of<P> src = filled(5, 5, background);
        gil::view(src)(2, 2) = peak;
        any_image_t out(rgb32f_image_t(5, 5));
        parallel_make_normal_map(gil::const_view(any_image_t(std::move(src))), gil::view(out));
        return boost::variant2::get<rgb32f_image_t>(std::move(out));
    };
    auto values = [](const rgb32f_image_t& img, int x, int y) {
        const rgb32f_pixel_t p = gil::const_view(img)(x, y);
        return std::array{float(p[0]), float(p[1]), float(p[2])};
    };
    const std::array<float, 3> grey{0.5f, 0.5f, 0.5f}, flat{0.5f, 0.5f, 1.0f};
    const std::pair<int, int> ring[] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};

    const rgb32f_image_t e200 = spike(rgbe8_pixel_t(0, 0, 0, 0), rgbe8_pixel_t(255, 255, 255, 200));
    const rgb32f_image_t f1e20 = spike(rgba32f_pixel_t(0.f, 0.f, 0.f, 1.f), rgba32f_pixel_t(1e20f, 1e20f, 1e20f, 1.f));
    for (const auto* img : {&e200, &f1e20}) {
        for (auto [x, y] : ring)
            EXPECT_EQ(values(*img, x, y), grey) << x << "," << y;
        EXPECT_EQ(values(*img, 2, 2), flat);
    }

    // Height 2^127: the horizontal and vertical neighbours' gradients are infinite.
    const rgb32f_image_t e255 = spike(rgbe8_pixel_t(0, 0, 0, 0), rgbe8_pixel_t(255, 255, 255, 255));
    for (auto [x, y] : {std::pair{1, 2}, {3, 2}}) {
        const auto v = values(e255, x, y);
        EXPECT_TRUE(std::isnan(v[0]));
        EXPECT_EQ(v[1], 0.5f);
        EXPECT_EQ(v[2], 0.5f);
    }
    for (auto [x, y] : {std::pair{2, 1}, {2, 3}}) {
        const auto v = values(e255, x, y);
        EXPECT_EQ(v[0], 0.5f);
        EXPECT_TRUE(std::isnan(v[1]));
        EXPECT_EQ(v[2], 0.5f);
    }
    for (auto [x, y] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}})
        EXPECT_EQ(values(e255, x, y), grey);
}

// ---- tiled views ---------------------------------------------------------------------------------

namespace {

// Pixels stored in 16x16 tiles, with a mutable and a read-only view of them.
template <typename P>
struct tiled_storage {
    std::ptrdiff_t w, h;
    std::vector<P> tiles;

    tiled_storage(std::ptrdiff_t w_, std::ptrdiff_t h_, const P& fill) : w(w_), h(h_), tiles(tiled_pixel_count(w_, h_), fill) {}
    tiled_view_of<P> view() { return make_tiled_view(tiles.data(), w, h); }
    tiled_const_view_of<P> const_view() const
    {
        using locator = typename tiled_const_view_of<P>::locator;
        return tiled_const_view_of<P>(w, h, locator({0, 0}, {1, 1}, tiled_deref_of<const P>(w, h, tiles.data())));
    }
};

} // namespace

TEST(NormalMap, TiledViewsGiveTheSameMapAsLinearOnes)
{
    // 37 x 21 spans partial tiles at the right and bottom, where the wrap-around reads
    // across tile boundaries.
    constexpr int W = 37, H = 21;
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> dist(0, 255);
    image_of<rgbe8_pixel_t> linear(W, H);
    tiled_storage<rgbe8_pixel_t> tiled(W, H, rgbe8_pixel_t(0, 0, 0, 0));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const rgbe8_pixel_t p(dist(gen), dist(gen), dist(gen), 120 + dist(gen) % 12);
            gil::view(linear)(x, y) = p;
            tiled.view()(x, y) = p;
        }

    any_image_t expected_rgb8(rgb8_image_t(W, H)), expected_half(gray16f_image_t(W, H));
    const any_image_t linear_any(std::move(linear));
    parallel_make_normal_map(gil::const_view(linear_any), gil::view(expected_rgb8));
    parallel_make_normal_map(gil::const_view(linear_any), gil::view(expected_half));

    tiled_storage<rgb8_pixel_t> out_rgb8(W, H, rgb8_pixel_t(1, 2, 3));
    tiled_storage<gray16f_pixel_t> out_half(W, H, gray16f_pixel_t(half(-1.0f)));
    const any_tiled_image_const_view_t src(tiled.const_view());
    parallel_make_normal_map(src, any_tiled_image_view_t(out_rgb8.view()));
    parallel_make_normal_map(src, any_tiled_image_view_t(out_half.view()));

    const auto e8 = gil::const_view(boost::variant2::get<rgb8_image_t>(expected_rgb8));
    const auto eh = gil::const_view(boost::variant2::get<gray16f_image_t>(expected_half));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            ASSERT_EQ(out_rgb8.const_view()(x, y), e8(x, y)) << x << "," << y;
            ASSERT_EQ(half(out_half.const_view()(x, y)[0]).bits(), half(eh(x, y)[0]).bits()) << x << "," << y;
        }
}
