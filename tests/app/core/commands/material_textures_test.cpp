// The texture actions of the material page without windows: the menu it offers, the file
// the dialog opens on, setting, retyping and removing textures on every selected material,
// the hover preview's image and place, and the absolute-path warning and log.

#include "material_test_support.h"

#include "app/core/commands/material_textures.h"
#include "app/core/document/app_keys.h"

#include "scenix/values.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace mattest;

// The scale is a boost::any so a test can pass any type of scale; it defaults to the float 1.
plexo::any_map image_texture(const std::string& file, const boost::any& scale = 1.0f)
{
    return {{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring(file)}, {sp::_scale_, scale}};
}

// A mapping of the given type, with its image under _normal_.
plexo::any_map mapping(const plexo::ustring& type, const std::string& file)
{
    return {{sp::_type_, type}, {sp::_normal_, image_texture(file)}};
}

class MaterialTextures : public testing::Test {
protected:
    scene_t scene;
    sink_t sink;

    app::material_groups_t groups(const scenix::path_node_set_t& nodes)
    {
        // Groups by material, the grouping the texture actions are given here.
        return app::collect_material_groups(nodes, app::grouping_t::material);
    }
};

TEST_F(MaterialTextures, MenuStateByTexturesOfTheSelection)
{
    const auto plain = scene.add_sphere(material({{sp::_metallic_, 0.5f}, {sp::_normal_, 1.0f}}, "plain"));
    const auto textured = scene.add_sphere(material({{sp::_metallic_, image_texture("m.png")}}, "textured"));
    const auto normal = scene.add_sphere(material({{sp::_normal_, mapping(sp::_normal_mapping_, "n.png")}}, "n"));
    const auto height = scene.add_sphere(material({{sp::_normal_, mapping(sp::_bump_mapping_, "h.png")}}, "h"));
    // The front of this material is the number 3, not a map, so it must give no texture state at
    // all.
    const auto no_face = scene.add_sphere({{sp::_type_, sp::_principled_}, {sp::_front_, 3.0f}});

    struct case_t {
        const char* what;
        scenix::path_node_set_t selection;
        plexo::ustring name;
        bool textured, type_menu, normal_checked, height_checked;
    };
    // textured holds if any group of the selection is textured. The type menu appears only for a
    // textured _normal_. A check is set only when every textured group uses that mapping: normal
    // plus height gives neither.
    const case_t cases[] = {
        {"untextured", {plain}, sp::_metallic_, false, false, false, false},
        {"one of two textured", {plain, textured}, sp::_metallic_, true, false, false, false},
        {"normal map", {plain, normal}, sp::_normal_, true, true, true, false},
        {"height map", {height}, sp::_normal_, true, true, false, true},
        {"both kinds", {normal, height}, sp::_normal_, true, true, false, false},
        {"untextured normal", {plain}, sp::_normal_, false, false, false, false},
        {"a face that is no map", {no_face}, sp::_metallic_, false, false, false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = app::texture_menu_state(groups(c.selection), sp::_front_, c.name);
        EXPECT_EQ(s.textured, c.textured);
        EXPECT_EQ(s.type_menu, c.type_menu);
        EXPECT_EQ(s.normal_map_checked, c.normal_checked);
        EXPECT_EQ(s.height_map_checked, c.height_checked);
    }
}

TEST_F(MaterialTextures, DefaultFileIsTheOneFileAllTexturesResolveTo)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "lumivex_material_textures";
    // Relative texture paths resolve against this folder, so wood.png is expected as base /
    // "wood.png".
    scene.graph->set_base_folder(base);
    const auto a = scene.add_sphere(material({{sp::_basecolor_, image_texture("wood.png")}}, "a"));
    const auto b = scene.add_sphere(material({{sp::_basecolor_, image_texture("wood.png")}}, "b"));
    const auto c = scene.add_sphere(material({{sp::_basecolor_, image_texture("stone.png")}}, "c"));
    const auto d = scene.add_sphere(material({{sp::_basecolor_, vec3f(1, 1, 1)}}, "d"));
    // a and b both resolve to wood.png and the untextured d is skipped, so one file remains; a
    // with c gives two files and d alone gives none, and both give an empty path.
    EXPECT_EQ(app::default_texture_file(scene.graph, groups({a, b, d}), sp::_front_, sp::_basecolor_),
              base / "wood.png");
    EXPECT_TRUE(app::default_texture_file(scene.graph, groups({a, c}), sp::_front_, sp::_basecolor_).empty());
    EXPECT_TRUE(app::default_texture_file(scene.graph, groups({d}), sp::_front_, sp::_basecolor_).empty());
}

TEST_F(MaterialTextures, SetTextureWritesTheKindTheParameterTakes)
{
    struct case_t {
        plexo::ustring face;
        plexo::ustring name;
        plexo::ustring type; // of the entry written
        plexo::ustring image_key; // where the image texture sits; empty: the entry itself
        bool colour;
    };
    // Colour parameters get a vec3f scale of ones and the others a float 1. _displacement_ and
    // _normal_ get a wrapper entry with the image under image_key.
    const case_t cases[] = {
        {sp::_front_, sp::_basecolor_, sp::_image_texture_, {}, true},
        {sp::_front_, sp::_subsurface_color_, sp::_image_texture_, {}, true},
        {sp::_back_, sp::_roughness_, sp::_image_texture_, {}, false},
        {{}, sp::_displacement_, sp::_vertex_displacement_, sp::_displacement_, false},
        {sp::_front_, sp::_normal_, sp::_normal_mapping_, sp::_normal_, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name.string());
        // The material is made two-sided, so the back-face case edits a face in use.
        const auto node = scene.add_sphere(material({{sp::_roughness_, 0.5f}}, "m", true));
        const auto command = app::set_texture_command(scene.scope({node}), c.face, c.name, "maps/tex.png");
        ASSERT_TRUE(command);
        EXPECT_EQ(flags_of(command), 0x1223);
        sink.execute_and_record_command(command);
        const plexo::any_map material = node->get_material()->get();
        const plexo::any_map owner =
            c.face.empty() ? material : boost::any_cast<plexo::any_map>(material.at(c.face));
        const auto entry = boost::any_cast<plexo::any_map>(owner.at(c.name));
        EXPECT_TRUE(boost::any_cast<plexo::ustring>(entry.at(sp::_type_)) == c.type);
        const auto image = c.image_key.empty() ? entry : boost::any_cast<plexo::any_map>(entry.at(c.image_key));
        EXPECT_TRUE(boost::any_cast<plexo::ustring>(image.at(sp::_type_)) == sp::_image_texture_);
        EXPECT_EQ(boost::any_cast<plexo::ustring>(image.at(sp::_file_path_)).string(), "maps/tex.png");
        std::string path;
        EXPECT_TRUE(scenix::get_texture_path(owner, c.name, path));
        if (c.colour)
            EXPECT_EQ(boost::any_cast<vec3f>(entry.at(sp::_scale_)), vec3f(1, 1, 1));
        else
            EXPECT_EQ(boost::any_cast<float>(entry.at(sp::_scale_)), 1.0f);
        // Undo gives the material back as it was.
        sink.manager->undo();
        // The texture was written as a local override, so undo leaves the local material empty.
        EXPECT_TRUE(node->get_local_material()->get().empty());
    }
}

TEST_F(MaterialTextures, ChangingATextureKeepsItsValueAndMapping)
{
    plexo::any_map rough = image_texture("old.png", 0.4f);
    rough[sp::_gain_] = 2.0f;
    const auto node = scene.add_sphere(material({{sp::_roughness_, rough},
                                                 {sp::_normal_, mapping(sp::_bump_mapping_, "old_h.png")}}));
    // Replacing the file keeps the rest of the entry: scale 0.4, gain 2 and the bump mapping type.
    sink.execute_and_record_command(app::set_texture_command(scene.scope({node}), sp::_front_, sp::_roughness_, "new.png"));
    sink.execute_and_record_command(app::set_texture_command(scene.scope({node}), sp::_front_, sp::_normal_, "new_h.png"));
    const auto r = boost::any_cast<plexo::any_map>(front_of(node).at(sp::_roughness_));
    EXPECT_EQ(boost::any_cast<plexo::ustring>(r.at(sp::_file_path_)).string(), "new.png");
    EXPECT_EQ(boost::any_cast<float>(r.at(sp::_scale_)), 0.4f);
    EXPECT_EQ(boost::any_cast<float>(r.at(sp::_gain_)), 2.0f);
    const auto n = boost::any_cast<plexo::any_map>(front_of(node).at(sp::_normal_));
    EXPECT_TRUE(boost::any_cast<plexo::ustring>(n.at(sp::_type_)) == sp::_bump_mapping_) << "a height map stays one";
    std::string path;
    EXPECT_TRUE(scenix::get_texture_path(front_of(node), sp::_normal_, path));
    EXPECT_EQ(path, "new_h.png");
}

TEST_F(MaterialTextures, TypeChangeWritesIntoEveryTexturedGroup)
{
    const auto a = scene.add_sphere(material({{sp::_normal_, mapping(sp::_normal_mapping_, "a.png")}}, "a"));
    const auto b = scene.add_sphere(material({{sp::_normal_, mapping(sp::_normal_mapping_, "b.png")}}, "b"));
    const auto plain = scene.add_sphere(material({{sp::_normal_, 1.0f}}, "plain"));
    // Only a and b are textured; plain's _normal_ is a number and gets no child.
    const auto command = app::texture_type_command(scene.scope({a, b, plain}), sp::_front_, sp::_normal_,
                                                   sp::_bump_mapping_);
    ASSERT_TRUE(command);
    EXPECT_EQ(children_of(command), 2u) << "the untextured material is left alone";
    sink.execute_and_record_command(command);
    for (const auto& node : {a, b}) {
        const auto n = boost::any_cast<plexo::any_map>(front_of(node).at(sp::_normal_));
        EXPECT_TRUE(boost::any_cast<plexo::ustring>(n.at(sp::_type_)) == sp::_bump_mapping_);
        EXPECT_TRUE(n.count(sp::_normal_)) << "the image stays";
    }
    EXPECT_EQ(front_value<float>(plain, sp::_normal_), 1.0f);
    // With no textured group there is nothing to retype, so no command is built.
    EXPECT_FALSE(app::texture_type_command(scene.scope({plain}), sp::_front_, sp::_normal_, sp::_bump_mapping_));
}

TEST_F(MaterialTextures, RemoveLeavesTheValueTheTextureMultiplied)
{
    const auto imported = scene.add_sphere(material({{sp::_basecolor_, image_texture("c.png", 0.5f)}}, "imported"));
    const auto plain = scene.add_sphere(material({{sp::_basecolor_, vec3f(0.2f, 0.3f, 0.4f)}}, "plain"));
    // The removal has one child, for the textured material only, and leaves the texture's scale as
    // the value. 0.5 becomes vec3f(0.5, 0.5, 0.5) for a colour.
    const auto command = app::remove_texture_command(scene.scope({imported, plain}), sp::_front_, sp::_basecolor_);
    ASSERT_TRUE(command);
    EXPECT_EQ(children_of(command), 1u);
    sink.execute_and_record_command(command);
    EXPECT_FALSE(scenix::has_texture(front_of(imported), sp::_basecolor_));
    EXPECT_EQ(front_value<vec3f>(imported, sp::_basecolor_), vec3f(0.5f, 0.5f, 0.5f));
    // The selection holds no texture, so no command is built.
    EXPECT_FALSE(app::remove_texture_command(scene.scope({plain}), sp::_front_, sp::_basecolor_));
}

TEST_F(MaterialTextures, PreviewOnlyForOneFileOnEveryGroup)
{
    const auto a = scene.add_sphere(material({{sp::_metallic_, image_texture("m.png")}}, "a"));
    // Same file with another scale still counts as one file, so a and b get a preview.
    const auto b = scene.add_sphere(material({{sp::_metallic_, image_texture("m.png", 0.3f)}}, "b"));
    const auto c = scene.add_sphere(material({{sp::_metallic_, image_texture("other.png")}}, "c"));
    const auto d = scene.add_sphere(material({{sp::_metallic_, 0.5f}}, "d"));
    plexo::any_map image;
    plexo::iptr<plexo::i_unknown_t> node;
    const auto ab = groups({a, b});
    ASSERT_TRUE(app::texture_preview_source(ab, sp::_front_, sp::_metallic_, image, node));
    EXPECT_EQ(boost::any_cast<plexo::ustring>(image.at(sp::_file_path_)).string(), "m.png");
    // The node of the first group's first instance: the owner the file resolves against.
    EXPECT_EQ(node.get(), static_cast<plexo::i_unknown_t*>(ab.begin()->second.nodes.front()->get_node().get()));
    // Two files, a group without a texture, or no groups at all each give no preview.
    for (const auto& selection : {scenix::path_node_set_t{a, c}, scenix::path_node_set_t{a, d}, scenix::path_node_set_t{}})
        EXPECT_FALSE(app::texture_preview_source(groups(selection), sp::_front_, sp::_metallic_, image, node));
}

TEST(MaterialTexturePreview, OpensAwayFromTheNearEdges)
{
    struct case_t {
        std::pair<int, int> pointer, expected;
    };
    // A 1000 x 800 display and a preview of 200 x 100.
    const case_t cases[] = {
        {{100, 100}, {140, 140}},
        {{749, 599}, {789, 639}},
        {{750, 100}, {510, 140}},
        {{100, 600}, {140, 460}},
        {{990, 790}, {750, 650}},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(app::texture_preview_position({1000, 800}, c.pointer, {200, 100}), c.expected)
            << c.pointer.first << "," << c.pointer.second;
}

TEST(MaterialTextureWarning, ShownUntilTurnedOffAndLoggedAlways)
{
    namespace sk = app::settings_key;
    // A missing setting and a non-bool 0 both warn; only a bool false turns the warning off.
    EXPECT_TRUE(app::warn_about_absolute_texture_path({}));
    EXPECT_TRUE(app::warn_about_absolute_texture_path({{sk::absolute_texture_path, true}}));
    EXPECT_TRUE(app::warn_about_absolute_texture_path({{sk::absolute_texture_path, 0}}));
    EXPECT_FALSE(app::warn_about_absolute_texture_path({{sk::absolute_texture_path, false}}));
    // The project folder comes first, then the resource folders in the order the expected text
    // shows, not the order passed.
    EXPECT_EQ(app::absolute_texture_log("/tex/a.png", "/proj", {"/res", "/docs"}),
              "Absolute texture path: /tex/a.png\nResource paths:\n/proj\n/docs\n/res\n");
}

} // namespace
