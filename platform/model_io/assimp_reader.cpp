#include "model_io/assimp_reader.h"

#include "model_io/regular_file_system.h"
#include "model_io/scene_axes.h"
#include "model_io/stream_format.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace model_io {

namespace {

class progress_handler_t final : public Assimp::ProgressHandler {
public:
    progress_handler_t(const read_progress_t& progress, bool& cancelled) : m_progress(progress), m_cancelled(cancelled) {}
    bool Update(float fraction) override
    {
        if (!m_progress || m_cancelled)
            return !m_cancelled;
        const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.f, 1.f) : 0.f;
        m_cancelled = !m_progress(f);
        return !m_cancelled;
    }

private:
    const read_progress_t& m_progress;
    bool& m_cancelled;
};

bool finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

vec3 to_vec(const aiVector3D& v) { return {v.x, v.y, v.z}; }

std::string name_of(const aiString& s) { return s.C_Str(); }

// Faces with a bad index or a corner that is not finite are dropped, quads stay quads when
// every face is one, other polygons become triangle fans, and only vertices that a kept face
// uses remain. A mesh left without faces comes back empty (its index stays taken).
mesh_t convert_mesh(const aiMesh& mesh)
{
    mesh_t out;
    out.name = name_of(mesh.mName);
    out.material = mesh.mMaterialIndex;
    const unsigned nv = mesh.mNumVertices;
    std::vector<std::pair<unsigned, unsigned>> faces; // face number, corner count
    faces.reserve(mesh.mNumFaces);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices < 3 || !face.mIndices)
            continue; // points and lines carry no surface
        bool ok = true;
        for (unsigned k = 0; ok && k < face.mNumIndices; ++k)
            ok = face.mIndices[k] < nv && finite(mesh.mVertices[face.mIndices[k]]);
        if (ok)
            faces.emplace_back(f, face.mNumIndices);
    }
    if (faces.empty())
        return out;
    out.quads = std::all_of(faces.begin(), faces.end(), [](const auto& f) { return f.second == 4; });

    std::vector<std::uint32_t> remap(nv, UINT32_MAX);
    std::vector<unsigned> used;
    auto vertex = [&](unsigned v) {
        if (remap[v] == UINT32_MAX) {
            remap[v] = std::uint32_t(used.size());
            used.push_back(v);
        }
        return remap[v];
    };
    for (const auto& [f, corners] : faces) {
        const unsigned* idx = mesh.mFaces[f].mIndices;
        if (out.quads) {
            for (unsigned k = 0; k < 4; ++k)
                out.indices.push_back(vertex(idx[k]));
            continue;
        }
        for (unsigned k = 1; k + 1 < corners; ++k)
            out.indices.insert(out.indices.end(), {vertex(idx[0]), vertex(idx[k]), vertex(idx[k + 1])});
    }
    out.positions.reserve(used.size());
    for (unsigned v : used)
        out.positions.push_back(to_vec(mesh.mVertices[v]));
    if (mesh.mNormals && std::all_of(used.begin(), used.end(), [&](unsigned v) { return finite(mesh.mNormals[v]); })) {
        out.normals.reserve(used.size());
        for (unsigned v : used)
            out.normals.push_back(to_vec(mesh.mNormals[v]));
    }
    for (unsigned s = 0; s < AI_MAX_NUMBER_OF_TEXTURECOORDS && mesh.mTextureCoords[s]; ++s) {
        auto& set = out.uv_sets.emplace_back();
        set.reserve(used.size());
        for (unsigned v : used) {
            const aiVector3D& t = mesh.mTextureCoords[s][v];
            set.push_back(finite(t) ? to_vec(t) : vec3{});
        }
    }
    for (unsigned s = 0; s < AI_MAX_NUMBER_OF_COLOR_SETS && mesh.mColors[s]; ++s) {
        auto& set = out.colour_sets.emplace_back();
        set.reserve(used.size());
        for (unsigned v : used) {
            const aiColor4D& c = mesh.mColors[s][v];
            set.push_back({c.r, c.g, c.b, c.a});
        }
    }
    return out;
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

// Embedded textures: JPEG data as stored, uncompressed ones as RGB; compressed textures in
// another format are left out.
std::vector<texture_t> convert_textures(const aiScene& scene)
{
    std::vector<texture_t> out;
    for (unsigned t = 0; t < scene.mNumTextures; ++t) {
        const aiTexture& tex = *scene.mTextures[t];
        texture_t item;
        item.index = t;
        if (tex.mHeight == 0) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(tex.pcData);
            if (tex.mWidth < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
                continue;
            item.jpeg.assign(bytes, bytes + tex.mWidth);
        } else {
            if (tex.mWidth > max_texture_side || tex.mHeight > max_texture_side)
                continue;
            item.width = tex.mWidth;
            item.height = tex.mHeight;
            item.rgb.reserve(std::size_t(tex.mWidth) * tex.mHeight * 3);
            for (std::size_t i = 0, n = std::size_t(tex.mWidth) * tex.mHeight; i < n; ++i)
                item.rgb.insert(item.rgb.end(), {tex.pcData[i].r, tex.pcData[i].g, tex.pcData[i].b});
        }
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<texture_ref_t> texture_of(const aiScene& scene, const aiMaterial& m, aiTextureType type)
{
    aiString path;
    if (m.GetTextureCount(type) == 0 || m.GetTexture(type, 0, &path) != AI_SUCCESS)
        return std::nullopt;
    texture_ref_t ref;
    ref.path = path.C_Str();
    if (const aiTexture* embedded = scene.GetEmbeddedTexture(path.C_Str())) {
        for (unsigned t = 0; t < scene.mNumTextures; ++t)
            if (scene.mTextures[t] == embedded)
                ref.embedded = std::int32_t(t);
        ref.path.clear();
        if (ref.embedded < 0)
            return std::nullopt;
    }
    return ref;
}

material_t convert_material(const aiScene& scene, const aiMaterial& m)
{
    material_t out;
    aiColor4D c;
    if (m.Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS || m.Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
        if (std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b))
            out.basecolor = vec3{c.r, c.g, c.b};
    auto unit = [](float f) { return std::isfinite(f) ? std::clamp(f, 0.f, 1.f) : 0.f; };
    float f = 0.f;
    if (m.Get(AI_MATKEY_METALLIC_FACTOR, f) == AI_SUCCESS)
        out.metallic = unit(f);
    if (m.Get(AI_MATKEY_ROUGHNESS_FACTOR, f) == AI_SUCCESS)
        out.roughness = unit(f);
    else if (m.Get(AI_MATKEY_SHININESS, f) == AI_SUCCESS && f > 0.f && std::isfinite(f))
        out.roughness = std::sqrt(2.f / (f + 2.f)); // Blinn-Phong exponent to microfacet roughness
    if (m.Get(AI_MATKEY_OPACITY, f) == AI_SUCCESS)
        out.opacity = unit(f);
    aiColor3D e;
    if (m.Get(AI_MATKEY_COLOR_EMISSIVE, e) == AI_SUCCESS && (e.r > 0.f || e.g > 0.f || e.b > 0.f) && std::isfinite(e.r) &&
        std::isfinite(e.g) && std::isfinite(e.b)) {
        out.emission_colour = vec3{e.r, e.g, e.b};
        float intensity = 1.f;
        if (m.Get(AI_MATKEY_EMISSIVE_INTENSITY, intensity) == AI_SUCCESS && std::isfinite(intensity))
            out.emission_intensity = intensity;
    }
    out.basecolor_texture = m.GetTextureCount(aiTextureType_BASE_COLOR) > 0 ? texture_of(scene, m, aiTextureType_BASE_COLOR)
                                                                            : texture_of(scene, m, aiTextureType_DIFFUSE);
    out.normal_texture = texture_of(scene, m, aiTextureType_NORMALS);
    out.opacity_texture = texture_of(scene, m, aiTextureType_OPACITY);
    int two_sided = 0;
    m.Get(AI_MATKEY_TWOSIDED, two_sided);
    out.two_sided = two_sided != 0;
    aiString name;
    if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
        out.name = name.C_Str();
    return out;
}

// The vertical field of view in degrees (what a camera's `_fov_` holds). assimp's readers
// store the full horizontal angle in radians (a COLLADA yfov comes converted with the
// file's aspect ratio), except that its glTF reader stores the full vertical angle times
// the aspect ratio. Without an aspect ratio the angle is taken as it is.
float vertical_fov(const aiCamera& cam, bool gltf)
{
    const float h = cam.mHorizontalFOV > 0.f && std::isfinite(cam.mHorizontalFOV) ? cam.mHorizontalFOV : 0.8f;
    const float aspect = std::isfinite(cam.mAspect) && cam.mAspect > 0.f ? cam.mAspect : 0.f;
    float fov = h;
    if (aspect > 0.f)
        fov = gltf ? h / aspect : 2.f * std::atan(std::tan(0.5f * h) / aspect);
    fov *= 57.29578f;
    return std::isfinite(fov) && fov > 0.f && fov < 180.f ? fov : 45.f;
}

bool finite3(const vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void convert_cameras_and_lights(const aiScene& scene, bool gltf, model_t& out)
{
    for (unsigned i = 0; i < scene.mNumCameras; ++i) {
        const aiCamera& cam = *scene.mCameras[i];
        camera_t c;
        c.name = cam.mName.C_Str();
        c.vertical_fov = vertical_fov(cam, gltf);
        // assimp's glTF reader copies the node's translation into the camera: not twice.
        const aiVector3D eye = gltf ? aiVector3D() : cam.mPosition;
        c.eye = to_vec(eye);
        c.target = to_vec(eye + cam.mLookAt);
        c.up = to_vec(cam.mUp);
        if (finite3(c.eye) && finite3(c.target) && finite3(c.up))
            out.cameras.push_back(std::move(c));
    }
    for (unsigned i = 0; i < scene.mNumLights; ++i) {
        const aiLight& light = *scene.mLights[i];
        if (light.mType != aiLightSource_POINT)
            continue;
        light_t l{light.mName.C_Str(), to_vec(light.mPosition), {light.mColorDiffuse.r, light.mColorDiffuse.g, light.mColorDiffuse.b}};
        if (finite3(l.position) && finite3(l.colour))
            out.lights.push_back(std::move(l));
    }
}

// The node tree in pre-order, walked without recursion so that a deep tree cannot exhaust
// the stack.
void convert_nodes(const aiNode& root, std::size_t meshes, model_t& out)
{
    std::vector<std::pair<const aiNode*, std::int32_t>> stack{{&root, -1}};
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        node_t n;
        n.name = node->mName.C_Str();
        n.parent = parent;
        const aiMatrix4x4& m = node->mTransformation;
        n.matrix = {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4};
        if (!std::all_of(n.matrix.begin(), n.matrix.end(), [](float f) { return std::isfinite(f); }))
            throw std::runtime_error("a node's placement is not finite");
        for (unsigned k = 0; k < node->mNumMeshes; ++k)
            if (node->mMeshes[k] < meshes)
                n.meshes.push_back(node->mMeshes[k]);
        const auto self = std::int32_t(out.nodes.size());
        out.nodes.push_back(std::move(n));
        for (unsigned k = node->mNumChildren; k-- > 0;)
            if (node->mChildren[k])
                stack.emplace_back(node->mChildren[k], self);
    }
}

} // namespace

model_t read_model(const std::filesystem::path& file, const read_progress_t& progress, const files_opened_t& opened)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw std::runtime_error("no such file");
    bool cancelled = false;
    Assimp::Importer importer;
    importer.SetIOHandler(new regular_file_system_t(opened)); // the importer owns it
    importer.SetProgressHandler(new progress_handler_t(progress, cancelled)); // the importer owns it
    importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true); // degenerate faces go, not become lines
    // Reading validates the structure (indices in range); the data is then cleaned of
    // faces with corners that are not finite before any step merges or averages vertices.
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_ValidateDataStructure);
    if (cancelled)
        throw std::runtime_error("cancelled");
    auto failure = [&] { return std::runtime_error(importer.GetErrorString()[0] ? importer.GetErrorString() : "unreadable file"); };
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        throw failure();
    drop_non_finite_faces(const_cast<aiScene&>(*scene));
    // Meshes are not split by primitive type: an object that mixes triangles and quads
    // stays one mesh (its faces become triangles, convert_mesh) and so one instance that
    // is picked, selected and hidden whole, not a body with loose caps.
    scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals | aiProcess_FindDegenerates);
    if (cancelled)
        throw std::runtime_error("cancelled");
    if (!scene)
        throw failure();

    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const bool gltf = ext == ".gltf" || ext == ".glb";
    // The model stands upright in our Z-up scene: the turn goes on the root, so cameras
    // and lights, which hang in the node tree, turn with the geometry.
    aiNode& root = *scene->mRootNode;
    root.mTransformation = to_scene_axes(*scene, ext) * root.mTransformation;
    model_t out;
    out.textures = convert_textures(*scene);
    for (unsigned i = 0; i < scene->mNumMaterials; ++i)
        out.materials.push_back(convert_material(*scene, *scene->mMaterials[i]));
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        out.meshes.push_back(convert_mesh(*scene->mMeshes[i]));
    convert_cameras_and_lights(*scene, gltf, out);
    convert_nodes(*scene->mRootNode, out.meshes.size(), out);
    return out;
}

} // namespace model_io
