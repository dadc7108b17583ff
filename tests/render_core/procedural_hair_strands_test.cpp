// Strand growth of procedural hair: the strand layout in the curve arrays, radii, the
// straight and the gravity-bent strand, the direction image, the length draw and its
// fuzz, blade normals, and segment counts below 1.

#include "texture_fixtures.h"

#include "shapes/procedural_hair_strands.h"
#include "shapes/tangent_frame.h"

#include "scenix/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace texture_fixtures;
namespace sp = scenix::params;
using simd::float4;
using gilext::gray32f_pixel_t;
using gilext::rgb8_pixel_t;

namespace {

// Positions are passed with w = 1 and normals with w = 0; the uv defaults to the middle of the
// image, so image lookups in these tests read the centre unless a test passes its own uv.
hair_root_t root_at(const float4& p, const float4& n, float u = 0.5f, float v = 0.5f)
{
    hair_root_t r;
    r.position = p;
    r.normal = n;
    r.uv[0] = u;
    r.uv[1] = v;
    return r;
}

// Straight growth: no gravity, no fuzz, along the root normal.
strand_params_t straight(int n = 5)
{
    strand_params_t s;
    s.segment_count = n;
    s.length = 1.0f;
    s.length_fuzziness = 0.0f;
    s.direction_fuzziness = 0.0f;
    s.gravity = 0.0f;
    // With gravity 0 the gravity direction has no effect; the strand grows along the root normal.
    // Direction fuzziness 0 still takes its cone draws, as the draw-count checks below rely on.
    s.dir_align = sp::_pos_normal_;
    s.gravity_dir = sp::_neg_z_axis_;
    return s;
}

// The fourth vertex component holds the radius (see the radii test), so only x, y and z make the
// point.
float4 point(const hair_arrays_t& a, std::size_t i)
{
    const auto& v = a.vertices[i];
    return float4(v[0], v[1], v[2], 0.0f);
}

float distance(const float4& a, const float4& b)
{
    const float4 d = a - b;
    return std::sqrt(simd::dot3(d, d));
}

// Compares only the first three components, so the w of a point and of a direction may differ.
void expect_near(const float4& a, const float4& b, float eps)
{
    EXPECT_NEAR(a.x(), b.x(), eps);
    EXPECT_NEAR(a[1], b[1], eps);
    EXPECT_NEAR(a[2], b[2], eps);
}

const float4 up(0, 0, 1, 0);

TEST(ProceduralHairStrands, OneStrandOfFiveSegmentsHasEightPointsFiveSegmentsAndOneUv)
{
    hair_arrays_t a;
    hair_random_t random(17);
    // A first strand, then the one under test: its indices start at the existing points.
    grow_strand(root_at(float4(0, 0, 0, 1), up), straight(), {}, float4(0.0f), random, a);
    grow_strand(root_at(float4(1, 0, 0, 1), up, 0.25f, 0.75f), straight(), {}, float4(0.0f), random, a);
    ASSERT_EQ(a.vertices.size(), 16u);
    // Each index starts a curve segment: with 5 segments and 8 points per strand, the first
    // strand's indices are 0..4 and the second's are offset by the 8 points already written,
    // giving 8..12.
    EXPECT_EQ(a.indices, (sys::aligned_vector<std::uint32_t>{0, 1, 2, 3, 4, 8, 9, 10, 11, 12}));
    EXPECT_EQ(a.curve_ids, (sys::aligned_vector<std::uint32_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    ASSERT_EQ(a.curve_uvs.size(), 2u);
    EXPECT_EQ(a.curve_uvs[1], scenix::math::vec2f(0.25f, 0.75f));
    // Per-point normals, tangents and their derivatives are written only for blade hair, so a
    // plain strand leaves all three empty.
    EXPECT_TRUE(a.normals.empty());
    EXPECT_TRUE(a.tangents.empty());
    EXPECT_TRUE(a.normal_derivatives.empty());
}

TEST(ProceduralHairStrands, ANoGravityNoFuzzStrandIsStraightAlongTheNormalAndSpacedByLengthOverN)
{
    const float4 n = simd::normalize3(float4(1, 2, 3, 0));
    const float4 p(4, 5, 6, 1), centre(1, 1, 1, 0);
    strand_params_t s = straight(4);
    s.length = 2.0f;
    s.length_fuzziness = 0.5f;
    hair_arrays_t a;
    hair_random_t random(3), reference(3);
    grow_strand(root_at(p, n), s, {}, centre, random, a);

    // The length is the first draw's: ((2u − 1)·0.5 + 1)·2.
    const double u = reference.next();
    // With u = 0.8 the length would be ((1.6 − 1)·0.5 + 1)·2 = 2.6 and the spacing 2.6 / 4 = 0.65.
    const float length = float(((u * 2.0 - 1.0) * 0.5 + 1.0) * 2.0);
    const float sigma = length / 4.0f;
    ASSERT_EQ(a.vertices.size(), 7u);
    for (int k = -1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        // k = −1 is the point one spacing behind the root and k = 5 the one past the tip, so the 4
        // segments give 7 points, all placed relative to the centre passed to grow_strand.
        expect_near(point(a, std::size_t(k + 1)), p - centre + (float(k) * sigma) * n, 1e-5f);
    }
    // Two more draws (the cone) were taken, and no others.
    reference.next();
    reference.next();
    EXPECT_EQ(random.next(), reference.next());
}

TEST(ProceduralHairStrands, RadiiRunFromStartToEndOverTheSegments)
{
    strand_params_t s = straight(4);
    s.start_radius = 0.01f;
    s.end_radius = 0.002f;
    hair_arrays_t a;
    hair_random_t random(1);
    grow_strand(root_at(float4(0, 0, 0, 1), up), s, {}, float4(0.0f), random, a);
    // The radius runs linearly over the 4 segments, 0.01 − 0.002·k for k = 0..4; the point before
    // the root copies the start radius and the point past the tip copies the end radius.
    const float expected[] = {0.01f, 0.01f, 0.008f, 0.006f, 0.004f, 0.002f, 0.002f};
    ASSERT_EQ(a.vertices.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(a.vertices[i][3], expected[i], 1e-7f) << i;
}

TEST(ProceduralHairStrands, GravityOfAtLeastNTurnsTheStrandOntoTheGravityLineAtOnce)
{
    // Both a gravity equal to the segment count (4) and one above it must turn the strand
    // completely at the first step.
    for (float gravity : {4.0f, 10.0f}) {
        SCOPED_TRACE(gravity);
        strand_params_t s = straight(4);
        s.gravity = gravity;
        s.gravity_dir = sp::_pos_x_axis_;
        hair_arrays_t a;
        hair_random_t random(5);
        grow_strand(root_at(float4(0, 0, 0, 1), up), s, {}, float4(0.0f), random, a);
        const float4 root = point(a, 1);
        // The phantom point lies against the original direction; every later point on +x.
        EXPECT_GT(-point(a, 0)[2], 0.0f);
        for (std::size_t i = 2; i < a.vertices.size(); ++i) {
            const float4 d = point(a, i) - root;
            EXPECT_NEAR(d[1], 0.0f, 1e-5f) << i;
            EXPECT_NEAR(d[2], 0.0f, 1e-5f) << i;
            EXPECT_GT(d.x(), 0.0f) << i;
        }
    }
}

// Once the strand lies on the gravity line, what rounding leaves between its direction and
// the line must not bend it off again: every root normal and gravity direction alike.
TEST(ProceduralHairStrands, StrandTurnedOntoTheGravityLineStaysOnIt)
{
    // Six root normals, including ones equal or opposite to a gravity axis, are crossed with all
    // six gravity axes, giving 36 strands.
    const float4 normals[] = {simd::normalize3(float4(1, 2, 3, 0)), simd::normalize3(float4(-0.3f, 0.8f, 0.5f, 0)),
                              simd::normalize3(float4(1, 1, 1, 0)), float4(0.6f, 0, 0.8f, 0),
                              simd::normalize3(float4(0.2f, -0.9f, 0.1f, 0)), float4(0, 0, 1, 0)};
    const struct {
        plexo::ustring name;
        float4 g;
    } gravities[] = {{sp::_pos_x_axis_, float4(1, 0, 0, 0)}, {sp::_neg_x_axis_, float4(-1, 0, 0, 0)},
                     {sp::_pos_y_axis_, float4(0, 1, 0, 0)}, {sp::_neg_y_axis_, float4(0, -1, 0, 0)},
                     {sp::_pos_z_axis_, float4(0, 0, 1, 0)}, {sp::_neg_z_axis_, float4(0, 0, -1, 0)}};
    for (std::size_t i = 0; i < std::size(normals); ++i)
        for (const auto& gravity : gravities) {
            SCOPED_TRACE(testing::Message() << "normal " << i << ", gravity " << gravity.name.string());
            strand_params_t s = straight(8);
            s.length = 2.0f;
            s.gravity = 8.0f;
            s.gravity_dir = gravity.name;
            hair_arrays_t a;
            hair_random_t random(3);
            grow_strand(root_at(float4(0, 0, 0, 1), normals[i]), s, {}, float4(0.0f), random, a);
            const float4 root = point(a, 1);
            for (std::size_t k = 2; k < a.vertices.size(); ++k) {
                // A point lies on the gravity line through the root when the cross product of its
                // offset with the gravity axis vanishes.
                const float4 off_line = simd::cross3(point(a, k) - root, gravity.g);
                EXPECT_LT(std::sqrt(simd::dot3(off_line, off_line)), 1e-5f) << k;
            }
        }
}

TEST(ProceduralHairStrands, WeakGravityRemovesItsFractionOfTheRemainingAngleEachStep)
{
    // Gravity 1 over N = 4: each step removes a quarter of the angle to −z.
    strand_params_t s = straight(4);
    s.gravity = 1.0f;
    s.dir_align = sp::_pos_x_axis_;
    hair_arrays_t a;
    hair_random_t random(9);
    grow_strand(root_at(float4(0, 0, 0, 1), up), s, {}, float4(0.0f), random, a);
    // The step count is N + 1 = 5, since the point past the tip is bent too: the angle goes
    // 1.5708, 1.1781, 0.8836, 0.6627, 0.4970, 0.3728.
    float angle = 1.5707964f;  // +x against −z
    for (std::size_t i = 2; i < a.vertices.size(); ++i) {
        angle -= angle / 4.0f;
        const float4 step = simd::normalize3(point(a, i) - point(a, i - 1));
        EXPECT_NEAR(std::acos(std::clamp(-step[2], -1.0f, 1.0f)), angle, 1e-4f) << i;
        // The bend stays in the x–z plane spanned by the start direction and gravity.
        EXPECT_NEAR(step[1], 0.0f, 1e-6f);
    }
}

TEST(ProceduralHairStrands, AlignmentAndGravityNamesGiveTheirDirections)
{
    const float4 n(0.6f, 0.0f, 0.8f, 0.0f);
    struct row {
        const plexo::ustring* name;
        float4 expected;
    };
    const row rows[] = {
        {&sp::_pos_normal_, n},
        {&sp::_neg_normal_, -n},
        {&sp::_pos_x_axis_, float4(1, 0, 0, 0)},
        {&sp::_neg_x_axis_, float4(-1, 0, 0, 0)},
        {&sp::_pos_y_axis_, float4(0, 1, 0, 0)},
        {&sp::_neg_y_axis_, float4(0, -1, 0, 0)},
        {&sp::_pos_z_axis_, float4(0, 0, 1, 0)},
        {&sp::_neg_z_axis_, float4(0, 0, -1, 0)},
        {&sp::_hair_flat_, float4(0, 0, -1, 0)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name->string());
        // Zero tolerance: each name must map to its direction exactly, and the flat name shares
        // the −z axis.
        expect_near(named_direction(*r.name, n), r.expected, 0.0f);
    }
}

TEST(ProceduralHairStrands, TheDirectionImageTurnsTheStrandInTheAlignmentFrame)
{
    struct row {
        const char* what;
        rgb8_pixel_t texel;
        float4 root_normal;
        float4 expected;
    };
    const float4 down(0, 0, -1, 0);
    // Each 8-bit channel c maps to 2c/255 − 1, so 255 gives 1 and 128 gives 1/255; a mid-gray
    // texel therefore gives a vector of length about 0.007.
    const row rows[] = {
        // Mid-gray is too short a direction: +z of the frame, the normal.
        {"mid-gray", rgb8_pixel_t(128, 128, 128), up, up},
        // The frame about +z is (x, y, z): a red texel grows along x.
        {"red about +z", rgb8_pixel_t(255, 128, 128), up, simd::normalize3(float4(1, 1.0f / 255, 1.0f / 255, 0))},
        {"green about +z", rgb8_pixel_t(128, 255, 128), up, simd::normalize3(float4(1.0f / 255, 1, 1.0f / 255, 0))},
        // The frame about −z is (−x, y, −z).
        {"red about -z", rgb8_pixel_t(255, 128, 128), down, simd::normalize3(float4(-1, 1.0f / 255, -1.0f / 255, 0))},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto image = core_image({uniform<rgb8_pixel_t>(2, 2, r.texel)});
        hair_arrays_t a;
        hair_random_t random(2);
        // The image pair is (length image, direction image); here only the direction image is set.
        grow_strand(root_at(float4(0, 0, 0, 1), r.root_normal), straight(), {nullptr, image.get()}, float4(0.0f),
                    random, a);
        // Points 1 and 2 are the root and the end of the first segment, so this is the first grown
        // direction.
        expect_near(simd::normalize3(point(a, 2) - point(a, 1)), r.expected, 1e-5f);
    }
}

TEST(ProceduralHairStrands, TheLengthImageScalesTheLength)
{
    auto half_gray = core_image({uniform<gray32f_pixel_t>(2, 2, gray32f_pixel_t(0.5f))});
    hair_arrays_t plain, scaled;
    hair_random_t r1(4), r2(4);
    grow_strand(root_at(float4(0, 0, 0, 1), up), straight(), {}, float4(0.0f), r1, plain);
    grow_strand(root_at(float4(0, 0, 0, 1), up), straight(), {half_gray.get(), nullptr}, float4(0.0f), r2, scaled);
    // Point 6 is the tip of a 5-segment strand (point 1 is the root), so root-to-tip distance
    // equals the strand length for a straight strand.
    const float full = distance(point(plain, 6), point(plain, 1));
    EXPECT_NEAR(full, 1.0f, 1e-5f);
    EXPECT_NEAR(distance(point(scaled, 6), point(scaled, 1)), 0.5f * full, 1e-5f);
}

TEST(ProceduralHairStrands, ANonPositiveLengthGrowsNothingAndTakesOnlyTheLengthDraw)
{
    strand_params_t s = straight();
    s.length_fuzziness = 1.5f;
    hair_arrays_t a;
    hair_random_t random(11), reference(11);
    int grown = 0, skipped = 0;
    for (int i = 0; i < 200; ++i) {
        const double u = reference.next();
        // With fuzziness 1.5 the length factor runs from −0.5 to 2.5 and is non-positive for u ≤
        // 1/6, so about a sixth of the 200 roots are skipped.
        const bool grows = (u * 2.0 - 1.0) * 1.5 + 1.0 > 0.0;
        if (grows) {
            reference.next();
            reference.next();
        }
        (grows ? grown : skipped) += 1;
        // Each call appends to the same arrays, so a skipped strand must take no curve number and
        // no points for the counts and ids below to hold.
        grow_strand(root_at(float4(float(i), 0, 0, 1), up), s, {}, float4(0.0f), random, a);
    }
    ASSERT_GT(skipped, 0);
    ASSERT_GT(grown, 0);
    EXPECT_EQ(a.curve_uvs.size(), std::size_t(grown));
    EXPECT_EQ(a.vertices.size(), std::size_t(grown) * 8);
    // Strand numbers stay consecutive.
    for (std::size_t i = 0; i < a.curve_ids.size(); ++i)
        EXPECT_EQ(a.curve_ids[i], i / 5);
    // The reference drew once per skipped strand and three times per grown one; equal next draws
    // prove grow_strand did the same.
    EXPECT_EQ(random.next(), reference.next());

    // A zero length (no length, or a zero length scale) grows nothing either.
    strand_params_t zero = straight();
    // A zero length is rejected before any points are written.
    zero.length = 0.0f;
    hair_arrays_t b;
    grow_strand(root_at(float4(0, 0, 0, 1), up), zero, {}, float4(0.0f), random, b);
    EXPECT_TRUE(b.vertices.empty());
}

TEST(ProceduralHairStrands, BladeHairWritesOneNormalPerPointPerpendicularToTheStrand)
{
    strand_params_t s = straight(3);
    s.blade = true;
    s.gravity = 0.5f;
    s.direction_fuzziness = 0.3f;
    hair_arrays_t a;
    hair_random_t random(8);
    grow_strand(root_at(float4(0, 0, 0, 1), up), s, {}, float4(0.0f), random, a);
    ASSERT_EQ(a.normals.size(), a.vertices.size());
    for (std::size_t i = 1; i + 1 < a.vertices.size(); ++i) {
        // Normal i + 1 belongs to point i + 1, the end of the step from point i.
        const auto& m = a.normals[i + 1];
        const float4 normal(m[0], m[1], m[2], 0);
        EXPECT_NEAR(simd::dot3(normal, normal), 1.0f, 1e-4f);
        // The normal rotates with the direction of the step that leads to its point.
        EXPECT_NEAR(simd::dot3(normal, simd::normalize3(point(a, i + 1) - point(a, i))), 0.0f, 1e-4f) << i;
    }
}

TEST(ProceduralHairStrands, TheConeStaysWithinItsHalfAngle)
{
    strand_params_t s = straight(1);
    // The half-angle of the cone is the fuzziness times π/2: 0.2 · 90° = 18°.
    s.direction_fuzziness = 0.2f;  // 18 degrees
    hair_random_t random(21);
    float widest = 0.0f;
    for (int i = 0; i < 500; ++i) {
        hair_arrays_t a;
        grow_strand(root_at(float4(0, 0, 0, 1), up), s, {}, float4(0.0f), random, a);
        // The point before the root lies one spacing back along the initial direction, so this
        // difference is the drawn cone direction.
        const float4 dir = simd::normalize3(point(a, 1) - point(a, 0));
        widest = std::max(widest, std::acos(std::clamp(dir[2], -1.0f, 1.0f)));
    }
    EXPECT_LE(widest, 0.2f * 1.5707964f + 1e-4f);
    // Over 500 draws at least one direction should exceed 13.5°, showing the cone is actually used
    // rather than collapsed onto the normal.
    EXPECT_GT(widest, 0.15f * 1.5707964f);
}

TEST(ProceduralHairStrands, TheConeTakesItsTwoDrawsAfterTheLength)
{
    // Fuzziness 1 around +z: cos θ = 1 − uc, φ = 2π·uφ, in the frame (x, y, z).
    strand_params_t s = straight(1);
    s.direction_fuzziness = 1.0f;
    for (int seed : {1, 2, 3, 4}) {
        SCOPED_TRACE(seed);
        hair_arrays_t a;
        hair_random_t random(seed), reference(seed);
        grow_strand(root_at(float4(0, 0, 0, 1), up), s, {}, float4(0.0f), random, a);
        reference.next();
        // The first draw is the length; the cone then takes uc, clamped to at least 0.0001, and
        // uφ, in that order.
        const float uc = std::max(reference.next_float(), 0.0001f), uphi = reference.next_float();
        // With fuzziness 1 the cone spans π/2, so cos(π/2) ≈ 0 and cos θ ≈ 1 − uc: uc = 0.5 gives
        // θ = 60°.
        const float cos_theta = 1.0f - uc * (1.0f - std::cos(1.5707964f));
        const float sin_theta = std::sqrt(1.0f - cos_theta * cos_theta);
        const float phi = uphi * 6.2831855f;
        const float4 expected(std::cos(phi) * sin_theta, std::sin(phi) * sin_theta, cos_theta, 0);
        expect_near(simd::normalize3(point(a, 1) - point(a, 0)), expected, 1e-5f);
    }
}

TEST(ProceduralHairStrands, ASegmentCountBelowOneGrowsNothingAndDrawsNothing)
{
    for (int n : {0, -1, -1000}) {
        SCOPED_TRACE(n);
        hair_arrays_t a;
        hair_random_t random(6), reference(6);
        // Unlike a non-positive length, which still takes the length draw, a segment count below 1
        // returns before any draw.
        grow_strand(root_at(float4(0, 0, 0, 1), up), straight(n), {}, float4(0.0f), random, a);
        EXPECT_TRUE(a.vertices.empty());
        EXPECT_TRUE(a.indices.empty());
        EXPECT_TRUE(a.curve_uvs.empty());
        EXPECT_EQ(random.next(), reference.next());
    }
}

} // namespace
