#include "sampling/ld_sampler.h"

#include "sampling/blackman_harris_filter.h"
#include "sampling/pcg32.h"
#include "sampling/sample_patterns.h"

#include "base/filter.h"
#include "ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <set>
#include <vector>

using namespace VORTA_NS;

namespace {

plexo::iptr<i_sampler_t> make_sampler(float radius, int seed)
{
    plexo::iptr<i_filter_t> filter;
    blackman_harris_filter_t::create(filter, radius);
    plexo::iptr<i_sampler_t> sampler;
    ld_sampler_t::create(sampler, filter, seed);
    return sampler;
}

ld_sampler_t& as_ld(const plexo::iptr<i_sampler_t>& s) { return *static_cast<ld_sampler_t*>(s.get()); }

// The integral of the Blackman-Harris window over [a, b] of a support of width w, as a
// fraction of the whole (numerically, in double).
double window_mass(double a, double b, double w)
{
    auto f = [w](double p) {
        const double n = 2 * std::numbers::pi * (p / w + 0.5);
        return 0.35875 - 0.48829 * std::cos(n) + 0.14128 * std::cos(2 * n) - 0.01168 * std::cos(3 * n);
    };
    const int steps = 2000;
    double sum = 0;
    for (int i = 0; i < steps; ++i)
        sum += f(a + (b - a) * (i + 0.5) / steps);
    return sum * (b - a) / steps / (0.35875 * w);  // the window's mean is a0
}

// A filter that is zero everywhere: only the floor of its distribution remains.
class zero_filter_t : public filter_t {
public:
    zero_filter_t() : filter_t(4.0f) {}
    float evaluate(const math::vec2f&) override { return 0.0f; }
};

}  // namespace

TEST(LdSampler, OneSamplePerPixelGivesOneGroupPerPixelAndAShuffledPermutation)
{
    auto s = make_sampler(2.0f, 1);
    s->prepare(256, 1);
    s->start_tile(0, 16, 0);
    const auto& perm = as_ld(s).permutation();
    ASSERT_EQ(perm.size(), 256u);
    std::vector<std::uint32_t> sorted(perm.begin(), perm.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(sorted[i], i);
    EXPECT_FALSE(std::equal(perm.begin(), perm.end(), sorted.begin()));

    // The 256 time values are one per 1/256 stratum; the lens values one per elementary
    // interval of 1/16 × 1/16.
    std::vector<int> time_hits(256, 0), lens_hits(256, 0);
    for (int j = 0; j < 256; ++j) {
        ++time_hits[static_cast<int>(s->get_time_samples()[j] * 256)];
        const auto l = s->get_lens_samples()[j];
        ++lens_hits[static_cast<int>(l.y * 16) * 16 + static_cast<int>(l.x * 16)];
    }
    EXPECT_TRUE(std::all_of(time_hits.begin(), time_hits.end(), [](int h) { return h == 1; }));
    EXPECT_TRUE(std::all_of(lens_hits.begin(), lens_hits.end(), [](int h) { return h == 1; }));
}

TEST(LdSampler, FilterOffsetsFollowTheFilter)
{
    const float w = 2.0f;
    auto s = make_sampler(w, 3);
    s->prepare(256, 16);
    const math::vec2f* off = s->get_filter_offsets();
    const int n = 256 * 16;
    constexpr int bins = 8;
    std::vector<int> hx(bins, 0), hy(bins, 0);
    for (int i = 0; i < n; ++i) {
        ASSERT_GE(off[i].x, -w / 2);
        ASSERT_LE(off[i].x, w / 2);
        ASSERT_GE(off[i].y, -w / 2);
        ASSERT_LE(off[i].y, w / 2);
        ++hx[std::min(bins - 1, static_cast<int>((off[i].x / w + 0.5f) * bins))];
        ++hy[std::min(bins - 1, static_cast<int>((off[i].y / w + 0.5f) * bins))];
    }
    // Filter importance sampling: the share of offsets in each band is the window's mass there.
    for (int b = 0; b < bins; ++b) {
        const double lo = -w / 2 + w * b / bins, hi = lo + w / bins;
        const double want = window_mass(lo, hi, w);
        EXPECT_NEAR(hx[b] / double(n), want, 0.01) << "x band " << b;
        EXPECT_NEAR(hy[b] / double(n), want, 0.01) << "y band " << b;
    }

    // Where the filter is zero everywhere the 1e-9 floor spreads the offsets evenly.
    plexo::iptr<i_filter_t> zero(new zero_filter_t);
    plexo::iptr<i_sampler_t> flat;
    ld_sampler_t::create(flat, zero, 0);
    flat->prepare(64, 4);
    std::vector<int> quarters(4, 0);
    for (int i = 0; i < 256; ++i) {
        const auto o = flat->get_filter_offsets()[i];
        ASSERT_GE(o.x, -2.0f);
        ASSERT_LE(o.x, 2.0f);
        ++quarters[std::min(3, static_cast<int>((o.x + 2.0f)))];
    }
    for (int q : quarters)
        EXPECT_EQ(q, 64);
}

// The single values of the tile's samples, `per_sample` of each, as values[sample][i].
std::vector<std::vector<float>> single_values_of_tile(i_sampler_t& s, int samples, int per_sample)
{
    std::vector<std::vector<float>> values(samples);
    s.start_tile(0, 4, 0);
    for (auto& v : values) {
        s.start_sample();
        for (int i = 0; i < per_sample; ++i)
            v.push_back(s.get_1d());
        s.end_sample();
    }
    return values;
}

// Dimension i of the tile's samples holds one value per 1/count stratum.
bool dimension_is_stratified(const std::vector<std::vector<float>>& values, int i)
{
    const int count = int(values.size());
    std::set<int> strata;
    for (const auto& v : values)
        strata.insert(static_cast<int>(v[i] * count));
    return int(strata.size()) == count;
}

// The first `count` values of one sample of the given tile, drawn with get_1d.
std::vector<float> first_sample_1d(i_sampler_t& s, int column, int row, int count)
{
    s.start_tile(column, 4, row);
    s.start_sample();
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(s.get_1d());
    s.end_sample();
    return values;
}

TEST(LdSampler, SingleValuesBeyondTheTableFollowTheTileAndGrowTheTable)
{
    auto base = make_sampler(2.0f, 1);
    auto clone = base->clone(5);
    auto other = base->clone(6);
    base->prepare(16, 1);
    EXPECT_EQ(as_ld(clone).single_1d_count(), 16u);

    // 16 table values, then 4 from the generator: those depend on the tile, not on which
    // clone (with its own seed) draws them, and change from tile to tile.
    const std::vector<float> values = first_sample_1d(*clone, 0, 0, 20);
    EXPECT_EQ(values, first_sample_1d(*other, 0, 0, 20));
    const std::vector<float> next_tile = first_sample_1d(*other, 4, 0, 20);
    for (int i = 16; i < 20; ++i) {
        EXPECT_GE(values[std::size_t(i)], 0.0f);
        EXPECT_LT(values[std::size_t(i)], 1.0f);
        EXPECT_NE(values[std::size_t(i)], next_tile[std::size_t(i)]) << "value " << i;
    }

    // The next prepare raises the table to the next power of two above the high-water mark.
    base->prepare(16, 1);
    EXPECT_EQ(as_ld(clone).single_1d_count(), 32u);
    EXPECT_EQ(as_ld(base).single_1d_count(), 32u);
    EXPECT_EQ(as_ld(base).single_2d_count(), 16u);
    const auto tile = single_values_of_tile(*clone, 16, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(dimension_is_stratified(tile, i)) << "dimension " << i;
}

// The single values of one sample are separate dimensions: each is stratified over the
// tile's samples, and together they are independent. Drawn from one stratified set, the
// values of a sample would never share a stratum (a d-tree descent that reads one value
// per level then misses the density it reports).
TEST(LdSampler, SingleValuesOfOneSampleAreIndependentDimensions)
{
    auto base = make_sampler(2.0f, 1);
    auto worker = base->clone(9);
    constexpr int strata = 4;
    // Pairs of consecutive values of a sample, counted by their 4 × 4 cell.
    std::vector<double> cells(strata * strata, 0.0);
    double pairs = 0;
    for (int pass = 0; pass < 200; ++pass) {
        base->prepare(256, 1);
        for (const auto& v : single_values_of_tile(*worker, 256, 16)) {
            for (int i = 0; i + 1 < 16; i += 2) {
                ++cells[static_cast<int>(v[i] * strata) * strata + static_cast<int>(v[i + 1] * strata)];
                ++pairs;
            }
        }
    }
    // The same cell for both values (the diagonal) is as likely as any other: 1/16 each.
    double diagonal = 0;
    for (int c = 0; c < strata; ++c)
        diagonal += cells[c * strata + c];
    EXPECT_NEAR(diagonal / pairs, 1.0 / strata, 0.005);
    double chi2 = 0;
    for (double o : cells) {
        const double e = pairs / (strata * strata);
        chi2 += (o - e) * (o - e) / e;
    }
    EXPECT_LT(chi2, 45.0);  // χ²(15): far beyond its 99.99th percentile

    // Every dimension keeps its stratification over the tile's samples.
    const auto tile = single_values_of_tile(*worker, 256, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(dimension_is_stratified(tile, i)) << "dimension " << i;
}

TEST(LdSampler, MultiDimensionalFallbacksReverseTheDrawOrder)
{
    auto base = make_sampler(2.0f, 1);
    auto clone = base->clone(9);
    base->prepare(4, 1);
    // The tile's generator draws f0, f1, … : read them as 1-D fallbacks first.
    const std::vector<float> f = first_sample_1d(*clone, 0, 0, 16 + 5);
    clone->start_tile(0, 2, 0);
    clone->start_sample();
    for (int i = 0; i < 16; ++i) {
        clone->get_2d();
        clone->get_3d();
    }
    EXPECT_EQ(clone->get_2d(), (math::vec2f{f[17], f[16]}));
    const math::vec4f three = clone->get_3d();
    EXPECT_EQ(three.x, f[20]);
    EXPECT_EQ(three.y, f[19]);
    EXPECT_EQ(three.z, f[18]);
    EXPECT_EQ(three.w, f[18]);
}

TEST(LdSampler, EveryTileHasItsOwnPermutationWhicheverCloneDrawsIt)
{
    auto base = make_sampler(2.0f, 1);
    const std::uint64_t h1 = base->request_1d_array(3);
    const std::uint64_t h2a = base->request_2d_array(2);
    const std::uint64_t h2b = base->request_2d_array(5);
    const std::uint64_t h3 = base->request_3d_array(1);
    EXPECT_EQ(h1, 0u);
    EXPECT_EQ(h2a, 0u);
    EXPECT_EQ(h2b, 1u);
    EXPECT_EQ(h3, 0u);

    auto a = base->clone(2);
    auto b = base->clone(3);
    base->prepare(64, 4);
    EXPECT_EQ(a->get_filter_offsets(), b->get_filter_offsets());
    EXPECT_EQ(a->get_lens_samples(), b->get_lens_samples());
    EXPECT_EQ(a->get_time_samples(), b->get_time_samples());

    // The same tile gets the same permutation from any clone; another tile (a column or a
    // row further), or the same tile in the next pass, another one.
    a->start_tile(0, 8, 0);
    b->start_tile(0, 8, 0);
    EXPECT_EQ(as_ld(a).permutation(), as_ld(b).permutation());
    const auto first_tile = as_ld(a).permutation();
    b->start_tile(8, 8, 0);
    EXPECT_NE(as_ld(b).permutation(), first_tile);
    b->start_tile(0, 8, 8);
    EXPECT_NE(as_ld(b).permutation(), first_tile);
    base->prepare(64, 4);
    a->start_tile(0, 8, 0);
    EXPECT_NE(as_ld(a).permutation(), first_tile);

    // Over the tile's 256 samples each tile visits every group of every table exactly
    // once, in its own order.
    a->start_tile(0, 8, 0);
    b->start_tile(8, 8, 0);
    std::set<const float*> seen_a;
    int differ = 0;
    std::vector<float> first_pass;
    for (int j = 0; j < 256; ++j) {
        a->start_sample();
        b->start_sample();
        const float* pa = a->get_1d_array(h1);
        seen_a.insert(pa);
        differ += pa != b->get_1d_array(h1);
        differ += a->get_2d_array(h2b) != b->get_2d_array(h2b);
        differ += a->get_1d() != b->get_1d();
        first_pass.push_back(a->get_1d());
        a->end_sample();
        b->end_sample();
    }
    EXPECT_EQ(seen_a.size(), 256u);
    const float* lowest = *seen_a.begin();
    for (const float* p : seen_a)
        EXPECT_EQ((p - lowest) % 3, 0);
    EXPECT_GT(differ, 3 * 200);

    // Starting the tile again starts over at its first sample.
    a->start_tile(0, 8, 0);
    a->start_sample();
    a->get_1d();
    EXPECT_EQ(a->get_1d(), first_pass[0]);
    a->end_sample();

    // Each array holds its n values per sample, as one stratified group.
    a->start_sample();
    const math::vec2f* v = a->get_2d_array(h2b);
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(v[i].x, 0.0f);
        EXPECT_LT(v[i].x, 1.0f);
    }
    const math::vec4f* p3 = a->get_3d_array(h3);
    EXPECT_EQ(p3->w, p3->z);
}

TEST(LdSampler, AnswersOnlyTheSamplerInterface)
{
    auto s = make_sampler(2.0f, 1);
    void* out = nullptr;
    EXPECT_TRUE(s->query_interface(iid_sampler, &out));
    static_cast<i_sampler_t*>(out)->release();
    out = nullptr;
    EXPECT_FALSE(s->query_interface(plexo::iid_unknown, &out));
    EXPECT_EQ(out, nullptr);
}

namespace {

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b)
{
    // memcmp may not be given the null data of an empty vector, even for no bytes.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// What a pass's tables hold, whole and in group order.
struct pass_tables_t {
    std::vector<math::vec2f> filter, lens;  // for the filter table, the unmapped pattern
    std::vector<float> time;
    std::vector<std::vector<float>> arrays_1d;
    std::vector<std::vector<math::vec2f>> arrays_2d;
    std::vector<std::vector<math::vec4f>> arrays_3d;
    std::vector<std::uint32_t> permutation;  // of the tile at column 0, row 0
    std::vector<float> single_1d;            // entry k · count + i: value i of group k
    std::vector<math::vec2f> single_2d;
    std::vector<math::vec4f> single_3d;
};

struct array_sizes_t {
    std::vector<std::uint64_t> d1, d2, d3;
};

template <class T, class Make>
std::vector<T> serial_pattern(std::uint64_t count, std::uint64_t n, pcg32_t& rng, Make make)
{
    std::vector<T> out(count * n);
    make(count, n, out.data(), rng);
    return out;
}

// `dimensions` patterns made in turn, interleaved: value i of sample k from pattern i.
template <class T, class Make>
std::vector<T> serial_single_values(std::uint64_t dimensions, std::uint64_t spp, std::uint64_t pixels, pcg32_t& rng,
                                    Make make)
{
    const std::uint64_t samples = spp * pixels;
    std::vector<T> table(dimensions * samples);
    for (std::uint64_t i = 0; i < dimensions; ++i) {
        const std::vector<T> pattern = serial_pattern<T>(spp, pixels, rng, make);
        for (std::uint64_t k = 0; k < samples; ++k)
            table[k * dimensions + i] = pattern[k];
    }
    return table;
}

// A pass made one pattern after another from the sampler's generator: filter, lens, time,
// the 1-D, 2-D and 3-D arrays, the tile seed (with the tile's permutation drawn from it),
// then the single values with the given counts of 1-D, 2-D and 3-D dimensions.
pass_tables_t serial_pass(pcg32_t& rng, std::uint64_t pixels, std::uint64_t spp, const array_sizes_t& arrays,
                          const std::uint64_t (&singles)[3])
{
    pass_tables_t t;
    t.filter = serial_pattern<math::vec2f>(spp, pixels, rng, make_sample_pattern);
    t.lens = serial_pattern<math::vec2f>(spp, pixels, rng, make_sample_pattern);
    t.time = serial_pattern<float>(spp, pixels, rng, make_sample_pattern_1d);
    for (std::uint64_t size : arrays.d1)
        t.arrays_1d.push_back(serial_pattern<float>(size * spp, pixels, rng, make_sample_pattern_1d));
    for (std::uint64_t size : arrays.d2)
        t.arrays_2d.push_back(serial_pattern<math::vec2f>(size * spp, pixels, rng, make_sample_pattern));
    for (std::uint64_t size : arrays.d3)
        t.arrays_3d.push_back(serial_pattern<math::vec4f>(size * spp, pixels, rng, make_sample_pattern_3d));

    pcg32_t tile;
    tile.seed_item(rng.next_uint64(), 0);
    t.permutation.resize(pixels * spp);
    std::iota(t.permutation.begin(), t.permutation.end(), 0u);
    VORTA_NS::shuffle(t.permutation.begin(), t.permutation.end(), tile);

    t.single_1d = serial_single_values<float>(singles[0], spp, pixels, rng, make_sample_pattern_1d);
    t.single_2d = serial_single_values<math::vec2f>(singles[1], spp, pixels, rng, make_sample_pattern);
    t.single_3d = serial_single_values<math::vec4f>(singles[2], spp, pixels, rng, make_sample_pattern_3d);
    return t;
}

template <class T>
void copy_group(std::vector<T>& table, const T* values, std::uint64_t group, std::uint64_t size)
{
    if (size != 0)
        std::copy(values, values + size, table.begin() + std::ptrdiff_t(group * size));
}

// The tables of the prepared pass as a worker reads them: the tile at column 0, row 0,
// every sample of it put back at its group. The filter pattern is read as the offsets
// of a filter whose distribution is flat, mapped back to the unit square.
pass_tables_t read_pass(ld_sampler_t& s, std::uint64_t samples, const array_sizes_t& arrays)
{
    pass_tables_t t;
    for (std::uint64_t k = 0; k < samples; ++k) {
        const math::vec2f o = s.get_filter_offsets()[k];
        t.filter.push_back({(o.x + 2.0f) / 4.0f, (o.y + 2.0f) / 4.0f});
    }
    t.lens.assign(s.get_lens_samples(), s.get_lens_samples() + samples);
    t.time.assign(s.get_time_samples(), s.get_time_samples() + samples);
    for (std::uint64_t size : arrays.d1)
        t.arrays_1d.emplace_back(size * samples);
    for (std::uint64_t size : arrays.d2)
        t.arrays_2d.emplace_back(size * samples);
    for (std::uint64_t size : arrays.d3)
        t.arrays_3d.emplace_back(size * samples);
    const std::uint64_t n1 = s.single_1d_count(), n2 = s.single_2d_count(), n3 = s.single_3d_count();
    t.single_1d.resize(n1 * samples);
    t.single_2d.resize(n2 * samples);
    t.single_3d.resize(n3 * samples);

    s.start_tile(0, 16, 0);
    t.permutation.assign(s.permutation().begin(), s.permutation().end());
    for (std::uint64_t j = 0; j < samples; ++j) {
        const std::uint64_t group = t.permutation[j];
        s.start_sample();
        for (std::size_t h = 0; h < arrays.d1.size(); ++h)
            copy_group(t.arrays_1d[h], s.get_1d_array(h), group, arrays.d1[h]);
        for (std::size_t h = 0; h < arrays.d2.size(); ++h)
            copy_group(t.arrays_2d[h], s.get_2d_array(h), group, arrays.d2[h]);
        for (std::size_t h = 0; h < arrays.d3.size(); ++h)
            copy_group(t.arrays_3d[h], s.get_3d_array(h), group, arrays.d3[h]);
        for (std::uint64_t i = 0; i < n1; ++i)
            t.single_1d[group * n1 + i] = s.get_1d();
        for (std::uint64_t i = 0; i < n2; ++i)
            t.single_2d[group * n2 + i] = s.get_2d();
        for (std::uint64_t i = 0; i < n3; ++i)
            t.single_3d[group * n3 + i] = s.get_3d();
        s.end_sample();
    }
    return t;
}

void expect_same_tables(const pass_tables_t& made, const pass_tables_t& want)
{
    ASSERT_EQ(made.filter.size(), want.filter.size());
    for (std::size_t k = 0; k < want.filter.size(); ++k) {
        ASSERT_NEAR(made.filter[k].x, want.filter[k].x, 2e-5) << "filter offset " << k;
        ASSERT_NEAR(made.filter[k].y, want.filter[k].y, 2e-5) << "filter offset " << k;
    }
    EXPECT_TRUE(same_bits(made.lens, want.lens)) << "lens";
    EXPECT_TRUE(same_bits(made.time, want.time)) << "time";
    for (std::size_t h = 0; h < want.arrays_1d.size(); ++h)
        EXPECT_TRUE(same_bits(made.arrays_1d[h], want.arrays_1d[h])) << "1-D array " << h;
    for (std::size_t h = 0; h < want.arrays_2d.size(); ++h)
        EXPECT_TRUE(same_bits(made.arrays_2d[h], want.arrays_2d[h])) << "2-D array " << h;
    for (std::size_t h = 0; h < want.arrays_3d.size(); ++h)
        EXPECT_TRUE(same_bits(made.arrays_3d[h], want.arrays_3d[h])) << "3-D array " << h;
    EXPECT_EQ(made.permutation, want.permutation);
    EXPECT_TRUE(same_bits(made.single_1d, want.single_1d)) << "1-D single values";
    EXPECT_TRUE(same_bits(made.single_2d, want.single_2d)) << "2-D single values";
    EXPECT_TRUE(same_bits(made.single_3d, want.single_3d)) << "3-D single values";
}

}  // namespace

// prepare() makes its patterns side by side; every table must still be what making them
// one after another from the sampler's generator makes, pass after pass (a pass starts
// where the last one left the generator), whatever the arrays and their sizes.
TEST(LdSampler, PreparedTablesAreThePatternsMadeOneAfterAnother)
{
    struct case_t {
        std::uint64_t pixels, spp;
        array_sizes_t arrays;
    };
    const case_t cases[] = {
        {4, 1, {}},
        // The path tracer's arrays: large enough for patterns shuffled in parallel blocks.
        {256, 8, {{32, 32, 32, 32}, {16, 32, 32}, {}}},
        // Uneven sizes, an empty array, every kind.
        {9, 3, {{7}, {0, 5}, {2, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels, " << c.spp << " samples per pixel");
        plexo::iptr<i_filter_t> flat(new zero_filter_t);
        plexo::iptr<i_sampler_t> sampler;
        const int seed = 11;
        ld_sampler_t::create(sampler, flat, seed);
        for (std::uint64_t size : c.arrays.d1)
            sampler->request_1d_array(size);
        for (std::uint64_t size : c.arrays.d2)
            sampler->request_2d_array(size);
        for (std::uint64_t size : c.arrays.d3)
            sampler->request_3d_array(size);
        pcg32_t reference;
        reference.seed_index(seed);
        ld_sampler_t& s = as_ld(sampler);
        // A worker's clone reads the tables; the sampler that prepares them draws from its
        // generator for nothing else.
        const auto clone = sampler->clone(seed + 1);
        ld_sampler_t& worker = as_ld(clone);

        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(testing::Message() << "pass " << pass);
            s.prepare(c.pixels, c.spp);
            const std::uint64_t singles[3] = {s.single_1d_count(), s.single_2d_count(), s.single_3d_count()};
            const pass_tables_t want = serial_pass(reference, c.pixels, c.spp, c.arrays, singles);
            expect_same_tables(read_pass(worker, c.pixels * c.spp, c.arrays), want);

            // One sample asks for more single values: the next pass has more dimensions.
            worker.start_sample();
            for (int i = 0; i < 20 * (pass + 1); ++i) {
                worker.get_1d();
                worker.get_3d();
            }
            worker.end_sample();
        }
        EXPECT_GT(s.single_1d_count(), 16u);
    }
}
