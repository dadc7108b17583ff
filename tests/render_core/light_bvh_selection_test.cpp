/*
 * Tests that scene-level light selection combines a sampler's selection probability with each
 * emitter's own density, weight and radiance. The fixture builds five fake emitters with fixed
 * answers and emitter records for them: a two-sided triangle split into a front and a back record,
 * a point light, a one-sided triangle and a faint distant triangle. It also builds a sorted lookup
 * table and a light sampler, and wires them all into a light_scene_view_t. The tests check the
 * lookup's order and search, eval_light on surface hits, and sample_light over a sweep of u_select
 * values. Expected numbers are rebuilt from the sampler's own pdf through fixture_t::probability,
 * and the sample pool is reset after each sampler query.
 */
#include "light_bvh_test_support.h"

#include "base/light.h"
#include "base/surface_record.h"
#include "lights/light_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace light_bvh_test;

namespace {

// An emitter that answers with fixed values so that the scene's arithmetic can be checked.
struct fake_emitter final : light_t {
    // Fixed answers of sample_emitter; the tests read them back to check that sample_light
    // multiplies the density and divides the weight by the selection probability.
    float sample_pdf = 2.0f;
    float4 sample_weight = float4(3, 3, 3, 0);
    bool delta = false;
    bool sample_ok = true;
    float eval_pdf = 0.5f;
    float4 eval_radiance = float4(7, 7, 7, 0);
    bool eval_ok = true;
    // Set by sample_emitter from the query, so a test can check that the record's shape and
    // primitive, back-face bit included, reached the emitter; -1 until the first sample.
    int last_shape = -1;
    std::uint32_t last_primitive = 0;

    // The base gets a null first argument and empty rest; only the overrides below are exercised.
    fake_emitter() : light_t(nullptr, {}, {}) {}
    void add_emission(i_scene_t&, std::vector<emitter_record_t>&) override {}
    // Every sample points along +z at distance 4; only the density, weight, delta flag and
    // validity follow the settings above.
    void sample_emitter(const light_sample_query_t& q) override
    {
        last_shape = *q.shape;
        last_primitive = *q.primitive;
        q.direction->direction = vec(0, 0, 1);
        q.direction->pdf = sample_pdf;
        *q.distance = 4.0f;
        *q.weight = sample_weight;
        *q.is_delta = delta;
        *q.valid = sample_ok;
    }
    // Radiance, density and validity come straight from the settings, so eval_light's result can
    // be compared with eval_pdf times the selection probability.
    void eval_emitter(const light_eval_query_t& q) override
    {
        *q.radiance = eval_radiance;
        *q.pdf = eval_pdf;
        *q.valid = eval_ok;
    }
    // Emission sampling and its density always report invalid.
    void sample_emission(const emission_sample_query_t& q) override { *q.valid = false; }
    void eval_emission(const emission_pdf_query_t& q) override { *q.valid = false; }
};

// Instance 0 the environment, 1 a two-sided emissive triangle (shape 2, primitive 7),
// 2 a point light, 3 a one-sided triangle (shape 0, primitive 1), 4 a faint distant triangle.
struct fixture_t {
    // Indexed by instance id: the constructor pushes the five emitters in instance order, and the
    // sampling test maps q.key.instance straight into this vector.
    std::vector<plexo::iptr<i_instance_t>> objects;
    // Aliases of the emitters held in objects, used to change their answers per test.
    fake_emitter *environment, *area, *point, *one_sided, *faint;
    std::vector<emitter_record_t> records;
    // Built from records: one entry per record plus one for the environment (key 0, 0, 0, emitter
    // -1), sorted by instance, shape, primitive.
    std::vector<emitter_lookup_t> lookup;
    std::shared_ptr<const light_sampler_t> sampler;
    std::span<const plexo::iptr<i_instance_t>> object_span;
    light_scene_view_t view;
    // Scratch memory for sampler queries; reset after each use.
    sys::sample_pool pool;

    fixture_t()
    {
        for (fake_emitter** f : {&environment, &area, &point, &one_sided, &faint}) {
            *f = new fake_emitter;
            objects.emplace_back(static_cast<i_instance_t*>(*f));
        }
        // Makes the point light a delta light with density 1, so is_delta is expected only for
        // record 1.
        point->delta = true;
        point->sample_pdf = 1.0f;

        // The winding gives the normal (0,0,-4), from cross((1,2,0),(2,0,0)).
        emitter_record_t front = triangle(vec(-1, -1, 3), vec(0, 1, 3), vec(1, -1, 3), 2.0f);  // faces -z
        front.instance = 1, front.shape = 2, front.primitive = 7;
        // The second side of the two-sided triangle has the same instance and shape, a flipped
        // axis, and a primitive tagged with back_face_bit, so the lookup keeps the two sides
        // apart.
        emitter_record_t back = front;
        back.axis = -front.axis;
        back.primitive = 7 | back_face_bit;
        emitter_record_t bulb = point_light(vec(3, 0, 1), 5.0f);
        bulb.instance = 2;
        // The normal is (1,0,0), from cross((0,1,0),(0,0,1)); with no back record, this triangle
        // emits on its +x side only.
        emitter_record_t single = triangle(vec(-3, 0, 0), vec(-3, 1, 0), vec(-3, 0, 1), 1.0f);
        single.instance = 3, single.shape = 0, single.primitive = 1;
        // At x = 1e4 with power 1e-6, its selection probability from near the origin is tiny but
        // not zero.
        emitter_record_t dim = triangle(vec(1e4f, 0, 0), vec(1e4f, 0, 1), vec(1e4f, 1, 0), 1e-6f);  // faces -x
        dim.instance = 4, dim.primitive = 3;
        // Emitter indices are positions in this vector: back 0, bulb 1, front 2, single 3, dim 4.
        records = {back, bulb, front, single, dim};  // record order differs from key order

        lookup = make_emitter_lookup(records);
        sampler = make_light_sampler(records);
        object_span = objects;
        view.sampler = sampler.get();
        view.records = records;
        view.lookup = lookup;
        // eval_light and sample_light reach emitter objects by instance id through this callback
        // and its context.
        view.instance = instance_from_span;
        view.instance_context = &object_span;
        // Weight of the environment against the lights during selection; tests set it to 0 or 1e9
        // to remove or favour it.
        view.environment_weight = 0.25f;
        // Environment samples get their distance by clipping against this sphere.
        view.sphere_center = vec(0, 0, 0);
        view.sphere_radius = 20;
    }

    // Selection probability of emitter index (-1 for the environment) from point p with normal n,
    // as the sampler reports it; the pool is reset so repeated calls do not pile up.
    float probability(const float4& p, const float4& n, int index, int flags = 0)
    {
        float prob = 0;
        sampler->pdf(pool, p, n, flags, view.environment_weight, index, prob);
        pool.reset();
        return prob;
    }
};

// Surface record carrying only the given instance, geometry and primitive ids and the geometric
// normal.
surface_record_t hit(std::uint32_t inst, std::uint32_t geom, std::uint32_t prim, const float4& ng)
{
    surface_record_t r;
    r.inst_id = inst;
    r.geom_id = geom;
    r.prim_id = prim;
    r.ng = ng;
    return r;
}

} // namespace

TEST(EmitterLookup, SortedTableAndSearch)
{
    fixture_t f;
    // The one extra entry is the environment's.
    ASSERT_EQ(f.lookup.size(), f.records.size() + 1);
    for (std::size_t i = 1; i < f.lookup.size(); ++i) {
        const auto& a = f.lookup[i - 1];
        const auto& b = f.lookup[i];
        // A strict order also proves that no key appears twice.
        EXPECT_TRUE(std::tie(a.instance, a.shape, a.primitive) < std::tie(b.instance, b.shape, b.primitive));
    }
    struct key_case {
        std::uint32_t primitive, shape, instance;
        int emitter;  // -2: not found
    };
    // Fields are primitive, shape, instance. Found: environment, front and back sides, the point
    // light, the one-sided triangle, the dim one. Not found: the one-sided triangle's back side, a
    // wrong shape, a wrong primitive, an unknown instance.
    const key_case cases[] = {
        {0, 0, 0, -1},  {7, 2, 1, 2},           {7 | back_face_bit, 2, 1, 0}, {0, 0, 2, 1}, {1, 0, 3, 3},
        {1 | back_face_bit, 0, 3, -2}, {7, 1, 1, -2}, {8, 2, 1, -2},        {0, 0, 9, -2}, {3, 0, 4, 4},
    };
    const std::span<const emitter_lookup_t> table = f.lookup;
    for (const key_case& c : cases) {
        const auto it = find_emitter(table, c.primitive, c.shape, c.instance);
        // A key that should be missing and an expected key that is absent are reported separately.
        if (c.emitter == -2)
            EXPECT_EQ(it, table.end()) << c.primitive << " " << c.shape << " " << c.instance;
        else if (it == table.end())
            ADD_FAILURE() << "missing " << c.primitive << " " << c.shape << " " << c.instance;
        else
            EXPECT_EQ(it->emitter, c.emitter);
    }
}

// Hits on emitters: the side picks the front or back record, the light's density is
// multiplied by the selection probability, and surfaces that are no emitter are invalid.
TEST(EvalLight, FindsTheEmitterAndWeighsItsDensity)
{
    fixture_t f;
    // The two-sided triangle lies at z = 3, between below (z = 0) and above (z = 6).
    const float4 below = vec(0.2f, 0.1f, 0), above = vec(0.2f, 0.1f, 6), up = vec(0, 0, 1);
    struct hit_case {
        const char* name;
        float4 from;
        surface_record_t surface;
        float4 direction;
        int emitter;  // -2: invalid
        float light_pdf;
    };
    // The two-sided triangle's geometric normal is -z, the one-sided one's +x.
    const hit_case cases[] = {
        {"front face", below, hit(1, 2, 7, vec(0, 0, -1)), vec(0, 0, 1), 2, 0.5f},
        {"back face of a two-sided emitter", above, hit(1, 2, 7, vec(0, 0, -1)), vec(0, 0, -1), 0, 0.5f},
        {"back face of a one-sided emitter", below, hit(3, 0, 1, vec(1, 0, 0)), vec(1, 0, 0), -2, 0},
        {"grazing counts as back", below, hit(3, 0, 1, vec(1, 0, 0)), vec(0, 1, 0), -2, 0},
        {"escaped ray", below, hit(0, 0, 0, vec(0, 0, -1)), vec(0, 0, 1), -1, 0.125f},
        {"not an emitter", below, hit(1, 5, 7, vec(0, 0, -1)), vec(0, 0, 1), -2, 0},
    };
    // Differs from the area emitter's 0.5, so the escaped-ray case shows which emitter answered.
    f.environment->eval_pdf = 0.125f;
    for (const hit_case& c : cases) {
        SCOPED_TRACE(c.name);
        scene_emission_pdf_t q;
        q.position = c.from;
        q.normal = up;
        q.has_normal = true;
        q.hit = &c.surface;
        q.direction = c.direction;
        q.pool = &f.pool;
        const float returned = eval_light(f.view, q);
        if (c.emitter == -2) {
            EXPECT_FALSE(q.valid);
            EXPECT_EQ(returned, 0.0f);
            continue;
        }
        ASSERT_TRUE(q.valid);
        // The expected density is the emitter's eval_pdf times the selection probability from the
        // same point and normal; exact equality needs the same float product.
        const float prob = f.probability(c.from, up, c.emitter);
        EXPECT_GT(prob, 0.0f);
        EXPECT_EQ(q.pdf, c.light_pdf * prob);
        EXPECT_EQ(returned, q.pdf);
        // Radiance is passed through without the selection probability.
        EXPECT_EQ(q.radiance.x(), 7.0f);
    }
}

// An emitter that next-event estimation reaches only with a tiny probability (or not at
// all, like the environment of weight 0) still returns its radiance with that density.
TEST(EvalLight, BarelyReachableEmittersAreStillEvaluated)
{
    fixture_t f;
    // Direction +x against the dim triangle's -x normal makes this a front hit on record 4.
    const float4 from = vec(0, 0, 2.9f), up = vec(0, 0, 1);
    const surface_record_t s = hit(4, 0, 3, vec(-1, 0, 0));
    scene_emission_pdf_t q;
    q.position = from;
    q.normal = up;
    q.has_normal = true;
    q.hit = &s;
    q.direction = vec(1, 0, 0);
    q.pool = &f.pool;
    eval_light(f.view, q);
    // Despite the 1e4 distance and 1e-6 power, the probability stays positive.
    const float prob = f.probability(from, up, 4);
    EXPECT_GT(prob, 0.0f);
    EXPECT_LT(prob, 1e-9f);
    EXPECT_TRUE(q.valid);
    EXPECT_EQ(q.pdf, 0.5f * prob);
    EXPECT_EQ(q.radiance.x(), 7.0f);

    // With weight 0, the environment's selection probability is 0, so the product is 0 while
    // radiance and validity remain.
    f.view.environment_weight = 0;
    const surface_record_t sky = hit(0, 0, 0, vec(0, 0, -1));
    q.hit = &sky;
    q.direction = vec(0, 0, 1);
    eval_light(f.view, q);
    EXPECT_TRUE(q.valid);
    EXPECT_EQ(q.pdf, 0.0f);
    EXPECT_EQ(q.radiance.x(), 7.0f);

    // The emitter's own refusal stands.
    f.area->eval_ok = false;
    // The query's direction, still +z, meets the -z normal, so the front record is found and the
    // area emitter's refusal decides the result.
    const surface_record_t front = hit(1, 2, 7, vec(0, 0, -1));
    q.hit = &front;
    EXPECT_EQ(eval_light(f.view, q), 0.0f);
    EXPECT_FALSE(q.valid);
}

// Next-event estimation: the chosen emitter gets its record's shape and primitive, its
// weight is divided and its density multiplied by the selection probability; the
// environment sample is clipped to the scene's bounding sphere.
TEST(SampleLight, FoldsTheSelectionProbabilityIntoTheSample)
{
    fixture_t f;
    const float4 from = vec(0.5f, 0.5f, 0.5f), up = vec(0, 0, 1);
    environment_direction_t env;
    env.direction = vec(1, 0, 0);
    env.weight = float4(8, 8, 8, 0);
    env.pdf = 0.5f;

    // Counts per emitter index shifted by one; slot 0 is the environment.
    std::vector<int> seen(6, 0);
    for (int k = 0; k < 400; ++k) {
        scene_light_sample_t q;
        q.position = from;
        q.normal = up;
        q.has_normal = true;
        // Midpoints of 400 equal strata, so the whole of [0,1) is swept.
        q.u_select = (float(k) + 0.5f) / 400.0f;
        q.environment = &env;
        q.pool = &f.pool;
        const float returned = sample_light(f.view, q);
        // Reset before probability reuses the pool.
        f.pool.reset();
        ASSERT_TRUE(q.valid) << k;
        EXPECT_EQ(returned, q.pdf);
        // Instance 0 is the environment; any other returned key is looked up to get its emitter
        // index.
        const int index = q.key.instance == 0 ? -1 : find_emitter(f.lookup, q.key.primitive, q.key.geometry, q.key.instance)->emitter;
        ++seen[std::size_t(index + 1)];
        const float prob = f.probability(from, up, index);
        if (index == -1) {
            // From (0.5,0.5,0.5) along +x, (0.5+t)^2 + 0.5 = 400 gives t = sqrt(399.5) - 0.5.
            EXPECT_NEAR(q.distance, std::sqrt(400.0f - 0.5f) - 0.5f, 1e-4f);  // to the sphere of radius 20
            EXPECT_EQ(q.pdf, 0.5f * prob);
            EXPECT_NEAR(q.weight.x(), 8.0f / prob, 1e-5f * 8.0f / prob);
            EXPECT_FALSE(q.is_delta);
        } else {
            const fake_emitter* e = static_cast<const fake_emitter*>(f.objects[q.key.instance].get());
            // For record 0 this includes back_face_bit, so the back side's key is what reaches the
            // emitter.
            EXPECT_EQ(e->last_shape, f.records[std::size_t(index)].shape);
            EXPECT_EQ(e->last_primitive, f.records[std::size_t(index)].primitive);
            EXPECT_EQ(q.pdf, e->sample_pdf * prob);
            EXPECT_NEAR(q.weight.x(), 3.0f / prob, 1e-5f * 3.0f / prob);
            // Only the point light, record 1, is delta.
            EXPECT_EQ(q.is_delta, index == 1);
            EXPECT_EQ(q.distance, 4.0f);
        }
    }
    EXPECT_GT(seen[0], 0);  // environment
    EXPECT_GT(seen[2], 0);  // point light
}

TEST(SampleLight, FailuresLeaveTheSampleInvalid)
{
    fixture_t f;
    environment_direction_t env;
    env.direction = vec(1, 0, 0);
    env.weight = float4(1.0f);
    env.pdf = 1.0f;
    scene_light_sample_t q;
    q.normal = vec(0, 0, 1);
    q.has_normal = true;
    q.environment = &env;
    q.pool = &f.pool;

    // The environment from outside the bounding sphere, looking away from it.
    f.view.environment_weight = 1e9f;
    // From (30,0,0), the +x direction moves away from the radius-20 sphere around the origin and
    // never meets it, so no distance exists for the environment sample.
    q.position = vec(30, 0, 0);
    q.u_select = 0.5f;
    EXPECT_EQ(sample_light(f.view, q), 0.0f);
    EXPECT_FALSE(q.valid);

    // The chosen light refuses.
    f.view.environment_weight = 0;
    q.position = vec(3, 0, 1.2f);  // next to the point light
    f.point->sample_ok = false;
    sample_light(f.view, q);
    EXPECT_FALSE(q.valid);

    // No light and no environment.
    const std::vector<emitter_record_t> none;
    // An empty sampler with no records, while the environment weight is still 0.
    const auto empty = make_light_sampler(none);
    f.view.sampler = empty.get();
    f.view.records = none;
    sample_light(f.view, q);
    EXPECT_FALSE(q.valid);
}
