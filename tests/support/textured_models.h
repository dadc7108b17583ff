/*
 * Writes a small textured cube into a folder in one of three formats, with a solid-colour TGA
 * beside it. All three writers take the same 24 corners from textured_cube::corners(), four per
 * face, so no two faces share a vertex and each face maps the whole texture. write_textured_cube
 * chooses the texture's file name and the reference the model uses for it, then calls that
 * format's writer. The 3DS writer nests chunks whose headers carry their own total length, so each
 * inner chunk is built in full before the chunk that wraps it.
 */
#pragma once

// Small textured models written by the tests themselves: a cube whose six faces carry one
// texture file beside the model, as Collada (with "./" before the texture's name, as
// exporters write it), OBJ with its .mtl, and binary 3DS (whose names are upper-cased 8.3
// names: the texture on disk keeps its lower-case name). The texture is a solid colour TGA.

#include <filesystem>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

enum class model_format { collada, obj, three_ds };

inline const char* model_format_name(model_format f)
{
    // Any value other than collada and obj is named "3DS".
    return f == model_format::collada ? "Collada" : f == model_format::obj ? "OBJ" : "3DS";
}

// An uncompressed 24-bit TGA of w x h pixels of one colour.
inline void write_solid_tga(const std::filesystem::path& file, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // The 18 header bytes start at zero, so there is no ID field and no colour map; only the type,
    // size and depth are set below.
    std::string bytes(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    // Width and height are little-endian 16-bit fields, e.g. w = 8 gives bytes 8 and 0; sizes
    // above 65535 do not fit.
    bytes[12] = char(w & 0xff);
    bytes[13] = char(w >> 8);
    bytes[14] = char(h & 0xff);
    bytes[15] = char(h >> 8);
    bytes[16] = 24;
    // TGA stores each pixel as blue, green, red; an 8 x 8 image adds 64 triples, 192 bytes after
    // the header.
    for (int i = 0; i < w * h; ++i)
        bytes += std::string{char(b), char(g), char(r)};
    // The temporary stream writes and closes at the end of the statement; a file that cannot be
    // opened is not reported.
    std::ofstream(file.string(), std::ios::binary) << bytes;
}

namespace textured_cube {

// Four corners per face, so that every face has the whole texture.
struct corner_t {
    float p[3];
    float uv[2];
};

// Face order is +z, -z, +y, -y, +x, -x on a cube from -1 to 1, e.g. face 0's third corner (s = 1,
// 1) is (1, 1, 1) with uv (1, 1).
inline std::vector<corner_t> corners()
{
    // Each face: the two axes it spans and its fixed coordinate.
    const int faces[6][3] = {{0, 1, 2}, {0, 1, 2}, {0, 2, 1}, {0, 2, 1}, {1, 2, 0}, {1, 2, 0}};
    const float sides[6] = {1, -1, 1, -1, 1, -1};
    // The same corner order is used on both sides of each axis.
    const float square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<corner_t> out;
    for (int f = 0; f < 6; ++f)
        for (const auto& s : square) {
            corner_t c{};
            c.p[faces[f][0]] = s[0];
            c.p[faces[f][1]] = s[1];
            c.p[faces[f][2]] = sides[f];
            // Maps -1..1 onto 0..1, so each face's corners reach the texture's four corners.
            c.uv[0] = (s[0] + 1) / 2;
            c.uv[1] = (s[1] + 1) / 2;
            out.push_back(c);
        }
    return out;
}

} // namespace textured_cube

// OBJ counts v and vt from 1, each kind on its own, so corner i is both vertex and texture
// coordinate i + 1.
inline void write_obj_cube(const std::filesystem::path& model, const std::string& texture_reference)
{
    std::ostringstream obj;
    obj << "mtllib cube.mtl\nusemtl Textured\n";
    const auto corners = textured_cube::corners();
    for (const auto& c : corners)
        obj << "v " << c.p[0] << ' ' << c.p[1] << ' ' << c.p[2] << "\nvt " << c.uv[0] << ' ' << c.uv[1] << '\n';
    for (int f = 0; f < 6; ++f) {
        obj << 'f';
        for (int k = 1; k <= 4; ++k)
            obj << ' ' << 4 * f + k << '/' << 4 * f + k;
        obj << '\n';
    }
    std::ofstream(model.string(), std::ios::binary) << obj.str();
    // The material file is always cube.mtl in the model's folder, matching the mtllib line
    // whatever the model is called.
    std::ofstream((model.parent_path() / "cube.mtl").string(), std::ios::binary)
        << "newmtl Textured\nKd 0.8 0.8 0.8\nmap_Kd " << texture_reference << '\n';
}

inline void write_collada_cube(const std::filesystem::path& model, const std::string& texture_reference)
{
    const auto corners = textured_cube::corners();
    std::ostringstream positions, uvs, triangles;
    for (const auto& c : corners) {
        positions << c.p[0] << ' ' << c.p[1] << ' ' << c.p[2] << ' ';
        uvs << c.uv[0] << ' ' << c.uv[1] << ' ';
    }
    // Each face becomes the two triangles (0, 1, 2) and (0, 2, 3); every index is written twice
    // because the VERTEX input (offset 0) and the TEXCOORD input (offset 1) use the same number.
    for (int f = 0; f < 6; ++f)
        for (const int k : {0, 1, 2, 0, 2, 3})
            triangles << 4 * f + k << ' ' << 4 * f + k << ' ';
    // The counts in the text (72 position floats, 48 uv floats, 24 corners, 12 triangles) are
    // fixed and match the 24 corners of corners().
    std::ofstream(model.string(), std::ios::binary) << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="1" name="meter"/><up_axis>Z_UP</up_axis></asset>
  <library_images><image id="tex-image"><init_from>)" << texture_reference << R"(</init_from></image></library_images>
  <library_effects><effect id="tex-effect"><profile_COMMON>
    <newparam sid="tex-surface"><surface type="2D"><init_from>tex-image</init_from></surface></newparam>
    <newparam sid="tex-sampler"><sampler2D><source>tex-surface</source></sampler2D></newparam>
    <technique sid="common"><lambert><diffuse><texture texture="tex-sampler" texcoord="UVMap"/></diffuse></lambert></technique>
  </profile_COMMON></effect></library_effects>
  <library_materials><material id="tex-material" name="Textured"><instance_effect url="#tex-effect"/></material></library_materials>
  <library_geometries><geometry id="cube" name="Cube"><mesh>
    <source id="cube-positions"><float_array id="cube-positions-array" count="72">)" << positions.str() << R"(</float_array>
      <technique_common><accessor source="#cube-positions-array" count="24" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <source id="cube-uvs"><float_array id="cube-uvs-array" count="48">)" << uvs.str() << R"(</float_array>
      <technique_common><accessor source="#cube-uvs-array" count="24" stride="2">
        <param name="S" type="float"/><param name="T" type="float"/></accessor></technique_common></source>
    <vertices id="cube-vertices"><input semantic="POSITION" source="#cube-positions"/></vertices>
    <triangles material="tex-material" count="12">
      <input semantic="VERTEX" source="#cube-vertices" offset="0"/>
      <input semantic="TEXCOORD" source="#cube-uvs" offset="1" set="0"/>
      <p>)" << triangles.str() << R"(</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="cube-node" name="Cube">
    <instance_geometry url="#cube"><bind_material><technique_common>
      <instance_material symbol="tex-material" target="#tex-material"><bind_vertex_input semantic="UVMap" input_semantic="TEXCOORD" input_set="0"/></instance_material>
    </technique_common></bind_material></instance_geometry>
  </node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

namespace three_ds {

// Little-endian 16-bit; bits above 0xffff are dropped.
inline void put16(std::string& out, unsigned v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
inline void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// memcpy takes the float's bit pattern without breaking aliasing rules, and put32 writes it low
// byte first.
inline void put_float(std::string& out, float f)
{
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof f);
    put32(out, bits);
}
// The 32-bit length counts the 6-byte header as well as the body, so an empty body gives 6.
inline std::string chunk(unsigned id, const std::string& body)
{
    std::string out;
    put16(out, id);
    put32(out, std::uint32_t(6 + body.size()));
    return out + body;
}
// Names in the file end with a zero byte.
inline std::string text(const std::string& s) { return s + '\0'; }

} // namespace three_ds

inline void write_3ds_cube(const std::filesystem::path& model, const std::string& texture_reference)
{
    using namespace three_ds;
    const auto corners = textured_cube::corners();
    std::string vertices, uvs, faces, group;
    // The vertex and uv lists each start with a 16-bit count, here 24.
    put16(vertices, unsigned(corners.size()));
    put16(uvs, unsigned(corners.size()));
    for (const auto& c : corners) {
        for (const float v : c.p)
            put_float(vertices, v);
        put_float(uvs, c.uv[0]);
        put_float(uvs, c.uv[1]);
    }
    // 12 triangles, each with three 16-bit corner numbers and a flags word.
    put16(faces, 12);
    // This group names the material "TEXTURED", the same name the material chunk gives, and lists
    // faces 0 to 11, so every face uses it.
    group = text("TEXTURED");
    put16(group, 12);
    static const unsigned triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (unsigned f = 0; f < 6; ++f)
        for (const auto& tri : triangles) {
            for (const unsigned k : tri)
                put16(faces, 4 * f + k);
            put16(faces, 7); // edge flags
        }
    for (unsigned f = 0; f < 12; ++f)
        put16(group, f);
    // The group chunk is nested inside the face chunk, after the face list.
    const std::string mesh = chunk(0x4110, vertices) + chunk(0x4140, uvs) + chunk(0x4120, faces + chunk(0x4130, group));
    const std::string object = chunk(0x4000, text("Cube") + chunk(0x4100, mesh));
    std::string diffuse;
    // Three equal bytes of 204, about 0.8 of full, like the OBJ's Kd.
    diffuse += chunk(0x0011, std::string("\xcc\xcc\xcc", 3));
    const std::string material =
        chunk(0xAFFF, chunk(0xA000, text("TEXTURED")) + chunk(0xA020, diffuse) + chunk(0xA200, chunk(0xA300, text(texture_reference))));
    std::string version;
    put32(version, 3);
    // Everything sits in one outermost chunk whose length covers the whole file.
    const std::string file = chunk(0x4D4D, chunk(0x0002, version) + chunk(0x3D3D, material + object));
    std::ofstream(model.string(), std::ios::binary) << file;
}

// Writes the cube of `format` into `folder` with a solid texture of (r, g, b) beside it;
// returns the model's path.
inline std::filesystem::path write_textured_cube(model_format format, const std::filesystem::path& folder, std::uint8_t r,
                                                   std::uint8_t g, std::uint8_t b)
{
    // An existing folder is not an error.
    std::filesystem::create_directories(folder);
    switch (format) {
    case model_format::collada:
        // Each format gets its own texture name and reference: Collada adds "./", and 3DS refers
        // to "CUBETEX.TGA" while the file on disk is "cubetex.tga".
        write_solid_tga(folder / "cubeTex.tga", 8, 8, r, g, b);
        write_collada_cube(folder / "cube.dae", "./cubeTex.tga");
        return folder / "cube.dae";
    case model_format::obj:
        write_solid_tga(folder / "cube_tex.tga", 8, 8, r, g, b);
        write_obj_cube(folder / "cube.obj", "cube_tex.tga");
        return folder / "cube.obj";
    case model_format::three_ds:
        write_solid_tga(folder / "cubetex.tga", 8, 8, r, g, b);
        write_3ds_cube(folder / "cube.3ds", "CUBETEX.TGA");
        return folder / "cube.3ds";
    }
    // Reached only for a value outside the enumeration; the empty path then names no model.
    return {};
}

} // namespace test_support
