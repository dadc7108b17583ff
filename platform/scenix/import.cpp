#include "scenix/import.h"

#include "scenix/jpeg.h"
#include "scenix/params.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cmath>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>

namespace scenix {

namespace {

using namespace params;

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason)
{
    throw std::runtime_error("Import failed: " + file.string() + ": " + reason);
}

// Reading takes the first 80 % of the progress range, building the scene the rest.
class progress_handler_t final : public Assimp::ProgressHandler {
public:
    progress_handler_t(const import_progress_t& progress, bool& cancelled) : m_progress(progress), m_cancelled(cancelled) {}
    bool Update(float fraction) override
    {
        if (!m_progress || m_cancelled)
            return !m_cancelled;
        const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.f, 1.f) : 0.f;
        m_cancelled = !m_progress(0.8f * f, _Tr("Reading File"));
        return !m_cancelled;
    }

private:
    const import_progress_t& m_progress;
    bool& m_cancelled;
};

bool finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

matrix_t to_matrix(const aiMatrix4x4& m)
{
    matrix_t r; // aiMatrix4x4 is row-major with the translation in the fourth column
    r.c[0] = {m.a1, m.b1, m.c1, m.d1};
    r.c[1] = {m.a2, m.b2, m.c2, m.d2};
    r.c[2] = {m.a3, m.b3, m.c3, m.d3};
    r.c[3] = {m.a4, m.b4, m.c4, m.d4};
    return r;
}

math::vec3f to_vec(const aiVector3D& v) { return {v.x, v.y, v.z}; }

std::string name_or(const aiString& name, const char* fallback) { return name.length ? std::string(name.C_Str()) : std::string(fallback); }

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

// One mesh of the file as a mesh node: faces with a bad index or a corner that is not
// finite are dropped, quads stay quads when every face is one, other polygons become
// triangle fans, and only vertices that a kept face uses remain.
plexo::iptr<i_geometry_t> convert_mesh(const aiMesh& mesh, std::size_t& dropped_faces)
{
    const unsigned nv = mesh.mNumVertices;
    std::vector<std::vector<unsigned>> faces;
    faces.reserve(mesh.mNumFaces);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices < 3)
            continue; // points and lines carry no surface
        bool ok = face.mIndices != nullptr;
        for (unsigned k = 0; ok && k < face.mNumIndices; ++k)
            ok = face.mIndices[k] < nv && finite(mesh.mVertices[face.mIndices[k]]);
        if (!ok) {
            ++dropped_faces;
            continue;
        }
        faces.emplace_back(face.mIndices, face.mIndices + face.mNumIndices);
    }
    if (faces.empty())
        return nullptr;
    const bool quads = std::all_of(faces.begin(), faces.end(), [](const auto& f) { return f.size() == 4; });

    std::vector<std::uint32_t> remap(nv, UINT32_MAX);
    std::vector<unsigned> used;
    auto vertex = [&](unsigned v) {
        if (remap[v] == UINT32_MAX) {
            remap[v] = std::uint32_t(used.size());
            used.push_back(v);
        }
        return remap[v];
    };
    std::vector<std::uint32_t> indices, face_ids;
    for (const auto& f : faces) {
        if (quads) {
            for (unsigned v : f)
                indices.push_back(vertex(v));
            face_ids.push_back(mesh.mMaterialIndex);
            continue;
        }
        for (std::size_t k = 1; k + 1 < f.size(); ++k) {
            indices.insert(indices.end(), {vertex(f[0]), vertex(f[k]), vertex(f[k + 1])});
            face_ids.push_back(mesh.mMaterialIndex);
        }
    }

    std::vector<math::vec3fa> positions, normals;
    positions.reserve(used.size());
    for (unsigned v : used)
        positions.push_back(to_vec(mesh.mVertices[v]));
    if (mesh.mNormals && std::all_of(used.begin(), used.end(), [&](unsigned v) { return finite(mesh.mNormals[v]); })) {
        normals.reserve(used.size());
        for (unsigned v : used)
            normals.push_back(to_vec(mesh.mNormals[v]));
    }
    std::vector<std::vector<math::vec4f>> uv_sets, colour_sets;
    for (unsigned s = 0; s < AI_MAX_NUMBER_OF_TEXTURECOORDS && mesh.mTextureCoords[s]; ++s) {
        auto& set = uv_sets.emplace_back();
        set.reserve(used.size());
        for (unsigned v : used) {
            const aiVector3D& t = mesh.mTextureCoords[s][v];
            set.push_back(finite(t) ? math::vec4f{t.x, t.y, t.z, 0.f} : math::vec4f{});
        }
    }
    for (unsigned s = 0; s < AI_MAX_NUMBER_OF_COLOR_SETS && mesh.mColors[s]; ++s) {
        auto& set = colour_sets.emplace_back();
        set.reserve(used.size());
        for (unsigned v : used) {
            const aiColor4D& c = mesh.mColors[s][v];
            set.push_back({c.r, c.g, c.b, c.a});
        }
    }
    any_map p{{_name_, name_or(mesh.mName, "Mesh")}, {_primitive_type_, quads ? _quad_ : _triangle_}};
    return create_mesh(plexo::make_uany_map(std::move(p)), std::move(positions), std::move(normals), std::move(indices), std::move(uv_sets),
                       std::move(colour_sets), std::move(face_ids));
}

// Removes the faces that use a vertex whose position is not finite and zeroes such
// positions, in place, before assimp's own steps see them.
void drop_non_finite_faces(aiScene& scene)
{
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        std::vector<bool> bad(mesh.mNumVertices);
        bool any = false;
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            any |= bad[v] = !finite(mesh.mVertices[v]);
        if (!any)
            continue;
        std::vector<unsigned> kept;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (std::none_of(face.mIndices, face.mIndices + face.mNumIndices, [&](unsigned i) { return i < bad.size() && bad[i]; }))
                kept.push_back(f);
        }
        auto* faces = new aiFace[kept.size()];
        for (std::size_t k = 0; k < kept.size(); ++k) {
            aiFace& from = mesh.mFaces[kept[k]];
            std::swap(faces[k].mNumIndices, from.mNumIndices);
            std::swap(faces[k].mIndices, from.mIndices);
        }
        delete[] mesh.mFaces;
        mesh.mFaces = faces;
        mesh.mNumFaces = unsigned(kept.size());
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            if (bad[v])
                mesh.mVertices[v] = aiVector3D(0.f, 0.f, 0.f);
    }
}

// Builds the asset from a scene that assimp has read and validated.
class builder_t {
public:
    builder_t(const aiScene& scene, std::filesystem::path file, const import_progress_t& progress, const std::vector<any_map>& overrides)
        : m_scene(scene), m_file(std::move(file)), m_progress(progress), m_overrides(overrides)
    {
        std::string ext = m_file.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        m_gltf = ext == ".gltf" || ext == ".glb";
    }

    plexo::iptr<i_asset_t> build()
    {
        any_map asset_params{{_name_, m_file.stem().string()}, {_file_path_, plexo::ustring(m_file.string())}};
        make_items();
        // The instances reach embedded items through this asset; the model asset below
        // holds the instances, so they must not hold it in turn.
        m_items_asset = create_asset(plexo::make_uany_map(asset_params), {}, m_items, false);
        make_materials();
        make_meshes();
        index_cameras_and_lights();
        add_node(*m_scene.mRootNode, {}, root_placement());
        report(1.f, "Building Scene");
        if (m_instances == 0)
            fail(m_file, "the file holds no usable geometry");
        return create_asset(plexo::make_uany_map(std::move(asset_params)), std::move(m_nodes), std::move(m_items), true);
    }

private:
    void report(float fraction, const char* text)
    {
        if (m_progress && !m_progress(0.8f + 0.2f * fraction, _Tr(text)))
            fail(m_file, "cancelled");
    }

    plexo::ustring item_key(const std::string& reference) const { return plexo::ustring(m_file.string() + "|" + reference); }

    // Embedded textures as JPEG items; a compressed texture in another format is left out.
    void make_items()
    {
        for (unsigned t = 0; t < m_scene.mNumTextures; ++t) {
            const aiTexture& tex = *m_scene.mTextures[t];
            blob_t data;
            if (tex.mHeight == 0) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(tex.pcData);
                if (tex.mWidth < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
                    continue;
                data.assign(bytes, bytes + tex.mWidth);
            } else {
                if (tex.mWidth > unsigned(jpeg_max_side) || tex.mHeight > unsigned(jpeg_max_side))
                    continue;
                std::vector<std::uint8_t> rgb;
                rgb.reserve(std::size_t(tex.mWidth) * tex.mHeight * 3);
                for (std::size_t i = 0, n = std::size_t(tex.mWidth) * tex.mHeight; i < n; ++i)
                    rgb.insert(rgb.end(), {tex.pcData[i].r, tex.pcData[i].g, tex.pcData[i].b});
                data = jpeg_compress({int(tex.mWidth), int(tex.mHeight)}, 3, rgb.data());
            }
            add_item("*" + std::to_string(t), data);
        }
    }

    void add_item(const std::string& reference, const blob_t& data)
    {
        const plexo::ustring key = item_key(reference);
        m_items[key] = create_item_node(plexo::make_uany_map({{_file_name_, key}, {_data_, data}}));
    }

    // A texture entry for a file reference of the material; null when an embedded
    // texture could not be kept.
    std::optional<any_map> texture(const aiString& reference)
    {
        const std::string ref = reference.C_Str();
        if (const aiTexture* embedded = m_scene.GetEmbeddedTexture(ref.c_str())) {
            std::string item;
            for (unsigned t = 0; t < m_scene.mNumTextures; ++t)
                if (m_scene.mTextures[t] == embedded)
                    item = "*" + std::to_string(t);
            const plexo::ustring key = item_key(item);
            if (!m_items.count(key))
                return std::nullopt;
            any_map entry = make_image_texture(key.string());
            entry.emplace(_file_name_, key);
            return entry;
        }
        return make_image_texture(ref);
    }

    void set_texture_param(const aiMaterial& m, aiTextureType type, any_map& side, const plexo::ustring& key, bool normal_map)
    {
        aiString path;
        if (m.GetTextureCount(type) == 0 || m.GetTexture(type, 0, &path) != AI_SUCCESS)
            return;
        auto entry = texture(path);
        if (!entry)
            return;
        if (normal_map)
            side[key] = any_map{{_type_, boost::any(_normal_mapping_)}, {_normal_, boost::any(*entry)}};
        else
            side[key] = *entry;
    }

    any_map convert_material(const aiMaterial& m)
    {
        any_map material = make_default_material(_principled_);
        any_map side = boost::any_cast<any_map>(material[_front_]);
        aiColor4D c;
        if (m.Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS || m.Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
            side[_basecolor_] = math::vec3f{c.r, c.g, c.b};
        float f = 0.f;
        if (m.Get(AI_MATKEY_METALLIC_FACTOR, f) == AI_SUCCESS)
            side[_metallic_] = std::clamp(f, 0.f, 1.f);
        if (m.Get(AI_MATKEY_ROUGHNESS_FACTOR, f) == AI_SUCCESS)
            side[_roughness_] = std::clamp(f, 0.f, 1.f);
        else if (m.Get(AI_MATKEY_SHININESS, f) == AI_SUCCESS && f > 0.f)
            side[_roughness_] = std::sqrt(2.f / (f + 2.f)); // Blinn-Phong exponent to microfacet roughness
        if (m.Get(AI_MATKEY_OPACITY, f) == AI_SUCCESS)
            side[_opacity_] = std::clamp(f, 0.f, 1.f);
        aiColor3D e;
        if (m.Get(AI_MATKEY_COLOR_EMISSIVE, e) == AI_SUCCESS && (e.r > 0.f || e.g > 0.f || e.b > 0.f)) {
            float intensity = 1.f;
            m.Get(AI_MATKEY_EMISSIVE_INTENSITY, intensity);
            side[_emission_] = any_map{{_type_, _hemi_}};
            side[_emission_color_] = math::vec3f{e.r, e.g, e.b};
            side[_emission_power_] = intensity;
        }
        if (m.GetTextureCount(aiTextureType_BASE_COLOR) > 0)
            set_texture_param(m, aiTextureType_BASE_COLOR, side, _basecolor_, false);
        else
            set_texture_param(m, aiTextureType_DIFFUSE, side, _basecolor_, false);
        set_texture_param(m, aiTextureType_NORMALS, side, _normal_, true);
        set_texture_param(m, aiTextureType_OPACITY, side, _opacity_, false);
        int two_sided = 0;
        m.Get(AI_MATKEY_TWOSIDED, two_sided);
        material[_front_] = side;
        material[_back_] = side;
        material[_two_sided_] = two_sided != 0;
        aiString name;
        material[_name_] = m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS ? std::string(name.C_Str()) : std::string();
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
        for (unsigned i = 0; i < m_scene.mNumMaterials; ++i) {
            any_map material = convert_material(*m_scene.mMaterials[i]);
            apply_material_overrides(material);
            m_materials.push_back(plexo::make_uany_map(std::move(material)));
        }
    }

    void make_meshes()
    {
        for (unsigned i = 0; i < m_scene.mNumMeshes; ++i) {
            m_meshes.push_back(convert_mesh(*m_scene.mMeshes[i], m_dropped_faces));
            report(0.5f * float(i + 1) / float(m_scene.mNumMeshes), "Building Meshes");
        }
    }

    void index_cameras_and_lights()
    {
        for (unsigned i = 0; i < m_scene.mNumCameras; ++i)
            m_cameras.emplace(m_scene.mCameras[i]->mName.C_Str(), m_scene.mCameras[i]);
        for (unsigned i = 0; i < m_scene.mNumLights; ++i)
            if (m_scene.mLights[i]->mType == aiLightSource_POINT)
                m_lights.emplace(m_scene.mLights[i]->mName.C_Str(), m_scene.mLights[i]);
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

    path_t unique_child(const path_t& parent, const std::string& name)
    {
        auto& used = m_used_names[parent];
        plexo::ustring candidate(name);
        for (int n = 1; !used.insert(candidate).second; ++n)
            candidate = plexo::ustring(name + "-" + std::to_string(n));
        return child_path(parent, candidate);
    }

    // The vertical field of view in degrees. assimp gives half the horizontal angle, except
    // that its glTF reader stores the full vertical angle times the aspect ratio.
    float vertical_fov(const aiCamera& cam) const
    {
        const float h = cam.mHorizontalFOV > 0.f ? cam.mHorizontalFOV : 0.4f;
        if (m_gltf)
            return (cam.mAspect > 0.f ? h / cam.mAspect : h) * 57.29578f;
        const float half = cam.mAspect > 0.f ? std::atan(std::tan(h) / cam.mAspect) : h;
        return 2.f * half * 57.29578f;
    }

    any_map camera_params(const aiCamera& cam) const
    {
        return {{_name_, name_or(cam.mName, "Camera")},
                {_type_, _perspective_},
                {_fov_, vertical_fov(cam)},
                {_lens_radius_, 0.f},
                {_focal_distance_, 1.f},
                {_center_, math::vec2f{0.f, 0.f}},
                {_scale_, 1.f}};
    }

    void add_node(const aiNode& node, const path_t& parent, const matrix_t& placement)
    {
        const path_t path = unique_child(parent, name_or(node.mName, "Node"));
        matrix_t local = placement * to_matrix(node.mTransformation);
        const auto cam = m_cameras.find(node.mName.C_Str());
        const aiCamera* camera = cam == m_cameras.end() ? nullptr : cam->second;
        const auto li = m_lights.find(node.mName.C_Str());
        const aiLight* light = li == m_lights.end() ? nullptr : li->second;
        if (camera) { // the holder carries the camera's own placement within its node
            // assimp's glTF reader copies the node's translation into the camera: not twice.
            const aiVector3D eye = m_gltf ? aiVector3D() : camera->mPosition;
            local = local * lookat_matrix(to_vec(eye), to_vec(eye + camera->mLookAt), to_vec(camera->mUp));
        }
        else if (light)
            local = local * translation_matrix(to_vec(light->mPosition));
        any_map transform{{_xform_type_, _matrix_}, {_matrix_, local}};
        m_nodes[path] = create_transform_node(plexo::make_uany_map(std::move(transform)), node.mNumMeshes > 0, camera != nullptr, light != nullptr);

        for (unsigned k = 0; k < node.mNumMeshes; ++k) {
            const unsigned mi = node.mMeshes[k];
            if (mi >= m_meshes.size() || !m_meshes[mi])
                continue;
            const aiMesh& mesh = *m_scene.mMeshes[mi];
            const std::string name = name_or(mesh.mName, "Mesh");
            const map_ptr material = mesh.mMaterialIndex < m_materials.size() ? m_materials[mesh.mMaterialIndex] : nullptr;
            m_nodes[unique_child(path, name)] =
                create_geometry_instance_node(plexo::make_uany_map({{_name_, name}}), m_meshes[mi], material, m_items_asset);
            ++m_instances;
        }
        if (camera)
            m_nodes[unique_child(path, name_or(camera->mName, "Camera"))] = create_camera_node(plexo::make_uany_map(camera_params(*camera)));
        if (light) {
            const aiColor3D c = light->mColorDiffuse;
            any_map lp{{_name_, name_or(light->mName, "Light")}, {_type_, _point_}, {_emission_color_, math::vec3f{c.r, c.g, c.b}}};
            m_nodes[unique_child(path, name_or(light->mName, "Light"))] = create_light_node(plexo::make_uany_map(std::move(lp)));
        }
        for (unsigned k = 0; k < node.mNumChildren; ++k)
            if (node.mChildren[k])
                add_node(*node.mChildren[k], path, matrix_t{});
    }

    const aiScene& m_scene;
    std::filesystem::path m_file;
    const import_progress_t& m_progress;
    const std::vector<any_map>& m_overrides;
    std::map<plexo::ustring, plexo::iptr<i_node_t>> m_items;
    plexo::iptr<i_asset_t> m_items_asset;
    std::vector<map_ptr> m_materials;
    std::vector<plexo::iptr<i_geometry_t>> m_meshes;
    std::map<std::string, const aiCamera*> m_cameras;
    std::map<std::string, const aiLight*> m_lights;
    std::map<path_t, plexo::iptr<i_node_t>> m_nodes;
    std::map<path_t, std::set<plexo::ustring>> m_used_names;
    bool m_gltf = false;
    std::size_t m_instances = 0;
    std::size_t m_dropped_faces = 0;
};

} // namespace

plexo::iptr<i_asset_t> load_model(const std::filesystem::path& file, const import_progress_t& progress, std::uint64_t& count,
                                  const std::vector<any_map>& overrides)
{
    count = 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        fail(file, "no such file");
    bool cancelled = false;
    Assimp::Importer importer;
    importer.SetProgressHandler(new progress_handler_t(progress, cancelled)); // the importer owns it
    importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true); // degenerate faces go, not become lines
    // Reading validates the structure (indices in range); the data is then cleaned of
    // faces with corners that are not finite before any step merges or averages vertices.
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_ValidateDataStructure);
    if (cancelled)
        fail(file, "cancelled");
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        fail(file, importer.GetErrorString()[0] ? importer.GetErrorString() : "unreadable file");
    drop_non_finite_faces(const_cast<aiScene&>(*scene));
    scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals | aiProcess_SortByPType |
                                         aiProcess_FindDegenerates);
    if (cancelled)
        fail(file, "cancelled");
    if (!scene)
        fail(file, importer.GetErrorString()[0] ? importer.GetErrorString() : "unreadable file");
    return builder_t(*scene, file, progress, overrides).build();
}

plexo::iptr<i_asset_t> import_asset(const plexo::iptr<i_scenix_t>&, const std::filesystem::path& file, const import_progress_t& progress,
                                    std::uint64_t& count, const std::vector<any_map>& overrides)
{
    try {
        return load_model(file, progress, count, overrides);
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        return nullptr;
    }
}

} // namespace scenix
