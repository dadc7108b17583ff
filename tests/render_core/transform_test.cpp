/*
 * Tests the 3×3 matrix helpers (inverse, transpose, transposed apply) and the transform component
 * built from a list of affine samples. The component maps a time τ in [0, 1] onto evenly spaced
 * samples and blends the neighbours linearly, extrapolating outside that range. It returns a
 * sample exactly at the endpoints, or when there is only one sample. It gets inverses and normal
 * matrices by blending the per-sample ones, not by inverting the blend. The last test checks
 * creation failure, interface queries and reference counts.
 */
#include "math/affine.h"
#include "math/transform.h"

#include "ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

using namespace VORTA_NS;
using math::affine;
using math::matrix3;
using simd::float4;

namespace {

// Arguments are given column by column, so make(c, s, 0, …) has first column (c, s, 0). The three
// linear columns get w = 0 and the translation column gets w = 1.
affine make(float a, float b, float c, float d, float e, float f, float g, float h, float i, float tx, float ty, float tz)
{
    // Columns: (a, b, c), (d, e, f), (g, h, i), translation.
    return {float4(a, b, c, 0), float4(d, e, f, 0), float4(g, h, i, 0), float4(tx, ty, tz, 1)};
}

affine translation(float x, float y, float z) { return make(1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z); }
affine scale(float s) { return make(s, 0, 0, 0, s, 0, 0, 0, s, 0, 0, 0); }

// Only the first three lanes are compared, so w is never checked; a tolerance of 0 demands exact
// values.
void expect_xyz(const float4& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

// Checks the x, y and z lanes of all four columns, translation included, and ignores w.
void expect_columns_eq(const affine& a, const affine& b, float tol)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.x[k], b.x[k], tol);
        EXPECT_NEAR(a.y[k], b.y[k], tol);
        EXPECT_NEAR(a.z[k], b.z[k], tol);
        EXPECT_NEAR(a.t[k], b.t[k], tol);
    }
}

// Bitwise equality, for cases where the result must be a stored sample with no arithmetic applied
// to it.
void expect_exact(const affine& a, const affine& b)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.x[k], b.x[k]);
        EXPECT_EQ(a.y[k], b.y[k]);
        EXPECT_EQ(a.z[k], b.z[k]);
        EXPECT_EQ(a.t[k], b.t[k]);
    }
}

// create fills the out pointer; any exception it throws reaches the caller, and t is never
// returned.
plexo::iptr<i_transform_t> make_transform(const std::vector<affine>& samples)
{
    plexo::iptr<i_transform_t> t;
    transform_t::create(t, samples);
    return t;
}

} // namespace

TEST(MatrixInverse, InvertsRandomWellConditionedMatrices)
{
    // A fixed seed makes every run test the same 200 matrices.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // The diagonal entries have magnitude at least 2, while the two other entries in each row and
    // column sum to less than 2, so every matrix is strictly dominant.
    for (int n = 0; n < 200; ++n) {
        // Diagonally dominant, so well conditioned.
        const matrix3 m{float4(3 + u(rng), u(rng), u(rng), 0), float4(u(rng), -3 + u(rng), u(rng), 0),
                        float4(u(rng), u(rng), 4 + u(rng), 0)};
        const matrix3 mi = math::inverse(m);
        // (M⁻¹ M) e_j = M⁻¹ (column j of M)
        const float4 cols[3] = {m.x, m.y, m.z};
        for (int j = 0; j < 3; ++j) {
            const float4 e = math::apply(mi, cols[j]);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(e[k], j == k ? 1.0f : 0.0f, 2e-5f) << n;
        }
    }
}

// det = s³ leaves the range where 2r - r²·det can be formed (r² overflows or underflows);
// the Newton step must still give 1/s.
TEST(MatrixInverse, TinyAndHugeScalesInvert)
{
    // For s = 2e9 the determinant is 8e27, and the square of its reciprocal, about 1.6e-56, is
    // below the smallest float.
    for (float s : {1e-7f, 3e-9f, 1e7f, 2e9f}) {
        const matrix3 mi = math::inverse(scale(s).linear());
        EXPECT_NEAR(mi.x[0] * s, 1.0f, 1e-5f) << s;
        EXPECT_NEAR(mi.y[1] * s, 1.0f, 1e-5f) << s;
        EXPECT_NEAR(mi.z[2] * s, 1.0f, 1e-5f) << s;
        // Off-diagonal entries of a pure scale must come out exactly zero, not merely small.
        EXPECT_EQ(mi.x[1], 0.0f);
    }
}

TEST(MatrixInverse, TransposeSwapsRowsAndColumns)
{
    const matrix3 m{float4(1, 2, 3, 0), float4(4, 5, 6, 0), float4(7, 8, 9, 0)};
    const matrix3 t = math::transpose(m);
    expect_xyz(t.x, 1, 4, 7, 0);
    expect_xyz(t.y, 2, 5, 8, 0);
    expect_xyz(t.z, 3, 6, 9, 0);
    // apply_transposed with e_x returns the first row of m, (1, 4, 7), without building the
    // transpose.
    expect_xyz(math::apply_transposed(m, float4(1, 0, 0, 0)), 1, 4, 7, 0);
}

TEST(Transform, InversesAndNormalMatricesOfTheSamples)
{
    struct case_t {
        const char* name;
        affine sample;
        affine inverse;
        float normal_scale;  // normal matrix = normal_scale · rotation part
    };
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    const case_t cases[] = {
        {"translation", translation(1, -2, 3), translation(-1, 2, -3), 1.0f},
        {"scale 2", scale(2), scale(0.5f), 0.5f},
        // Rotation about z by 0.7, then translation (1, 0, 0): inverse rotates back and
        // undoes the translation; the normal matrix of a rotation is the rotation.
        {"rotation", make(c, s, 0, -s, c, 0, 0, 0, 1, 1, 0, 0), make(c, -s, 0, s, c, 0, 0, 0, 1, -c, s, 0), 1.0f},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        const auto t = make_transform({k.sample});
        affine inv;
        matrix3 n;
        // With one sample, τ = 0.3 must give back the sample unchanged while also producing its
        // inverse and normal matrix.
        const affine m = t->interpolate_with_inverse(0.3f, inv, n);
        expect_exact(m, k.sample);
        expect_columns_eq(inv, k.inverse, 1e-6f);
        const affine& r = k.sample;
        // r already holds the scale, so the expected first column is multiplied by normal_scale
        // twice: for scale 2 this gives 2 · 0.5 · 0.5 = 0.5, which is 0.5 times the identity
        // column.
        expect_xyz(n.x, r.x[0] * k.normal_scale * k.normal_scale, r.x[1] * k.normal_scale * k.normal_scale,
                   r.x[2] * k.normal_scale * k.normal_scale, 1e-6f);
        // A normal transformed by N stays perpendicular to a transformed tangent.
        const float4 tangent(1, 2, 0, 0), normal(0, 0, 1, 0);
        // The tangent lies in the xy-plane and the normal is +z; the dot product is zero only if N
        // is the inverse transpose of the linear part.
        EXPECT_NEAR(simd::dot3(math::apply_vector(m, tangent), math::apply(n, normal)), 0.0f, 1e-6f);
    }
}

TEST(Transform, InterpolatesAndExtrapolatesBetweenSamples)
{
    const affine s0 = make(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
    const affine s1 = make(3, 0, 0, 0, 1, 2, 0, 0, 5, 10, -4, 2);
    const auto t = make_transform({s0, s1});
    EXPECT_EQ(t->get_sample_count(), 2u);

    struct case_t {
        float tau;
        float f;  // expected weight of s1
    };
    // f equals τ because there are two samples spaced one unit of τ apart, and values outside [0,
    // 1] extrapolate instead of clamping.
    for (const case_t& k : {case_t{0.0f, 0.0f}, case_t{0.5f, 0.5f}, case_t{1.0f, 1.0f}, case_t{1.5f, 1.5f},
                            case_t{-0.5f, -0.5f}}) {
        SCOPED_TRACE(k.tau);
        const affine m = t->interpolate(k.tau);
        // s1 differs from the identity by 2 in x[0], by 2 in y[2] and by 4 in z[2], which gives
        // the coefficients here.
        EXPECT_NEAR(m.x[0], 1 + 2 * k.f, 1e-6f);
        EXPECT_NEAR(m.y[2], 2 * k.f, 1e-6f);
        EXPECT_NEAR(m.z[2], 1 + 4 * k.f, 1e-6f);
        expect_xyz(m.t, 10 * k.f, -4 * k.f, 2 * k.f, 1e-5f);
    }
    // τ = 1.5 is S1 + 0.5·(S1 - S0).
    const affine e = t->interpolate(1.5f);
    EXPECT_NEAR(e.t[0], 15.0f, 1e-5f);
    EXPECT_NEAR(e.x[0], 4.0f, 1e-6f);
}

TEST(Transform, EndpointsAreExactEvenWhereTheLerpWouldRound)
{
    // 1e8 + (1 - 1e8)·1 rounds to 0 in float; τ = 1 must still give the last sample.
    const affine s0 = translation(1e8f, 0, 0), s1 = translation(1, 0, 0);
    const auto t = make_transform({s0, s1});
    // Both endpoints are compared bitwise, so they must be returned from storage and not from the
    // lerp.
    expect_exact(t->interpolate(1.0f), s1);
    expect_exact(t->interpolate(0.0f), s0);
    affine inv;
    matrix3 n;
    expect_exact(t->interpolate_with_inverse(1.0f, inv, n), s1);
    // The inverse of translation(1, 0, 0) carries translation -1.
    EXPECT_NEAR(inv.t[0], -1.0f, 1e-6f);
}

TEST(Transform, EightSamplesAtThreeSeventhsGiveSampleThree)
{
    std::vector<affine> samples;
    for (int i = 0; i < 8; ++i)
        samples.push_back(translation(float(i * i), float(i), -float(i)));
    const auto t = make_transform(samples);
    // Eight samples sit 1/7 apart, so τ = 3/7 lands exactly on sample 3, translation(9, 3, -3).
    const affine m = t->interpolate(3.0f / 7.0f);
    expect_xyz(m.t, 9, 3, -3, 1e-5f);
    expect_exact(t->interpolate(1.0f), samples[7]);
    expect_exact(t->get_sample(3), samples[3]);
    expect_exact(t->get_sample(99), samples[7]);  // clamped
}

TEST(Transform, InverseAndNormalMatrixAreInterpolatedFromTheSamples)
{
    const auto t = make_transform({scale(1), scale(4)});
    affine inv;
    matrix3 n, n2;
    const affine m = t->interpolate_with_inverse(0.5f, inv, n);
    EXPECT_NEAR(m.x[0], 2.5f, 1e-6f);
    // Not 1/2.5: the inverses 1 and 0.25 are blended.
    EXPECT_NEAR(inv.x[0], 0.625f, 1e-6f);
    EXPECT_NEAR(n.x[0], 0.625f, 1e-6f);
    t->interpolate_with_normal(0.5f, n2);
    // interpolate_with_normal must match interpolate_with_inverse bit for bit.
    EXPECT_EQ(n2.x[0], n.x[0]);
}

TEST(Transform, OneSampleIsReturnedAtEveryTime)
{
    const affine s = make(2, 0, 0, 0, 3, 0, 0, 0, 4, 1, 2, 3);
    const auto t = make_transform({s});
    // With one sample even NaN and far out-of-range τ give the stored sample exactly.
    for (float tau : {-3.0f, 0.0f, 0.25f, 1.0f, 17.0f, std::nanf("")})
        expect_exact(t->interpolate(tau), s);
}

TEST(Transform, ComponentRules)
{
    std::vector<affine> none;
    plexo::iptr<i_transform_t> t;
    // Creating from no samples throws invalid_argument, and the out pointer stays empty.
    EXPECT_THROW(transform_t::create(t, none), std::invalid_argument);
    EXPECT_FALSE(t);

    t = make_transform({translation(1, 2, 3)});
    plexo::iptr<plexo::i_unknown_t> u = plexo::iptr<plexo::i_unknown_t>::query(t, plexo::iid_unknown);
    ASSERT_TRUE(u);
    // Querying the base interface gives the same object address as the transform pointer.
    EXPECT_EQ(static_cast<void*>(u.get()), static_cast<void*>(t.get()));
    EXPECT_TRUE(plexo::iptr<i_transform_t>::query(t, iid_transform));

    // A refused request releases what the out pointer held.
    void* out = nullptr;
    ASSERT_TRUE(t->query_interface(iid_transform, &out));
    EXPECT_EQ(t->add_ref(), 4);  // t, u, out, this one
    t->release();
    EXPECT_FALSE(t->query_interface(iid_material, &out));
    EXPECT_EQ(out, nullptr);
    // The count is 3 here (t, u and this add_ref), which shows that the refused query dropped the
    // reference out held.
    EXPECT_EQ(t->add_ref(), 3);
    t->release();
}
