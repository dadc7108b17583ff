// The media a path is inside: toggling on crossings, the current medium, the medium after
// a crossing and the sample's list of stacks.

#include "base/path_context.h"
#include "base/path_media.h"
#include "bsdf/relative_ior.h"

#include "base/i_medium.h"
#include "media/dielectric.h"
#include "media/vacuum.h"

#include <gtest/gtest.h>

namespace {

using namespace VORTA_NS;

struct media_fixture : ::testing::Test {
    sys::sample_pool pool;
    plexo::iptr<i_medium_t> vacuum = vacuum_t::create(0);
    plexo::iptr<i_medium_t> glass = dielectric_t::create(5, 1.5f);
    plexo::iptr<i_medium_t> water = dielectric_t::create(5, 1.33f);
    plexo::iptr<i_medium_t> ice = dielectric_t::create(9, 1.31f);
    // Object identities: only their addresses matter.
    int objects[3] = {};
    const void* a = &objects[0];
    const void* b = &objects[1];
    const void* c = &objects[2];

    path_medium_stack_t stack()
    {
        path_medium_stack_t s{path_medium_stack_t::allocator_type(&pool)};
        s.push_back({0, nullptr, vacuum.get()});
        return s;
    }
};

TEST_F(media_fixture, entering_and_leaving_the_same_instance_toggles_it)
{
    auto s = stack();
    const int p = glass->get_precedence();
    toggle_medium(s, a, glass.get());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(current_medium(s).medium, glass.get());
    EXPECT_EQ(current_medium(s).precedence, p);
    toggle_medium(s, a, glass.get());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(current_medium(s).medium, vacuum.get());
    EXPECT_EQ(current_medium(s).precedence, 0);
}

TEST_F(media_fixture, overlapping_instances_of_one_precedence_are_all_listed)
{
    auto s = stack();
    // Enter in the reverse of identity order: the first in identity order is current.
    toggle_medium(s, b, water.get());
    toggle_medium(s, a, glass.get());
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(current_medium(s).medium, glass.get());
    toggle_medium(s, a, glass.get());  // leaving a keeps b
    EXPECT_EQ(current_medium(s).medium, water.get());
    // The higher precedence wins whatever its identity.
    toggle_medium(s, c, ice.get());
    EXPECT_EQ(current_medium(s).medium, ice.get());
    EXPECT_EQ(medium_below(s), water.get());
}

TEST_F(media_fixture, medium_after_a_crossing)
{
    auto s = stack();
    toggle_medium(s, a, glass.get());
    struct crossing_case {
        const char* name;
        i_medium_t* crossed;
        i_medium_t* expected;
    } cases[] = {
        {"leaving the current medium goes to the one below", glass.get(), vacuum.get()},
        {"a higher precedence is entered", ice.get(), ice.get()},
        {"an equal precedence does not change the medium", water.get(), glass.get()},
        {"no medium behind the surface", nullptr, glass.get()},
    };
    for (const auto& k : cases)
        EXPECT_EQ(medium_after_crossing(s, k.crossed), k.expected) << k.name;

    // Leaving the vacuum itself, which has nothing below: the lookup stays on the vacuum.
    const auto only = stack();
    EXPECT_EQ(medium_after_crossing(only, vacuum.get()), vacuum.get());
    // The relative index the kernel derives from it.
    path_context_t ctx;
    EXPECT_NEAR(relative_ior(ctx, current_medium(s), medium_below(s), glass.get()), 1.5f, 1e-5f);
}

TEST_F(media_fixture, sample_state_starts_from_the_camera_stack_and_copies_isolate)
{
    medium_stack_t camera;
    camera[0][nullptr] = vacuum.get();
    camera[glass->get_precedence()][a] = glass.get();
    path_media_t* media = path_media_t::create(pool, vacuum.get(), camera);
    ASSERT_EQ(media->stacks.size(), 2u);
    EXPECT_EQ(media->stacks.front().size(), 1u);
    EXPECT_EQ(current_medium(media->stacks.front()).medium, vacuum.get());
    EXPECT_EQ(current_medium(media->top()).medium, glass.get());

    // A shadow ray works on a copy: what it toggles is gone after the pop.
    media->push_copy();
    toggle_medium(media->top(), a, glass.get());
    EXPECT_EQ(current_medium(media->top()).medium, vacuum.get());
    media->pop();
    EXPECT_EQ(current_medium(media->top()).medium, glass.get());

    // The quick integrator's state: the vacuum alone.
    path_media_t* plain = path_media_t::create(pool, vacuum.get());
    ASSERT_EQ(plain->stacks.size(), 1u);
    EXPECT_EQ(current_medium(plain->top()).medium, vacuum.get());
}

} // namespace
