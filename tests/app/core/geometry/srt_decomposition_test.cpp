/*
 * Checks decompose_srt, which splits a matrix into per-axis scale, Euler angles in degrees and
 * translation. It is judged mainly by rebuilding the matrix with srt_matrix and comparing, over
 * fixed rows, 500 random cases and the gimbal-lock cases at y = ±90. It also checks exact
 * parameters for plain matrices, and that flat, collinear or NaN matrices are refused with the
 * output left untouched.
 */
#include "app/core/geometry/srt_decomposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using scenix::math::vec3f;

// One fixed case; rotation holds three angles in degrees.
struct row_t {
    const char* what;
    vec3f scale, rotation, translation;
};

TEST(SrtDecomposition, RebuildsTheMatrix)
{
    const row_t rows[] = {
        {"identity", {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        {"translation", {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {15.f, 0.f, 0.f}},
        {"general", {1.f, 1.f, 1.f}, {30.f, -40.f, 75.f}, {1.f, 2.f, 3.f}},
        {"b = +90", {1.f, 1.f, 1.f}, {20.f, 90.f, 35.f}, {0.f, 0.f, 0.f}},
        {"b = -90", {1.f, 1.f, 1.f}, {-60.f, -90.f, 10.f}, {4.f, 0.f, -2.f}},
        {"mirrored x", {-1.f, 1.f, 1.f}, {10.f, 20.f, 30.f}, {0.f, 5.f, 0.f}},
        {"mirrored y", {2.f, -1.f, 1.f}, {0.f, 0.f, 45.f}, {0.f, 0.f, 0.f}},
        {"non-uniform", {0.5f, 2.f, 3.f}, {15.f, 25.f, -35.f}, {-7.f, 8.f, 9.f}},
        {"non-uniform at b = 90", {0.5f, 2.f, 3.f}, {15.f, 90.f, 0.f}, {0.f, 0.f, 0.f}},
    };
    // Mirrors and y = ±90 have more than one valid answer, so the rows demand only parameters that
    // rebuild the matrix within 1e-5 per entry, not the original ones.
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        const scenix::matrix_t m = scenix::srt_matrix(r.scale, r.rotation, r.translation);
        app::srt_t srt;
        ASSERT_TRUE(app::decompose_srt(m, srt));
        const scenix::matrix_t rebuilt = scenix::srt_matrix(srt.scale, srt.rotation, srt.translation);
        // All four rows of each column are compared, the bottom row included.
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(rebuilt.c[c][k], m.c[c][k], 1e-5f) << "column " << c << " row " << k;
    }
}

TEST(SrtDecomposition, ParametersOfPlainCases)
{
    app::srt_t srt;
    // With no rotation, scale 1, 2, 3 and translation 15 come back to float precision and the
    // rotation comes back as exactly zero.
    ASSERT_TRUE(app::decompose_srt(scenix::srt_matrix({1.f, 2.f, 3.f}, {0.f, 0.f, 0.f}, {15.f, 0.f, 0.f}), srt));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(srt.translation[i], i == 0 ? 15.f : 0.f);
        EXPECT_EQ(srt.rotation[i], 0.f);
        EXPECT_FLOAT_EQ(srt.scale[i], float(i + 1));
    }
    // A mirror shows as a negative x scale, whichever axis was flipped.
    ASSERT_TRUE(app::decompose_srt(scenix::srt_matrix({1.f, 1.f, -1.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}), srt));
    EXPECT_LT(srt.scale[0], 0.f);
    EXPECT_GT(srt.scale[1], 0.f);
    EXPECT_GT(srt.scale[2], 0.f);
    // b = 90 exactly takes the first branch: c = 0.
    ASSERT_TRUE(app::decompose_srt(scenix::srt_matrix({1.f, 1.f, 1.f}, {0.f, 90.f, 0.f}, {0.f, 0.f, 0.f}), srt));
    // The y angle must come back within 1e-3 of 90.
    EXPECT_NEAR(srt.rotation[1], 90.f, 1e-3f);
}

TEST(SrtDecomposition, RefusesFlatOrBrokenMatrices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A zero y scale makes the matrix flat, a copied column makes two axes collinear, and a NaN
    // breaks the translation.
    scenix::matrix_t flat = scenix::srt_matrix({1.f, 0.f, 1.f}, {10.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
    scenix::matrix_t collinear;
    collinear.c[1] = collinear.c[0];
    scenix::matrix_t broken;
    broken.c[3][1] = nan;
    for (const scenix::matrix_t& m : {flat, collinear, broken}) {
        app::srt_t srt;
        // The translation is preset to 7 so any write to the output on refusal shows.
        srt.translation = vec3f(7.f, 7.f, 7.f);
        EXPECT_FALSE(app::decompose_srt(m, srt));
        EXPECT_EQ(srt.translation[0], 7.f) << "output left alone";
    }
}

} // namespace

namespace {

TEST(SrtDecomposition, RebuildsRandomRotations)
{
    // The fixed seed 5 keeps the 500 cases repeatable. The tilt stays within ±89 to keep clear of
    // gimbal lock, and the scales are always positive.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> angle(-180.f, 180.f), tilt(-89.f, 89.f), scale(0.2f, 5.f);
    for (int i = 0; i < 500; ++i) {
        const vec3f rotation(angle(random), tilt(random), angle(random));
        const vec3f s(scale(random), scale(random), scale(random));
        const scenix::matrix_t m = scenix::srt_matrix(s, rotation, {1.f, -2.f, 3.f});
        app::srt_t srt;
        ASSERT_TRUE(app::decompose_srt(m, srt));
        const scenix::matrix_t rebuilt = scenix::srt_matrix(srt.scale, srt.rotation, srt.translation);
        // Only the first three rows are compared, with a tolerance of 1e-4 scaled by the entry's
        // size once it exceeds 1.
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(rebuilt.c[c][k], m.c[c][k], 1e-4f * std::max(1.f, std::fabs(m.c[c][k])))
                    << "rotation " << rotation[0] << ", " << rotation[1] << ", " << rotation[2];
    }
}

TEST(SrtDecomposition, GimbalLockPutsTheTurnIntoX)
{
    // Columns with u2.x exactly ±1: y = ±90, z = 0, x from atan2(u0.y, u1.y).
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    scenix::matrix_t up; // u2 = +X, u0 = (0, c, s), u1 = (0, -s, c)
    up.c[0] = {0.f, c, s, 0.f};
    up.c[1] = {0.f, -s, c, 0.f};
    up.c[2] = {1.f, 0.f, 0.f, 0.f};
    scenix::matrix_t down = up;
    down.c[2] = {-1.f, 0.f, 0.f, 0.f};
    down.c[1] = {0.f, s, -c, 0.f}; // keeps the determinant positive
    app::srt_t srt;
    ASSERT_TRUE(app::decompose_srt(up, srt));
    EXPECT_FLOAT_EQ(srt.rotation[1], 90.f);
    EXPECT_EQ(srt.rotation[2], 0.f);
    // For up, u0.y = c and u1.y = -s, so x is atan2(c, -s); for down, u1.y = s. 57.29578 converts
    // radians to degrees.
    EXPECT_NEAR(srt.rotation[0], std::atan2(c, -s) * 57.29578f, 1e-4f);
    ASSERT_TRUE(app::decompose_srt(down, srt));
    EXPECT_FLOAT_EQ(srt.rotation[1], -90.f);
    EXPECT_EQ(srt.rotation[2], 0.f);
    EXPECT_NEAR(srt.rotation[0], -std::atan2(c, s) * 57.29578f, 1e-4f);
}

} // namespace
