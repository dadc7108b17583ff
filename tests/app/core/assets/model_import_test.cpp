// The scene-graph side of a model import: the model asset, the new path nodes, what a
// reimport carries over, and the default sky of an open scene.

#include "app/core/assets/model_import.h"

#include "app/core/asset_test_support.h"

#include "scenix/camera_scenes.h"
#include "scenix/lookup.h"

#include "undo/interfaces.h"

namespace {

namespace fs = boost::filesystem;
namespace p = scenix::params;
using scenix::math::vec3f;

// Loads the file with the second and fourth arguments left empty. The local counter is not
// checked.
plexo::iptr<scenix::i_asset_t> load(const fs::path& file)
{
    std::uint64_t count = 0;
    return scenix::load_model(file.native(), {}, count, {});
}

// Joins each node's path into a "/a/b" string, in input order, for comparing two node lists and
// for labelling failures.
std::vector<std::string> paths_of(const std::vector<scenix::path_node_ptr>& nodes)
{
    std::vector<std::string> out;
    for (const auto& n : nodes) {
        std::string s;
        for (const auto& name : n->get_path())
            s += "/" + name.string();
        out.push_back(s);
    }
    return out;
}

class ModelImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file holds two objects: Left, from cube_obj(-3.0f), and Right. Right's OBJ face
        // indices are one-based and count past the vertices written before them. So 9 10 12 11
        // pick Right's four v lines.
        core_test::write_text(t / "cube.obj", "o Left\n" + asset_test::cube_obj(-3.0f) + "o Right\n" +
                                                  "v 2 -1 -1\nv 4 -1 -1\nv 2 1 -1\nv 4 1 -1\nf 9 10 12 11\n");
    }
    // Builds the path nodes for the asset and adds them to the graph as a set. The returned vector
    // keeps the order make_import_path_nodes produced, which the later tests index by position.
    std::vector<scenix::path_node_ptr> import(const plexo::iptr<scenix::i_asset_t>& asset)
    {
        auto nodes = app::make_import_path_nodes(graph, asset, t / "cube.obj");
        graph->add_path_nodes(scenix::path_node_set_t(nodes.begin(), nodes.end()));
        return nodes;
    }

    core_test::temp_folder_t t;
    plexo::iptr<scenix::i_scenix_t> graph = asset_test::make_graph();
};

TEST_F(ModelImport, TheImportSitsUnderOneTopNodeNamedAfterTheFile)
{
    // Before any import, the graph has no model asset.
    EXPECT_FALSE(app::find_model_asset(graph));
    const auto asset = load(t / "cube.obj");
    const auto nodes = import(asset);
    // At least the top node plus one node per object, Left and Right.
    ASSERT_GE(nodes.size(), 3u);
    // The top node sits at {"Transform"}, is named after the file stem "cube" and has no transform
    // params. The loop then checks that every imported node starts with that same element.
    EXPECT_EQ(nodes.front()->get_path(), scenix::path_t{"Transform"});
    EXPECT_EQ(boost::any_cast<std::string>(nodes.front()->get_params()->get().at(p::_name_)), "cube");
    EXPECT_EQ(nodes.front()->get_transform_params(), nullptr);
    for (const auto& n : nodes)
        EXPECT_EQ(n->get_path().front(), plexo::ustring("Transform"));

    EXPECT_EQ(app::find_model_asset(graph), asset);
    // The lookup is compared as a set, so its order is not assumed here.
    auto found = app::model_asset_path_nodes(graph, asset);
    EXPECT_EQ(found.size(), nodes.size());
    EXPECT_EQ(scenix::path_node_set_t(found.begin(), found.end()), scenix::path_node_set_t(nodes.begin(), nodes.end()));
}

TEST_F(ModelImport, AReimportKeepsWhatTheUserGaveThePartsThatStillExist)
{
    const auto old_nodes = import(load(t / "cube.obj"));
    // Move one part and paint another.
    const auto moved = old_nodes[1];
    const auto painted = old_nodes.back();
    const auto offset = graph->make_params({{p::_xform_type_, p::_srt_}, {p::_translation_, vec3f(0, 7, 0)}});
    moved->set_transform_params(offset);
    const auto paint = graph->make_params({{p::_name_, std::string("Red")}});
    painted->set_material_params(paint);
    const auto hidden = graph->make_params({{p::_visible_, false}});
    painted->set_node_params(hidden);

    // The old nodes are read back from the graph, not taken from old_nodes. This range is what
    // carry_over_model_state receives and what is indexed against fresh.
    const auto old_range = app::model_asset_path_nodes(graph, app::find_model_asset(graph));
    const auto fresh = app::make_import_path_nodes(graph, load(t / "cube.obj"), t / "cube.obj");
    // The per-index checks below pair old and fresh nodes by position. That pairing only holds
    // because this assert shows the two path lists line up.
    ASSERT_EQ(paths_of(fresh), paths_of(old_range));
    // Afterwards, each fresh node's transform, material and node params must equal what the old
    // node at the same index returns.
    app::carry_over_model_state(graph, old_range, fresh);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(fresh[i]->get_transform_params(), old_range[i]->get_transform_params()) << paths_of(fresh)[i];
        EXPECT_EQ(fresh[i]->get_material_params(), old_range[i]->get_material_params()) << paths_of(fresh)[i];
        EXPECT_EQ(fresh[i]->get_node_params(), old_range[i]->get_node_params()) << paths_of(fresh)[i];
    }
    EXPECT_EQ(fresh[1]->get_transform_params(), offset);
    EXPECT_EQ(fresh.back()->get_material_params(), paint);
}

TEST_F(ModelImport, ACameraWhoseSceneIsGoneStartsAtTheFirst)
{
    // Builds n scene maps named "Scene 0" and up, each with scene and transition times of 1.
    const auto scenes = [](int n) {
        std::vector<scenix::any_map> list;
        for (int i = 0; i < n; ++i)
            list.push_back({{p::_name_, "Scene " + std::to_string(i)}, {p::_scene_dt_, 1.0f}, {p::_transition_dt_, 1.0f}});
        return list;
    };
    const struct {
        int old_scene, new_scenes, expected;
    } cases[] = {{3, 2, 0}, {1, 2, 1}, {-1, 2, 0}, {3, 5, 3}, {3, 0, 0}};
    for (const auto& c : cases) {
        // Each case builds its own graph. The old camera holds _current_scene_ in the params
        // passed as its third argument.
        const auto g = asset_test::make_graph();
        const auto top = g->make_path_node({"Transform"}, scenix::create_transform_node(nullptr, false, true, false));
        const auto old_camera = g->make_path_node({"Transform", "cam"}, scenix::create_camera_node(nullptr),
                                                  g->make_params({{p::_current_scene_, c.old_scene}}), nullptr, nullptr);
        g->add_path_nodes({top, old_camera});
        scenix::any_map fresh_params{{p::_name_, std::string("cam")}};
        // With zero scenes, the _scenes_ key is left out entirely rather than set to an empty
        // list.
        if (c.new_scenes)
            fresh_params[p::_scenes_] = scenes(c.new_scenes);
        const auto fresh_top = g->make_path_node({"Transform"}, scenix::create_transform_node(nullptr, false, true, false));
        // The fresh nodes are never added to the graph. carry_over_model_state works on the nodes
        // it is handed.
        const auto fresh_camera = g->make_path_node({"Transform", "cam"}, scenix::create_camera_node(g->make_params(fresh_params)));
        app::carry_over_model_state(g, {top, old_camera}, {fresh_top, fresh_camera});
        EXPECT_EQ(scenix::camera_current_scene(fresh_camera), c.expected) << c.old_scene << " of " << c.new_scenes;
    }
}

class DefaultEnvironment : public ::testing::Test {
protected:
    // Every test starts from a new scene.
    void SetUp() override { c.manager.new_scene(); }
    // Asks for the commands that would give the scene the default sky, probed at `probe`, with the
    // image path fixed.
    std::vector<plexo::iptr<command::i_command_t>> commands(const vec3f& probe)
    {
        return app::default_environment_commands(c.manager.scene_graph, c.manager.render_scene, *c.manager.renderer, probe,
                                                 "images/default_env.hdr");
    }
    // The path node of the scene's HDRI light, taken from the pair find_light_by_type returns.
    scenix::path_node_ptr environment() { return scenix::find_light_by_type(c.manager.scene_graph, p::_hdri_).second; }

    asset_test::controller_t c;
};

TEST_F(DefaultEnvironment, OnlyAnOpenSceneWithAnEmptyEnvironmentGetsTheSky)
{
    const auto before = environment();
    // The probe is far from any geometry, and the new scene's environment has no image, so two
    // commands come back. Executing them in order puts a new environment node in place of the old
    // one, which leaves the graph.
    auto open = commands(vec3f(500, 500, 500));
    ASSERT_EQ(open.size(), 2u);
    for (auto& command : open)
        command->execute({}, {});
    const auto sky = environment();
    ASSERT_TRUE(sky);
    EXPECT_NE(sky, before);
    EXPECT_FALSE(before->in_graph());
    const auto image = boost::any_cast<scenix::any_map>(sky->get_params()->get().at(p::_image_));
    EXPECT_EQ(boost::any_cast<plexo::ustring>(image.at(p::_file_path_)), plexo::ustring("images/default_env.hdr"));
    // The new environment's image holds the given file path and a gain of 1.
    EXPECT_EQ(boost::any_cast<float>(image.at(p::_gain_)), 1.0f);

    // A second request, now that the environment has an image, yields no commands.
    EXPECT_TRUE(commands(vec3f(500, 500, 500)).empty()) << "an environment with an image stays";
    // Undoing in reverse order restores the original environment node.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        (*it)->undo({}, {});
    EXPECT_EQ(environment(), before);
}

TEST_F(DefaultEnvironment, AnInteriorKeepsItsDarkEnvironment)
{
    const auto& graph = c.manager.scene_graph;
    // Bits 0, 1 and 2 of i pick −5 or 5 for x, y and z. That gives the eight corners of a closed
    // box of edge 10 around the origin.
    std::vector<scenix::math::vec3fa> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? 5.0f : -5.0f, i & 2 ? 5.0f : -5.0f, i & 4 ? 5.0f : -5.0f});
    // 36 indices make 12 triangles, two per face, so the box is closed on all six sides.
    const auto mesh = scenix::create_mesh(graph->make_params({{p::_primitive_type_, p::_triangle_}}), corners, {},
                                          {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5},
                                          {}, {}, {});
    const auto group = scenix::create_transform_path_node(graph, graph->get_root_path(), {{p::_name_, std::string("room")}}, {}, 1, 0, 0);
    // The room nodes are added between the renderer's lock and unlock.
    c.manager.renderer->lock();
    graph->add_path_nodes({group, scenix::create_geometry_instance_path_node(graph, {"room", "inst"}, mesh, {}, {})});
    c.manager.renderer->unlock({}, false);
    // A probe at the origin, inside the box, keeps the dark environment and gets no commands. A
    // probe at z = 50, outside the box's half-size of 5, gets the two sky commands.
    EXPECT_TRUE(commands(vec3f(0, 0, 0)).empty());
    EXPECT_EQ(commands(vec3f(0, 0, 50)).size(), 2u);
}

} // namespace
