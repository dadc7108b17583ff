#include "sampling/ld_sampler.h"

#include "sampling/regular_distribution_2d.h"
#include "sampling/sample_patterns.h"
#include "sys/parallel_array.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <deque>
#include <mutex>
#include <numeric>
#include <set>
#include <vector>

namespace VORTA_NS {

namespace {

constexpr int filter_table_size = 256;
constexpr std::uint64_t initial_single_count = 16;

// Every table is written whole each pass: it grows without keeping or clearing its old
// entries, and fresh storage is first touched by the parallel tasks that fill it.
template <class T>
using table_t = sys::parallel_array<T, sys::page_kind::ordinary>;

// The smallest power of two not below n; 0 stays 0.
std::uint64_t round_up_pow2(std::uint64_t n) { return n == 0 ? 0 : std::bit_ceil(n); }

} // namespace

struct ld_sampler_t::core_t {
    std::shared_ptr<regular_distribution_2d> filter_distribution;
    float filter_size = 0;
    std::uint64_t sample_count = 0;
    std::uint64_t tile_seed = 0; // the pass's seed of the tile permutations
    table_t<math::vec2f> filter_pattern;
    table_t<math::vec2f> filter_offsets;
    table_t<math::vec2f> lens_pattern;
    table_t<float> time_pattern;
    std::uint64_t single_count_1d = initial_single_count;
    std::uint64_t single_count_2d = initial_single_count;
    std::uint64_t single_count_3d = initial_single_count;
    table_t<float> single_1d;
    table_t<math::vec2f> single_2d;
    table_t<math::vec4f> single_3d;
    // The single values' patterns before they are interleaved, kept from pass to pass.
    table_t<float> single_patterns_1d;
    table_t<math::vec2f> single_patterns_2d;
    table_t<math::vec4f> single_patterns_3d;
    std::vector<std::uint64_t> array_sizes_1d, array_sizes_2d, array_sizes_3d;
    std::deque<table_t<float>> arrays_1d; // a deque adds a table without moving the others
    std::deque<table_t<math::vec2f>> arrays_2d;
    std::deque<table_t<math::vec4f>> arrays_3d;
    // Every live sampler on this core, in address order; guarded for construction and
    // destruction on different threads.
    std::set<ld_sampler_t*> registry;
    std::mutex registry_mutex;
};

namespace {

// The filter sampled on a 256 × 256 grid over its support, floored at 1e-9 so that every
// cell can be chosen.
std::shared_ptr<regular_distribution_2d> make_filter_distribution(i_filter_t& filter, float w)
{
    std::vector<float> grid(filter_table_size * filter_table_size);
    for (int i = 0; i < filter_table_size; ++i)
        for (int j = 0; j < filter_table_size; ++j) {
            const math::vec2f p((j + 0.5f) / filter_table_size * w - w / 2, (i + 0.5f) / filter_table_size * w - w / 2);
            grid[i * filter_table_size + j] = std::max(filter.evaluate(p), 1e-9f);
        }
    return std::make_shared<regular_distribution_2d>(grid.data(), grid.data() + grid.size(), filter_table_size);
}

// A table of count · groups points, added to the batch that makes it.
template <class T>
void add_pattern(sample_pattern_batch_t& batch, table_t<T>& table, std::uint64_t count, std::uint64_t groups,
                 pcg32_t& rng)
{
    table.resize_for_overwrite(count * groups);
    batch.add(count, groups, table.data(), rng);
}

// The single values: `dimensions` values per pixel sample, entry k · dimensions + i for
// sample k and dimension i. Every dimension is a pattern of its own (own scramble and own
// shuffles), stratified over the samples of each pixel. One pattern shared by all the
// values of a sample would make them draws without replacement from one stratified set:
// no two could share a stratum, and a d-tree descent or a medium's two values would no
// longer be distributed as their densities say. The patterns are made side by side (into
// `patterns`, dimension i at i · samples), then interleaved.
template <class T>
void add_single_values(sample_pattern_batch_t& batch, table_t<T>& patterns, std::uint64_t dimensions,
                       std::uint64_t samples_per_pixel, std::uint64_t pixels, pcg32_t& rng)
{
    const std::uint64_t samples = samples_per_pixel * pixels;
    patterns.resize_for_overwrite(dimensions * samples);
    for (std::uint64_t i = 0; i < dimensions; ++i)
        batch.add(samples_per_pixel, pixels, patterns.data() + i * samples, rng);
}

template <class T>
void interleave_single_values(table_t<T>& table, const table_t<T>& patterns, std::uint64_t dimensions)
{
    const std::uint64_t samples = dimensions ? patterns.size() / dimensions : 0;
    table.resize_for_overwrite(patterns.size());
    tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, samples, 256),
                      [&](const tbb::blocked_range<std::uint64_t>& r) {
                          for (std::uint64_t k = r.begin(); k != r.end(); ++k)
                              for (std::uint64_t i = 0; i < dimensions; ++i)
                                  table[k * dimensions + i] = patterns[i * samples + k];
                      });
}

// Filter offsets: the pattern's points mapped through the filter distribution onto the
// filter's support, centred on the pixel centre.
void map_filter_offsets(table_t<math::vec2f>& offsets, const table_t<math::vec2f>& pattern,
                        const regular_distribution_2d& distribution, float w)
{
    offsets.resize_for_overwrite(pattern.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pattern.size(), 1024),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i) {
                              const auto s = distribution.sample(pattern[i].x, pattern[i].y);
                              offsets[i] = {s.p.x * w - w / 2, s.p.y * w - w / 2};
                          }
                      });
}

} // namespace

void ld_sampler_t::create(plexo::iptr<i_sampler_t>& out, const plexo::iptr<i_filter_t>& filter, int seed)
{
    auto core = std::make_shared<core_t>();
    const float w = filter->get_radius();
    core->filter_distribution = make_filter_distribution(*filter, w);
    core->filter_size = w;
    out = plexo::iptr<i_sampler_t>(new ld_sampler_t(seed, std::move(core)));
}

ld_sampler_t::ld_sampler_t(int seed, std::shared_ptr<core_t> core) : m_core(std::move(core))
{
    m_rng.seed_index(seed);
    std::lock_guard lock(m_core->registry_mutex);
    m_core->registry.insert(this);
}

ld_sampler_t::~ld_sampler_t()
{
    std::lock_guard lock(m_core->registry_mutex);
    m_core->registry.erase(this);
}

plexo::iptr<i_sampler_t> ld_sampler_t::clone(int seed)
{
    return plexo::iptr<i_sampler_t>(new ld_sampler_t(seed, m_core));
}

std::uint64_t ld_sampler_t::request_1d_array(std::uint64_t n)
{
    m_core->array_sizes_1d.push_back(n);
    m_core->arrays_1d.emplace_back();
    return m_core->array_sizes_1d.size() - 1;
}

std::uint64_t ld_sampler_t::request_2d_array(std::uint64_t n)
{
    m_core->array_sizes_2d.push_back(n);
    m_core->arrays_2d.emplace_back();
    return m_core->array_sizes_2d.size() - 1;
}

std::uint64_t ld_sampler_t::request_3d_array(std::uint64_t n)
{
    m_core->array_sizes_3d.push_back(n);
    m_core->arrays_3d.emplace_back();
    return m_core->array_sizes_3d.size() - 1;
}

// Every table is what making the patterns one after another would make (the same draws
// in the same order: filter, lens, time, the arrays, the tile seed, the single values);
// the batch makes them side by side.
void ld_sampler_t::prepare(std::uint64_t pixels, std::uint64_t samples_per_pixel)
{
    core_t& c = *m_core;
    const std::uint64_t P = pixels, S = samples_per_pixel;
    c.sample_count = P * S;

    sample_pattern_batch_t batch;
    add_pattern(batch, c.filter_pattern, S, P, m_rng);
    add_pattern(batch, c.lens_pattern, S, P, m_rng);
    add_pattern(batch, c.time_pattern, S, P, m_rng);
    for (std::size_t h = 0; h < c.arrays_1d.size(); ++h)
        add_pattern(batch, c.arrays_1d[h], c.array_sizes_1d[h] * S, P, m_rng);
    for (std::size_t h = 0; h < c.arrays_2d.size(); ++h)
        add_pattern(batch, c.arrays_2d[h], c.array_sizes_2d[h] * S, P, m_rng);
    for (std::size_t h = 0; h < c.arrays_3d.size(); ++h)
        add_pattern(batch, c.arrays_3d[h], c.array_sizes_3d[h] * S, P, m_rng);

    c.tile_seed = m_rng.next_uint64();
    {
        std::lock_guard lock(c.registry_mutex);
        for (ld_sampler_t* sampler : c.registry) {
            sampler->m_permutation.clear(); // until its next start_tile
            c.single_count_1d = std::max(c.single_count_1d, sampler->m_mark_1d);
            c.single_count_2d = std::max(c.single_count_2d, sampler->m_mark_2d);
            c.single_count_3d = std::max(c.single_count_3d, sampler->m_mark_3d);
        }
    }
    c.single_count_1d = round_up_pow2(c.single_count_1d);
    c.single_count_2d = round_up_pow2(c.single_count_2d);
    c.single_count_3d = round_up_pow2(c.single_count_3d);

    add_single_values(batch, c.single_patterns_1d, c.single_count_1d, S, P, m_rng);
    add_single_values(batch, c.single_patterns_2d, c.single_count_2d, S, P, m_rng);
    add_single_values(batch, c.single_patterns_3d, c.single_count_3d, S, P, m_rng);

    batch.make();
    map_filter_offsets(c.filter_offsets, c.filter_pattern, *c.filter_distribution, c.filter_size);
    interleave_single_values(c.single_1d, c.single_patterns_1d, c.single_count_1d);
    interleave_single_values(c.single_2d, c.single_patterns_2d, c.single_count_2d);
    interleave_single_values(c.single_3d, c.single_patterns_3d, c.single_count_3d);
}

// The tile's permutation, and the generator for values beyond the tables, seeded by the
// pass and the tile's first column and row (a tile's identity within the pass).
void ld_sampler_t::start_tile(int first_column, int, int first_row)
{
    m_index = 0;
    const std::uint64_t key = (std::uint64_t(std::uint32_t(first_row)) << 32) | std::uint32_t(first_column);
    m_rng.seed_item(m_core->tile_seed, key);
    m_permutation.resize(m_core->sample_count);
    std::iota(m_permutation.begin(), m_permutation.end(), 0u);
    VORTA_NS::shuffle(m_permutation.begin(), m_permutation.end(), m_rng);
}

void ld_sampler_t::start_sample() { m_used_1d = m_used_2d = m_used_3d = 0; }

void ld_sampler_t::end_sample()
{
    m_mark_1d = std::max(m_mark_1d, m_used_1d);
    m_mark_2d = std::max(m_mark_2d, m_used_2d);
    m_mark_3d = std::max(m_mark_3d, m_used_3d);
    ++m_index;
}

std::uint64_t ld_sampler_t::current_group() const
{
    // Within the prepared tile this is permutation[index]; a sampler asked beyond it (made
    // after the last prepare, or sampled more often than prepared) stays inside the tables.
    if (m_index < m_permutation.size())
        return m_permutation[m_index];
    return m_core->sample_count ? m_index % m_core->sample_count : 0;
}

float ld_sampler_t::get_1d()
{
    const std::uint64_t i = m_used_1d++;
    const std::uint64_t n = m_core->single_count_1d;
    const std::uint64_t k = current_group();
    if (i < n && k < m_core->sample_count)
        return m_core->single_1d[k * n + i];
    return m_rng.next_float();
}

math::vec2f ld_sampler_t::get_2d()
{
    const std::uint64_t i = m_used_2d++;
    const std::uint64_t n = m_core->single_count_2d;
    const std::uint64_t k = current_group();
    if (i < n && k < m_core->sample_count)
        return m_core->single_2d[k * n + i];
    const float a = m_rng.next_float();
    const float b = m_rng.next_float();
    return {b, a};
}

math::vec4f ld_sampler_t::get_3d()
{
    const std::uint64_t i = m_used_3d++;
    const std::uint64_t n = m_core->single_count_3d;
    const std::uint64_t k = current_group();
    if (i < n && k < m_core->sample_count)
        return m_core->single_3d[k * n + i];
    const float a = m_rng.next_float();
    const float b = m_rng.next_float();
    const float c = m_rng.next_float();
    return {c, b, a, a};
}

const math::vec2f* ld_sampler_t::get_filter_offsets() { return m_core->filter_offsets.data(); }
const math::vec2f* ld_sampler_t::get_lens_samples() { return m_core->lens_pattern.data(); }
const float* ld_sampler_t::get_time_samples() { return m_core->time_pattern.data(); }

const float* ld_sampler_t::get_1d_array(std::uint64_t handle)
{
    const auto& table = m_core->arrays_1d[handle];
    return table.empty() ? nullptr : table.data() + current_group() * m_core->array_sizes_1d[handle];
}

const math::vec2f* ld_sampler_t::get_2d_array(std::uint64_t handle)
{
    const auto& table = m_core->arrays_2d[handle];
    return table.empty() ? nullptr : table.data() + current_group() * m_core->array_sizes_2d[handle];
}

const math::vec4f* ld_sampler_t::get_3d_array(std::uint64_t handle)
{
    const auto& table = m_core->arrays_3d[handle];
    return table.empty() ? nullptr : table.data() + current_group() * m_core->array_sizes_3d[handle];
}

std::uint64_t ld_sampler_t::single_1d_count() const { return m_core->single_count_1d; }
std::uint64_t ld_sampler_t::single_2d_count() const { return m_core->single_count_2d; }
std::uint64_t ld_sampler_t::single_3d_count() const { return m_core->single_count_3d; }

} // namespace VORTA_NS
