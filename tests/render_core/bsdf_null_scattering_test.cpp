// The null surface scattering and the BSDF it places in the path's pool.
#include "base/surface_record.h"
#include "bsdf/bsdf_types.h"
#include "bsdf/null_scattering.h"
#include "bsdf_test_support.h"
#include "ids.h"
#include "base/path_context.h"

#include <gtest/gtest.h>

using namespace VORTA_NS;
using namespace bsdf_test;

TEST(null_scattering, answers_its_interfaces)
{
    plexo::iptr<i_surface_scattering_t> s = null_scattering_t::create();
    ASSERT_TRUE(s);
    EXPECT_TRUE(plexo::iptr<plexo::i_unknown_t>::query(s, plexo::iid_unknown));
    EXPECT_TRUE(plexo::iptr<i_surface_scattering_t>::query(s, iid_surface_scattering));
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(s, iid_medium));
}

// The hit frame is set with a different value on each axis and field, so each check below can only
// pass if that field was copied from this record.
TEST(null_scattering, makes_null_bsdfs_with_the_hit_frame)
{
    plexo::iptr<i_surface_scattering_t> s = null_scattering_t::create();
    sys::sample_pool pool;
    test_sampler sampler;
    // The context hands the scattering the pool to place its BSDFs in and the sampler; the second
    // pointer stays null and the float stays 0 for this test.
    path_context_t ctx{&pool, nullptr, &sampler, 0.0f};
    surface_record_t hit;
    hit.ng = float4(0, 0, 1, 0);
    hit.s = float4(1, 0, 0, 0);
    hit.t = dir(0, 1, 0.2f);
    // The shading normal is tilted away from the geometric normal, so the y check further down
    // tells the two apart.
    hit.ns = dir(0, -0.2f, 1);
    hit.dndu = float4(0.5f, 0, 0, 0);
    hit.dndv = float4(0, 0.25f, 0, 0);
    RTCRay ray{};

    // Both calls draw from the same pool; the test expects two separate objects, both of the null
    // single-lobe type.
    i_bsdf* a = s->make_bsdf(ray, hit, ctx);
    i_bsdf* b = s->make_shadow_bsdf(ray, hit, ctx);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "two BSDFs in two places of the pool";
    EXPECT_NE(dynamic_cast<single_type<lobe_null>*>(a), nullptr);
    EXPECT_NE(dynamic_cast<single_type<lobe_null>*>(b), nullptr);
    for (i_bsdf* x : {a, b}) {
        EXPECT_FLOAT_EQ(x->geometric_normal()->z(), 1.0f);
        EXPECT_FLOAT_EQ(x->shading_normal()->y(), hit.ns.y());
        // Mask 0x1f is expected to count exactly the one null lobe.
        EXPECT_EQ(x->count_lobes(0x1f), 1);
        const float4 wo = polar(0.6f, 0.0f), wi = polar(0.7f, 2.0f);
        const int mask = 0x7f;
        // The outputs are filled with non-zero values and valid with true first, so the checks
        // below show that eval overwrites them with an invalid, zero-valued, zero-pdf answer.
        rgb_spec value(5.0f);
        float pdf = 5.0f;
        bool valid = true;
        i_sampler_t* sp = &sampler;
        x->eval({&wo, &wi, &mask, &value, &pdf, &valid, &sp});
        EXPECT_FALSE(valid);
        EXPECT_EQ(value.r(), 0.0f);
        EXPECT_EQ(pdf, 0.0f);
    }
    // The static cast relies on the dynamic cast check above having passed for a; the derivative
    // and tangent fields are then read straight from the placed object.
    const auto* null_b = static_cast<single_type<lobe_null>*>(a);
    EXPECT_FLOAT_EQ(null_b->dndu.x(), 0.5f);
    EXPECT_FLOAT_EQ(null_b->dndv.y(), 0.25f);
    EXPECT_FLOAT_EQ(null_b->t.z(), hit.t.z());
}
