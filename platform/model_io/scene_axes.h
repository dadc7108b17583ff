#pragma once

// How a model read by assimp is turned to stand upright in our scene, whose up axis is +Z
// (right-handed: x right, y away from the viewer, z up). assimp hands most formats over
// with +Y up: glTF is Y-up by definition, COLLADA files are turned from their declared
// `up_axis` to Y-up by assimp, 3DS and ASE files (Z-up) likewise, and OBJ and DirectX files follow
// the common Y-up convention. FBX files are left in their own axes, which the file names in
// its global settings (assimp's scene metadata). Formats of CAD and 3D printing (STL, PLY,
// DXF) are taken as Z-up already.

#include <assimp/matrix4x4.h>

#include <string>

struct aiScene;

namespace model_io {

// The rotation to lay over the model's root, for a file with this extension (lower case,
// with the dot) as assimp read it.
aiMatrix4x4 to_scene_axes(const aiScene& scene, const std::string& extension);

} // namespace model_io
