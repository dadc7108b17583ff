/*
 * Checks load_model and import_asset on many formats by writing small model files into a fresh
 * temporary folder and inspecting what comes out. load() also checks that count is reset from 99
 * to 0, and place() builds a new graph, held in the fixture, with the asset under /Model.
 * instances(), world_bounds(), instance_named(), mesh_of() and front_of() all read that latest
 * graph, so each must follow a place() call. The generators gltf_text, dae_text, fbx_text and
 * nested_frames build inputs whose geometry is known, so the tests can compare exact bounds after
 * conversion to the Z-up scene, along with materials, cameras, errors, progress and depth
 * refusals.
 */
#include "scenix/factory.h"
#include "scenix/import.h"
#include "scenix/jpeg.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/scenix.h"
#include "scenix/write_scenix.h"

#include "support/camera_dae.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

namespace {

using namespace scenix;
namespace sp = scenix::params;
namespace fs = std::filesystem;

class import_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("scenix_import_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(const std::string& name, const std::string& text)
    {
        const fs::path p = folder / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    plexo::iptr<i_asset_t> load(const fs::path& file, const std::vector<any_map>& overrides = {})
    {
        // Starting count at 99 means the check below proves load_model wrote it, rather than
        // leaving an initial zero in place.
        std::uint64_t count = 99;
        auto asset = load_model(file, {}, count, overrides);
        EXPECT_EQ(count, 0u);
        return asset;
    }

    // Places the asset under /Model in a fresh graph, as the program does after an import.
    void place(const plexo::iptr<i_asset_t>& asset)
    {
        graph = create_scenix();
        const path_t top = {plexo::ustring("Model")};
        // The asset, queried as a node, becomes the node at /Model; make_path_nodes then adds
        // every descendant beneath that path.
        path_node_set_t nodes{graph->make_path_node(top, plexo::iptr<i_node_t>::query(asset, iid_node))};
        make_path_nodes(graph, top, asset, nodes);
        graph->add_path_nodes(nodes);
    }

    std::vector<path_node_ptr> instances() const
    {
        std::vector<path_node_ptr> out;
        // Only path nodes whose node answers as a geometry instance are kept, so transforms, the
        // root and cameras are skipped.
        for (const auto& n : *graph->get_path_nodes())
            if (plexo::iptr<i_geometry_instance_t>::query(n->get_node(), iid_geometry_instance))
                out.push_back(n);
        return out;
    }

    box_t world_bounds() const
    {
        box_t box;
        for (const auto& n : instances()) {
            const auto geometry = plexo::iptr<i_geometry_instance_t>::query(n->get_node(), iid_geometry_instance)->get_geometry();
            // Each instance's local bounds are moved by its world matrix and merged, so placement
            // and axis conversion both show in the result.
            box.extend(transform_box(n->get_world_matrix(), geometry->get_bounds()));
        }
        return box;
    }

    static plexo::iptr<i_mesh_t> mesh_of(const path_node_ptr& n)
    {
        const auto g = plexo::iptr<i_geometry_instance_t>::query(n->get_node(), iid_geometry_instance)->get_geometry();
        return plexo::iptr<i_mesh_t>::query(g, iid_mesh);
    }

    static const any_map& front_of(const path_node_ptr& n)
    {
        // at() throws std::out_of_range when the material has no front entry, and any_cast throws
        // when the entry is not an any_map, so a wrong material fails loudly.
        return boost::any_cast<const any_map&>(n->get_material()->get().at(sp::_front_));
    }

    static plexo::ustring primitive_type(const plexo::iptr<i_mesh_t>& mesh)
    {
        // The primitive type is read from the mesh's node parameters, with the mesh queried as a
        // node.
        return boost::any_cast<plexo::ustring>(node_params(plexo::iptr<plexo::i_unknown_t>::query(mesh, iid_node))->get().at(sp::_primitive_type_));
    }

    path_node_ptr instance_named(const std::string& name) const
    {
        // A match on any path part is enough, so an instance under a transform named "Box" answers
        // to "Box"; the first match wins, and nullptr means none.
        for (const auto& n : instances())
            for (const auto& part : n->get_path())
                if (part.string() == name)
                    return n;
        return nullptr;
    }

    fs::path folder;
    plexo::iptr<i_scenix_t> graph;
};

void expect_vec(const math::vec3f& a, const math::vec3f& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

// Every array handed on is sound: indices inside the positions, positions finite.
void expect_sound(const plexo::iptr<i_mesh_t>& mesh)
{
    // Each index must be below the position count, and every coordinate must be finite.
    for (auto i : mesh->get_indices())
        EXPECT_LT(i, mesh->get_positions().size());
    for (const auto& p : mesh->get_positions())
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
}

const char* obj_text = R"(mtllib scene.mtl
o Box
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl Red
f 1/1 2/2 3/3 4/4
o Tri
v 3 0 0
v 4 0 0
v 3 1 -1
usemtl Glow
f 5 6 7
)";

const char* mtl_text = R"(newmtl Red
Kd 0.8 0.1 0.1
Ns 98
d 0.5
map_Kd textures/red.jpg
newmtl Glow
Kd 0.25 0.5 1
Ke 2 1 0.5
)";

TEST_F(import_test, obj_gives_its_objects_bounds_and_materials)
{
    write("scene.mtl", mtl_text);
    const auto asset = load(write("scene.obj", obj_text));
    ASSERT_TRUE(asset);
    EXPECT_TRUE(plexo::iptr<i_asset_t>::query(asset, iid_model_asset));
    place(asset);

    // The top node, the file's root, one transform per object and one instance each.
    EXPECT_EQ(graph->get_path_nodes()->size(), 6u);
    ASSERT_EQ(instances().size(), 2u);
    // Tri's corner (3, 1, -1) becomes (3, 1, 1) here, which with Box's (1, 0, 1) gives the maximum
    // (4, 1, 1).
    const box_t box = world_bounds(); // the file's (x, y, z) is (x, -z, y) in our Z-up scene
    expect_vec(box.min, {0.f, 0.f, 0.f});
    expect_vec(box.max, {4.f, 1.f, 1.f});

    const auto box_node = instance_named("Box");
    ASSERT_TRUE(box_node);
    // Box's single face f 1/1 2/2 3/3 4/4 gives four indices, and its vt coordinates give the one
    // attribute set.
    EXPECT_EQ(primitive_type(mesh_of(box_node)), sp::_quad_) << "a quad face stays a quad";
    EXPECT_EQ(mesh_of(box_node)->get_indices().size(), 4u);
    ASSERT_EQ(mesh_of(box_node)->get_attribute_sets().size(), 1u);
    const any_map& red = front_of(box_node);
    EXPECT_NEAR(boost::any_cast<float>(red.at(sp::_opacity_)), 0.5f, 1e-6f);
    // Ns 98 maps to sqrt(2 / (98 + 2)) = sqrt(0.02), about 0.1414; d 0.5 becomes the opacity
    // above.
    EXPECT_NEAR(boost::any_cast<float>(red.at(sp::_roughness_)), std::sqrt(2.f / 100.f), 1e-4f);
    std::string texture;
    ASSERT_TRUE(get_texture_path(red, sp::_basecolor_, texture));
    EXPECT_EQ(texture, "textures/red.jpg");
    // Red has no Ke line, so it is not emissive; Glow's Ke 2 1 0.5 makes Tri's material emissive
    // below.
    EXPECT_FALSE(is_emissive(box_node->get_material()));

    const auto tri_node = instance_named("Tri");
    ASSERT_TRUE(tri_node);
    EXPECT_EQ(primitive_type(mesh_of(tri_node)), sp::_triangle_);
    const any_map& glow = front_of(tri_node);
    expect_vec(boost::any_cast<math::vec3f>(glow.at(sp::_basecolor_)), {0.25f, 0.5f, 1.f});
    expect_vec(boost::any_cast<math::vec3f>(glow.at(sp::_emission_color_)), {2.f, 1.f, 0.5f});
    EXPECT_TRUE(is_emissive(tri_node->get_material()));

    // Texture paths resolve against the model's folder through the instance's asset.
    fs::create_directories(folder / "textures");
    write("textures/red.jpg", "x");
    // The texture is written before resolving; the result is compared with the lexically
    // normalised path under the model's folder.
    EXPECT_EQ(graph->resolve_path("textures/red.jpg", plexo::iptr<plexo::i_unknown_t>::query(box_node->get_node(), plexo::iid_unknown)),
              (folder / "textures/red.jpg").lexically_normal());
    EXPECT_EQ(graph->get_assets().size(), 1u);
    EXPECT_EQ(graph->get_asset_path(graph->get_assets().front()), folder / "scene.obj");
}

TEST_F(import_test, overrides_scale_the_model_and_set_material_values)
{
    write("scene.mtl", mtl_text);
    // unit_scale multiplies the model by 10. material_param sets Glow's metallic to 0.9.
    // remove_material_param drops the opacity Red got from d 0.5.
    const std::vector<any_map> overrides = {
        {{sp::_type_, sp::_unit_scale_}, {sp::_factor_, 10.f}},
        {{sp::_type_, sp::_material_param_}, {sp::_material_name_, std::string("Glow")}, {sp::_param_, sp::_metallic_}, {sp::_scale_, 0.9f}},
        {{sp::_type_, sp::_remove_material_param_}, {sp::_material_name_, std::string("Red")}, {sp::_param_, sp::_opacity_}},
    };
    place(load(write("scene.obj", obj_text), overrides));
    // The unscaled maximum (4, 1, 1) times 10 gives (40, 10, 10); the looser tolerance allows for
    // the larger values.
    expect_vec(world_bounds().max, {40.f, 10.f, 10.f}, 1e-4f);
    EXPECT_EQ(boost::any_cast<float>(front_of(instance_named("Tri")).at(sp::_metallic_)), 0.9f);
    EXPECT_EQ(front_of(instance_named("Box")).count(sp::_opacity_), 0u);
    EXPECT_EQ(front_of(instance_named("Tri")).count(sp::_opacity_), 1u) << "other materials keep theirs";
}

TEST_F(import_test, an_object_of_triangles_and_quads_is_one_instance)
{
    // A sphere's shape in small: a quad band closed by triangle fans at its poles.
    const auto asset = load(write("capped.obj", R"(o Capped
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0.5 -1 0
v 0.5 2 0
f 1 2 3 4
f 1 5 2
f 4 3 6
)"));
    ASSERT_TRUE(asset);
    place(asset);
    // Quads and triangles of one object end in a single mesh, not in one instance per face kind.
    ASSERT_EQ(instances().size(), 1u) << "the caps are no instances of their own";
    const auto mesh = mesh_of(instances().front());
    EXPECT_EQ(primitive_type(mesh), sp::_triangle_);
    // The quad splits into two triangles; with the two cap triangles that makes 4 triangles, or 12
    // indices.
    EXPECT_EQ(mesh->get_indices().size(), 4u * 3u) << "the quad as two triangles and both caps";
    expect_sound(mesh);
}

TEST_F(import_test, ply_quads_stay_quads)
{
    const auto asset = load(write("quads.ply", R"(ply
format ascii 1.0
element vertex 8
property float x
property float y
property float z
element face 2
property list uchar int vertex_indices
end_header
0 0 0
2 0 0
2 2 0
0 2 0
0 0 5
2 0 5
2 2 5
0 2 5
4 0 1 2 3
4 4 5 6 7
)"));
    ASSERT_TRUE(asset);
    place(asset);
    ASSERT_EQ(instances().size(), 1u);
    const auto mesh = mesh_of(instances().front());
    EXPECT_EQ(primitive_type(mesh), sp::_quad_);
    // Two quads of four corners give 8 indices over the 8 declared vertices, none split into
    // triangles.
    EXPECT_EQ(mesh->get_indices().size(), 8u);
    EXPECT_EQ(mesh->get_positions().size(), 8u);
    expect_sound(mesh);
    expect_vec(world_bounds().min, {0.f, 0.f, 0.f});
    // The PLY coordinates come through without an axis swap: the file's z = 5 stays the up extent.
    expect_vec(world_bounds().max, {2.f, 2.f, 5.f});
}

std::string base64(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Up to three bytes pack into 24 bits, with a missing second or third byte read as 0; each
        // 6-bit slice then picks one digit.
        const unsigned v = (bytes[i] << 16) | ((i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        // A short final group is padded with '=': the single byte 0x4d gives "TQ==".
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// A mesh (by default one triangle) moved by (1, 2, 3) with a metallic-roughness material,
// and a camera at z = 10.
std::string gltf_text(std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0}, std::vector<std::uint16_t> indices = {0, 1, 2})
{
    const std::size_t position_bytes = positions.size() * 4, index_bytes = indices.size() * 2;
    std::vector<std::uint8_t> buffer(position_bytes + index_bytes + 2);
    std::memcpy(buffer.data(), positions.data(), position_bytes);
    std::memcpy(buffer.data() + position_bytes, indices.data(), index_bytes);
    // The buffer is embedded as a base64 data URI, so the glTF is one self-contained file.
    // Positions are copied as raw floats and indices as 16-bit values, and the accessor counts are
    // positions.size() / 3 vertices and indices.size() indices.
    return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 1]}],
  "nodes": [{"name": "Part", "mesh": 0, "translation": [1, 2, 3]},
            {"name": "View", "camera": 0, "translation": [0, 0, 10]}],
  "cameras": [{"type": "perspective", "perspective": {"yfov": 0.5, "aspectRatio": 1.5, "znear": 0.1, "zfar": 100}}],
  "meshes": [{"name": "Triangle", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
  "materials": [{"name": "Steel", "pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.4, 0.6, 1], "metallicFactor": 0.75, "roughnessFactor": 0.25}}],
  "buffers": [{"byteLength": )" +
           std::to_string(buffer.size()) + R"(, "uri": "data:application/octet-stream;base64,)" + base64(buffer) + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": )" +
           std::to_string(position_bytes) + R"(}, {"buffer": 0, "byteOffset": )" + std::to_string(position_bytes) +
           R"(, "byteLength": )" + std::to_string(index_bytes) + R"(}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
           std::to_string(positions.size() / 3) + R"(, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
                {"bufferView": 1, "componentType": 5123, "count": )" +
           std::to_string(indices.size()) + R"(, "type": "SCALAR"}]
})";
}

TEST_F(import_test, bad_indices_and_positions_never_reach_the_mesh)
{
    // The header declares 5 vertices, including a NaN one and an unused (7, 7, 7), plus 2 faces;
    // the good face 3 0 1 2 is in it, and each block appends the second face.
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
                               "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
                               "0 0 0\n1 0 0\n0 1 0\nnan 0 0\n7 7 7\n3 0 1 2\n";
    {
        // An index past the vertices: the file is refused or the face dropped.
        const fs::path file = write("index.ply", header + "3 0 1 9\n");
        // Index 9 lies beyond the 5 vertices; the block below accepts either outcome.
        std::uint64_t count = 0;
        plexo::iptr<i_asset_t> asset;
        try {
            // A refusal must carry "Import failed"; an accepted file must yield only meshes that
            // pass expect_sound.
            asset = load_model(file, {}, count, {});
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Import failed"), std::string::npos);
        }
        if (asset) {
            place(asset);
            for (const auto& n : instances())
                expect_sound(mesh_of(n));
        }
    }
    // A NaN corner (glTF stores real floats): that face goes, and so do the vertices no
    // face keeps (the NaN one and the unused (7, 7, 7)); the good triangle stays.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second triangle, 0 3 2, uses the NaN vertex 3, and vertex 4 is referenced by no face.
    place(load(write("nan.gltf", gltf_text({0, 0, 0, 1, 0, 0, 0, 1, 0, nan, 0, 0, 7, 7, 7}, {0, 1, 2, 0, 3, 2}))));
    ASSERT_EQ(instances().size(), 1u);
    const auto mesh = mesh_of(instances().front());
    expect_sound(mesh);
    EXPECT_EQ(mesh->get_indices().size(), 3u);
    EXPECT_EQ(mesh->get_positions().size(), 3u);
    // The kept triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) becomes (0, 0, 0), (1, 0, 0), (0, 0, 1);
    // moved by (1, 2, 3), seen here as (1, -3, 2), its maximum is (2, -3, 3).
    expect_vec(world_bounds().max, {2.f, -3.f, 3.f});

    // A mesh whose every face has a NaN corner leaves nothing to import.
    std::uint64_t count = 0;
    // The only triangle has a NaN corner, so nothing remains and load_model throws.
    EXPECT_THROW(load_model(write("all_nan.gltf", gltf_text({0, 0, 0, 1, 0, 0, nan, 1, 0}, {0, 1, 2})), {}, count, {}), std::runtime_error);
}

TEST_F(import_test, gltf_gives_placement_material_and_camera)
{
    const auto asset = load(write("part.gltf", gltf_text()));
    ASSERT_TRUE(asset);
    place(asset);
    ASSERT_EQ(instances().size(), 1u);
    expect_vec(world_bounds().min, {1.f, -3.f, 2.f}); // glTF is Y-up: (x, y, z) is (x, -z, y) here
    expect_vec(world_bounds().max, {2.f, -3.f, 3.f});
    const any_map& steel = front_of(instances().front());
    expect_vec(boost::any_cast<math::vec3f>(steel.at(sp::_basecolor_)), {0.2f, 0.4f, 0.6f});
    EXPECT_NEAR(boost::any_cast<float>(steel.at(sp::_metallic_)), 0.75f, 1e-6f);
    EXPECT_NEAR(boost::any_cast<float>(steel.at(sp::_roughness_)), 0.25f, 1e-6f);
    // The material keeps the glTF name "Steel" under _name_.
    EXPECT_EQ(boost::any_cast<std::string>(instances().front()->get_material()->get().at(sp::_name_)), "Steel");

    path_node_ptr holder, camera;
    for (const auto& n : *graph->get_path_nodes())
        if (n->is_camera())
            holder = n;
    ASSERT_TRUE(holder);
    // The holder is the path node marked as a camera, and the camera node itself is the child
    // found under the holder's path.
    camera = find_child_path_node(graph, holder->get_path());
    ASSERT_TRUE(camera);
    EXPECT_TRUE(plexo::iptr<i_camera_t>::query(camera->get_node(), iid_camera));
    EXPECT_EQ(boost::any_cast<plexo::ustring>(camera->get_params()->get().at(sp::_type_)), sp::_perspective_);
    // 0.5 radians times 57.29578 degrees per radian is about 28.648.
    EXPECT_NEAR(boost::any_cast<float>(camera->get_params()->get().at(sp::_fov_)), 0.5f * 57.29578f, 1e-3f) << "yfov, in degrees";
    const matrix_t m = holder->get_world_matrix();
    // The node's translation (0, 0, 10) in Y-up becomes (0, -10, 0) here, in the fourth column of
    // the world matrix.
    expect_vec({m.c[3][0], m.c[3][1], m.c[3][2]}, {0.f, -10.f, 0.f});
}

TEST_F(import_test, broken_files_give_an_error_not_a_crash)
{
    const std::string gltf = gltf_text();
    const std::string ply_header = "ply\nformat binary_little_endian 1.0\nelement vertex 100\nproperty float x\nproperty float y\n"
                                   "property float z\nelement face 10\nproperty list uchar int vertex_indices\nend_header\n";
    struct case_t {
        const char* name;
        std::string text;
    };
    // The cases are a glTF cut mid-JSON, a binary PLY declaring 100 vertices with only 40 zero
    // bytes after its header, an empty OBJ, text that is no OBJ, and an unknown extension.
    const case_t cases[] = {
        {"cut.gltf", gltf.substr(0, gltf.size() / 2)},
        {"cut.ply", ply_header + std::string(40, '\0')},
        {"empty.obj", ""},
        {"noise.obj", "this is not\x01\x02 a model\n"},
        {"unknown.xyzw", "solid nothing"},
    };
    for (const auto& c : cases) {
        const fs::path file = write(c.name, c.text);
        std::uint64_t count = 0;
        // The same file must both make load_model throw and make import_asset return false with
        // "Import failed" on stdout.
        EXPECT_THROW(load_model(file, {}, count, {}), std::runtime_error) << c.name;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(import_asset(create_scenix(), file, {}, count, {})) << c.name;
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Import failed"), std::string::npos) << c.name;
    }
    std::uint64_t count = 0;
    // A file that does not exist is refused the same way.
    EXPECT_THROW(load_model(folder / "missing.obj", {}, count, {}), std::runtime_error);
}

TEST_F(import_test, progress_is_reported_and_false_cancels)
{
    write("scene.mtl", mtl_text);
    const fs::path file = write("scene.obj", obj_text);
    std::vector<float> seen;
    std::uint64_t count = 0;
    // The recorded fractions must stay within 0 to 1 and never fall.
    ASSERT_TRUE(load_model(file, [&](float f, const std::string&) { seen.push_back(f); return true; }, count, {}));
    ASSERT_FALSE(seen.empty());
    for (float f : seen)
        EXPECT_TRUE(f >= 0.f && f <= 1.f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    int calls = 0;
    try {
        // The callback allows the first call and refuses the second, which must stop the import
        // with a "cancelled" error.
        load_model(file, [&](float, const std::string&) { return ++calls < 2; }, count, {});
        FAIL() << "not cancelled";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cancelled"), std::string::npos);
    }
    EXPECT_EQ(calls, 2) << "nothing is reported after the cancel";
}

TEST_F(import_test, embedded_textures_become_jpeg_items_of_the_asset)
{
    // A glTF whose base colour texture is a JPEG inside the buffer.
    const std::vector<std::uint8_t> px(4 * 4 * 3, 200);
    // The embedded image is a 4 × 4 RGB JPEG of uniform value 200, compressed by the program's own
    // jpeg_compress.
    const blob_t jpeg = jpeg_compress({4, 4}, 3, px.data());
    std::string text = gltf_text();
    const std::string image_part = R"(,
  "images": [{"uri": "data:image/jpeg;base64,)" + base64(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end())) + R"("}],
  "textures": [{"source": 0}])";
    // Inserting before the last '}' adds "images" and "textures" as top-level keys of the glTF
    // object.
    text.insert(text.rfind('}'), image_part);
    const std::string factor = R"("baseColorFactor": [0.2, 0.4, 0.6, 1],)";
    // baseColorTexture is put right after the factor, inside the material's pbrMetallicRoughness
    // block.
    text.replace(text.find(factor), factor.size(), factor + R"( "baseColorTexture": {"index": 0},)");
    const auto asset = load(write("textured.gltf", text));
    ASSERT_TRUE(asset);
    place(asset);

    const auto instance = instances().front();
    const auto& basecolor = boost::any_cast<const any_map&>(front_of(instance).at(sp::_basecolor_));
    // The base colour is now a map whose file name names an item stored in the instance's asset.
    const auto item_name = boost::any_cast<plexo::ustring>(basecolor.at(sp::_file_name_));
    const auto owner = plexo::iptr<i_asset_node_t>::query(instance->get_node(), iid_asset_node);
    ASSERT_TRUE(owner);
    const auto item = owner->get_asset()->find_item(item_name);
    ASSERT_TRUE(item);
    const auto& data = boost::any_cast<const blob_t&>(item->get_params()->get().at(sp::_data_));
    // Decoding the item's data back to 4 × 4 with 3 channels shows the embedded image was kept as
    // JPEG bytes.
    const jpeg_image_t decoded = jpeg_decompress(data);
    EXPECT_EQ(decoded.size, (math::vec2i{4, 4}));
    EXPECT_EQ(decoded.channels, 3);
}

// The COLLADA file of a triangle and the camera "Shot", by default a Y-up file whose camera
// stands 10 in front of the origin and 3 up.
std::string dae_text(const std::string& asset, const std::string& positions, const std::string& optics = "<yfov>40</yfov>",
                     const std::string& lookat = "0 3 10 0 0 0 0 1 0")
{
    return test_support::camera_dae(asset, positions, optics, lookat);
}

// An ASCII FBX file of one triangle whose global settings name the axes: up, front and
// right ("coord") as axis numbers with signs.
std::string fbx_text(int up, int up_sign, int front, int front_sign, const std::string& positions)
{
    // Each setting is one Properties70 "P:" line of integer type, with the value after the last
    // comma.
    auto setting = [](const char* name, int value) {
        return std::string("\t\tP: \"") + name + "\", \"int\", \"Integer\", \"\"," + std::to_string(value) + "\n";
    };
    // The Connections section hangs Model 200 under the root 0 and Geometry 100 under Model 200,
    // so the triangle is reached through a model node.
    return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
           "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n" +
           setting("UpAxis", up) + setting("UpAxisSign", up_sign) + setting("FrontAxis", front) + setting("FrontAxisSign", front_sign) +
           setting("CoordAxis", 0) + setting("CoordAxisSign", 1) +
           "\t}\n}\nObjects:  {\n\tGeometry: 100, \"Geometry::tri\", \"Mesh\" {\n\t\tVertices: *9 {\n\t\t\ta: " + positions +
           "\n\t\t}\n\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t\tGeometryVersion: 124\n\t}\n"
           "\tModel: 200, \"Model::tri\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n}\n"
           "Connections:  {\n\tC: \"OO\",200,0\n\tC: \"OO\",100,200\n}\n";
}

TEST_F(import_test, models_stand_upright_in_the_z_up_scene_whatever_axes_their_file_uses)
{
    // Every file holds the same triangle, written in its own axes: corners at the origin,
    // one unit to the right, and one 5 up and 2 away from the viewer. Here (x right, y
    // away, z up) that is (0, 0, 0), (1, 0, 0), (0, 2, 5).
    struct case_t {
        const char* name;
        std::string text;
        math::vec3f offset; // where the file moves the triangle, in our axes
    };
    const case_t cases[] = {
        {"y_up.dae", dae_text("<up_axis>Y_UP</up_axis>", "0 0 0 1 0 0 0 5 -2"), {}},
        {"no_axis.dae", dae_text("", "0 0 0 1 0 0 0 5 -2"), {}}, // COLLADA's default is Y_UP
        {"z_up.dae", dae_text("<up_axis>Z_UP</up_axis>", "0 0 0 1 0 0 0 2 5"), {}},
        {"x_up.dae", dae_text("<up_axis>X_UP</up_axis>", "0 0 0 0 -1 0 5 0 -2"), {}}, // right is -y, up +x
        {"tri.obj", "v 0 0 0\nv 1 0 0\nv 0 5 -2\nf 1 2 3\n", {}}, // the common Y-up convention
        {"tri.gltf", gltf_text({0, 0, 0, 1, 0, 0, 0, 5, -2}), {1.f, -3.f, 2.f}}, // Y-up; the node moves it by (1, 2, 3)
        {"z_up.fbx", fbx_text(2, 1, 1, -1, "0,0,0,1,0,0,0,2,5"), {}},
        {"y_up.fbx", fbx_text(1, 1, 2, 1, "0,0,0,1,0,0,0,5,-2"), {}},
        {"z_down.fbx", fbx_text(2, -1, 1, 1, "0,0,0,1,0,0,0,-2,-5"), {}}, // up is -z, the viewer at +y
        {"tri.ase", "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"tri\"\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n"
                    "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 2 5\n}\n"
                    "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n}\n}\n",
         {}}, // 3ds Max's Z-up
        {"tri.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 2 5\nendloop\nendfacet\nendsolid t\n", {}},
    };
    for (const auto& c : cases) {
        const auto asset = load(write(c.name, c.text));
        ASSERT_TRUE(asset) << c.name;
        place(asset);
        const box_t box = world_bounds();
        // Every case must give the box (0, 0, 0) to (1, 2, 5), shifted by the offset its file
        // applies.
        expect_vec(box.min, c.offset + math::vec3f{0.f, 0.f, 0.f}, 1e-4f);
        expect_vec(box.max, c.offset + math::vec3f{1.f, 2.f, 5.f}, 1e-4f);
        // Stopping at the first failing case names its file and keeps later failures from burying
        // it.
        if (HasFailure())
            FAIL() << c.name;
    }
}

// The camera holder of the placed model and the camera under it.
std::pair<path_node_ptr, path_node_ptr> placed_camera(const plexo::iptr<i_scenix_t>& graph)
{
    for (const auto& n : *graph->get_path_nodes())
        if (n->is_camera())
            return {n, find_child_path_node(graph, n->get_path())};
    return {};
}

TEST_F(import_test, cameras_keep_the_files_view_and_vertical_field_of_view)
{
    // The same shot in every file: from 10 in front of the origin and 3 up, looking at the
    // origin, upright. Here that is the eye (0, -10, 3).
    struct case_t {
        const char* name;
        std::string text;
        float fov; // vertical, degrees
    };
    // Both files describe one shot: the Y-up one with eye (0, 3, 10), the Z-up one with eye (0,
    // -10, 3) and up (0, 0, 1).
    const case_t cases[] = {
        {"yfov.dae", dae_text("<up_axis>Y_UP</up_axis>", "0 0 0 1 0 0 0 1 0", "<yfov>37.85</yfov><aspect_ratio>1.5</aspect_ratio>"), 37.85f},
        // A horizontal angle of 60 degrees at 2:1 is 2 atan(tan(30) / 2) vertically.
        {"xfov.dae", dae_text("<up_axis>Z_UP</up_axis>", "0 0 0 1 0 0 0 1 0", "<xfov>60</xfov><aspect_ratio>2</aspect_ratio>",
                              "0 -10 3 0 0 0 0 0 1"),
         32.2042f},
    };
    for (const auto& c : cases) {
        place(load(write(c.name, c.text)));
        const auto [holder, camera] = placed_camera(graph);
        ASSERT_TRUE(holder && camera) << c.name;
        EXPECT_NEAR(boost::any_cast<float>(camera->get_params()->get().at(sp::_fov_)), c.fov, 1e-3f) << c.name;
        const matrix_t m = holder->get_world_matrix();
        const math::vec3f eye{m.c[3][0], m.c[3][1], m.c[3][2]};
        expect_vec(eye, {0.f, -10.f, 3.f}, 1e-4f);
        // A camera looks along its -z and holds its +y up.
        const math::vec3f ahead{-m.c[2][0], -m.c[2][1], -m.c[2][2]};
        // The unit vector from the eye to the origin is -eye / |eye|, and |(0, -10, 3)| = sqrt(100
        // + 9) = sqrt(109).
        const math::vec3f to_origin = eye * (-1.f / std::sqrt(109.f));
        expect_vec(ahead, to_origin, 1e-4f);
        // The expected up (0, 3, 10) / sqrt(109) is perpendicular to ahead (0, 10, -3) /
        // sqrt(109), since 30 - 30 = 0, and its z is positive, so the view stays upright.
        expect_vec({m.c[1][0], m.c[1][1], m.c[1][2]}, {0.f, 3.f / std::sqrt(109.f), 10.f / std::sqrt(109.f)}, 1e-4f);
        if (HasFailure())
            FAIL() << c.name;
    }
}

TEST_F(import_test, a_models_cameras_are_its_own_also_after_saving_and_reading)
{
    place(load(write("shot.dae", dae_text("<up_axis>Y_UP</up_axis>", "0 0 0 1 0 0 0 1 0"))));
    // A camera of the scene's own beside the model's.
    const path_t own = {plexo::ustring("Own")};
    // A transform /Own with the camera "Mine" under it is added directly, belonging to no asset.
    graph->add_path_nodes({create_transform_path_node_at(graph, own, {{sp::_name_, std::string("Own")}}, {}, 0, 1, 0),
                           create_camera_path_node(graph, own, {{sp::_name_, std::string("Mine")}}, {})});

    const auto model_asset_of = [](const path_node_ptr& n) {
        // A null node, or one that does not answer as an asset node, gives nullptr, so the checks
        // can compare owners without guarding.
        const auto owner = n ? plexo::iptr<i_asset_node_t>::query(n->get_node(), iid_asset_node) : nullptr;
        return owner ? owner->get_asset() : nullptr;
    };
    const auto check = [&](const plexo::iptr<i_scenix_t>& g, const char* when) {
        const auto camera = placed_camera(g).second;
        ASSERT_TRUE(camera) << when;
        const auto asset = model_asset_of(camera);
        ASSERT_TRUE(asset) << "the model's camera answers as an asset's node, " << when;
        path_node_ptr instance;
        for (const auto& n : *g->get_path_nodes())
            if (plexo::iptr<i_geometry_instance_t>::query(n->get_node(), iid_geometry_instance))
                instance = n;
        ASSERT_TRUE(instance);
        EXPECT_EQ(asset, model_asset_of(instance)) << "the same asset as the model's geometry, " << when;
        // find_child_path_node under /Own finds the scene's own camera, which must have no owning
        // asset.
        EXPECT_FALSE(model_asset_of(find_child_path_node(g, own))) << "a camera of the scene's own is no asset's, " << when;
    };
    check(graph, "after the import");
    const fs::path file = folder / "scene.scenix";
    // The same checks run on the graph read back from the file, so camera ownership must survive
    // writing and reading.
    write_scenix(file, nullptr, graph);
    check(read_scenix(file, nullptr), "read back");
}


// A DirectX file of `depth` nested frames with one triangle at the bottom, grown to at least
// `size` bytes with comments.
std::string nested_frames(int depth, std::size_t size = 0)
{
    std::string text = "xof 0303txt 0032\n";
    for (int i = 0; i < depth; ++i)
        text += "Frame f" + std::to_string(i) + " {\n";
    // The single triangle sits inside the innermost frame, so its node lies one level below the
    // deepest frame.
    text += "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
    for (int i = 0; i < depth; ++i)
        text += "}\n";
    // Padding appends whole comment lines until size is reached, so the file may exceed size
    // slightly; size 0 adds none.
    while (text.size() < size)
        text += "// padding that a large model would fill with its data\n";
    return text;
}

// Every path spells out its ancestors, so a small file of deeply nested frames would cost
// memory in the square of its depth: it is refused, naming the file and its depth, before
// anything is built. A deep rig imports, and a larger file may nest more.
TEST_F(import_test, a_deep_hierarchy_imports_within_a_bound_that_grows_with_the_file)
{
    struct nesting_case {
        int depth;
        std::size_t size;
        const char* refusal; // empty when the model imports
    };
    // A depth of 4200 is refused at its bare size but imports once padded to 2.5 MB, because the
    // bound grows with the file. Each refusal names the depth plus one level.
    const nesting_case cases[] = {
        {1000, 0, ""},
        {5000, 0, "its hierarchy is 5001 levels deep"},
        {10000, 0, "its hierarchy is 10001 levels deep"},
        {4200, 0, "its hierarchy is 4201 levels deep"},
        {4200, 2500000, ""},
    };
    for (const auto& c : cases) {
        const fs::path file = write("deep.x", nested_frames(c.depth, c.size));
        // The message names the depth and the actual file size, padding included.
        const std::string what = std::to_string(c.depth) + " levels in " + std::to_string(fs::file_size(file)) + " bytes";
        std::uint64_t count = 0;
        // An empty refusal string marks a case expected to import.
        if (*c.refusal == 0) {
            const auto asset = load_model(file, {}, count, {});
            ASSERT_TRUE(asset) << what;
            std::size_t deepest = 0;
            for (const auto& [path, node] : asset->get_nodes())
                deepest = std::max(deepest, path.size());
            // The longest node path has one part per frame plus one for the mesh, so it equals
            // depth + 1.
            EXPECT_EQ(deepest, std::size_t(c.depth + 1)) << what << ": the triangle lies below every frame";
            continue;
        }
        try {
            load_model(file, {}, count, {});
            ADD_FAILURE() << what << ": not refused";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // The message must start with the full prefix naming the file, followed by the refusal
            // text.
            EXPECT_EQ(message.rfind("Import failed: " + file.string() + " could not be imported: " + c.refusal, 0), 0u) << message;
        }
    }
}

} // namespace
