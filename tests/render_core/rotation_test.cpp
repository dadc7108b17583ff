/*
 * Checks math::rotation_matrix, which builds a matrix3 from an axis and an angle in radians, by
 * applying the result with math::apply. The first test turns unit vectors a quarter turn about
 * each coordinate axis and expects the right-hand rule. The second draws 500 axes and angles from
 * a fixed-seed generator and checks three things: the columns form an orthonormal basis without
 * reflection, the normalised axis stays fixed, and vectors perpendicular to it turn by the angle.
 */
#include "math/rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace VORTA_NS;
using simd::float4;

namespace {

// A quarter turn, so each expected coordinate is exactly 0 or ±1.
constexpr float half_pi = std::numbers::pi_v<float> / 2;

// Only lanes 0 to 2 are compared. The default tolerance absorbs cos(half_pi), which in float is a
// tiny nonzero value rather than 0.
void expect_xyz(const float4& v, float x, float y, float z, float tol = 2e-6f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

} // namespace

TEST(RotationMatrix, QuarterTurnsAreRightHanded)
{
    struct case_t {
        float4 axis, v;
        float x, y, z;
    };
    // Each case gives an axis, the vector to turn and its expected x, y, z. The −z axis turns the
    // other way, so x goes to −y.
    const case_t cases[] = {
        {float4(0, 0, 1, 0), float4(1, 0, 0, 0), 0, 1, 0},  // z: x → y
        {float4(1, 0, 0, 0), float4(0, 1, 0, 0), 0, 0, 1},  // x: y → z
        {float4(0, 1, 0, 0), float4(0, 0, 1, 0), 1, 0, 0},  // y: z → x
        {float4(0, 0, 7, 0), float4(1, 0, 0, 0), 0, 1, 0},  // the axis is normalised
        {float4(0, 0, -1, 0), float4(1, 0, 0, 0), 0, -1, 0},
    };
    for (const case_t& k : cases) {
        const math::matrix3 r = math::rotation_matrix(k.axis, half_pi);
        expect_xyz(math::apply(r, k.v), k.x, k.y, k.z);
        // Lane 3 repeats lane 2.
        EXPECT_EQ(r.x[3], r.x[2]);
        EXPECT_EQ(r.z[3], r.z[2]);
    }
}

TEST(RotationMatrix, RandomRotationsAreOrthonormalAndKeepTheirAxis)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int n = 0; n < 500; ++n) {
        const float4 axis(u(rng), u(rng), u(rng), 0);
        // Angles span [−4, 4] radians, more than a half turn in either direction.
        const float angle = 4 * u(rng);
        const math::matrix3 r = math::rotation_matrix(axis, angle);
        const float4 cols[3] = {r.x, r.y, r.z};
        // The Gram matrix of the columns must be the identity: unit length and pairwise
        // perpendicular.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(simd::dot3(cols[i], cols[j]), i == j ? 1.0f : 0.0f, 1e-5f);
        // The triple product of the columns is the determinant: +1 for a rotation, −1 for a
        // reflection.
        EXPECT_NEAR(simd::dot3(simd::cross3(r.x, r.y), r.z), 1.0f, 1e-5f);  // no reflection
        const float4 a = simd::normalize3(axis);
        const float4 ra = math::apply(r, a);
        expect_xyz(ra, a[0], a[1], a[2], 1e-5f);
        // A vector perpendicular to the axis turns by the angle.
        const float4 p = simd::normalize3(simd::cross3(a, float4(0.3f, -0.8f, 0.5f, 0)));
        // Since p is a unit vector perpendicular to the axis, the dot product with its image is
        // cos(angle).
        EXPECT_NEAR(simd::dot3(p, math::apply(r, p)), std::cos(angle), 2e-5f);
        // The cross product projected on the axis gives sin(angle), so its sign checks the
        // direction of the turn.
        EXPECT_NEAR(simd::dot3(simd::cross3(p, math::apply(r, p)), a), std::sin(angle), 2e-5f);
    }
}
