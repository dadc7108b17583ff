#include "model_io/scene_axes.h"

#include <assimp/scene.h>

#include <array>
#include <cstdint>

namespace model_io {

namespace {

// Columns are where the file's x, y and z go: x stays, y (up) becomes z, z (towards the
// viewer) becomes -y.
const aiMatrix4x4 y_up_to_z_up(1, 0, 0, 0, //
                               0, 0, -1, 0, //
                               0, 1, 0, 0, //
                               0, 0, 0, 1);

bool is_y_up_format(const std::string& extension)
{
    for (const char* e : {".gltf", ".glb", ".dae", ".obj", ".3ds", ".ase", ".x"})
        if (extension == e)
            return true;
    return false;
}

bool metadata_int(const aiMetadata* meta, const char* key, int& out)
{
    std::int32_t value = 0;
    if (!meta || !meta->Get(key, value))
        return false;
    out = value;
    return true;
}

// FBX global settings: the file's up, front and right ("coord") axes, each an axis number
// and a sign. In our scene right is +x, up +z and front (towards the viewer) -y; the file's
// axes are mapped onto those. Settings that are absent or do not name three different axes
// give FBX's default, Y-up.
aiMatrix4x4 fbx_axes(const aiMetadata* meta)
{
    struct axis_t {
        const char* axis;
        const char* sign;
        std::array<float, 3> scene; // where this file axis goes in the scene
    };
    const axis_t axes[] = {{"CoordAxis", "CoordAxisSign", {1, 0, 0}},
                           {"UpAxis", "UpAxisSign", {0, 0, 1}},
                           {"FrontAxis", "FrontAxisSign", {0, -1, 0}}};
    aiMatrix4x4 m;
    bool used[3] = {false, false, false};
    for (const axis_t& a : axes) {
        int axis = -1, sign = 0;
        if (!metadata_int(meta, a.axis, axis) || !metadata_int(meta, a.sign, sign) || axis < 0 || axis > 2 || used[axis] ||
            (sign != 1 && sign != -1))
            return y_up_to_z_up;
        used[axis] = true;
        // The file's unit vector along `axis` times `sign` maps to a.scene: column `axis` of
        // the matrix is sign * a.scene.
        for (unsigned row = 0; row < 3; ++row)
            m[row][axis] = float(sign) * a.scene[row];
    }
    return m;
}

} // namespace

aiMatrix4x4 to_scene_axes(const aiScene& scene, const std::string& extension)
{
    if (extension == ".fbx")
        return fbx_axes(scene.mMetaData);
    if (is_y_up_format(extension))
        return y_up_to_z_up;
    return aiMatrix4x4();
}

} // namespace model_io
