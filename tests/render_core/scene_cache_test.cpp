// The scene cache's tables (keys, sharing, pruning) and the cameras and lights it makes
// for the render scene.

#include "scene_cache_support.h"

#include "base/i_environment.h"
#include "camera/perspective_camera.h"
#include "lights/hdri_environment.h"
#include "lights/null_environment.h"
#include "lights/point_light.h"
#include "surface/null_displacement.h"

#include "scenix/factory.h"
#include "support/ref_counted.h"

using namespace scene_cache_support;
using scene_fixture::cube;
using scene_fixture::make_mesh;

namespace {

// A material node whose parameter map can be swapped while the node stays the same
// object (the scene graph makes a new node per edit; another graph may not).
class mutable_material_node_t final
    : public test_support::ref_counted<scenix::i_node_t, scenix::i_material_t> {
public:
    // The parameter map is held by pointer, so `set` can swap in a new map while the node object,
    // and every pointer to it, stays the same.
    explicit mutable_material_node_t(const any_map& params) : m_params(plexo::make_uany_map(params)) {}

    // Node and unknown queries get the `i_node_t` view, and material queries get the
    // `i_material_t` view. Any other interface id gives false.
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == scenix::iid_node)
            return plexo::answer(out, static_cast<scenix::i_node_t*>(this));
        if (iid == scenix::iid_material)
            return plexo::answer(out, static_cast<scenix::i_material_t*>(this));
        return false;
    }
    scenix::map_ptr get_params() const override { return m_params; }
    int skip_on_placement() const override { return 0; }
    // This returns the same map as `get_params`, so an edit made through `set` shows through both
    // readers.
    scenix::map_ptr get_material_params() const override { return m_params; }

    void set(const any_map& params) { m_params = plexo::make_uany_map(params); }

private:
    scenix::map_ptr m_params;
};

// Adds one reference and releases it again, so the count ends where it began, and returns what
// `release` reports. The rebuild test compares two such readings of one node.
long count_of(plexo::i_unknown_t* object)
{
    object->add_ref();
    return object->release();
}

class scene_cache_test : public cache_test {
protected:
    // A holder path node (kinds: geometry group, camera, light) at /name.
    scenix::path_node_ptr add_holder(const char* name, unsigned group, unsigned camera, unsigned light)
    {
        // The three unsigned flags mark the holder's kinds: geometry group, camera and light. The
        // holder is added to the graph at once so that child nodes can hang under its path.
        auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string(name)}}, {}, group,
                                                         camera, light);
        graph->add_path_nodes({holder});
        return holder;
    }

    // A light of `params` under a new light holder; the holder.
    scenix::path_node_ptr add_light(const char* name, const any_map& params)
    {
        // The flags (0, 0, 1) make this a light holder only. The light node is then created under
        // the holder's path.
        auto holder = add_holder(name, 0, 0, 1);
        graph->add_path_nodes({scenix::create_light_path_node(graph, holder->get_path(), params)});
        return holder;
    }

    // An 8 x 4 colour picture in the scratch folder.
    void write_environment_png(const char* name)
    {
        // Red grows with x (0 to 210) and blue with y (0 to 180), while green is 200 everywhere,
        // so every pixel is non-black and a mean over the picture is above zero.
        gilext::rgb8_image_t picture(8, 4);
        auto v = boost::gil::view(picture);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                v(x, y) = gilext::rgb8_pixel_t(std::uint8_t(30 * x), 200, std::uint8_t(60 * y));
        // The picture is written into the scratch folder, which `SetUp` made the graph's base
        // folder. That is why the tests can name it by a bare file name.
        gilext::write_view((folder / name).string(), gilext::any_image_view_t(v), 90);
    }
};

// The three children share one mesh. A and B differ only in material and share one group. C
// differs in tessellation and gets its own group and shape. Three materials are counted, one per
// child, including C, which was given no material map.
TEST_F(scene_cache_test, equal_geometry_sets_share_one_group_and_one_shape)
{
    const auto geometry = make_mesh(cube(0, 1));
    auto first = add_group("First");
    add_child(first, "A", geometry, {}, {{sp::_front_, any_map{{sp::_roughness_, 0.1f}}}});
    auto second = add_group("Second");
    add_child(second, "B", geometry, {}, {{sp::_front_, any_map{{sp::_roughness_, 0.9f}}}});
    auto third = add_group("Third");
    add_child(third, "C", geometry, {{sp::_tessellation_, 2.0f}});
    make_scene();
    update();

    const auto& table = static_cast<scene_cache_t&>(*scene->cache());
    const auto group_of = [&](const scenix::path_node_ptr& p) { return record_of(p)->object->get_object().get(); };
    EXPECT_EQ(group_of(first), group_of(second)) << "materials are not part of a group's key";
    EXPECT_NE(group_of(first), group_of(third)) << "another tessellation is another shape";
    EXPECT_EQ(table.shape_group_count(), 2u);
    EXPECT_EQ(table.shape_count(), 2u);
    EXPECT_EQ(table.material_count(), 3u);

    // A fresh null displacement object is made here. The counts then rise from 2 to 4 shapes,
    // because the keys (flat, 1) and (flat, 3) are both new. Equal arguments, as in `a` and `b`,
    // return the cached shape.
    const auto flat =
        plexo::iptr<i_vertex_displacement_t>::query(null_displacement_t::create(), iid_vertex_displacement);
    plexo::iptr<i_shape_t> a, b, c;
    scene->cache()->get_mesh(a, geometry, {}, flat, 1.0f);
    scene->cache()->get_mesh(b, geometry, {}, flat, 1.0f);
    scene->cache()->get_mesh(c, geometry, {}, flat, 3.0f);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(table.shape_count(), 4u) << "another displacement object is another key too";
    EXPECT_GT(scene->cache()->shape_memory(), 0u);
}

// The two procedural hair nodes come from equal default maps, yet they give two shapes, so the key
// is the node and not its content. The curve hair adds one more shape: 3 in all.
TEST_F(scene_cache_test, hair_shapes_are_cached_by_their_node)
{
    const auto grown = scenix::create_procedural_hair(plexo::make_uany_map(scenix::make_default_procedural_hair()));
    const auto other = scenix::create_procedural_hair(plexo::make_uany_map(scenix::make_default_procedural_hair()));
    const auto curves = scenix::create_hair(plexo::make_uany_map({}), {});
    plexo::iptr<i_shape_t> a, b, c, d, e;
    cache->get_procedural_hair(a, grown, {});
    cache->get_procedural_hair(b, grown, {});
    cache->get_procedural_hair(c, other, {});
    cache->get_hair(d, curves, {});
    cache->get_hair(e, curves, {});
    ASSERT_TRUE(a && c && d);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(d, e);
    EXPECT_EQ(impl().shape_count(), 3u);
}

TEST_F(scene_cache_test, prune_drops_what_only_the_cache_holds)
{
    // Each child has its own material and its own mesh (cubes 0..1 and 2..3), so the build leaves
    // two materials and two groups.
    auto kept = add_group("Kept");
    add_child(kept, "A", make_mesh(cube(0, 1)), {}, {{sp::_front_, any_map{{sp::_roughness_, 0.1f}}}});
    auto removed = add_group("Removed");
    add_child(removed, "B", make_mesh(cube(2, 3)), {}, {{sp::_front_, any_map{{sp::_roughness_, 0.9f}}}});
    make_scene();
    update();
    const auto& table = static_cast<scene_cache_t&>(*scene->cache());
    ASSERT_EQ(table.material_count(), 2u);
    ASSERT_EQ(table.shape_group_count(), 2u);

    // Pruning right after a build keeps everything an instance references.
    scene->cache()->prune();
    EXPECT_EQ(table.material_count(), 2u);
    EXPECT_EQ(table.shape_group_count(), 2u);

    // Removing a group and updating drops that group's material and its group entry. Its shape
    // stays cached, so the shape count is still 2.
    graph->remove_path_nodes({removed});
    update();
    EXPECT_EQ(table.material_count(), 1u) << "the removed group's material is pruned";
    EXPECT_EQ(table.shape_group_count(), 1u);
    EXPECT_EQ(table.shape_count(), 2u) << "shapes stay cached for reuse";
    EXPECT_TRUE(record_of(kept)->object);
}

TEST_F(scene_cache_test, a_material_is_rebuilt_when_its_node_keeps_the_object_but_changes_parameters)
{
    // The raw pointer is kept only so that `set` can be called later. The node itself is reached
    // through `node`.
    auto* raw = new mutable_material_node_t({{sp::_front_, any_map{{sp::_roughness_, 0.2f}}}});
    const plexo::iptr<scenix::i_node_t> node(static_cast<scenix::i_node_t*>(raw));

    plexo::iptr<i_material_t> first, again, edited;
    cache->get_material(first, nullptr, node);
    cache->get_material(again, nullptr, node);
    EXPECT_EQ(first, again) << "same node, same parameters: the cached material";

    // Same node object, new parameter map. The cache has to see that the parameters changed, not
    // just that the node is the same pointer.
    raw->set({{sp::_front_, any_map{{sp::_roughness_, 0.6f}}}});
    cache->get_material(edited, nullptr, node);
    ASSERT_NE(edited, first);
    EXPECT_FLOAT_EQ(numeric_at_centre(front_surface(*edited).params().roughness), 0.6f);
    EXPECT_FLOAT_EQ(numeric_at_centre(front_surface(*first).params().roughness), 0.2f);

    // Once nobody holds the old material, pruning drops it (and its hold on the node).
    const long node_count = count_of(node.get());
    first = nullptr;
    again = nullptr;
    cache->prune();
    // Only `edited` survives the prune.
    EXPECT_EQ(impl().material_count(), 1u);
    EXPECT_EQ(count_of(node.get()), node_count - 1);
}

TEST_F(scene_cache_test, cameras_come_from_perspective_nodes_only)
{
    // The flags (0, 1, 0) make this a camera holder. The current camera path then points at it,
    // which is how `internal->get_camera()` finds this camera.
    auto holder = add_holder("View", 0, 1, 0);
    auto camera = scenix::create_camera_path_node(graph, holder->get_path(),
                                                  {{sp::_type_, sp::_perspective_}, {sp::_fov_, 40.0f}}, {});
    graph->add_path_nodes({camera});
    graph->set_current_camera_path(holder->get_path());
    // An orthographic camera node is added too. The core cannot render that type, so its holder is
    // expected to get no object.
    auto other = add_holder("Other", 0, 1, 0);
    graph->add_path_nodes({scenix::create_camera_path_node(
        graph, other->get_path(), {{sp::_type_, plexo::ustring("orthographic")}}, {})});
    make_scene();
    update();

    const auto made = internal->get_camera();
    ASSERT_TRUE(made);
    EXPECT_TRUE(dynamic_cast<perspective_camera_t*>(made.get()));
    // The camera made is also the instance recorded for its holder.
    EXPECT_EQ(plexo::iptr<i_instance_t>::query(made, iid_instance), record_of(holder)->object);
    EXPECT_FALSE(record_of(other)->object) << "a camera type the core cannot render";

    plexo::iptr<i_instance_t> out;
    // Null parameters throw `runtime_error`. An empty map instead throws `key_not_found`, because
    // a key that `make_camera` reads is absent.
    EXPECT_THROW(cache->make_camera(out, camera, nullptr, nullptr), std::runtime_error);
    EXPECT_THROW(cache->make_camera(out, camera, plexo::make_uany_map({}), nullptr), plexo::key_not_found);
}

TEST_F(scene_cache_test, lights_are_point_lights_image_environments_or_null_environments)
{
    write_environment_png("sky.png");
    // The file path is relative and resolves against the graph's base folder.
    const any_map sky{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, plexo::ustring("sky.png")}};
    auto environment = add_light("Sky", {{sp::_type_, sp::_hdri_}, {sp::_image_, sky}});
    auto lamp = add_light("Lamp", {{sp::_type_, sp::_point_}, {sp::_emission_power_, 3.0f}});
    auto group = add_group("Group");
    add_child(group, "Box", make_mesh(cube(0, 1)));
    make_scene();
    update();

    EXPECT_TRUE(dynamic_cast<hdri_environment_t*>(record_of(environment)->object.get()));
    // The environment takes object slot 0 even though it was not the only light added.
    EXPECT_EQ(scene->get_object(0), record_of(environment)->object) << "the environment is instance 0";
    EXPECT_GT(scene->environment_weight(), 0.0f);
    EXPECT_TRUE(dynamic_cast<point_light_t*>(record_of(lamp)->object.get()));
    EXPECT_TRUE(record_of(lamp)->emissive);
    // Only the point light has an emission record, so the environment's weight is kept apart from
    // these records.
    EXPECT_EQ(scene->get_emission_infos().size(), 1u) << "the point light's record";
    EXPECT_TRUE(scene->has_lights());

    // An environment whose picture cannot be read is dark, not an error.
    plexo::iptr<i_instance_t> dark;
    // A bare light node with an empty path serves only as the owner for the direct `make_light`
    // calls below.
    const auto node = scenix::create_light_path_node(graph, {}, {});
    const any_map missing{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, plexo::ustring("none.png")}};
    // A missing picture file and a missing image entry both give a null environment. An unknown
    // type gives no light at all, and only null parameters throw.
    cache->make_light(dark, node, plexo::make_uany_map({{sp::_type_, sp::_hdri_}, {sp::_image_, missing}}), nullptr);
    EXPECT_TRUE(dynamic_cast<null_environment_t*>(dark.get()));
    cache->make_light(dark, node, plexo::make_uany_map({{sp::_type_, sp::_hdri_}}), nullptr);
    EXPECT_TRUE(dynamic_cast<null_environment_t*>(dark.get())) << "no picture at all";
    cache->make_light(dark, node, plexo::make_uany_map({{sp::_type_, plexo::ustring("spot")}}), nullptr);
    EXPECT_FALSE(dark) << "a light type the core does not know";
    EXPECT_THROW(cache->make_light(dark, node, nullptr, nullptr), std::runtime_error);
}

TEST_F(scene_cache_test, the_background_is_the_graphs_background_image)
{
    write_environment_png("backdrop.png");
    // Builds graph parameters whose background holds an environment image read from `file`.
    const auto backdrop = [](const char* file) {
        const any_map image{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, plexo::ustring(file)}};
        return any_map{{sp::_background_, any_map{{sp::_image_, image}}}};
    };
    graph->set_params(graph->make_params(backdrop("backdrop.png")));
    make_scene();
    update();
    ASSERT_TRUE(internal->get_background());
    // The mean is positive because green is 200 in every pixel of the written picture.
    EXPECT_GT(internal->get_background()->mean(), 0.0f);

    // Pointing the background at a file that does not exist, then updating, removes the background
    // instead of keeping the old one.
    graph->set_params(graph->make_params(backdrop("missing.png")));
    update();
    EXPECT_FALSE(internal->get_background()) << "an unreadable picture leaves no background, no error";
}

} // namespace
