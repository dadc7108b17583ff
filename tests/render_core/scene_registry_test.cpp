/*
 * Checks how a scene tracks its scene graph: which path nodes get instance records, which dirty
 * bits an edit sets, when records join the changed list, and how the scene's interfaces share one
 * reference count. Each test builds a graph through the scene_test fixture and calls make_scene.
 * Most tests then call update to reach a clean state before editing. Dirty masks and change masks
 * are compared as exact numbers.
 */
#include "scene_fixture.h"

#include <boost/any.hpp>

using namespace scene_fixture;

namespace {

using registry_test = scene_test;

TEST_F(registry_test, a_new_scene_records_every_instancing_path_node_as_new)
{
    auto group = add_group("Group");
    add_child(group, "Box", make_mesh(cube(0, 1)));
    auto camera = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Cam")}}, {}, 0, 1, 0);
    auto light = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Sun")}}, {}, 0, 0, 1);
    graph->add_path_nodes({camera, light});
    make_scene();

    // Only group, camera and light get records, not the geometry child. Each starts with change
    // mask 7 and holds no object yet.
    EXPECT_EQ(scene->dirty(), 0x3fu);
    ASSERT_EQ(scene->instances().size(), 3u) << "the geometry child is no instancing path node";
    EXPECT_EQ(scene->changed().size(), 3u);
    for (const auto& node : {group, camera, light}) {
        ASSERT_NE(record_of(node), nullptr) << scenix::to_string(node->get_path());
        EXPECT_EQ(record_of(node)->changes, 7u);
        EXPECT_FALSE(record_of(node)->object);
    }
}

// Starting from a clean scene (dirty 0), each edit leaves the listed dirty bits.
TEST_F(registry_test, edits_set_the_dirty_bits_of_the_work_they_need)
{
    auto plain = add_group("Plain");
    add_child(plain, "Box", make_mesh(cube(0, 1)));
    auto glowing = add_group("Glowing");
    auto lamp = add_child(glowing, "Lamp", make_mesh(cube(2, 3)), {}, emissive_material());
    make_scene();
    update();
    ASSERT_EQ(scene->dirty(), 0u);
    ASSERT_TRUE(record_of(glowing)->emissive);
    ASSERT_FALSE(record_of(plain)->emissive);

    // Builds transform parameters that translate along x, so a call with a new x is a real
    // transform change.
    const auto srt = [&](float x) {
        return graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f{x, 0.f, 0.f}}});
    };
    struct case_t {
        const char* what;
        std::function<void()> edit;
        std::uint32_t dirty;
    };
    const case_t cases[] = {
        {"move a plain group", [&] { plain->set_transform_params(srt(1)); }, 0x0e},
        {"move an emissive group", [&] { glowing->set_transform_params(srt(2)); }, 0x2e},
        {"add a path node of no instancing kind",
         [&] { graph->add_path_nodes({graph->make_path_node(path({"Loose"}), scenix::create_group_node(nullptr))}); },
         0x08},
        {"change a child's parameters", [&] { lamp->set_params(graph->make_params({{sp::_visible_, false}})); },
         0x28},
        {"change the graph's own parameters", [&] { graph->set_params(graph->make_params({})); }, 0x18},
        {"switch the current camera", [&] { graph->set_current_camera_path(path({"Nowhere"})); }, 0x08},
    };
    // Each case starts with an update and asserts a dirty mask of 0, so the mask compared after
    // the edit comes from that edit alone, not from earlier cases.
    for (const auto& c : cases) {
        update();
        ASSERT_EQ(scene->dirty(), 0u) << c.what;
        c.edit();
        EXPECT_EQ(scene->dirty(), c.dirty) << c.what;
    }
}

TEST_F(registry_test, a_transform_change_marks_the_record_changed)
{
    auto group = add_group("Group");
    add_child(group, "Box", make_mesh(cube(0, 1)));
    make_scene();
    update();
    ASSERT_TRUE(scene->changed().empty());
    group->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_scale_, vec3f{2.f, 2.f, 2.f}}}));
    ASSERT_EQ(scene->changed().size(), 1u);
    // The transform edit shows up as bit 0x1 of the group's change mask.
    EXPECT_EQ(record_of(group)->changes & 0x1u, 0x1u);
}

TEST_F(registry_test, a_child_edit_marks_its_parent_for_a_new_walk)
{
    auto group = add_group("Group");
    auto box = add_child(group, "Box", make_mesh(cube(0, 1)));
    make_scene();
    update();
    box->set_params(graph->make_params({{sp::_visible_, false}}));
    ASSERT_EQ(scene->changed().size(), 1u);
    // A visibility edit on the geometry child reaches its parent group's record as bit 0x4, since
    // the child has no record of its own.
    EXPECT_EQ(record_of(group)->changes & 0x4u, 0x4u);

    update();
    add_child(group, "Second", make_mesh(cube(2, 3)));  // a new child: the parent's children changed
    ASSERT_EQ(scene->changed().size(), 1u);
    // Either of the bits 0x2 and 0x4 is accepted for the added child.
    EXPECT_NE(record_of(group)->changes & 0x6u, 0u);
}

TEST_F(registry_test, a_parameter_change_without_a_parent_record_only_marks_the_graph)
{
    auto loose = graph->make_path_node(path({"Loose"}), scenix::create_group_node(nullptr));
    graph->add_path_nodes({loose});
    make_scene();
    update();
    // The loose group node has no record and no parent with one, so the rename reaches only the
    // scene's dirty mask as 0x08.
    loose->set_params(graph->make_params({{sp::_name_, std::string("Renamed")}}));
    EXPECT_EQ(scene->dirty(), 0x08u);
    EXPECT_TRUE(scene->changed().empty());
}

TEST_F(registry_test, removing_a_pending_record_removes_it_from_both_registries)
{
    make_scene();
    update();
    auto group = add_group("Group");
    ASSERT_EQ(scene->changed().size(), 1u);
    EXPECT_EQ(scene->dirty(), 0x2fu);
    // Removal drops the pending record from both the instance list and the changed list, but
    // leaves the dirty mask as it was.
    graph->remove_path_nodes({group});
    EXPECT_TRUE(scene->instances().empty());
    EXPECT_TRUE(scene->changed().empty());
    EXPECT_EQ(scene->dirty(), 0x2fu);
}

TEST_F(registry_test, interfaces_share_one_count_and_unknown_ids_leave_out_empty)
{
    make_scene();
    // The public interface, the internal one, and the fixture's pointer to it.
    auto again = plexo::iptr<vorta::i_scene_t>::query(internal, plexo::iid_unknown);
    EXPECT_EQ(again.get(), public_scene.get());
    EXPECT_EQ(plexo::iptr<VORTA_NS::i_scene_t>::query(public_scene, VORTA_NS::iid_scene).get(), internal.get());

    void* out = nullptr;
    // The failed query releases the pointer it finds in out, so this extra reference keeps the
    // count balanced.
    internal->add_ref();
    out = internal.get();  // a held pointer is released and cleared on failure
    EXPECT_FALSE(public_scene->query_interface(VORTA_NS::iid_transform, &out));
    EXPECT_EQ(out, nullptr);

    // Releasing every other holder leaves the scene alive through one interface only.
    auto* raw = internal.get();
    // This reference is the only one left after the three holders are cleared, so release
    // returning 0 shows that all three interfaces counted on one shared count.
    raw->add_ref();
    public_scene = nullptr;
    internal = nullptr;
    again = nullptr;
    EXPECT_EQ(raw->release(), 0);
}

TEST_F(registry_test, the_device_makes_no_scene_without_a_graph)
{
    // A null graph makes create_scene fail.
    EXPECT_FALSE(public_device->create_scene(nullptr));
}

} // namespace
