// The material page's edits as commands: groups of instances that share their maps, value
// gestures (live steps executed, one recorded step), one-shot edits and the reset.

#include "material_test_support.h"

#include "app/core/commands/material_edit.h"
#include "app/core/commands/material_groups.h"
#include "app/core/materials/material_values.h"

#include "scenix/commands.h"

#include <gtest/gtest.h>

namespace {

using namespace mattest;
using app::material_value_t;

// Each test gets a fresh scene graph, sink and drag, so the undo history and the drag's gesture
// state start empty.
class MaterialEdit : public testing::Test {
protected:
    scene_t scene;
    sink_t sink;
    app::material_drag_t drag;

    // final false is a live step and true ends the gesture; the selection is wrapped into a
    // material scope over the fixture's graph.
    bool step(const scenix::path_node_set_t& selection, const plexo::ustring& face, const plexo::ustring& name,
              const material_value_t& value, bool final)
    {
        return drag.step(scene.scope(selection), face, name, value, final, sink);
    }
};

// a and b are given equal material maps, and the assertion message expects equal materials to be
// one map object. That is why three instances make two groups.
TEST_F(MaterialEdit, GroupsInstancesBySharedMapsInSelectionOrder)
{
    const auto a = scene.add_sphere(material({{sp::_roughness_, 0.2f}}));
    const auto b = scene.add_sphere(material({{sp::_roughness_, 0.2f}}));
    const auto c = scene.add_sphere(material({{sp::_roughness_, 0.9f}}));
    const auto groups = app::collect_material_groups({a, b, c}, app::grouping_t::material);
    ASSERT_EQ(groups.size(), 2u) << "equal materials are one map object";
    std::size_t nodes = 0;
    for (const auto& [key, group] : groups) {
        // Before any edit a group's initial, applied and overrides maps are all the same, and
        // effective matches the first part of the group's key.
        EXPECT_EQ(group.initial, group.overrides);
        EXPECT_EQ(group.applied, group.overrides);
        EXPECT_TRUE(group.effective == key.first);
        nodes += group.nodes.size();
        if (group.nodes.size() == 2) {
            // The expected order is the order path_node_set_t iterates {a, b}, not the order the
            // spheres were created.
            const scenix::path_node_set_t in_order{a, b};
            EXPECT_EQ(group.nodes, std::vector<scenix::path_node_ptr>(in_order.begin(), in_order.end()));
        }
    }
    EXPECT_EQ(nodes, 3u);
    // A local change on one instance splits it off.
    b->set_local_material(scene.graph->create_map({{sp::_name_, std::string("Other")}}));
    EXPECT_EQ(app::collect_material_groups({a, b, c}, app::grouping_t::material).size(), 3u);
    // No instance has local node parameters yet, so by node parameters all three fall into one
    // group.
    EXPECT_EQ(app::collect_material_groups({a, b, c}, app::grouping_t::node_params).size(), 1u);
}

// Three instances with one material: each step is one command with a child per instance, and the
// release at the last value adds no execute, only a record.
TEST_F(MaterialEdit, LiveStepsRunOneCommandPerStepAndTheReleaseRecordsOne)
{
    const auto plain = material({{sp::_basecolor_, vec3f(0.8f, 0.8f, 0.8f)}, {sp::_specular_, 0.0f}});
    const scenix::path_node_set_t three{scene.add_sphere(plain), scene.add_sphere(plain), scene.add_sphere(plain)};
    const vec3f steps[] = {{0.5f, 0.1f, 0.1f}, {0.4f, 0.2f, 0.1f}};
    for (const vec3f& v : steps)
        EXPECT_TRUE(step(three, sp::_front_, sp::_basecolor_, v, false));
    EXPECT_TRUE(drag.active());
    EXPECT_TRUE(step(three, sp::_front_, sp::_basecolor_, steps[1], true));
    EXPECT_FALSE(drag.active());

    ASSERT_EQ(sink.log.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sink.log[i].kind, "execute");
        // The two live executes carry 0x21 and the record carries 0x1223; the same pair appears in
        // the fog tests.
        EXPECT_EQ(sink.log[i].flags, 0x21);
        EXPECT_EQ(sink.log[i].children, 3u);
    }
    EXPECT_EQ(sink.log[2].kind, "record");
    EXPECT_EQ(sink.log[2].flags, 0x1223);
    EXPECT_EQ(sink.log[2].children, 3u);
    for (const auto& node : three) {
        EXPECT_EQ(front_value<vec3f>(node, sp::_basecolor_), steps[1]);
        EXPECT_EQ(front_value<float>(node, sp::_specular_), 0.0f) << "the rest of the face stays";
    }
    // One undo puts all three back.
    sink.manager->undo();
    for (const auto& node : three)
        EXPECT_EQ(front_value<vec3f>(node, sp::_basecolor_), vec3f(0.8f, 0.8f, 0.8f));
    // No second undo step is left, so the live executes were never recorded on their own.
    EXPECT_FALSE(sink.manager->peek_undo());
}

TEST_F(MaterialEdit, ActionAndMapByParameter)
{
    // Tessellation is a node parameter (action 0, local node parameters); every other row
    // edits the local material (action 1).
    struct case_t {
        plexo::ustring face;
        plexo::ustring name;
        material_value_t value;
        bool node_params;
    };
    // An empty face means the parameter sits at the top of the map instead of inside a face; the
    // vec2f scale case checks that a non-float value goes through as well.
    const case_t cases[] = {
        {{}, sp::_tessellation_, 12.0f, true},
        {{}, sp::_displacement_, 0.5f, false},
        {sp::_front_, sp::_roughness_, 0.7f, false},
        {sp::_back_, sp::_scale_, vec2f(2.0f, 3.0f), false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name.string());
        const auto node = scene.add_sphere(material({}));
        const scenix::map_ptr params = node->get_local_params();
        const scenix::map_ptr local_material = node->get_local_material();
        ASSERT_TRUE(step({node}, c.face, c.name, c.value, false));
        ASSERT_TRUE(step({node}, c.face, c.name, c.value, true));
        // Exactly one of the two local maps must be replaced: the local parameters for
        // tessellation, the local material for the rest.
        EXPECT_EQ(node->get_local_params() != params, c.node_params);
        EXPECT_EQ(node->get_local_material() != local_material, !c.node_params);
        const plexo::any_map changed = (c.node_params ? node->get_local_params() : node->get_local_material())->get();
        const plexo::any_map target = c.face.empty() ? changed : boost::any_cast<plexo::any_map>(changed.at(c.face));
        // std::visit picks the type the variant holds; any_cast to that type throws if the stored
        // value has another type.
        std::visit([&](const auto& v) { EXPECT_TRUE(boost::any_cast<std::decay_t<decltype(v)>>(target.at(c.name)) == v); },
                   c.value);
    }
}

TEST_F(MaterialEdit, FaceEditOnEmptyOverridesMakesAFaceOfThatParameterOnly)
{
    const auto node = scene.add_sphere(material({{sp::_roughness_, 0.3f}, {sp::_metallic_, 0.5f}}));
    // The sphere starts with an empty local material; its roughness and metallic come only from
    // the base material.
    ASSERT_TRUE(node->get_local_material()->get().empty());
    step({node}, sp::_front_, sp::_metallic_, 0.9f, false);
    step({node}, sp::_front_, sp::_metallic_, 0.9f, true);
    const plexo::any_map local = node->get_local_material()->get();
    // The override holds the front face with just metallic in it. Roughness still reads 0.3
    // through the effective front map.
    ASSERT_EQ(local.size(), 1u);
    const auto face = boost::any_cast<plexo::any_map>(local.at(sp::_front_));
    ASSERT_EQ(face.size(), 1u);
    EXPECT_EQ(boost::any_cast<float>(face.at(sp::_metallic_)), 0.9f);
    EXPECT_EQ(front_value<float>(node, sp::_roughness_), 0.3f);
}

TEST_F(MaterialEdit, StepsThatChangeNothingIssueNothing)
{
    const auto node = scene.add_sphere(material({{sp::_roughness_, 0.3f}}));
    // The same value twice: the second live step gives the object in use.
    step({node}, sp::_front_, sp::_roughness_, 0.5f, false);
    step({node}, sp::_front_, sp::_roughness_, 0.5f, false);
    // The repeated 0.5 issues no second execute.
    EXPECT_EQ(sink.count("execute"), 1u);
    step({node}, sp::_front_, sp::_roughness_, 0.5f, true);
    EXPECT_EQ(sink.count("record"), 1u);

    // A release without a move: no groups, nothing recorded, nothing kept.
    sink.log.clear();
    // The earlier release ended the gesture, so this one starts and ends at once at the value in
    // force.
    EXPECT_TRUE(step({node}, sp::_front_, sp::_roughness_, 0.5f, true));
    EXPECT_TRUE(sink.log.empty());
    EXPECT_FALSE(drag.active());

    // Dragged away and back to where it started: applied live, nothing to record.
    step({node}, sp::_front_, sp::_roughness_, 0.8f, false);
    step({node}, sp::_front_, sp::_roughness_, 0.5f, false);
    step({node}, sp::_front_, sp::_roughness_, 0.5f, true);
    // The drag went from 0.5 to 0.8 and back to 0.5, so the live executes ran but nothing is
    // recorded.
    EXPECT_EQ(sink.count("record"), 0u);
    EXPECT_EQ(front_value<float>(node, sp::_roughness_), 0.5f);

    // Nothing selected.
    sink.log.clear();
    // An empty selection succeeds without issuing anything.
    EXPECT_TRUE(step({}, sp::_front_, sp::_roughness_, 0.1f, false));
    EXPECT_TRUE(step({}, sp::_front_, sp::_roughness_, 0.1f, true));
    EXPECT_TRUE(sink.log.empty());
}

TEST_F(MaterialEdit, TwoMaterialsAreTwoGroupsMovedToOneValue)
{
    const auto a = scene.add_sphere(material({{sp::_roughness_, 0.2f}}, "A"));
    const auto b = scene.add_sphere(material({{sp::_roughness_, 0.6f}}, "B"));
    step({a, b}, sp::_front_, sp::_roughness_, 0.4f, false);
    // A and B differ only in roughness and name, yet they form two groups, each keeping its own
    // name after the edit.
    EXPECT_EQ(drag.groups().size(), 2u);
    step({a, b}, sp::_front_, sp::_roughness_, 0.45f, false);
    step({a, b}, sp::_front_, sp::_roughness_, 0.45f, true);
    EXPECT_EQ(front_value<float>(a, sp::_roughness_), 0.45f);
    EXPECT_EQ(front_value<float>(b, sp::_roughness_), 0.45f);
    EXPECT_EQ(boost::any_cast<std::string>(b->get_material()->get().at(sp::_name_)), "B");
    // One undo gives each group its own starting roughness back: 0.2 for a, 0.6 for b.
    sink.manager->undo();
    EXPECT_EQ(front_value<float>(a, sp::_roughness_), 0.2f);
    EXPECT_EQ(front_value<float>(b, sp::_roughness_), 0.6f);
}

TEST_F(MaterialEdit, ADeclinedLiveStepIsRefusedAndRecordsOnlyWhatRan)
{
    const auto node = scene.add_sphere(material({{sp::_roughness_, 0.3f}}));
    // Declined at once: nothing ran, nothing is recorded, the gesture is over.
    sink.decline = true;
    // The first live step is refused, so the drag returns false, ends the gesture and leaves the
    // base value 0.3 in place.
    EXPECT_FALSE(step({node}, sp::_front_, sp::_roughness_, 0.6f, false));
    EXPECT_EQ(sink.count("record"), 0u);
    EXPECT_FALSE(drag.active());
    EXPECT_EQ(front_value<float>(node, sp::_roughness_), 0.3f);
    EXPECT_FALSE(sink.manager->peek_undo());

    // Declined after a step that ran: that step is one undo step of its own.
    sink.decline = false;
    EXPECT_TRUE(step({node}, sp::_front_, sp::_roughness_, 0.7f, false));
    sink.decline = true;
    // 0.7 ran before this refusal, so the gesture ends by recording a 0x1223 step that holds 0.7.
    EXPECT_FALSE(step({node}, sp::_front_, sp::_roughness_, 0.9f, false));
    EXPECT_FALSE(drag.active());
    ASSERT_EQ(sink.count("record"), 1u);
    EXPECT_EQ(sink.log.back().flags, 0x1223);
    EXPECT_EQ(front_value<float>(node, sp::_roughness_), 0.7f);
    sink.decline = false;
    sink.manager->undo();
    EXPECT_EQ(front_value<float>(node, sp::_roughness_), 0.3f);
    // The recorded step goes to what ran, never to the declined value.
    sink.manager->redo();
    EXPECT_EQ(front_value<float>(node, sp::_roughness_), 0.7f);
}

TEST_F(MaterialEdit, AValueEditKeepsTheTextureOfTheParameter)
{
    // An image texture with a scale, used directly for metallic and inside a normal mapping for
    // _normal_.
    const plexo::any_map texture{{sp::_type_, sp::_image_texture_},
                                 {sp::_file_path_, plexo::ustring("wood.png")},
                                 {sp::_scale_, 1.0f}};
    const plexo::any_map normal_map{{sp::_type_, sp::_normal_mapping_}, {sp::_normal_, texture}};
    const auto node = scene.add_sphere(material({{sp::_metallic_, texture}, {sp::_normal_, normal_map}}));
    for (const auto& name : {sp::_metallic_, sp::_normal_}) {
        // Sending 0.25 to a textured parameter has to change the texture's scale and keep the
        // texture, checked through has_texture and get_scale.
        step({node}, sp::_front_, name, 0.25f, false);
        step({node}, sp::_front_, name, 0.25f, true);
        const plexo::any_map front = front_of(node);
        EXPECT_TRUE(scenix::has_texture(front, name)) << name.string();
        float value = 0;
        EXPECT_TRUE(scenix::get_scale(front, name, value));
        EXPECT_EQ(value, 0.25f);
    }
    // A normal map keeps its mapping type and image.
    const auto normal = boost::any_cast<plexo::any_map>(front_of(node).at(sp::_normal_));
    EXPECT_TRUE(boost::any_cast<plexo::ustring>(normal.at(sp::_type_)) == sp::_normal_mapping_);
}

TEST_F(MaterialEdit, IndexOfRefractionEditsTheMediumItHas)
{
    plexo::any_map m = material({});
    // The medium is made with 2 and 1.5f; editing the index must keep its type and its precedence
    // of 2.
    m[sp::_medium_] = scenix::make_principled_medium(2, 1.5f);
    const auto node = scene.add_sphere(m);
    // The index of refraction is edited through the _medium_ name with an empty face.
    step({node}, {}, sp::_medium_, 1.33f, false);
    step({node}, {}, sp::_medium_, 1.33f, true);
    const auto medium = boost::any_cast<plexo::any_map>(node->get_material()->get().at(sp::_medium_));
    EXPECT_EQ(boost::any_cast<float>(medium.at(sp::_ior_)), 1.33f);
    EXPECT_TRUE(boost::any_cast<plexo::ustring>(medium.at(sp::_type_)) == sp::_principled_medium_);
    EXPECT_EQ(boost::any_cast<int>(medium.at(sp::_precedence_)), 2);
}

// An index of refraction read from an image stays in place through edits that leave the
// number the row shows for it (1, or the texture's own value), and gives way to another.
TEST(MaterialEditIor, ATextureInTheIndexStaysUnlessAnotherNumberIsSet)
{
    const plexo::any_map texture{{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("ior.png")}};
    plexo::any_map scaled = texture;
    scaled[sp::_scale_] = 1.25f;
    struct case_t {
        const char* what;
        plexo::any_map ior_texture;
        std::vector<float> live;
        float final_value;
        bool keeps_texture;
    };
    // A plain texture shows 1 and the scaled one shows 1.25. A final value equal to the shown
    // number keeps the texture, and any other final value replaces it with that number. In the
    // last case 1.0 differs from the 1.25 shown.
    const case_t cases[] = {
        {"a drag that comes back", texture, {1.5f, 1.0f}, 1.0f, true},
        {"the shown value set again", texture, {1.0f}, 1.0f, true},
        {"the texture's own value set again", scaled, {1.25f}, 1.25f, true},
        {"another number", texture, {1.33f}, 1.33f, false},
        {"another number after the texture's own value", scaled, {1.0f}, 1.0f, false},
    };
    for (const case_t& c : cases) {
        // Each case builds its own scene, sink and drag, so no undo history or gesture carries
        // over between cases.
        scene_t scene;
        sink_t sink;
        app::material_drag_t drag;
        plexo::any_map medium = scenix::make_principled_medium(2, 1.5f);
        medium[sp::_ior_] = c.ior_texture;
        plexo::any_map m = material({});
        m[sp::_medium_] = medium;
        const auto node = scene.add_sphere(m);
        float shown = 0.0f;
        EXPECT_TRUE(app::read_material_value(node->get_material()->get(), sp::_medium_, shown)) << c.what;
        // The number shown is the texture's scale when it has one (1.25), otherwise 1.
        EXPECT_EQ(shown, c.ior_texture.count(sp::_scale_) ? 1.25f : 1.0f) << c.what;
        for (float v : c.live)
            drag.step(scene.scope({node}), {}, sp::_medium_, v, false, sink);
        drag.step(scene.scope({node}), {}, sp::_medium_, c.final_value, true, sink);

        const auto after = boost::any_cast<plexo::any_map>(node->get_material()->get().at(sp::_medium_));
        EXPECT_EQ(scenix::has_texture(after, sp::_ior_), c.keeps_texture) << c.what;
        if (!c.keeps_texture)
            EXPECT_EQ(boost::any_cast<float>(after.at(sp::_ior_)), c.final_value) << c.what;
        EXPECT_EQ(boost::any_cast<int>(after.at(sp::_precedence_)), 2) << c.what;
    }
}

TEST_F(MaterialEdit, OneShotEdits)
{
    const auto a = scene.add_sphere(material({}, "Same"));
    const auto b = scene.add_sphere(material({}, "Same"));
    const auto scope = scene.scope({a, b});

    // Gives one command per edit with a child per selected instance, here two.
    const auto two_sided = app::bool_edit_command(scope, sp::_two_sided_, true);
    ASSERT_TRUE(two_sided);
    EXPECT_EQ(flags_of(two_sided), 0x1223);
    EXPECT_EQ(children_of(two_sided), 2u);
    sink.execute_and_record_command(two_sided);
    EXPECT_TRUE(boost::any_cast<bool>(b->get_material()->get().at(sp::_two_sided_)));
    // The material is already two-sided, so asking for two-sided again builds no command.
    EXPECT_FALSE(app::bool_edit_command(scope, sp::_two_sided_, true)) << "already two-sided";

    const auto name = app::string_edit_command(scope, sp::_name_, "Renamed");
    ASSERT_TRUE(name);
    sink.execute_and_record_command(name);
    EXPECT_EQ(boost::any_cast<std::string>(a->get_material()->get().at(sp::_name_)), "Renamed");
    sink.manager->undo();
    EXPECT_EQ(boost::any_cast<std::string>(a->get_material()->get().at(sp::_name_)), "Same");
}

TEST_F(MaterialEdit, ResetEmptiesBothLocalMapsNodeThenMaterialPerInstance)
{
    const auto a = scene.add_sphere(material({{sp::_roughness_, 0.3f}}));
    const auto b = scene.add_sphere(material({{sp::_roughness_, 0.3f}}));
    for (const auto& node : {a, b}) {
        node->set_local_params(scene.graph->create_map({{sp::_tessellation_, 8.0f}}));
        node->set_local_material(scene.graph->create_map(
            {{sp::_front_, plexo::any_map{{sp::_roughness_, 0.9f}}}}));
    }
    // Reset is a multi command with two children per instance, node parameters first, then
    // material.
    const auto reset = app::reset_materials_command(scene.scope({a, b}));
    ASSERT_TRUE(reset);
    EXPECT_EQ(flags_of(reset), 0x1223);
    const auto multi = plexo::iptr<command::i_multi_command_t>::query(reset, command::iid_multi_command);
    ASSERT_EQ(multi->get_commands().size(), 4u);

    // Run the children one by one: node parameters, then material, per instance.
    const scenix::path_node_set_t order{a, b};
    const std::vector<scenix::path_node_ptr> nodes(order.begin(), order.end());
    for (std::size_t i = 0; i < 4; ++i) {
        multi->get_commands()[i]->execute(sink.manager, {});
        // Children 2 * k and 2 * k + 1 belong to nodes[k], in the order path_node_set_t iterates.
        const auto& node = nodes[i / 2];
        if (i % 2 == 0) {
            EXPECT_TRUE(node->get_local_params()->get().empty());
            EXPECT_FALSE(node->get_local_material()->get().empty());
        } else {
            EXPECT_TRUE(node->get_local_material()->get().empty());
        }
    }
    // With both local maps emptied, the roughness reads from the base material again.
    EXPECT_EQ(front_value<float>(a, sp::_roughness_), 0.3f);
}

} // namespace
