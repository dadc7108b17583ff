#include "lights/light_bvh_obj.h"

#include "renderer_fakes.h"

#include "params/graph_params.h"
#include "renderer/renderer.h"

#include "plexo/guid.h"
#include "render_api/ids.h"
#include "render_api/params.h"

#include <gtest/gtest.h>

using namespace VORTA_NS;

namespace {

long count_of(plexo::i_unknown_t* p)
{
    p->add_ref();
    return p->release();
}

} // namespace

TEST(light_bvh_object, each_request_makes_a_distinct_object_with_no_boxes)
{
    plexo::iptr<vorta::i_object_t> a, b;
    light_bvh_obj_t::create(a);
    light_bvh_obj_t::create(b);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(count_of(a.get()), 1);

    auto bvh_a = plexo::iptr<vorta::i_light_bvh_t>::query(a, vorta::iid_light_bvh);
    auto bvh_b = plexo::iptr<vorta::i_light_bvh_t>::query(b, vorta::iid_light_bvh);
    ASSERT_TRUE(bvh_a && bvh_b);
    EXPECT_TRUE(bvh_a->get_boxes().empty());
    EXPECT_TRUE(bvh_b->get_boxes().empty());
    EXPECT_NE(&bvh_a->get_boxes(), &bvh_b->get_boxes());
}

TEST(light_bvh_object, answers_its_two_interfaces_as_two_faces_of_one_count)
{
    plexo::iptr<vorta::i_object_t> object;
    light_bvh_obj_t::create(object);

    auto bvh = plexo::iptr<vorta::i_light_bvh_t>::query(object, vorta::iid_light_bvh);
    auto again = plexo::iptr<vorta::i_object_t>::query(bvh, vorta::iid_object);
    ASSERT_TRUE(bvh && again);
    EXPECT_EQ(again.get(), object.get());
    EXPECT_NE(static_cast<void*>(bvh.get()), static_cast<void*>(object.get()));
    EXPECT_EQ(count_of(object.get()), 3);  // object, bvh, again share one count

    // Unknown ids, iid_unknown included, give false and clear what the out pointer held.
    void* out = bvh.get();
    bvh->add_ref();
    EXPECT_FALSE(object->query_interface(plexo::iid_unknown, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count_of(object.get()), 3);
}

TEST(light_bvh_object, query_into_a_pointer_holding_the_last_reference_keeps_the_object)
{
    plexo::iptr<vorta::i_object_t> object;
    light_bvh_obj_t::create(object);
    // The out pointer holds the only reference; answering must not destroy the object
    // before it is handed back.
    void* out = object.detach();
    auto* self = static_cast<vorta::i_object_t*>(out);
    ASSERT_TRUE(self->query_interface(vorta::iid_light_bvh, &out));
    auto* bvh = static_cast<vorta::i_light_bvh_t*>(out);
    EXPECT_TRUE(bvh->get_boxes().empty());
    EXPECT_EQ(count_of(bvh), 1);
    // Releasing the last reference through the second face destroys it once (ASan and
    // Valgrind runs see a double free here).
    EXPECT_EQ(bvh->release(), 0);
}

TEST(light_bvh_object, renderer_makes_a_fresh_object_per_request)
{
    fakes::register_test_integrators();
    auto scene = plexo::iptr<fakes::scene>(new fakes::scene);
    auto camera = plexo::iptr<fakes::camera>(new fakes::camera);
    scene->current_camera = plexo::iptr<i_camera_t>(camera.get());
    auto internal = renderer_t::create({}, {{graph_params::_type_, boost::any(fakes::test_type)}},
                                       plexo::iptr<i_scene_t>(scene.get()));
    auto renderer = plexo::iptr<vorta::i_renderer_t>::query(internal, vorta::iid_renderer);
    ASSERT_TRUE(renderer);

    plexo::iptr<vorta::i_object_t> first, second;
    ASSERT_TRUE(renderer->get_object(vorta::params::_light_bvh_, first));
    ASSERT_TRUE(renderer->get_object(vorta::params::_light_bvh_, second));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    auto bvh = plexo::iptr<vorta::i_light_bvh_t>::query(second, vorta::iid_light_bvh);
    ASSERT_TRUE(bvh);
    EXPECT_TRUE(bvh->get_boxes().empty());

    // Asking again into a pointer that holds an object replaces it.
    plexo::iptr<vorta::i_object_t> held = first;
    ASSERT_TRUE(renderer->get_object(vorta::params::_light_bvh_, first));
    EXPECT_NE(first.get(), held.get());
}
