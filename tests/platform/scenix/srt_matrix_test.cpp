/*
 * Checks the matrix built from an SRT transform map against a double-precision reference built by
 * hand, and checks that the program's Euler decomposition round-trips. The helpers build row-major
 * 4×4 matrices for column vectors, and expect_near compares them with matrix_t, whose c member is
 * indexed by column first. The tests cover the composed order translation·Rx·Ry·Rz·scale, a single
 * 90° turn about x applied to vectors, and 200 seeded random rotations that are decomposed and
 * rebuilt.
 */
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/scenix.h"
#include "scenix/transform_params.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace {

using namespace scenix;
namespace sp = scenix::params;

using dmat = std::array<std::array<double, 4>, 4>; // [row][column], column vectors

dmat identity()
{
    dmat m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1;
    return m;
}

// r starts zeroed by value-initialisation, which the += accumulation relies on.
dmat mul(const dmat& a, const dmat& b)
{
    dmat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Right-handed turn by `degrees` about axis 0, 1 or 2.
dmat rotation(int axis, double degrees)
{
    const double r = degrees * 3.14159265358979323846 / 180.0, c = std::cos(r), s = std::sin(r);
    // u and v are the other two axes in cyclic order (axis 0 gives 1 and 2, axis 1 gives 2 and 0,
    // axis 2 gives 0 and 1). This puts the -sin in the right place for every axis, including
    // m[2][0] for y.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    dmat m = identity();
    m[u][u] = c;
    m[u][v] = -s;
    m[v][u] = s;
    m[v][v] = c;
    return m;
}

dmat diagonal(double x, double y, double z)
{
    dmat m = identity();
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

dmat translation(double x, double y, double z)
{
    dmat m = identity();
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
    return m;
}

// matrix_t stores c[column][row], so the indexes are swapped against the [row][column] reference.
void expect_near(const matrix_t& m, const dmat& expected, double tolerance)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(m.c[column][row], expected[row][column], tolerance) << "row " << row << " column " << column;
}

any_map srt(const math::vec3f& scale, const math::vec3f& rotation_deg, const math::vec3f& translation)
{
    return {{sp::_xform_type_, sp::_srt_}, {sp::_scale_, scale}, {sp::_rotation_, rotation_deg}, {sp::_translation_, translation}};
}

TEST(SrtMatrix, IsTranslationThenRxRyRzThenScale)
{
    const auto graph = create_scenix();
    const auto group = create_transform_path_node(graph, {}, {}, srt({2.f, 0.5f, 3.f}, {30.f, 45.f, 60.f}, {1.f, -2.f, 5.f}), 1, 0, 0);
    graph->add_path_nodes({group});
    // With column vectors, the product T·Rx·Ry·Rz·S applies scale first and translation last.
    const dmat expected = mul(mul(mul(mul(translation(1, -2, 5), rotation(0, 30)), rotation(1, 45)), rotation(2, 60)), diagonal(2, 0.5, 3));
    expect_near(group->get_world_matrix(), expected, 1e-6);
}

TEST(SrtMatrix, NinetyDegreesAboutXTurnsMinusZToYAndYToZ)
{
    const matrix_t m = transform_matrix(srt({1.f, 1.f, 1.f}, {90.f, 0.f, 0.f}, {0.f, 0.f, 0.f}), 0.f);
    // Rx(90) has cos 0 and sin 1, so z = -1 becomes y = 1 and y = 1 becomes z = 1.
    const math::vec3f forward = transform_vector(m, {0.f, 0.f, -1.f}), up = transform_vector(m, {0.f, 1.f, 0.f});
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(forward[i], (math::vec3f{0.f, 1.f, 0.f})[i], 1e-6f);
        EXPECT_NEAR(up[i], (math::vec3f{0.f, 0.f, 1.f})[i], 1e-6f);
    }
}

// The program's decomposition of a rotation R = Rx(a)·Ry(b)·Rz(c) into degrees (the one
// the ungroup command and the gizmo write into `_rotation_`).
math::vec3f decompose(const matrix_t& m)
{
    // r(row, column) reads the column-major storage in row-major terms.
    const auto r = [&](int row, int column) { return m.c[column][row]; };
    float a, b, c;
    // For Rx·Ry·Rz, r(0,2) equals sin b. At ±1 (gimbal lock), a and c cannot be separated, so c is
    // set to 0 and the whole turn goes into a. The >= and <= tests also catch values pushed past
    // ±1 by rounding.
    if (r(0, 2) >= 1.f) {
        b = 1.5707964f;
        a = std::atan2(r(1, 0), r(1, 1));
        c = 0.f;
    } else if (r(0, 2) > -1.f) {
        b = std::asin(r(0, 2));
        a = std::atan2(-r(1, 2), r(2, 2));
        c = std::atan2(-r(0, 1), r(0, 0));
    } else {
        b = -1.5707964f;
        a = -std::atan2(r(1, 0), r(1, 1));
        c = 0.f;
    }
    // 57.29578 is degrees per radian.
    return {a * 57.29578f, b * 57.29578f, c * 57.29578f};
}

TEST(SrtMatrix, DecomposedRandomRotationsWrittenBackRebuildThem)
{
    // The fixed seed makes the 200 cases repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-180.f, 180.f);
    for (int k = 0; k < 200; ++k) {
        // The middle angle is halved into ±90°, the range asin returns. Only the rebuilt 3×3
        // rotation is compared, not the angles, so any equivalent angle triple passes.
        const math::vec3f turn{angle(random), angle(random) * 0.5f, angle(random)};
        const matrix_t original = transform_matrix(srt({1.f, 1.f, 1.f}, turn, {0.f, 0.f, 0.f}), 0.f);
        const matrix_t rebuilt = transform_matrix(srt({1.f, 1.f, 1.f}, decompose(original), {0.f, 0.f, 0.f}), 0.f);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(rebuilt.c[column][row], original.c[column][row], 1e-5f) << "angles " << turn[0] << " " << turn[1] << " " << turn[2];
    }
}

} // namespace
