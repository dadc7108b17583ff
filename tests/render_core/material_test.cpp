/*
 * Tests how material_t picks its front or back scattering from the ray direction against hit.ng,
 * and checks that hit and context are passed on by address. It also checks that the material takes
 * one reference to each of its six components and releases them in a fixed order, how it answers
 * interface queries, and that an empty side yields no BSDF. Logging fakes append to the global
 * g_log when a maker runs or an object is destroyed, so tests can compare calls and destruction
 * order as lists of strings. Each test clears the log before relying on it.
 */
#include "base/material.h"
#include "base/surface_record.h"
#include "base/surface_scattering.h"
#include "ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace VORTA_NS;
using simd::float4;

namespace {

// Shared by every logging fake; tests clear it before recording.
std::vector<std::string> g_log;

// Records which maker was called and hands back a recognisable pointer.
struct logging_scattering final : surface_scattering_t {
    explicit logging_scattering(std::string name) : name(std::move(name)) {}
    ~logging_scattering() override { g_log.push_back("~" + name); }
    // Returns its own address cast to i_bsdf* as a marker; the tests only compare it with the
    // expected side.
    i_bsdf* make_bsdf(const RTCRay&, surface_record_t& hit, path_context_t& context) override
    {
        g_log.push_back(name + ".make_bsdf");
        // Keeps the addresses so tests can check that the material passes the caller's own hit and
        // context.
        seen_hit = &hit;
        seen_context = &context;
        return reinterpret_cast<i_bsdf*>(this);
    }
    i_bsdf* make_shadow_bsdf(const RTCRay&, surface_record_t& hit, path_context_t& context) override
    {
        g_log.push_back(name + ".make_shadow_bsdf");
        seen_hit = &hit;
        seen_context = &context;
        return reinterpret_cast<i_bsdf*>(this);
    }
    std::string name;
    surface_record_t* seen_hit = nullptr;
    path_context_t* seen_context = nullptr;
};

// A plain counted object standing in for the other four fields; logs its destruction.
template <class I>
struct logging_object final : I {
    explicit logging_object(std::string name) : name(std::move(name)) {}
    ~logging_object() override { g_log.push_back("~" + name); }
    // Refuses every interface and clears the out pointer.
    bool query_interface(const plexo::guid_t&, void** out) override
    {
        plexo::clear_out(out);
        return false;
    }
    // The count starts at 0, so the first iptr takes it to 1 and the counts seen in tests are
    // exactly the references held.
    long add_ref() override { return plexo::atomic_increment(count); }
    // Deletes itself when the last reference goes; the destructor's log entry lets tests see
    // release order.
    long release() override
    {
        const long n = plexo::atomic_decrement(count);
        if (n == 0)
            delete this;
        return n;
    }
    std::string name;
    long count = 0;
};

// Do-nothing implementations for logging_object to wrap.
struct test_displacement_t : i_vertex_displacement_t {
    void displace(displacement_query_t&) override {}
    void displace_derivatives(displacement_derivatives_query_t&) override {}
};
struct test_medium_t : i_medium_t {
    float ior(const path_context_t&) override { return 1; }
    int get_precedence() override { return 0; }
    i_phase* sample(medium_sample_query_t&) override { return nullptr; }
    void transmittance(medium_transmittance_query_t&) override {}
};
struct test_emission_t : i_surface_emission_t {
    float power() override { return 0; }
    void emit(emission_query_t&) override {}
};

// Only the direction is set; the rest of the ray is zero.
RTCRay ray_along(float4 d)
{
    RTCRay r{};
    r.dir_x = d[0];
    r.dir_y = d[1];
    r.dir_z = d[2];
    return r;
}

} // namespace

TEST(Material, PicksTheSideTheRayArrivesAt)
{
    auto* front = new logging_scattering("front");
    auto* back = new logging_scattering("back");
    plexo::iptr<i_material_t> m;
    material_t::create(m, plexo::iptr<i_surface_scattering_t>(front), plexo::iptr<i_surface_scattering_t>(back), {},
                       {}, {}, {});

    struct case_t {
        const char* what;
        float4 direction;
        logging_scattering* expected;
    };
    // Front only when the direction is strictly against ng; along ng, perpendicular or NaN all
    // pick the back.
    const case_t cases[] = {
        {"against the normal", float4(0.2f, 0.1f, -1, 0), front},
        {"with the normal", float4(0, 0, 1, 0), back},
        {"grazing", float4(1, 0, 0, 0), back},
        {"not a number", float4(std::nanf(""), 0, 0, 0), back},
    };
    surface_record_t hit;
    hit.ng = float4(0, 0, 1, 7);  // the fourth lane is not read
    // Only its address matters; the tests compare it and never use it as a context.
    path_context_t* context = reinterpret_cast<path_context_t*>(&hit);
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.what);
        g_log.clear();
        EXPECT_EQ(m->make_bsdf(ray_along(k.direction), hit, *context), reinterpret_cast<i_bsdf*>(k.expected));
        EXPECT_EQ(m->make_shadow_bsdf(ray_along(k.direction), hit, *context), reinterpret_cast<i_bsdf*>(k.expected));
        // Both makers consult the same side, in call order.
        EXPECT_EQ(g_log, (std::vector<std::string>{k.expected->name + ".make_bsdf", k.expected->name + ".make_shadow_bsdf"}));
        EXPECT_EQ(k.expected->seen_hit, &hit);
        EXPECT_EQ(k.expected->seen_context, context);
    }
}

TEST(Material, OneSidedMaterialUsesOneObjectOnBothSides)
{
    auto* both = new logging_scattering("both");
    plexo::iptr<i_surface_scattering_t> s(both);
    plexo::iptr<i_material_t> m;
    // The same object is passed for both sides.
    material_t::create(m, s, s, {}, {}, {}, {});
    EXPECT_EQ(m->get_front_scattering().get(), m->get_back_scattering().get());
    surface_record_t hit;
    hit.ng = float4(0, 1, 0, 0);
    auto* context = reinterpret_cast<path_context_t*>(&hit);
    EXPECT_EQ(m->make_bsdf(ray_along(float4(0, -1, 0, 0)), hit, *context), reinterpret_cast<i_bsdf*>(both));
    EXPECT_EQ(m->make_bsdf(ray_along(float4(0, 1, 0, 0)), hit, *context), reinterpret_cast<i_bsdf*>(both));
    EXPECT_EQ(s->add_ref(), 4);  // s and the material's two fields
    // Undoes the extra reference taken by the check above.
    s->release();
}

TEST(Material, HoldsOneReferenceEachAndReleasesBackEmissionFirst)
{
    g_log.clear();
    {
        plexo::iptr<i_surface_scattering_t> front(new logging_scattering("front_scattering"));
        plexo::iptr<i_surface_scattering_t> back(new logging_scattering("back_scattering"));
        plexo::iptr<i_vertex_displacement_t> disp(new logging_object<test_displacement_t>("displacement"));
        plexo::iptr<i_medium_t> medium(new logging_object<test_medium_t>("medium"));
        plexo::iptr<i_surface_emission_t> fe(new logging_object<test_emission_t>("front_emission"));
        plexo::iptr<i_surface_emission_t> be(new logging_object<test_emission_t>("back_emission"));
        plexo::iptr<i_material_t> m;
        // The material takes one reference to each of the six components.
        material_t::create(m, front, back, disp, medium, fe, be);

        EXPECT_EQ(m->get_displacement().get(), disp.get());
        EXPECT_EQ(m->get_medium().get(), medium.get());
        EXPECT_EQ(m->get_front_emission().get(), fe.get());
        EXPECT_EQ(m->get_back_emission().get(), be.get());
        // Three references: fe, the material and this call.
        EXPECT_EQ(fe->add_ref(), 3);
        fe->release();

        // The unknown interface resolves to the material's own address.
        auto u = plexo::iptr<plexo::i_unknown_t>::query(m, plexo::iid_unknown);
        EXPECT_EQ(static_cast<void*>(u.get()), static_cast<void*>(m.get()));
        EXPECT_TRUE(plexo::iptr<i_material_t>::query(m, iid_material));
        EXPECT_FALSE(plexo::iptr<i_material_t>::query(m, iid_medium));
        // Drops the extra material reference so that m alone keeps it.
        u.reset();

        // Drop the caller's references so that the material holds the last ones.
        front.reset();
        back.reset();
        disp.reset();
        medium.reset();
        fe.reset();
        be.reset();
        // Nothing is destroyed yet because the material still holds every component.
        EXPECT_TRUE(g_log.empty());
    }
    // Release runs in reverse of create's argument order: back and front emission, medium,
    // displacement, then back before front scattering.
    EXPECT_EQ(g_log, (std::vector<std::string>{"~back_emission", "~front_emission", "~medium", "~displacement",
                                               "~back_scattering", "~front_scattering"}));
}

TEST(Material, EmptySideGivesNoBsdf)
{
    plexo::iptr<i_material_t> m;
    // Every component is empty.
    material_t::create(m, {}, {}, {}, {}, {}, {});
    surface_record_t hit;
    hit.ng = float4(0, 0, 1, 0);
    auto* context = reinterpret_cast<path_context_t*>(&hit);
    // An empty side yields null whichever side the ray arrives at.
    EXPECT_EQ(m->make_bsdf(ray_along(float4(0, 0, -1, 0)), hit, *context), nullptr);
    EXPECT_EQ(m->make_shadow_bsdf(ray_along(float4(0, 0, 1, 0)), hit, *context), nullptr);
}
