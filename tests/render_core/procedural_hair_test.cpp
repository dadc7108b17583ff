// Procedural hair: roots on the surfaces of a scene graph (chosen by area, tested against
// the density image, put in Morton order), its random stream, the strands it grows, the
// size lines, and the build into an Embree curve geometry.

#include "hair_fixtures.h"
#include "texture_fixtures.h"

#include "shapes/morton.h"
#include "shapes/procedural_hair.h"

#include "scenix/factory.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>

using namespace hair_fixtures;
using texture_fixtures::core_image;
using texture_fixtures::tiled;
using texture_fixtures::uniform;
namespace sp = scenix::params;
using scenix::math::vec3f;
using simd::float4;

namespace {

// A scene graph of rectangles in the z = 0 planes of groups placed by translation.
struct surfaces {
    // Each `surfaces` value owns a fresh scene graph; `groups` counts the planes added so far and
    // gives each new group a distinct name, g0, g1, and so on.
    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    int groups = 0;

    // Adds a translated group node first and then a plane node whose parent is that group's path,
    // so the plane lies in the group's z = 0 plane moved to `at`. It returns `*this`, so calls
    // chain as in surf.plane(...).plane(...).
    surfaces& plane(float width, float height, const vec3f& at = vec3f(0, 0, 0))
    {
        const std::string name = "g" + std::to_string(groups++);
        auto group = scenix::create_transform_path_node(graph, {}, {{sp::_name_, name}},
                                                        {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, at}}, 1, 0, 0);
        graph->add_path_nodes({group});
        graph->add_path_nodes({scenix::create_plane_path_node(graph, group->get_path(),
                                                              {{sp::_width_, width}, {sp::_height_, height}}, {})});
        return *this;
    }
    plexo::iptr<plexo::i_unknown_t> object() const { return graph; }
};

// Images by `_file_path_` for the hair; an unknown path throws, as the scene cache does.
struct image_table {
    // `images` maps path strings to prepared images. `calls` counts every request, failed ones
    // included, so a test can show that the hair asked for an image even when none could be made.
    std::map<std::string, plexo::iptr<i_image_t>> images;
    int calls = 0;

    // The callback captures `this`, so the table must outlive every shape given this source. An
    // entry replaced after creation is what later requests return.
    hair_image_source_t source()
    {
        return [this](const plexo::any_map& params) {
            ++calls;
            const auto it = params.find(sp::_file_path_);
            // A missing `_file_path_` throws key_not_found, and an unknown path throws
            // runtime_error, so both failure kinds reach the hair.
            if (it == params.end())
                throw plexo::key_not_found(sp::_file_path_);
            const auto path = boost::any_cast<plexo::ustring>(it->second).string();
            const auto found = images.find(path);
            if (found == images.end())
                throw std::runtime_error("cannot create image: " + path);
            return found->second;
        };
    }
};

// Builds the one-entry parameter map that the table's source reads back through `_file_path_`.
plexo::any_map image_params(const char* path) { return {{sp::_file_path_, plexo::ustring(path)}}; }

// Creation prints a size line, so stdout is captured and thrown away. The image source and the
// filter default to empty values.
plexo::iptr<i_shape_t> make_procedural(const plexo::any_map& params, hair_image_source_t images = {},
                                       const plexo::iptr<plexo::i_unknown_t>& filter = {})
{
    plexo::iptr<i_shape_t> shape;
    testing::internal::CaptureStdout();
    procedural_hair_t::create(shape, scenix::create_procedural_hair(plexo::make_uany_map(params)), filter,
                              std::move(images));
    testing::internal::GetCapturedStdout();
    return shape;
}

// Unchecked downcast: valid only for shapes made by procedural_hair_t::create, as every shape in
// these tests is.
procedural_hair_t& as_procedural(const plexo::iptr<i_shape_t>& shape) { return static_cast<procedural_hair_t&>(*shape); }

// Generates quietly and returns the arrays.
const procedural_hair_t& grown(const plexo::iptr<i_shape_t>& shape)
{
    // Every call generates again, so repeated grown(x) on one shape regrows the hair rather than
    // reading a cached result.
    testing::internal::CaptureStdout();
    as_procedural(shape).generate();
    testing::internal::GetCapturedStdout();
    return as_procedural(shape);
}

// Parameters for straight strands of length 1 on `surf`.
plexo::any_map straight_params(const surfaces& surf, int count)
{
    // Zero fuzziness and zero gravity make every strand a straight line of length 1, so
    // strand_length can check it to a tight tolerance.
    return {{sp::_surfaces_, surf.object()}, {sp::_hair_count_, count},      {sp::_length_, 1.0f},
            {sp::_length_fuzziness_, 0.0f},  {sp::_direction_fuzziness_, 0.0f}, {sp::_gravity_, 0.0f}};
}

// A strand of n segments takes n + 3 vertices: the root sits at offset 1 and the tip at offset n +
// 1. With n = 5 that is 8 vertices per strand, so strand 2 runs from vertex 17 to vertex 22.
float strand_length(const curve_arrays_ref_t& a, std::size_t strand, int n)
{
    const auto& root = a.vertices[strand * (n + 3) + 1];
    const auto& tip = a.vertices[strand * (n + 3) + n + 1];
    const float dx = tip[0] - root[0], dy = tip[1] - root[1], dz = tip[2] - root[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Compares all five arrays element by element, so two generations match only when every array is
// equal.
bool same_arrays(const curve_arrays_ref_t& a, const curve_arrays_ref_t& b)
{
    return std::ranges::equal(a.vertices, b.vertices) && std::ranges::equal(a.normals, b.normals) &&
           std::ranges::equal(a.curve_uvs, b.curve_uvs) && std::ranges::equal(a.indices, b.indices) &&
           std::ranges::equal(a.curve_ids, b.curve_ids);
}

// The fixture's device serves the geometry builds and is read back by take_error after each one.
class ProceduralHair : public testing::Test {
protected:
    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();
};

TEST(ProceduralHairMorton, TheExampleRootAndSingleBitsInterleaveAsDefined)
{
    // (−1, 0, 2.7): x = 0x1FFFFF (21 one-bits), y = 0, z = 2.
    std::uint64_t expected = 0;
    // Sets bits 0, 3, …, 60: the 21 one-bits of x = −1 spread out at every third position.
    for (int i = 0; i < 21; ++i)
        expected |= std::uint64_t(1) << (3 * i);
    // z = 2.7 becomes 2, and its bit 1 lands at z's lane offset 2 plus 3 × 1, which is bit 5.
    expected |= std::uint64_t(1) << (3 * 1 + 2);
    EXPECT_EQ(morton_key(-1.0f, 0.0f, 2.7f), expected);

    struct row {
        float x, y, z;
        std::uint64_t key;
    };
    // Lanes sit at offsets 0 (x), 1 (y) and 2 (z). So x = 3 gives bits 0 and 3, which is 9. (2.9,
    // −0.5) becomes (2, 0), which is 8. 2^20 in x lands on bit 60, and 2^21 falls outside 21 bits,
    // giving 0. z = −2 sets every z bit but the lowest, and NaN gives 0.
    const row rows[] = {
        {0, 0, 0, 0},         {1, 0, 0, 1},         {0, 1, 0, 2},          {0, 0, 1, 4},
        {3, 0, 0, 9},         {2.9f, -0.5f, 0, 8},  {0, 0, 0.99f, 0},      {1048576.0f, 0, 0, 1ull << 60},
        {2097152.0f, 0, 0, 0}, {0, 0, -2.0f, 0x1249249249249249ull << 2 & ~std::uint64_t(4)},
        {NAN, 0, 0, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(morton_key(r.x, r.y, r.z), r.key) << r.x << ", " << r.y << ", " << r.z;
}

TEST(ProceduralHairRandom, EachDrawIsTwoTwisterOutputsAsOneCanonicalDouble)
{
    hair_random_t random(42);
    std::mt19937 twister(42);
    for (int i = 0; i < 1000; ++i) {
        const double x0 = double(twister()), x1 = double(twister());
        // The two 32-bit outputs form one 64-bit integer, x0 + x1·2^32, which is divided by 2^64.
        // A quotient that rounds to 1.0 is replaced by the largest double below 1, so every draw
        // stays in [0, 1).
        const double expected = (x0 + x1 * 4294967296.0) / 18446744073709551616.0;
        const double d = random.next();
        ASSERT_EQ(d, expected < 1.0 ? expected : std::nextafter(1.0, 0.0)) << i;
        ASSERT_LT(d, 1.0);
    }
    // next_float is the same draw narrowed to float, so float and double draws use one stream
    // position each.
    EXPECT_EQ(hair_random_t(7).next_float(), float(hair_random_t(7).next()));
}

TEST_F(ProceduralHair, CreationPrintsASizeOfZeroAndGenerationTheGrownSize)
{
    surfaces surf;
    surf.plane(2, 2);
    plexo::iptr<i_shape_t> shape;
    testing::internal::CaptureStdout();
    procedural_hair_t::create(shape, scenix::create_procedural_hair(plexo::make_uany_map(straight_params(surf, 10))), {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hair Size: 0\n");
    EXPECT_EQ(shape->memory_size(), 0u);

    testing::internal::CaptureStdout();
    as_procedural(shape).generate();
    // 10 strands of 5 segments: 80 points, 50 indices and ids, 10 uvs.
    const std::uint64_t size = 16 * 80 + 4 * 50 + 4 * 50 + 8 * 10;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Procedural Hair Size: " + std::to_string(size) + "\n");
    EXPECT_EQ(shape->memory_size(), size);
}

TEST_F(ProceduralHair, WithoutImagesEveryCandidateBecomesARootAndGrowsAStrand)
{
    surfaces surf;
    surf.plane(4, 2, vec3f(1, 2, 3));
    // With no density image every candidate is kept, so all 1000 requested roots appear, each with
    // 8 vertices and 5 indices.
    auto shape = make_procedural({{sp::_surfaces_, surf.object()}, {sp::_hair_count_, 1000}});
    const auto& hair = grown(shape);
    ASSERT_EQ(hair.roots().size(), 1000u);
    const curve_arrays_ref_t a = hair.curve_arrays();
    EXPECT_EQ(a.curve_uvs.size(), 1000u);
    EXPECT_EQ(a.vertices.size(), 8000u);
    EXPECT_EQ(a.indices.size(), 5000u);
    for (const hair_root_t& r : hair.roots()) {
        // The 4 × 2 plane moved to (1, 2, 3) spans x 1 ± 2 and y 2 ± 1 at z = 3, and its normal is
        // +z.
        EXPECT_NEAR(r.position[2], 3.0f, 1e-5f);
        EXPECT_LE(std::fabs(r.position.x() - 1.0f), 2.0f + 1e-5f);
        EXPECT_LE(std::fabs(r.position[1] - 2.0f), 1.0f + 1e-5f);
        EXPECT_EQ(r.normal[2], 1.0f);
    }
}

TEST_F(ProceduralHair, StrandsAreWrittenRelativeToTheSurfacesCentre)
{
    surfaces surf;
    surf.plane(2, 2, vec3f(10, 20, 30)).plane(2, 2, vec3f(14, 20, 30));
    auto shape = make_procedural(straight_params(surf, 50));
    const auto& hair = grown(shape);
    const curve_arrays_ref_t a = hair.curve_arrays();
    ASSERT_EQ(hair.roots().size(), 50u);
    // The box of both planes is x 9..15, y 19..21, z 30: centre (12, 20, 30).
    for (std::size_t i = 0; i < 50; ++i) {
        // Vertex i·8 + 1 is the root of strand i, because each 5-segment strand takes 8 vertices.
        const auto& p = a.vertices[i * 8 + 1];
        const float4& root = hair.roots()[i].position;
        EXPECT_NEAR(p[0], root.x() - 12.0f, 1e-5f);
        EXPECT_NEAR(p[1], root[1] - 20.0f, 1e-5f);
        EXPECT_NEAR(p[2], root[2] - 30.0f, 1e-5f);
        EXPECT_EQ(a.curve_uvs[i][0], hair.roots()[i].uv[0]);
    }
}

TEST_F(ProceduralHair, TheSameSeedGrowsTheSameHairAndAnotherSeedOtherHair)
{
    surfaces surf;
    surf.plane(3, 3);
    plexo::any_map params{{sp::_surfaces_, surf.object()}, {sp::_hair_count_, 200}, {sp::_gravity_, 0.5f}};
    // Each shape gets its own copy of the parameters, so adding a seed never leaks into the next
    // shape.
    auto seeded = [&](std::optional<int> seed) {
        plexo::any_map p = params;
        if (seed)
            p[sp::_random_seed_] = *seed;
        return make_procedural(p);
    };
    auto a = seeded(5), b = seeded(5), c = seeded(6);
    EXPECT_TRUE(same_arrays(grown(a).curve_arrays(), grown(b).curve_arrays()));
    EXPECT_FALSE(std::ranges::equal(grown(a).curve_arrays().vertices, grown(c).curve_arrays().vertices));
    // A second generation of the same shape starts the stream again.
    const std::vector<scenix::math::vec4f> first(grown(a).curve_arrays().vertices.begin(),
                                                  grown(a).curve_arrays().vertices.end());
    EXPECT_TRUE(std::ranges::equal(grown(a).curve_arrays().vertices, first));
    // Without a seed the stream starts from 17.
    auto unseeded = seeded(std::nullopt), seventeen = seeded(17);
    EXPECT_TRUE(same_arrays(grown(unseeded).curve_arrays(), grown(seventeen).curve_arrays()));
}

TEST_F(ProceduralHair, EachCandidateTakesFiveDrawsInTheirOrder)
{
    // One plane: the surface draw picks it; the point comes from the next three draws as
    // (number u4, pair (u3, u2)); the fifth is the density test.
    surfaces surf;
    surf.plane(3, 2);
    const int count = 40, seed = 9;
    auto shape = make_procedural({{sp::_surfaces_, surf.object()}, {sp::_hair_count_, count}, {sp::_random_seed_, seed}});
    const auto& roots = grown(shape).roots();

    // A lone 3 × 2 plane sampled with an identity matrix matches the hair's plane, whose group
    // sits at the origin.
    auto plane = scenix::create_plane(plexo::make_uany_map({{sp::_width_, 3.0f}, {sp::_height_, 2.0f}}));
    auto sampler = plexo::iptr<scenix::i_surface_samplable_t>::query(plane, scenix::iid_surface_samplable)
                       ->make_sampler(scenix::matrix_t{});
    hair_random_t reference(seed);
    std::vector<std::array<float, 3>> expected, actual;
    for (int i = 0; i < count; ++i) {
        // The surface-choice draw; with one plane it picks that plane whatever its value.
        reference.next();
        const float u2 = reference.next_float(), u3 = reference.next_float(), u4 = reference.next_float();
        // The density draw; it is consumed but decides nothing, since there is no density image.
        reference.next();
        const auto s = sampler->sample(u4, scenix::math::vec2f(u3, u2));
        expected.push_back({s.position[0], s.position[1], s.position[2]});
    }
    for (const hair_root_t& r : roots)
        actual.push_back({r.position.x(), r.position[1], r.position[2]});
    // Both lists are sorted, because the roots come back in Morton order rather than in draw
    // order.
    std::ranges::sort(expected);
    std::ranges::sort(actual);
    EXPECT_EQ(actual, expected);
}

TEST_F(ProceduralHair, RootsAreGrownInMortonOrder)
{
    surfaces surf;
    surf.plane(16, 16);
    auto shape = make_procedural({{sp::_surfaces_, surf.object()}, {sp::_hair_count_, 500}});
    const auto& roots = grown(shape).roots();
    ASSERT_EQ(roots.size(), 500u);
    std::uint64_t previous = 0;
    // Nondecreasing keys alone would also pass if every key were equal, so at least one key must
    // differ from its predecessor.
    bool scattered = false;  // keys are not merely the draw order's
    for (const hair_root_t& r : roots) {
        const std::uint64_t key = morton_key(r.position.x(), r.position[1], r.position[2]);
        EXPECT_GE(key, previous);
        scattered = scattered || key != previous;
        previous = key;
    }
    EXPECT_TRUE(scattered);
}

TEST_F(ProceduralHair, SurfacesAreChosenInProportionToTheirArea)
{
    surfaces surf;
    // The areas are 1 and 3, so the wider plane should receive 3/(1 + 3) = 0.75 of the roots. That
    // is 3000 of 4000, and the tolerance allows ±120.
    surf.plane(1, 1, vec3f(-10, 0, 0)).plane(3, 1, vec3f(10, 0, 0));
    auto shape = make_procedural({{sp::_surfaces_, surf.object()}, {sp::_hair_count_, 4000}});
    int right = 0;
    for (const hair_root_t& r : grown(shape).roots())
        right += r.position.x() > 0.0f;
    EXPECT_NEAR(right / 4000.0, 0.75, 0.03);
}

TEST_F(ProceduralHair, TheDensityImageDecidesWhereRootsAreKept)
{
    // Columns 0..3 black, 4..7 white: density 0 up to u = 3/7, 1 from u = 4/7.
    image_table table;
    // Column x maps to u = x/7. The blend between columns 3 and 4 keeps about half of the
    // candidates there, so about 3/7 + 0.5/7 = 0.5 of the 2000 are kept, roughly 1000, and about
    // 6/7 of those lie at u ≥ 4/7.
    table.images["density"] = core_image({tiled<gilext::gray8_pixel_t>(
        8, 1, [](int x, int) { return gilext::gray8_pixel_t(x < 4 ? 0 : 255); })});
    surfaces surf;
    surf.plane(1, 1);
    plexo::any_map params{{sp::_surfaces_, surf.object()},
                          {sp::_hair_count_, 2000},
                          {sp::_hair_density_, image_params("density")}};
    auto shape = make_procedural(params, table.source());
    const auto& roots = grown(shape).roots();
    ASSERT_GT(roots.size(), 600u);
    ASSERT_LT(roots.size(), 1300u);
    int certain = 0;
    for (const hair_root_t& r : roots) {
        EXPECT_GT(r.uv[0], 3.0f / 7.0f);
        certain += r.uv[0] >= 4.0f / 7.0f;
    }
    EXPECT_GT(certain, int(roots.size()) * 3 / 4);
    EXPECT_EQ(grown(shape).curve_arrays().curve_uvs.size(), roots.size());

    // A black image keeps nothing.
    table.images["density"] = core_image({uniform<gilext::gray8_pixel_t>(2, 2, gilext::gray8_pixel_t(0))});
    EXPECT_TRUE(grown(shape).roots().empty());
    EXPECT_TRUE(grown(shape).curve_arrays().vertices.empty());
}

TEST_F(ProceduralHair, TheLengthImageScalesEachStrandWhereItSays)
{
    // Left half of the uv square 0.25, right half 1 (the blend between the two columns).
    image_table table;
    // Two columns blend linearly across u, so the scale is 0.25 + 0.75u. For example, u = 0.4
    // gives a strand length of 0.55.
    table.images["length"] = core_image({tiled<gilext::gray32f_pixel_t>(
        2, 1, [](int x, int) { return gilext::gray32f_pixel_t(x == 0 ? 0.25f : 1.0f); })});
    surfaces surf;
    surf.plane(1, 1);
    plexo::any_map params = straight_params(surf, 100);
    // Both shapes share the table, but only `scaled` names the length image, so `plain` keeps
    // every strand at length 1.
    auto plain = make_procedural(params, table.source());
    params[sp::_hair_length_scale_] = image_params("length");
    auto scaled = make_procedural(params, table.source());
    const auto& a = grown(plain);
    const auto& b = grown(scaled);
    ASSERT_EQ(a.roots().size(), 100u);
    ASSERT_EQ(b.roots().size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        const float u = b.roots()[i].uv[0];
        EXPECT_NEAR(strand_length(a.curve_arrays(), i, 5), 1.0f, 1e-4f);
        EXPECT_NEAR(strand_length(b.curve_arrays(), i, 5), 0.25f + 0.75f * u, 1e-4f);
    }
}

TEST_F(ProceduralHair, ImagesThatCannotBeMadeLeaveTheDefaults)
{
    image_table table;  // knows no image
    surfaces surf;
    surf.plane(2, 2);
    // Three unusable inputs: a path the table lacks, a map with no `_file_path_`, and a string
    // where a map is expected. Each must fall back to growing as if the parameter were absent.
    plexo::any_map params{{sp::_surfaces_, surf.object()},
                          {sp::_hair_count_, 100},
                          {sp::_hair_density_, image_params("missing.png")},
                          {sp::_hair_length_scale_, plexo::any_map{}},
                          {sp::_hair_dir_, std::string("not a map")}};
    auto failing = make_procedural(params, table.source());
    auto without = make_procedural({{sp::_surfaces_, surf.object()}, {sp::_hair_count_, 100}});
    EXPECT_TRUE(same_arrays(grown(failing).curve_arrays(), grown(without).curve_arrays()));
    EXPECT_EQ(grown(failing).roots().size(), 100u);
    // Proves the source was actually consulted and that its exceptions were absorbed instead of
    // being bypassed.
    EXPECT_GE(table.calls, 3);
}

TEST_F(ProceduralHair, ASegmentCountBelowOneGrowsNothingAndBuildsNothing)
{
    surfaces surf;
    surf.plane(2, 2);
    for (int n : {0, -3}) {
        SCOPED_TRACE(n);
        plexo::any_map params = straight_params(surf, 20);
        // Zero and negative segment counts behave alike. Roots are still placed, but no vertices
        // are written, the build makes no geometry, and the device reports no error.
        params[sp::_segment_count_] = n;
        auto shape = make_procedural(params);
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(geometry_of(shape)->build(*device));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Procedural Hair Size: 0\n");
        EXPECT_EQ(as_procedural(shape).roots().size(), 20u);
        EXPECT_TRUE(as_procedural(shape).curve_arrays().vertices.empty());
        EXPECT_EQ(geometry_of(shape)->get_geometry(), nullptr);
        EXPECT_EQ(take_error(*device), 0);
    }
}

TEST_F(ProceduralHair, TheHairTypeChoosesTheCatmullRomCurveType)
{
    surfaces surf;
    surf.plane(2, 2);
    struct row {
        std::optional<plexo::ustring> hair_type;
        const plexo::ustring* curve;
        int rtc_type;
        bool normals;
    };
    // An absent type and an unknown name both fall back to the flat Catmull-Rom curve. Only the
    // blade type fills a normal for every vertex.
    const row rows[] = {
        {std::nullopt, &sp::_catmull_rom_flat_, 59, false},
        {sp::_hair_flat_, &sp::_catmull_rom_flat_, 59, false},
        {sp::_hair_blade_, &sp::_catmull_rom_normal_oriented_, 60, true},
        {sp::_hair_round_, &sp::_catmull_rom_round_, 58, false},
        {plexo::ustring("hair curly"), &sp::_catmull_rom_flat_, 59, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.curve->string());
        plexo::any_map params{{sp::_surfaces_, surf.object()}, {sp::_hair_count_, 30}};
        if (r.hair_type)
            params[sp::_hair_type_] = *r.hair_type;
        auto shape = make_procedural(params);
        testing::internal::CaptureStdout();
        geometry_of(shape)->build(*device);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(as_procedural(shape).curve_type(), *r.curve);
        EXPECT_EQ(as_procedural(shape).rtc_type(), r.rtc_type);
        EXPECT_NE(geometry_of(shape)->get_geometry(), nullptr);
        const auto a = as_procedural(shape).curve_arrays();
        EXPECT_EQ(a.normals.size(), r.normals ? a.vertices.size() : 0u);
        EXPECT_EQ(take_error(*device), 0);
    }
}

TEST_F(ProceduralHair, RaysHitTheGrownStrands)
{
    // Round strands of length 1 straight up from the plane, radius 0.05.
    surfaces surf;
    surf.plane(1, 1);
    plexo::any_map params = straight_params(surf, 5);
    params[sp::_hair_type_] = sp::_hair_round_;
    params[sp::_start_radius_] = 0.05f;
    params[sp::_end_radius_] = 0.05f;
    auto shape = make_procedural(params);
    testing::internal::CaptureStdout();
    one_shape_scene scene(*device, shape);
    testing::internal::GetCapturedStdout();
    for (const hair_root_t& r : as_procedural(shape).roots()) {
        // The plane is centred at the origin: the strands stand where their roots are.
        const vec4f origin(r.position.x() - 3.0f, r.position[1], 0.5f, 0.0f);
        const auto hit = scene.intersect(origin, vec4f(1, 0, 0, 0));
        ASSERT_TRUE(hit.has_value());
        EXPECT_LE(hit->ray.tfar, 3.0f - 0.05f + 1e-3f);
        surface_record_t rec;
        shape->fill_surface_record(hit->ray, hit->hit, rec);
        // A unit z component means the surface record's s direction runs along the upright strand.
        EXPECT_NEAR(rec.s[2] * rec.s[2], 1.0f, 1e-3f);  // along the strand
    }
    // Above the tips nothing.
    EXPECT_FALSE(scene.intersect(vec4f(-3.0f, 0.0f, 1.2f, 0.0f), vec4f(1, 0, 0, 0)).has_value());
}

TEST_F(ProceduralHair, WithoutUsableSurfacesNothingGrows)
{
    surfaces empty;
    // Covers four cases: surfaces missing, the wrong type, an object that is not a scene graph,
    // and a scene graph with no planes. None may throw or produce geometry.
    const plexo::any_map cases[] = {
        {{sp::_hair_count_, 10}},
        {{sp::_hair_count_, 10}, {sp::_surfaces_, std::string("graph")}},
        {{sp::_hair_count_, 10}, {sp::_surfaces_, plexo::iptr<plexo::i_unknown_t>(plexo::make_uany_map())}},
        {{sp::_hair_count_, 10}, {sp::_surfaces_, empty.object()}},
    };
    for (const auto& params : cases) {
        auto shape = make_procedural(params);
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(geometry_of(shape)->build(*device));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(as_procedural(shape).roots().empty());
        EXPECT_EQ(geometry_of(shape)->get_geometry(), nullptr);
    }
}

TEST_F(ProceduralHair, RunningOutOfMemoryEmptiesTheArraysAndLeavesAnEmptyGeometry)
{
    surfaces surf;
    surf.plane(1, 1);
    // The filter fails its allocation during the build. The device then reports one error, the
    // arrays and memory size drop to zero, and an empty geometry that no ray can hit is still
    // attached.
    auto shape = make_procedural(straight_params(surf, 10), {}, failing_filter_source::make());
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(geometry_of(shape)->build(*device));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(take_error(*device), 1);
    EXPECT_EQ(shape->memory_size(), 0u);
    EXPECT_TRUE(as_procedural(shape).curve_arrays().vertices.empty());
    EXPECT_TRUE(as_procedural(shape).curve_arrays().indices.empty());
    ASSERT_NE(geometry_of(shape)->get_geometry(), nullptr);
    EXPECT_FALSE(hits_alone(*device, geometry_of(shape)->get_geometry(), vec4f(-3.0f, 0.0f, 0.5f, 0.0f),
                            vec4f(1, 0, 0, 0)));
}

} // namespace
