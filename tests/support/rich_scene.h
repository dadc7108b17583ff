#pragma once

// A scene graph with every kind of node the scene file knows: transforms with plain and
// keyframed placement, a keyframed camera, lights (one with an environment texture), a
// sphere, a plane with a file texture, an imported-style model asset whose mesh shows an
// embedded JPEG texture, hair and procedural hair, a multi-geometry instance, an asset
// group holding an asset made in the scene (with a material node among its lists), an
// unresolved library reference, and a `_background_` in the graph's parameters. The
// renderable part (everything but the hair and the unresolved reference, which the render
// core draws nothing for) is what a render test sees.

#include "scenix/asset.h"
#include "scenix/asset_params.h"
#include "scenix/factory.h"
#include "scenix/jpeg.h"
#include "scenix/keyframes.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace test_support {

namespace rsp = scenix::params;
using scenix::math::vec3f;

// A checker of two colours as JPEG bytes (size × size, 3 channels).
inline scenix::blob_t checker_jpeg(int size, std::uint8_t a, std::uint8_t b)
{
    std::vector<std::uint8_t> pixels(std::size_t(size * size * 3));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[std::size_t((y * size + x) * 3 + c)] = ((x / 4 + y / 4) % 2) ? a : std::uint8_t(b - c * 40);
    return scenix::jpeg_compress({size, size}, 3, pixels.data(), 95);
}

inline void write_file(const std::filesystem::path& file, const scenix::blob_t& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline plexo::any_map textured(const plexo::any_map& texture)
{
    return {{rsp::_type_, rsp::_principled_},
            {rsp::_front_, plexo::any_map{{rsp::_basecolor_, texture}, {rsp::_specular_, 0.0f}, {rsp::_roughness_, 1.0f}}}};
}

inline plexo::any_map plain_colour(float grey)
{
    return {{rsp::_type_, rsp::_principled_}, {rsp::_front_, plexo::any_map{{rsp::_basecolor_, grey}, {rsp::_roughness_, 1.0f}}}};
}

// A unit quad in the xy plane facing +z with texture coordinates.
inline plexo::iptr<scenix::i_geometry_t> textured_quad(float half)
{
    std::vector<scenix::math::vec3fa> positions{{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    std::vector<scenix::math::vec3fa> normals(4, scenix::math::vec3fa{0, 0, 1});
    std::vector<scenix::math::vec4f> uvs{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    return scenix::create_mesh(plexo::make_uany_map({{rsp::_primitive_type_, rsp::_triangle_}}), positions, normals, {0, 1, 2, 0, 2, 3},
                               {uvs}, {}, {0, 0});
}

struct rich_scene_t {
    scenix::path_t camera_holder, model, group, unresolved;
};

// Fills `graph` (its base folder is `folder`, where "wood.jpg" is written).
inline rich_scene_t make_rich_scene(const plexo::iptr<scenix::i_scenix_t>& graph, const std::filesystem::path& folder, bool renderable_only)
{
    using plexo::any_map;
    using plexo::ustring;
    rich_scene_t s;
    graph->set_base_folder(folder);
    write_file(folder / "wood.jpg", checker_jpeg(32, 200, 60));
    graph->set_params(graph->make_params(
        {{rsp::_background_, any_map{{rsp::_name_, std::string("Background")}, {rsp::_type_, rsp::_hdri_}, {rsp::_scale_, vec3f(0.2f, 0.3f, 0.4f)}}}}));

    // The camera: its holder's eye moves over time, its field of view too.
    scenix::keyframes_t<vec3f> eye{{{0.0f, vec3f(0, 0.2f, 6)}, {2.0f, vec3f(0.5f, 0.4f, 7)}}};
    scenix::keyframes_t<float> fov{{{0.0f, 55.0f}, {2.0f, 40.0f}}};
    auto holder = scenix::create_transform_path_node(
        graph, {}, {{rsp::_name_, std::string("View")}},
        {{rsp::_xform_type_, rsp::_lookat_}, {rsp::_eye_, eye}, {rsp::_target_, vec3f(0, 0, 0)}, {rsp::_up_, vec3f(0, 1, 0)}}, 0, 1, 0);
    graph->add_path_nodes({holder});
    graph->add_path_nodes(
        {scenix::create_camera_path_node(graph, holder->get_path(), {{rsp::_type_, rsp::_perspective_}, {rsp::_fov_, fov}}, {})});
    graph->set_current_camera_path(holder->get_path());
    s.camera_holder = holder->get_path();

    auto lamp = scenix::create_transform_path_node(graph, {}, {{rsp::_name_, std::string("Lamp")}},
                                                   {{rsp::_xform_type_, rsp::_srt_}, {rsp::_translation_, vec3f(2, 3, 4)}}, 0, 0, 1);
    graph->add_path_nodes({lamp});
    graph->add_path_nodes({scenix::create_light_path_node(graph, lamp->get_path(), {{rsp::_type_, rsp::_point_}, {rsp::_emission_power_, 40.0f}})});
    auto sky = scenix::create_transform_path_node(graph, {}, {{rsp::_name_, std::string("Environment Transform")}}, {}, 0, 0, 1);
    graph->add_path_nodes({sky});
    graph->add_path_nodes({scenix::create_light_path_node(
        graph, sky->get_path(),
        {{rsp::_type_, rsp::_hdri_}, {rsp::_image_, scenix::make_env_texture("sky.hdr", vec3f(0.5f, 0.5f, 0.5f), 1.0f)}})});

    // A plane with a file texture and a sphere, each under a placed group.
    auto left = scenix::create_transform_path_node(graph, {}, {{rsp::_name_, std::string("Left")}},
                                                   {{rsp::_xform_type_, rsp::_srt_}, {rsp::_translation_, vec3f(-1.5f, 0, 0)}}, 1, 0, 0);
    graph->add_path_nodes({left});
    graph->add_path_nodes({scenix::create_plane_path_node(graph, left->get_path(), {{rsp::_width_, 1.6f}, {rsp::_height_, 1.6f}},
                                                          textured(scenix::make_image_texture("wood.jpg")))});
    auto right = scenix::create_transform_path_node(graph, {}, {{rsp::_name_, std::string("Right")}},
                                                    {{rsp::_xform_type_, rsp::_srt_}, {rsp::_translation_, vec3f(1.5f, 0.8f, 0)}}, 1, 0, 0);
    graph->add_path_nodes({right});
    auto ball = scenix::create_sphere_path_node(graph, right->get_path(), {{rsp::_radius_, 0.5f}}, plain_colour(0.3f));
    graph->add_path_nodes({ball});
    ball->set_local_material(graph->make_params(plain_colour(0.9f))); // a local material wins over the node's own

    // A model asset as an import makes it: the instance reaches its embedded texture
    // through a secondary asset holding the item.
    const ustring key("model.gltf|*0");
    const auto item = scenix::create_item_node(plexo::make_uany_map({{rsp::_file_name_, key}, {rsp::_data_, checker_jpeg(16, 250, 120)}}));
    const auto items_asset = scenix::create_asset(plexo::make_uany_map({{rsp::_name_, std::string("model")}, {rsp::_file_path_, ustring("model.gltf")}}),
                                                  {}, {{key, item}}, false);
    any_map embedded = scenix::make_image_texture(key.string());
    embedded.emplace(rsp::_file_name_, key);
    const auto quad = scenix::create_geometry_instance_node(plexo::make_uany_map({{rsp::_name_, std::string("Quad")}}), textured_quad(0.7f),
                                                            plexo::make_uany_map(textured(embedded)), items_asset);
    const auto rig = scenix::create_transform_node(
        plexo::make_uany_map({{rsp::_xform_type_, rsp::_srt_}, {rsp::_translation_, vec3f(0, -0.9f, 0)}}), true, false, false);
    const scenix::path_t rig_path{ustring("Rig")}, quad_path{ustring("Rig"), ustring("Quad")};
    const auto model = scenix::create_asset(plexo::make_uany_map({{rsp::_name_, std::string("model")}, {rsp::_file_path_, ustring("model.gltf")}}),
                                            {{rig_path, rig}, {quad_path, quad}}, {{key, item}}, true);
    s.model = {ustring("Model")};
    scenix::path_node_set_t placed{graph->make_path_node(s.model, plexo::iptr<scenix::i_node_t>::query(model, scenix::iid_node))};
    scenix::make_path_nodes(graph, s.model, model, placed);
    graph->add_path_nodes(placed);

    // An asset group holding an asset made in the scene, moved by its matrix.
    scenix::matrix_t up = scenix::translation_matrix(vec3f(0, 1.2f, -1));
    const auto group = scenix::create_asset_group(graph->make_params({{rsp::_name_, std::string("Group")}, {rsp::_file_path_, std::string()}}), up);
    s.group = {ustring("Group")};
    graph->add_path_nodes({graph->make_path_node(s.group, group)});
    const auto small = scenix::create_geometry_instance_path_node(graph, {ustring("Group"), ustring("Patch"), ustring("inst")},
                                                                  scenix::create_sphere(plexo::make_uany_map({{rsp::_radius_, 0.25f}})),
                                                                  {{rsp::_name_, std::string("inst")}}, plain_colour(0.6f));
    const auto material = scenix::create_material_node(graph->make_params(plain_colour(0.5f)));
    const auto patch = scenix::create_asset_path_node(graph, {ustring("Group"), ustring("Patch")}, {{rsp::_name_, std::string("Patch")}}, 1, 0, 0,
                                                      {{{ustring("inst")}, small->get_node()}}, {}, {material}, {}, {}, {},
                                                      scenix::translation_matrix(vec3f(0.3f, 0, 0)));
    graph->add_path_nodes({patch, small});

    // Several geometries placed by one path node.
    const auto multi = scenix::create_multi_geometry_instance_node(
        graph->make_params({{rsp::_name_, std::string("Pair")}}),
        {scenix::create_sphere(plexo::make_uany_map({{rsp::_radius_, 0.2f}})), scenix::create_plane(plexo::make_uany_map({{rsp::_width_, 0.4f}}))},
        {graph->make_params(plain_colour(0.2f))});
    auto pair = graph->make_path_node({ustring("Pair")}, multi, graph->make_params({}),
                                      graph->make_params({{rsp::_xform_type_, rsp::_srt_}, {rsp::_translation_, vec3f(0, -1.8f, 0.5f)}}),
                                      graph->make_params({}));
    graph->add_path_nodes({pair});
    if (renderable_only)
        return s;

    scenix::curve_arrays_t curves;
    curves.vertices = {{0, 0, 0, 0.01f}, {0, 0.1f, 0, 0.01f}, {0, 0.2f, 0, 0.01f}, {0, 0.3f, 0, 0.01f}};
    curves.tangents = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};
    curves.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    curves.normal_derivatives = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    curves.curve_uvs = {{0.5f, 0.5f}};
    curves.indices = {0};
    curves.curve_ids = {0};
    graph->add_path_nodes({scenix::create_geometry_instance_path_node(graph, {ustring("Hair")},
                                                                      scenix::create_hair(graph->make_params({{rsp::_name_, std::string("Curves")}}), curves),
                                                                      {{rsp::_name_, std::string("Hair")}}, {})});
    graph->add_path_nodes({scenix::create_geometry_instance_path_node(
        graph, {ustring("Fur")}, scenix::create_procedural_hair(graph->make_params(scenix::make_default_procedural_hair())),
        {{rsp::_name_, std::string("Fur")}}, {})});
    graph->add_path_nodes({graph->make_path_node({ustring("Empty")}, scenix::create_group_node(graph->make_params({{rsp::_name_, std::string("Empty")}})))});

    // A library reference whose file is gone, with one place below it.
    const any_map place{{rsp::_relative_path_, scenix::path_to_any_vector({ustring("Seat")})},
                        {rsp::_node_params_, any_map{{rsp::_visible_, false}}},
                        {rsp::_material_params_, any_map{}}};
    const auto unresolved = scenix::create_unresolved_ref_node(graph->make_params({{rsp::_file_path_, std::string("Chairs/Gone.lxa")},
                                                                                    {rsp::_name_, std::string("Gone")},
                                                                                    {rsp::_placed_nodes_, std::vector<boost::any>{place}}}));
    s.unresolved = {ustring("Gone")};
    graph->add_path_nodes({graph->make_path_node(s.unresolved, unresolved, graph->make_params({{rsp::_name_, std::string("Gone-1")}}),
                                                 graph->make_params({{rsp::_xform_type_, rsp::_srt_}, {rsp::_translation_, vec3f(4, 0, 0)}}),
                                                 graph->make_params({}))});
    return s;
}

} // namespace test_support
