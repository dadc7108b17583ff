/*
 * Builds a self-contained glTF 2.0 JSON text whose only buffer is embedded as a base64 data URI:
 * the 48 bytes of positions followed by the 12 bytes of indices, with one buffer view and one
 * accessor for each.
 */
#pragma once

// A glTF scene in which one mesh (a unit square in the xy plane, facing +z) is placed
// twice: the node "Rig" (moved by (0, 0.5, -4)) holds "Left" (moved to x = -1.2, turned
// by 30 degrees about z, scaled by 0.8) and "Right" (moved to x = +1.2). One white
// diffuse material.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_support {

// Reads three bytes per step into a 24-bit number and writes it as four 6-bit digits; a short last
// group writes "=" for each missing byte. The 60 bytes here form 20 full groups, 80 characters
// with no padding. An empty input gives an empty string.
inline std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(bytes[i]) << 16) | (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0u) |
                                (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0u);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

inline std::string two_instance_gltf()
{
    // The corners of the square, counter-clockwise as seen from +z.
    const std::vector<float> positions{-0.5f, -0.5f, 0.f, 0.5f, -0.5f, 0.f, 0.5f, 0.5f, 0.f, -0.5f, 0.5f, 0.f};
    // Two triangles, (0, 1, 2) and (0, 2, 3), cover the square.
    const std::vector<std::uint16_t> indices{0, 1, 2, 0, 2, 3};
    // 12 floats of 4 bytes make 48, and 6 indices of 2 bytes make 12, so the index view starts at
    // offset 48.
    const std::size_t position_bytes = positions.size() * 4, index_bytes = indices.size() * 2;
    std::vector<std::uint8_t> buffer(position_bytes + index_bytes);
    // Positions and indices are copied as raw bytes, one after the other, into the single buffer.
    std::memcpy(buffer.data(), positions.data(), position_bytes);
    std::memcpy(buffer.data() + position_bytes, indices.data(), index_bytes);
    // (0, 0, sin 15°, cos 15°): 30 degrees about z.
    return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Rig", "children": [1, 2], "translation": [0, 0.5, -4]},
            {"name": "Left", "mesh": 0, "translation": [-1.2, 0, 0], "rotation": [0, 0, 0.25881904, 0.96592583], "scale": [0.8, 0.8, 0.8]},
            {"name": "Right", "mesh": 0, "translation": [1.2, 0, 0]}],
  "meshes": [{"name": "Square", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
  "materials": [{"name": "White", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0, "roughnessFactor": 1}}],
  "buffers": [{"byteLength": )" +
           std::to_string(buffer.size()) + R"(, "uri": "data:application/octet-stream;base64,)" + base64(buffer) + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": )" +
           std::to_string(position_bytes) + R"(}, {"buffer": 0, "byteOffset": )" + std::to_string(position_bytes) +
           R"(, "byteLength": )" + std::to_string(index_bytes) + R"(}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-0.5, -0.5, 0], "max": [0.5, 0.5, 0]},
                {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"}]
})";
}

} // namespace test_support
