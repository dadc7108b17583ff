#pragma once

// A model as the importer program hands it to the program: plain arrays and values, already
// cleaned (faces with a bad index or a corner that is not finite dropped, polygons other
// than all-quads turned into triangle fans, only used vertices kept). Nothing here refers to
// the reading library, so the program never has to load it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace model_io {

using vec3 = std::array<float, 3>;
using vec4 = std::array<float, 4>;

struct mesh_t {
    std::string name;
    bool quads = false;                  // four indices a face, else three
    std::uint32_t material = 0;          // index into model_t::materials (may be out of range)
    std::vector<vec3> positions;         // all finite
    std::vector<vec3> normals;           // empty or one per position
    std::vector<std::vector<vec3>> uv_sets;     // each one per position
    std::vector<std::vector<vec4>> colour_sets; // each one per position
    std::vector<std::uint32_t> indices;  // each below positions.size()
};

// A texture a material names: an embedded texture by its index, else a file reference.
struct texture_ref_t {
    std::int32_t embedded = -1;
    std::string path;
};

struct material_t {
    std::string name;
    std::optional<vec3> basecolor;
    std::optional<float> metallic, roughness, opacity; // already clamped to [0, 1]
    std::optional<vec3> emission_colour;                // only when some channel is above 0
    float emission_intensity = 1.f;
    std::optional<texture_ref_t> basecolor_texture, normal_texture, opacity_texture;
    bool two_sided = false;
};

// An embedded texture: JPEG bytes as stored in the file, or raw 8-bit RGB pixels.
struct texture_t {
    std::uint32_t index = 0; // the file's texture number ("*index")
    std::vector<std::uint8_t> jpeg;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3 when jpeg is empty
};

struct camera_t {
    std::string name;
    float vertical_fov = 0.f; // degrees
    vec3 eye{}, target{}, up{0.f, 1.f, 0.f};
};

struct light_t { // point lights only
    std::string name;
    vec3 position{}, colour{};
};

// The node tree in pre-order: a node's parent comes before it (-1 for the root, node 0).
struct node_t {
    std::string name;
    std::int32_t parent = -1;
    std::array<float, 16> matrix{}; // row-major, translation in the fourth column
    std::vector<std::uint32_t> meshes;
};

struct model_t {
    std::vector<texture_t> textures;
    std::vector<material_t> materials;
    std::vector<mesh_t> meshes;
    std::vector<camera_t> cameras;
    std::vector<light_t> lights;
    std::vector<node_t> nodes;
};

} // namespace model_io
