#include "scenix/import.h"

#include "child_names.h"
#include "import_scope.h"

#include "scenix/anim_channel.h"
#include "scenix/import_process.h"
#include "scenix/jpeg.h"
#include "scenix/model_asset.h"
#include "scenix/model_texture_path.h"
#include "scenix/params.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace scenix {

namespace {

using namespace params;

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason)
{
    throw std::runtime_error("Import failed: " + file.string() + " could not be imported: " + reason);
}

matrix_t to_matrix(const std::array<float, 16>& m)
{
    matrix_t r; // the model's matrices are row-major with the translation in the fourth column
    for (int c = 0; c < 4; ++c)
        r.c[c] = {m[c], m[4 + c], m[8 + c], m[12 + c]};
    return r;
}

math::vec3f to_vec(const model_io::vec3& v) { return {v[0], v[1], v[2]}; }

std::string name_or(const std::string& name, const char* fallback) { return name.empty() ? std::string(fallback) : name; }

template <class T>
const T* find_value(const any_map& m, const plexo::ustring& key)
{
    const auto it = m.find(key);
    return it == m.end() ? nullptr : boost::any_cast<T>(&it->second);
}

std::string text_value(const any_map& m, const plexo::ustring& key)
{
    if (const auto* s = find_value<std::string>(m, key))
        return *s;
    if (const auto* u = find_value<plexo::ustring>(m, key))
        return u->string();
    return {};
}

// The names a model's paths may hold together. Real models stay far below it: the deepest
// rigs (assimp keeps each FBX pivot as a nested node, so a few hundred levels) have few
// nodes, and large models hold well under one name per byte of their file. A small file of
// deeply nested nodes holds millions per kilobyte, and about 25 bytes of memory each.
std::uint64_t path_names_budget(std::uint64_t file_bytes)
{
    return std::max<std::uint64_t>(std::uint64_t(1) << 23, 4 * std::min<std::uint64_t>(file_bytes, std::uint64_t(1) << 60));
}

// One mesh of the model as a mesh node; null for a mesh left without faces.
plexo::iptr<i_geometry_t> convert_mesh(const model_io::mesh_t& mesh)
{
    if (mesh.indices.empty())
        return nullptr;
    std::vector<math::vec3fa> positions, normals;
    positions.reserve(mesh.positions.size());
    for (const auto& p : mesh.positions)
        positions.push_back(to_vec(p));
    normals.reserve(mesh.normals.size());
    for (const auto& n : mesh.normals)
        normals.push_back(to_vec(n));
    std::vector<std::vector<math::vec4f>> uv_sets, colour_sets;
    for (const auto& set : mesh.uv_sets) {
        auto& out = uv_sets.emplace_back();
        out.reserve(set.size());
        for (const auto& t : set)
            out.push_back({t[0], t[1], t[2], 0.f});
    }
    for (const auto& set : mesh.colour_sets) {
        auto& out = colour_sets.emplace_back();
        out.reserve(set.size());
        for (const auto& c : set)
            out.push_back({c[0], c[1], c[2], c[3]});
    }
    std::vector<std::uint32_t> indices = mesh.indices;
    std::vector<std::uint32_t> face_ids(indices.size() / (mesh.quads ? 4 : 3), mesh.material);
    any_map p{{_name_, name_or(mesh.name, "Mesh")}, {_primitive_type_, mesh.quads ? _quad_ : _triangle_}};
    return create_mesh(plexo::make_uany_map(std::move(p)), std::move(positions), std::move(normals), std::move(indices), std::move(uv_sets),
                       std::move(colour_sets), std::move(face_ids));
}

// Builds the asset from the model the importer sent.
class builder_t {
public:
    builder_t(const model_io::model_t& model, std::filesystem::path file, const import_progress_t& progress, const std::vector<any_map>& overrides)
        : m_model(model), m_file(std::move(file)), m_progress(progress), m_overrides(overrides)
    {
    }

    plexo::iptr<i_asset_t> build()
    {
        index_cameras_and_lights();
        check_nesting();
        any_map asset_params{{_name_, m_file.stem().string()}, {_file_path_, plexo::ustring(m_file.string())}};
        make_items();
        // The instances reach embedded items through this asset, and the cameras are marked
        // as the model's by it; the model asset below holds them all, so they must not hold
        // it in turn.
        m_items_asset = create_asset(plexo::make_uany_map(asset_params), {}, m_items, false);
        make_materials();
        make_meshes();
        add_nodes();
        report(1.f, "Building Scene");
        if (m_instances == 0)
            fail(m_file, "the file holds no usable geometry");
        return create_asset(plexo::make_uany_map(std::move(asset_params)), std::move(m_nodes), std::move(m_items), true);
    }

private:
    // Called for every mesh and node. A large model would flood the dialog with reports, so
    // they go out when the stage changes, at the end and otherwise every tenth of a second:
    // often enough that a cancel acts at once.
    void report(float fraction, const char* text)
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_reported_text == text && fraction < 1.f && now - m_reported_at < std::chrono::milliseconds(100))
            return;
        m_reported_text = text;
        m_reported_at = now;
        if (m_progress && !m_progress(0.8f + 0.2f * fraction, _Tr(text)))
            fail(m_file, "cancelled");
    }

    // Every path spells out all the node's ancestors, in the asset and again in the scene, so
    // a hierarchy takes memory in the sum of its nodes' depths. Refused before anything is
    // built when that sum is beyond what the file's size allows.
    void check_nesting() const
    {
        std::vector<std::uint32_t> depth(m_model.nodes.size());
        std::uint64_t names = 0;
        std::uint32_t deepest = 0;
        for (std::size_t i = 0; i < depth.size(); ++i) {
            const auto& node = m_model.nodes[i];
            depth[i] = node.parent < 0 ? 1 : depth[std::size_t(node.parent)] + 1;
            const std::uint64_t leaves = node.meshes.size() + m_cameras.count(node.name) + m_lights.count(node.name);
            names += depth[i] + leaves * (depth[i] + 1);
            deepest = std::max(deepest, depth[i] + (leaves > 0 ? 1 : 0));
        }
        std::error_code ec;
        const std::uint64_t bytes = std::filesystem::file_size(m_file, ec);
        const std::uint64_t budget = path_names_budget(ec ? 0 : bytes);
        if (names > budget)
            fail(m_file, "its hierarchy is " + std::to_string(deepest) + " levels deep: the paths of its nodes would hold " +
                             std::to_string(names) + " names, more than the " + std::to_string(budget) + " a model file of " +
                             std::to_string(ec ? 0 : bytes) + " bytes may have");
    }

    plexo::ustring item_key(const std::string& reference) const { return plexo::ustring(m_file.string() + "|" + reference); }

    // Embedded textures as JPEG items; raw pixels are compressed here.
    void make_items()
    {
        for (const auto& tex : m_model.textures) {
            if (!tex.jpeg.empty()) {
                add_item("*" + std::to_string(tex.index), blob_t(tex.jpeg.begin(), tex.jpeg.end()));
                continue;
            }
            if (tex.width > unsigned(jpeg_max_side) || tex.height > unsigned(jpeg_max_side))
                continue;
            add_item("*" + std::to_string(tex.index), jpeg_compress({int(tex.width), int(tex.height)}, 3, tex.rgb.data()));
        }
    }

    void add_item(const std::string& reference, const blob_t& data)
    {
        const plexo::ustring key = item_key(reference);
        m_items[key] = create_item_node(plexo::make_uany_map({{_file_name_, key}, {_data_, data}}));
    }

    // A texture entry for a material's reference; null when an embedded texture could not
    // be kept.
    std::optional<any_map> texture(const model_io::texture_ref_t& reference)
    {
        // A file of the model's own: found where the model lies, so that it renders from
        // any project and keeps rendering when the project is saved elsewhere.
        if (reference.embedded < 0)
            return make_image_texture(model_texture_path(m_file.parent_path(), reference.path));
        const plexo::ustring key = item_key("*" + std::to_string(reference.embedded));
        if (!m_items.count(key))
            return std::nullopt;
        any_map entry = make_image_texture(key.string());
        entry.emplace(_file_name_, key);
        return entry;
    }

    void set_texture_param(const std::optional<model_io::texture_ref_t>& reference, any_map& side, const plexo::ustring& key, bool normal_map)
    {
        if (!reference)
            return;
        auto entry = texture(*reference);
        if (!entry)
            return;
        if (normal_map)
            side[key] = any_map{{_type_, boost::any(_normal_mapping_)}, {_normal_, boost::any(*entry)}};
        else
            side[key] = *entry;
    }

    any_map convert_material(const model_io::material_t& m)
    {
        any_map material = make_default_material(_principled_);
        any_map side = boost::any_cast<any_map>(material[_front_]);
        if (m.basecolor)
            side[_basecolor_] = to_vec(*m.basecolor);
        if (m.metallic)
            side[_metallic_] = *m.metallic;
        if (m.roughness)
            side[_roughness_] = *m.roughness;
        if (m.opacity)
            side[_opacity_] = *m.opacity;
        if (m.emission_colour) {
            side[_emission_] = any_map{{_type_, _hemi_}};
            side[_emission_color_] = to_vec(*m.emission_colour);
            side[_emission_power_] = m.emission_intensity;
        }
        set_texture_param(m.basecolor_texture, side, _basecolor_, false);
        set_texture_param(m.normal_texture, side, _normal_, true);
        set_texture_param(m.opacity_texture, side, _opacity_, false);
        material[_front_] = side;
        material[_back_] = side;
        material[_two_sided_] = m.two_sided;
        material[_name_] = m.name;
        return material;
    }

    void apply_material_overrides(any_map& material) const
    {
        const std::string name = text_value(material, _name_);
        for (const auto& o : m_overrides) {
            const auto* type = find_value<plexo::ustring>(o, _type_);
            const auto* param = find_value<plexo::ustring>(o, _param_);
            if (!type || !param)
                continue;
            const std::string wanted = text_value(o, _material_name_);
            if (*type != _material_auto_param_ && !wanted.empty() && wanted != name)
                continue;
            for (const auto& side_key : {_front_, _back_}) {
                auto* side = boost::any_cast<any_map>(&material[side_key]);
                if (!side)
                    continue;
                if (*type == _material_param_) {
                    if (const std::string path = text_value(o, _file_path_); !path.empty())
                        (*side)[*param] = make_image_texture(path);
                    else if (const auto it = o.find(_scale_); it != o.end())
                        (*side)[*param] = it->second;
                } else if (*type == _remove_material_param_) {
                    side->erase(*param);
                } else if (*type == _reset_material_tex_scale_) {
                    if (auto* tex = find_map(*side, *param))
                        tex->erase(_scale_);
                } else if (*type == _material_auto_param_) {
                    auto_param(*side, *param, text_value(o, _suffix_));
                }
            }
        }
    }

    static any_map* find_map(any_map& m, const plexo::ustring& key)
    {
        const auto it = m.find(key);
        return it == m.end() ? nullptr : boost::any_cast<any_map>(&it->second);
    }

    void auto_param(any_map& side, const plexo::ustring& param, const std::string& suffix) const
    {
        std::string base;
        if (suffix.empty() || !get_texture_path(side, _basecolor_, base))
            return;
        const std::filesystem::path colour(base);
        const auto candidate = colour.parent_path() / (colour.stem().string() + suffix + colour.extension().string());
        std::error_code ec;
        const auto on_disk = candidate.is_absolute() ? candidate : m_file.parent_path() / candidate;
        if (std::filesystem::exists(on_disk, ec))
            side[param] = make_image_texture(candidate.string());
    }

    void make_materials()
    {
        for (const auto& m : m_model.materials) {
            any_map material = convert_material(m);
            apply_material_overrides(material);
            m_materials.push_back(plexo::make_uany_map(std::move(material)));
        }
    }

    void make_meshes()
    {
        const std::size_t n = m_model.meshes.size();
        for (std::size_t i = 0; i < n; ++i) {
            m_meshes.push_back(convert_mesh(m_model.meshes[i]));
            report(0.5f * float(i + 1) / float(n), "Building Meshes");
        }
    }

    void index_cameras_and_lights()
    {
        for (const auto& c : m_model.cameras)
            m_cameras.emplace(c.name, &c);
        for (const auto& l : m_model.lights)
            m_lights.emplace(l.name, &l);
    }

    matrix_t root_placement() const
    {
        matrix_t m;
        for (const auto& o : m_overrides) {
            const auto* type = find_value<plexo::ustring>(o, _type_);
            if (type && *type == _rotation_)
                if (const auto* r = find_value<math::vec3f>(o, _rotation_))
                    m = srt_matrix({1.f, 1.f, 1.f}, *r, {0.f, 0.f, 0.f}) * m;
            if (type && *type == _unit_scale_)
                if (const auto* f = find_value<float>(o, _factor_); f && std::isfinite(*f) && *f > 0.f)
                    m = srt_matrix({*f, *f, *f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}) * m;
        }
        return m;
    }

    any_map camera_params(const model_io::camera_t& cam) const
    {
        return {{_name_, name_or(cam.name, "Camera")},
                {_type_, _perspective_},
                {_fov_, cam.vertical_fov},
                {_lens_radius_, 0.f},
                {_focal_distance_, 1.f},
                {_center_, math::vec2f{0.f, 0.f}},
                {_scale_, 1.f}};
    }

    // The nodes come parents first, so one pass in order builds the tree (no recursion: the
    // depth is bounded only by check_nesting).
    void add_nodes()
    {
        const std::size_t n = m_model.nodes.size();
        m_placed.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            report(0.5f + 0.5f * float(i) / float(n), "Building Scene");
            const auto& node = m_model.nodes[i];
            const std::size_t parent = node.parent < 0 ? no_parent : std::size_t(node.parent);
            m_placed.push_back({parent, m_names.claim(names_slot(parent), plexo::ustring(name_or(node.name, "Node")))});
            add_node(node, i, node.parent < 0 ? root_placement() : matrix_t{});
        }
    }

    // The node's path, spelt out from its ancestors: each node keeps only its own name, as
    // whole paths per node would take memory in the square of the depth.
    path_t path_of(std::size_t index) const
    {
        path_t path;
        for (std::size_t at = index; at != no_parent; at = m_placed[at].parent)
            path.push_back(m_placed[at].name);
        std::reverse(path.begin(), path.end());
        return path;
    }

    // The slot of a parent's children among m_names: one for the top level, one per node.
    static std::size_t names_slot(std::size_t parent) { return parent == no_parent ? 0 : parent + 1; }

    path_t child_of(std::size_t index, const path_t& path, const std::string& name)
    {
        return child_path(path, m_names.claim(names_slot(index), plexo::ustring(name)));
    }

    void add_node(const model_io::node_t& node, std::size_t index, const matrix_t& placement)
    {
        const path_t path = path_of(index);
        matrix_t local = placement * to_matrix(node.matrix);
        const auto cam = m_cameras.find(node.name);
        const model_io::camera_t* camera = cam == m_cameras.end() ? nullptr : cam->second;
        const auto li = m_lights.find(node.name);
        const model_io::light_t* light = li == m_lights.end() ? nullptr : li->second;
        if (camera) {
            // The holder carries the camera's own placement within its node. A file's
            // look-at may give an up that is not square to the view (assimp keeps it in the
            // node's matrix as it is): the holder is squared, keeping the eye and the view
            // direction, so the picture is not sheared (unless geometry hangs there too).
            local = local * lookat_matrix(to_vec(camera->eye), to_vec(camera->target), to_vec(camera->up));
            if (node.meshes.empty()) {
                const camera_view_t view = matrix_to_view(local);
                local = lookat_matrix(view.eye, view.target, view.up);
            }
        }
        else if (light)
            local = local * translation_matrix(to_vec(light->position));
        any_map transform{{_xform_type_, _matrix_}, {_matrix_, local}};
        m_nodes[path] = create_transform_node(plexo::make_uany_map(std::move(transform)), !node.meshes.empty(), camera != nullptr, light != nullptr);

        for (const unsigned mi : node.meshes) {
            if (mi >= m_meshes.size() || !m_meshes[mi])
                continue;
            const model_io::mesh_t& mesh = m_model.meshes[mi];
            const std::string name = name_or(mesh.name, "Mesh");
            const map_ptr material = mesh.material < m_materials.size() ? m_materials[mesh.material] : nullptr;
            m_nodes[child_of(index, path, name)] =
                create_geometry_instance_node(plexo::make_uany_map({{_name_, name}}), m_meshes[mi], material, m_items_asset);
            ++m_instances;
        }
        if (camera)
            m_nodes[child_of(index, path, name_or(camera->name, "Camera"))] = create_camera_node(plexo::make_uany_map(camera_params(*camera)), m_items_asset);
        if (light) {
            const auto& c = light->colour;
            any_map lp{{_name_, name_or(light->name, "Light")}, {_type_, _point_}, {_emission_color_, math::vec3f{c[0], c[1], c[2]}}};
            m_nodes[child_of(index, path, name_or(light->name, "Light"))] = create_light_node(plexo::make_uany_map(std::move(lp)));
        }
    }

    // Where each node of the model went: its parent's index and the name it was given.
    struct placed_t {
        std::size_t parent;
        plexo::ustring name;
    };
    static constexpr std::size_t no_parent = std::size_t(-1);

    const model_io::model_t& m_model;
    std::filesystem::path m_file;
    const import_progress_t& m_progress;
    const std::vector<any_map>& m_overrides;
    std::map<plexo::ustring, plexo::iptr<i_node_t>> m_items;
    plexo::iptr<i_asset_t> m_items_asset;
    std::vector<map_ptr> m_materials;
    std::vector<plexo::iptr<i_geometry_t>> m_meshes;
    std::map<std::string, const model_io::camera_t*> m_cameras;
    std::map<std::string, const model_io::light_t*> m_lights;
    std::map<path_t, plexo::iptr<i_node_t>> m_nodes;
    std::vector<placed_t> m_placed;
    detail::child_names_t m_names;
    std::size_t m_instances = 0;
    std::string_view m_reported_text;
    std::chrono::steady_clock::time_point m_reported_at;
};

std::mutex g_limits_mutex;
std::optional<import_limits_t> g_limits;

} // namespace

// A build with AddressSanitizer or ThreadSanitizer reserves terabytes of address space for
// its shadow memory before main: under any address-space limit the importer would die at
// start-up, so such builds limit only processor time and output.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool address_space_limit_usable = false;
#else
constexpr bool address_space_limit_usable = true;
#endif

import_limits_t default_import_limits()
{
    const auto pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    const std::uint64_t memory = pages > 0 && page > 0 ? std::uint64_t(pages) * std::uint64_t(page) : 0;
    const std::uint64_t address_space =
        address_space_limit_usable ? std::max<std::uint64_t>(memory / 2, std::uint64_t(2) << 30) : 0;
    return {address_space, 600, std::uint64_t(4) << 30};
}

void set_import_limits(const import_limits_t& limits)
{
    std::lock_guard lock(g_limits_mutex);
    g_limits = limits;
}

import_limits_t import_limits()
{
    std::lock_guard lock(g_limits_mutex);
    return g_limits ? *g_limits : default_import_limits();
}

plexo::iptr<i_asset_t> build_model_asset(const model_io::model_t& model, const std::filesystem::path& file, const import_progress_t& progress,
                                         const std::vector<any_map>& overrides)
{
    return builder_t(model, file, progress, overrides).build();
}

plexo::iptr<i_asset_t> load_model(const std::filesystem::path& file, const import_progress_t& progress, std::uint64_t& count,
                                  const std::vector<any_map>& overrides)
{
    count = 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        fail(file, "no such file");
    // While the import machinery is stopped from outside (at exit), the import cancels.
    detail::import_scope_t scope;
    const import_progress_t guarded = [&](float fraction, const std::string& text) {
        return !scope.stopped() && (!progress || progress(fraction, text));
    };
    model_io::model_t model;
    try {
        model = run_importer(importer_program(), file, guarded, import_limits());
    } catch (const import_error& e) {
        fail(file, e.what());
    }
    return build_model_asset(model, file, guarded, overrides);
}

plexo::iptr<i_asset_t> import_asset(const plexo::iptr<i_scenix_t>&, const std::filesystem::path& file, const import_progress_t& progress,
                                    std::uint64_t& count, const std::vector<any_map>& overrides, std::string* reason)
{
    try {
        return load_model(file, progress, count, overrides);
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        if (reason)
            *reason = e.what();
        return nullptr;
    }
}

} // namespace scenix
