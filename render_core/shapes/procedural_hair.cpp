/*
 * Grows hair procedurally: generate() reads the node's parameters, collects surfaces from a linked
 * scene graph, places roots by area and density, puts them in Morton order, and grows one strand
 * per root into the curve arrays. build() runs generate() and, when any strand grew, makes the
 * Embree geometry through the base class. All random draws come from one generator seeded from the
 * node and taken in a fixed order, roots first and then strands in sorted order, so any change in
 * that order changes the hair. Images are resolved through the callback, and a failed lookup falls
 * back to null.
 */
#include "shapes/procedural_hair.h"

#include "params/param_access.h"
#include "sampling/regular_distribution_1d.h"
#include "shapes/hair_image_lookup.h"
#include "shapes/morton.h"

#include "scenix/ids.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace VORTA_NS {

namespace {

namespace sp = scenix::params;
using simd::float4;

// The surfaces to grow on: one area sampler per samplable geometry instance, in the order
// of the graph's path index, and the world box of every geometry instance.
struct surfaces_t {
    // Parallel with areas: areas[i] is the area of samplers[i], and the two are always pushed
    // together.
    std::vector<std::shared_ptr<scenix::surface_sampler_t>> samplers;
    std::vector<float> areas;
    scenix::box_t box;
};

surfaces_t collect_surfaces(const i_any_map_ptr_t& params)
{
    surfaces_t s;
    plexo::iptr<plexo::i_unknown_t> object;
    // Each missing link returns an empty result; no roots are then placed and the centre is the
    // origin.
    if (!try_get_param(params, sp::_surfaces_, object))
        return s;
    auto graph = plexo::iptr<scenix::i_scenix_t>::query(object, scenix::iid_scenix);
    if (!graph)
        return s;
    const auto index = graph->get_path_nodes();
    if (!index)
        return s;
    for (const auto& path_node : *index) {
        auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(path_node->get_node(),
                                                                          scenix::iid_geometry_instance);
        if (!instance)
            continue;
        const plexo::iptr<scenix::i_geometry_t> geometry = instance->get_geometry();
        if (!geometry)
            continue;
        const scenix::matrix_t world = path_node->get_world_matrix();
        if (auto samplable = plexo::iptr<scenix::i_surface_samplable_t>::query(geometry,
                                                                               scenix::iid_surface_samplable)) {
            if (auto sampler = samplable->make_sampler(world)) {
                s.areas.push_back(sampler->area());
                s.samplers.push_back(std::move(sampler));
            }
        }
        // Every instance that has a geometry extends the box, including those without a sampler.
        s.box.extend(scenix::transform_box(world, geometry->get_bounds()));
    }
    return s;
}

// The strands are written relative to the surfaces' centre (the origin without surfaces).
float4 centre_of(const scenix::box_t& box)
{
    if (box.empty())
        return float4(0.0f);
    // A box from (0, 0, 0) to (2, 4, 6) gives the centre (1, 2, 3).
    return float4((box.min[0] + box.max[0]) * 0.5f, (box.min[1] + box.max[1]) * 0.5f, (box.min[2] + box.max[2]) * 0.5f,
                  0.0f);
}

// The sampler whose cumulative area first reaches u: (the smallest i with cdf[i] ≥ u) − 1,
// clamped to the samplers.
std::size_t pick_surface(const regular_distribution_1d& areas, float u)
{
    const float* cdf = areas.cdf();
    const int n = areas.count();
    // Over the n + 1 entries: with cdf = {0, 0.25, 1}, u = 0.1 finds index 1 and picks 0; u = 0.5
    // finds 2 and picks 1.
    const std::ptrdiff_t i = std::lower_bound(cdf, cdf + n + 1, u) - cdf;
    // The clamp covers u at or below cdf[0] (index 0 → −1) and u beyond the last entry (index n +
    // 1).
    return std::size_t(std::clamp<std::ptrdiff_t>(i - 1, 0, n - 1));
}

// `count` candidates, each drawn as (surface, then a point on it) and kept when a fifth draw
// passes the density image. A rejected candidate leaves only its five draws behind.
std::vector<hair_root_t> place_roots(const surfaces_t& surfaces, int count, const i_image_t* density,
                                     hair_random_t& random)
{
    std::vector<hair_root_t> roots;
    // Without samplers no draws are taken, so the strands start from the seed's initial state.
    if (surfaces.samplers.empty())
        return roots;
    const regular_distribution_1d areas(surfaces.areas);
    for (int c = 0; c < count; ++c) {
        // Fixed draw order: u1 chooses the surface, u2 to u4 the point, and u5 the density test.
        const float u1 = random.next_float();
        const std::size_t k = pick_surface(areas, u1);
        const float u2 = random.next_float(), u3 = random.next_float(), u4 = random.next_float();
        const scenix::surface_sample_t sample = surfaces.samplers[k]->sample(u4, scenix::math::vec2f(u3, u2));
        const float d = sample_image_gray(density, sample.uv[0], sample.uv[1]);
        const double u5 = random.next();
        // A density of 1 or more always passes; a NaN density always fails.
        if (!(u5 <= double(d)))
            continue;
        hair_root_t root;
        root.position = float4(sample.position[0], sample.position[1], sample.position[2], sample.position[3]);
        root.normal = float4(sample.normal[0], sample.normal[1], sample.normal[2], sample.normal[3]);
        root.uv[0] = sample.uv[0];
        root.uv[1] = sample.uv[1];
        roots.push_back(root);
    }
    return roots;
}

// Neighbouring roots next to each other (and so their curves in the arrays). Roots with
// equal keys keep the order they were drawn in.
void sort_by_morton_key(std::vector<hair_root_t>& roots)
{
    // Each key is paired with its index; because std::sort on pairs also compares the index, equal
    // keys keep their draw order.
    std::vector<std::pair<std::uint64_t, std::size_t>> keys(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const float4& p = roots[i].position;
        // morton_key truncates to the integer grid, so roots in the same unit cell get equal keys.
        keys[i] = {morton_key(p.x(), p[1], p[2]), i};
    }
    std::sort(keys.begin(), keys.end());
    std::vector<hair_root_t> sorted;
    sorted.reserve(roots.size());
    for (const auto& k : keys)
        sorted.push_back(roots[k.second]);
    roots = std::move(sorted);
}

// `_hair_flat_`, `_hair_blade_`, `_hair_round_` as Catmull-Rom curve names; flat for
// anything else.
plexo::ustring curve_type_of(const plexo::ustring& hair_type)
{
    // Blades use normal-oriented curves; read_strand_params makes the same test, so normals are
    // written exactly for them.
    if (hair_type == sp::_hair_blade_)
        return sp::_catmull_rom_normal_oriented_;
    if (hair_type == sp::_hair_round_)
        return sp::_catmull_rom_round_;
    return sp::_catmull_rom_flat_;
}

template <class T>
T param_or(const i_any_map_ptr_t& params, const plexo::ustring& key, T fallback)
{
    // try_get_param leaves fallback unchanged when the key is absent, so the default is returned.
    try_get_param(params, key, fallback);
    return fallback;
}

strand_params_t read_strand_params(const i_any_map_ptr_t& params, int segment_count, const plexo::ustring& hair_type)
{
    strand_params_t s;
    s.segment_count = segment_count;
    s.blade = hair_type == sp::_hair_blade_;
    s.length = param_or(params, sp::_length_, 0.2f);
    s.start_radius = param_or(params, sp::_start_radius_, 0.01f);
    s.end_radius = param_or(params, sp::_end_radius_, 0.01f);
    s.direction_fuzziness = param_or(params, sp::_direction_fuzziness_, 0.1f);
    s.length_fuzziness = param_or(params, sp::_length_fuzziness_, 0.1f);
    s.dir_align = param_or(params, sp::_dir_align_, sp::_pos_normal_);
    s.gravity = param_or(params, sp::_gravity_, 0.1f);
    return s;
}

} // namespace

void procedural_hair_t::create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                               const plexo::iptr<plexo::i_unknown_t>& filter_source, hair_image_source_t images)
{
    out = plexo::iptr<i_shape_t>(new procedural_hair_t(node, filter_source, std::move(images)));
}

procedural_hair_t::procedural_hair_t(const plexo::iptr<plexo::i_unknown_t>& node,
                                     const plexo::iptr<plexo::i_unknown_t>& filter_source, hair_image_source_t images)
    : hair_base_t(filter_source),
      m_node(plexo::iptr<scenix::i_procedural_hair_t>::query(node, scenix::iid_procedural_hair)),
      m_images(std::move(images))
{
    // A node of the wrong kind throws, and no shape is created.
    if (!m_node)
        throw std::invalid_argument("procedural_hair_t: the node is not a procedural hair node");
    std::cout << "Hair Size: " << m_memory_size << std::endl;
}

procedural_hair_t::~procedural_hair_t()
{
    // The Embree geometry is released before the references it may depend on are dropped.
    release_geometry();
    m_filter_source.reset();
    m_node.reset();
}

plexo::iptr<i_image_t> procedural_hair_t::image_of(const plexo::any_map& params, const plexo::ustring& key) const
{
    // Without a callback every image is null, and the lookups use their defaults.
    if (!m_images)
        return {};
    plexo::any_map sub;
    // A missing key leaves sub empty; the callback's throw is then caught below.
    try_get_param(params, key, sub);
    try {
        return m_images(sub);
    } catch (...) {
        // No `_file_path_`, an unreadable file: the lookups use their defaults.
        return {};
    }
}

void procedural_hair_t::generate()
{
    // Cleared first so that a repeated generate() replaces the previous hair instead of appending
    // to it.
    m_arrays.clear();
    m_roots.clear();
    m_memory_size = 0;

    const i_any_map_ptr_t params = scenix::node_params(m_node);
    const surfaces_t surfaces = collect_surfaces(params);
    const float4 centre = centre_of(surfaces.box);

    const int hair_count = param_or(params, sp::_hair_count_, 1);
    // A fresh generator on each call (seed 17 by default), so rebuilding with equal parameters
    // gives identical hair.
    hair_random_t random(param_or(params, sp::_random_seed_, 17));
    const int segment_count = param_or(params, sp::_segment_count_, 5);
    const plexo::ustring hair_type = param_or(params, sp::_hair_type_, plexo::ustring());
    strand_params_t strand = read_strand_params(params, segment_count, hair_type);

    const plexo::any_map no_params;
    // Null parameters are read as an empty map, so no images are found.
    const plexo::any_map& values = params ? params->get() : no_params;
    const plexo::iptr<i_image_t> density = image_of(values, sp::_hair_density_);
    const plexo::iptr<i_image_t> length_scale = image_of(values, sp::_hair_length_scale_);
    const plexo::iptr<i_image_t> direction = image_of(values, sp::_hair_dir_);

    m_roots = place_roots(surfaces, hair_count, density.get(), random);
    // Sorted before growth, so the strands are written, and take their random draws, in Morton
    // order.
    sort_by_morton_key(m_roots);

    m_curve_type = curve_type_of(hair_type);
    // Defaults to the negative z axis.
    strand.gravity_dir = param_or(params, sp::_gravity_dir_, sp::_neg_z_axis_);
    const strand_images_t images{length_scale.get(), direction.get()};
    // Each root appends one strand, or nothing when grow_strand() rejects it (no segments or a
    // non-positive length).
    for (const hair_root_t& root : m_roots)
        grow_strand(root, strand, images, centre, random, m_arrays);

    m_memory_size = curve_memory_size(m_arrays.ref());
    std::cout << "Procedural Hair Size: " << m_memory_size << std::endl;
}

void procedural_hair_t::build(i_device_t& device)
{
    // Released first so that a build that fails or grows nothing leaves no stale geometry.
    release_geometry();
    try {
        generate();
        if (m_arrays.vertices.empty() || m_arrays.indices.empty())
            return;
        // The default mask −1 converts to a uint32 with every bit set.
        make_geometry(device.get_rtc_device(),
                      std::uint32_t(param_or(scenix::node_params(m_node), sp::_geometry_mask_, -1)));
    } catch (const std::bad_alloc&) {
        // Out of memory while growing or building: the scene renders without this hair.
        m_arrays.release();
        m_roots.clear();
        m_memory_size = 0;
        install_empty_geometry(device);
    }
}

} // namespace VORTA_NS
