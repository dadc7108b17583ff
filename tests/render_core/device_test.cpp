/*
 * Tests the render-core device against Embree. Creating a device prints one version line and
 * yields an RTC device. Embree errors become "Embree: ..." lines and are recorded so the first
 * code stays until take_error returns it. The memory monitor follows Embree allocations, and
 * query_interface hands out the public or the internal face by interface id. Further cases build
 * renderers through the public interface, keep public ids apart from internal ones, and run
 * intersect and occlusion queries with argument-bound filters on a one-triangle scene.
 */
#include "renderer_fakes.h"

#include "device/device.h"
#include "ids.h"
#include "params/graph_params.h"
#include "rtc/embree.h"

#include "render_api/ids.h"
#include "render_api/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace VORTA_NS;

namespace {

// Counts the lines of text that begin with prefix. rfind(prefix, 0) can only match at position 0,
// so it is a prefix test: "a\nab\nb" with prefix "a" gives 2.
std::size_t count_lines_starting(const std::string& text, const std::string& prefix)
{
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST(Device, CreationPrintsOneVersionLineAndNoError)
{
    testing::internal::CaptureStdout();
    auto device = device_t::create();
    const std::string out = testing::internal::GetCapturedStdout();
    // Counting the version line first gives a clearer failure if it repeats; the exact comparison
    // after it also proves that no error line was printed.
    EXPECT_EQ(count_lines_starting(out, "Embree Version: "), 1u) << out;
    EXPECT_EQ(out, "Embree Version: " + std::to_string(RTC_VERSION) + "\n");
    EXPECT_NE(device->get_rtc_device(), nullptr);
}

TEST(Device, ErrorLinesNameEachCode)
{
    // Codes outside 1 to 6, here 7 and -1, fall back to "invalid error code"; every line wraps the
    // message in parentheses and ends with a space.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "RTC_ERROR_UNKNOWN"},         {2, "RTC_ERROR_INVALID_ARGUMENT"}, {3, "RTC_ERROR_INVALID_OPERATION"},
        {4, "RTC_ERROR_OUT_OF_MEMORY"},   {5, "RTC_ERROR_UNSUPPORTED_CPU"},  {6, "RTC_ERROR_CANCELLED"},
        {7, "invalid error code"},        {-1, "invalid error code"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(device_t::error_line(code, "msg"), "Embree: " + name + " (msg) ") << code;
    // A null message gives empty parentheses instead of a crash.
    EXPECT_EQ(device_t::error_line(2, nullptr), "Embree: RTC_ERROR_INVALID_ARGUMENT () ");
}

TEST(Device, EmbreeErrorsArePrintedByTheCallback)
{
    auto device = device_t::create();
    testing::internal::CaptureStdout();
    // Type 999 is no geometry type, so Embree reports an error to the device callback, which
    // prints error_line's text plus a newline; Embree classes this one as RTC_ERROR_UNKNOWN.
    rtcNewGeometry(device->get_rtc_device(), RTCGeometryType(999)); // invalid type
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Embree: RTC_ERROR_UNKNOWN (invalid geometry type) \n");
}

TEST(Device, RecordErrorKeepsTheFirstUntilTaken)
{
    auto internal = device_t::create();
    auto device = plexo::iptr<vorta::i_device_t>::query(internal, vorta::iid_device);
    // Each step records its codes in order, optionally clears, then takes one code.
    struct step {
        std::vector<int> recorded;
        bool clear_first;
        int taken;
    };
    // Trace: {3,4} takes 3 because the first code sticks; taking resets, so the next step gives 0;
    // {5} then clear gives 0; {2,0,6} gives 2, since neither the later 0 nor 6 replaces it.
    const std::vector<step> steps = {
        {{}, false, 0},     {{3, 4}, false, 3}, {{}, false, 0},
        {{1}, false, 1},    {{5}, true, 0},     {{2, 0, 6}, false, 2},
    };
    for (const auto& s : steps) {
        for (int code : s.recorded)
            internal->record_error(code);
        if (s.clear_first)
            internal->clear_error();
        // Codes are recorded through the internal face and taken through the public one, so both
        // faces share one error slot.
        EXPECT_EQ(device->take_error(), s.taken);
    }
}

TEST(Device, RecordErrorFromManyThreadsKeepsExactlyOneCode)
{
    auto internal = device_t::create();
    auto device = plexo::iptr<vorta::i_device_t>::query(internal, vorta::iid_device);
    // Twenty rounds of four racing threads give the first-wins rule many chances to break.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> threads;
        for (int t = 1; t <= 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i)
                    internal->record_error(t);
            });
        for (auto& t : threads)
            t.join();
        const int taken = device->take_error();
        // Whichever thread wins, exactly one code from 1 to 4 survives, and a single take empties
        // the slot.
        EXPECT_TRUE(taken >= 1 && taken <= 4) << taken;
        EXPECT_EQ(device->take_error(), 0);
    }
}

TEST(Device, MemoryMonitorCountsEmbreeAllocations)
{
    auto device = device_t::create();
    const auto before = device->get_memory_usage();
    RTCScene scene = rtcNewScene(device->get_rtc_device());
    RTCGeometry g = rtcNewGeometry(device->get_rtc_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
    // 3000 vertices of 12 bytes plus 1000 triangles of 12 bytes make 48000 bytes of buffers,
    // enough to raise the count.
    rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3000);
    rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), 1000);
    EXPECT_GT(device->get_memory_usage(), before);
    rtcReleaseGeometry(g);
    rtcReleaseScene(scene);
    // Returning to the starting value shows frees are counted as well as allocations.
    EXPECT_EQ(device->get_memory_usage(), before);
}

TEST(Device, QueryInterfaceAnswersItsThreeIds)
{
    auto internal = device_t::create();
    auto pub = plexo::iptr<vorta::i_device_t>::query(internal, vorta::iid_device);
    ASSERT_TRUE(pub);
    struct row {
        const plexo::guid_t* iid;
        void* expected;
    };
    // The unknown id and the public device id yield the public pointer, the internal device id
    // yields the internal object, and every renderer or scene id is refused.
    const std::vector<row> rows = {
        {&plexo::iid_unknown, pub.get()},
        {&vorta::iid_device, pub.get()},
        {&VORTA_NS::iid_device, internal.get()},
        {&vorta::iid_renderer, nullptr},
        {&VORTA_NS::iid_renderer, nullptr},
        {&vorta::iid_scene, nullptr},
    };
    for (const auto& r : rows) {
        // Because out starts non-null, the refused rows prove query_interface leaves it empty
        // rather than still holding pub.
        plexo::iptr<plexo::i_unknown_t> out(pub.get()); // a stale pointer is released first
        const bool answered = internal->query_interface(*r.iid, out.out());
        EXPECT_EQ(answered, r.expected != nullptr) << r.iid->str();
        EXPECT_EQ(static_cast<void*>(out.get()), r.expected) << r.iid->str();
    }
    // The public and internal faces are different pointers, so the id decides which one a caller
    // gets.
    EXPECT_NE(static_cast<void*>(pub.get()), static_cast<void*>(internal.get()));
}

TEST(Device, CreateSceneIsEmptyWithoutSceneTranslation)
{
    auto pub = plexo::iptr<vorta::i_device_t>::query(device_t::create(), vorta::iid_device);
    // With no parameters, create_scene returns a null pointer.
    EXPECT_FALSE(pub->create_scene({}));
}

// A public scene that is no render-core scene of this build.
struct foreign_scene : fakes::component<vorta::i_scene_t> {
    // It only answers to iid_scene; its scene graph is null and it has no image levels.
    foreign_scene() : component(vorta::iid_scene) {}
    const plexo::iptr<scenix::i_scenix_t>& get_scene_graph() const override { return graph; }
    gilext::tiled_levels_t get_image_levels(const plexo::any_map&, const plexo::iptr<plexo::i_unknown_t>&) override
    {
        return {};
    }
    plexo::iptr<scenix::i_scenix_t> graph;
};

TEST(Device, CreateRendererThroughThePublicInterface)
{
    // Makes fakes::test_type a type that create_renderer can build.
    fakes::register_test_integrators();
    auto pub = plexo::iptr<vorta::i_device_t>::query(device_t::create(), vorta::iid_device);
    const plexo::iptr<vorta::i_scene_t> scene(new foreign_scene);

    auto renderer = pub->create_renderer({{graph_params::_type_, boost::any(fakes::test_type)}}, scene);
    ASSERT_TRUE(renderer);
    // After this unlock the renderer reports itself paused.
    renderer->unlock({}, false); // an empty scene: preprocess has nothing to update
    EXPECT_TRUE(renderer->is_paused());

    // A missing _type_ key throws key_not_found, a non-string value throws bad_any_cast, and an
    // unknown name throws runtime_error.
    EXPECT_THROW(pub->create_renderer({}, scene), plexo::key_not_found);
    EXPECT_THROW(pub->create_renderer({{graph_params::_type_, boost::any(1)}}, scene), boost::bad_any_cast);
    try {
        pub->create_renderer({{graph_params::_type_, boost::any(plexo::ustring("no such"))}}, scene);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown renderer type");
    }
}

TEST(Ids, PublicIdsDifferFromEachOtherAndFromTheInternalOnes)
{
    const std::vector<const plexo::guid_t*> pub = {&vorta::iid_device, &vorta::iid_renderer, &vorta::iid_scene,
                                                   &vorta::iid_object, &vorta::iid_light_bvh, &vorta::iid_sd_tree,
                                                   &vorta::iid_c_tree, &vorta::iid_d_tree};
    std::set<plexo::guid_t> seen;
    for (auto* id : pub)
        EXPECT_TRUE(seen.insert(*id).second) << id->str();
    const std::vector<const plexo::guid_t*> internal = {
        &iid_2d_numeric, &iid_2d_samplable, &iid_2d_spectrum, &iid_camera, &iid_device, &iid_environment,
        &iid_filter, &iid_reserved_8, &iid_image, &iid_instance, &iid_integrator, &iid_latlong_samplable,
        &iid_material, &iid_medium, &iid_reserved_15, &iid_normal_displacement, &iid_param, &iid_renderer,
        &iid_rtc_displacement, &iid_rtc_filter, &iid_rtc_geometry, &iid_rtc_scene, &iid_sampler, &iid_scene,
        &iid_scene_cache, &iid_sensor_rgb, &iid_sensor_rgb_simd, &iid_sensor_wavelength,
        &iid_sensor_wavelength_simd, &iid_shape, &iid_shape_group, &iid_surface_emission, &iid_surface_normal,
        &iid_surface_numeric, &iid_surface_scattering, &iid_surface_spectrum, &iid_surface_uvw_mapping,
        &iid_transform, &iid_uvw_mapping, &iid_vertex_displacement};
    // No internal id may equal a public one.
    for (auto* id : internal)
        EXPECT_EQ(seen.count(*id), 0u) << id->str();
    // Pinning the text form of two ids makes any change to them fail here.
    EXPECT_EQ(vorta::iid_device.str(), "{78B0E9BF-2B73-4CDD-9EA5-9FDC47542A90}");
    EXPECT_EQ(vorta::iid_d_tree.str(), "{B648C45F-734E-46C8-8506-C78F60F5169B}");
}

// One triangle in the z = 0 plane, seen from z = 1 looking down.
class EmbreeQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = device_t::create();
        scene = rtcNewScene(device->get_rtc_device());
        // This flag is needed for filters passed in the query arguments to be called at all.
        rtcSetSceneFlags(scene, RTC_SCENE_FLAG_FILTER_FUNCTION_IN_ARGUMENTS);
        RTCGeometry g = rtcNewGeometry(device->get_rtc_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3));
        // Vertices (-1,-1,0), (1,-1,0) and (0,1,0) enclose the origin, so a ray straight down
        // through (0,0) hits.
        const float vertices[] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
        std::copy(std::begin(vertices), std::end(vertices), v);
        auto* i = static_cast<unsigned*>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), 1));
        i[0] = 0, i[1] = 1, i[2] = 2;
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        // The scene holds its own reference after the attach, so releasing the geometry here does
        // not free it.
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
    }
    void TearDown() override { rtcReleaseScene(scene); }

    // Starts at (0,0,1) heading along -z with tfar 10 and all mask bits set; the invalid ids let a
    // test tell a miss from a hit.
    static RTCRayHit down_ray()
    {
        RTCRayHit rh{};
        rh.ray.org_x = 0, rh.ray.org_y = 0, rh.ray.org_z = 1;
        rh.ray.dir_z = -1;
        rh.ray.tfar = 10;
        rh.ray.mask = ~0u;
        rh.hit.geomID = rh.hit.primID = rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        return rh;
    }

    // Counts each call and marks the single lane invalid, rejecting the candidate.
    static void reject(const RTCFilterFunctionNArguments* args)
    {
        ++filter_calls;
        args->valid[0] = 0;
    }

    plexo::iptr<VORTA_NS::i_device_t> device;
    RTCScene scene = nullptr;
    // Static because the filter is a plain function pointer with no access to the fixture
    // instance.
    static inline int filter_calls = 0;
};

TEST_F(EmbreeQueries, IntersectWithAndWithoutArguments)
{
    RTCRayHit rh = down_ray();
    rtcIntersect1(scene, &rh);
    EXPECT_EQ(rh.hit.geomID, 0u);
    // tfar shrinks from 10 to 1, the distance from z = 1 to the plane.
    EXPECT_FLOAT_EQ(rh.ray.tfar, 1);

    rh = down_ray();
    RTCRayQueryContext context;
    rtcInitRayQueryContext(&context);
    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    args.flags = RTC_RAY_QUERY_FLAG_COHERENT;
    args.context = &context;
    rtcIntersect1(scene, &rh, &args);
    EXPECT_EQ(rh.hit.geomID, 0u);
    // The coherent flag given in the arguments is expected in the context's flags.
    EXPECT_EQ(context.flags, RTC_INTERSECT_CONTEXT_FLAG_COHERENT);
}

TEST_F(EmbreeQueries, ArgumentFilterSeesAndRejectsEveryCandidate)
{
    filter_calls = 0;
    RTCRayHit rh = down_ray();
    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    args.filter = &EmbreeQueries::reject;
    rtcIntersect1(scene, &rh, &args);
    EXPECT_EQ(rh.hit.geomID, RTC_INVALID_GEOMETRY_ID);
    // One triangle gives one candidate, so one call; rejecting it leaves geomID invalid.
    EXPECT_EQ(filter_calls, 1);

    RTCRay ray = down_ray().ray;
    RTCOccludedArguments oargs;
    rtcInitOccludedArguments(&oargs);
    oargs.filter = &EmbreeQueries::reject;
    rtcOccluded1(scene, &ray, &oargs);
    EXPECT_EQ(ray.tfar, 10) << "every candidate rejected: not occluded";
    EXPECT_EQ(filter_calls, 2);

    ray = down_ray().ray;
    rtcOccluded1(scene, &ray);
    // Without a filter the hit is accepted, and Embree marks occlusion by setting tfar to negative
    // infinity.
    EXPECT_EQ(ray.tfar, -std::numeric_limits<float>::infinity());
}

} // namespace
