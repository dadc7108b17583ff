/*
 * Checks the Blackman-Harris filter against a double-precision reference: at each point in its
 * support it must equal the product of two 1-D four-term windows of full width w, where w is also
 * the value get_radius reports. Outside the square it must be zero. The filter interface must
 * answer iid_filter and refuse iid_sampler.
 */
#include "sampling/blackman_harris_filter.h"

#include "ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace VORTA_NS;

namespace {

// The four-term Blackman-Harris window over a support of width w centred on 0, in double.
double window(double p, double w)
{
    // Maps p = −w/2 to 0, p = 0 to 0.5 and p = w/2 to 1; anything outside is zero.
    const double n = p / w + 0.5;  // position in the window, 0 … 1
    if (n < 0 || n > 1)
        return 0;
    const double a = 2 * std::numbers::pi * n;
    // At n = 0.5 the cosines are −1, 1, −1, giving 0.35875 + 0.48829 + 0.14128 + 0.01168 = 1. At n
    // = 0 the sum is 0.00006, the 6e-5 expected at the edge.
    return 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
}

}  // namespace

TEST(BlackmanHarrisFilter, MatchesTheWindowFormulaOverTheWholeSupport)
{
    for (float w : {2.0f, 3.0f, 0.5f}) {
        plexo::iptr<i_filter_t> f;
        blackman_harris_filter_t::create(f, w);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->get_radius(), w);
        for (int i = -40; i <= 40; ++i)
            for (int j = -40; j <= 40; j += 8) {
                // i and j from −40 to 40 put x and y on a grid from −w/2 to w/2 in steps of w/80.
                const float x = i * w / 80, y = j * w / 80;
                EXPECT_NEAR(f->evaluate({x, y}), window(x, w) * window(y, w), 2e-6) << "w " << w << " at " << x << "," << y;
            }
    }
}

TEST(BlackmanHarrisFilter, PeaksAtTheCentreAndVanishesOutsideTheSquare)
{
    plexo::iptr<i_filter_t> f;
    blackman_harris_filter_t::create(f, 2.0f);
    EXPECT_NEAR(f->evaluate({0, 0}), 1.0f, 1e-6);
    const float eps = 1e-4f;
    for (auto p : {math::vec2f{1 + eps, 0}, {-1 - eps, 0}, {0, 1 + eps}, {0, -1 - eps}, {5, 5}})
        EXPECT_EQ(f->evaluate(p), 0.0f) << p.x << "," << p.y;
    // The window's ends are (nearly) zero, its middle one; symmetric in x, y and sign (up
    // to the rounding of the single-precision cosines).
    EXPECT_NEAR(f->evaluate({1, 0}), 6e-5f, 1e-5);
    for (float t : {0.1f, 0.37f, 0.8f}) {
        EXPECT_NEAR(f->evaluate({t, 0}), f->evaluate({-t, 0}), 1e-6);
        // EXPECT_EQ, not NEAR: swapping x and y must give a bit-identical result.
        EXPECT_EQ(f->evaluate({t, 0}), f->evaluate({0, t}));
        EXPECT_FLOAT_EQ(f->evaluate({t, 0.5f}), f->evaluate({t, 0}) * f->evaluate({0, 0.5f}));
    }
    // The 1-D function is 1 at 0 and already zero just past 1.
    EXPECT_NEAR(blackman_harris(0.0f), 1.0f, 1e-6);
    EXPECT_EQ(blackman_harris(1.0001f), 0.0f);
}

TEST(BlackmanHarrisFilter, AnswersTheFilterInterface)
{
    plexo::iptr<i_filter_t> f;
    blackman_harris_filter_t::create(f, 2.0f);
    void* out = nullptr;
    EXPECT_TRUE(f->query_interface(iid_filter, &out));
    EXPECT_EQ(out, static_cast<void*>(f.get()));
    static_cast<i_filter_t*>(out)->release();
    out = nullptr;
    EXPECT_FALSE(f->query_interface(iid_sampler, &out));
    EXPECT_EQ(out, nullptr);
}
