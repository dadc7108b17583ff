#include "guiding/adam_optimizer.h"
#include "guiding/canonical_map.h"
#include "guiding/d_tree_wrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace VORTA_NS;
using namespace VORTA_NS::path_guiding;

namespace {

// A record whose product the guide's density matches better (bsdf_pdf < d_tree_pdf) or
// worse than the BSDF's, drawn with the current mixture density.
d_tree_record_t record_for(const d_tree_wrapper_t& w, float bsdf_pdf, float d_tree_pdf, float weight = 0.5f)
{
    const float s = w.sampling_fraction();
    d_tree_record_t r;
    r.direction = {0, 0, 1};
    r.statistical_weight = weight;
    r.radiance = 1.0f;
    r.product = 1.0f;
    r.bsdf_pdf = bsdf_pdf;
    r.d_tree_pdf = d_tree_pdf;
    r.wo_pdf = s * bsdf_pdf + (1 - s) * d_tree_pdf;
    return r;
}

} // namespace

TEST(SamplingFraction, FreshWrapperIsUniformAndEvenlySplit)
{
    d_tree_wrapper_t w;
    EXPECT_EQ(w.sampling_fraction(), 0.5f);
    EXPECT_EQ(w.mean(), 0.0f);
    for (const math::vec3f d : {math::vec3f(0, 0, 1), math::vec3f(1, 0, 0), math::vec3f(0.6f, -0.8f, 0)})
        EXPECT_FLOAT_EQ(w.pdf(d), math::inv_four_pi);
}

TEST(SamplingFraction, AdamFirstStepMovesByTheLearningRateAgainstTheGradient)
{
    for (const float g : {3.0f, -0.25f}) {
        adam_optimizer_t adam;
        adam.append(g, 0.5f);
        EXPECT_EQ(adam.iteration(), 0);  // batch weight 0.5 is not above the batch size 1
        adam.append(g, 0.5f);
        EXPECT_EQ(adam.iteration(), 0);  // 1.0 is not above it either
        adam.append(g, 0.5f);
        ASSERT_EQ(adam.iteration(), 1);
        // With bias correction the first step is exactly the learning rate.
        EXPECT_NEAR(adam.variable(), -0.01f * std::copysign(1.0f, g), 1e-5f);
    }
}

TEST(SamplingFraction, VariableStaysClamped)
{
    adam_optimizer_t adam;
    for (int i = 0; i < 3000; ++i)
        adam.append(-1e6f, 2.0f);
    EXPECT_EQ(adam.variable(), 20.0f);
}

TEST(SamplingFraction, LearnsToFavourTheBetterDensity)
{
    struct Case {
        float bsdf_pdf, d_tree_pdf;
        bool favours_bsdf;
    };
    const Case cases[] = {{0.05f, 2.0f, false}, {2.0f, 0.05f, true}};
    for (const int power : {1, 2})
        for (const auto& c : cases) {
            d_tree_wrapper_t w;
            for (int i = 0; i < 1500; ++i)
                w.record(record_for(w, c.bsdf_pdf, c.d_tree_pdf), directional_filter_t::box, power);
            if (c.favours_bsdf)
                EXPECT_GT(w.sampling_fraction(), 0.8f) << power;
            else
                EXPECT_LT(w.sampling_fraction(), 0.2f) << power;
        }
}

TEST(SamplingFraction, EqualDensitiesLeaveOnlyTheRegularisation)
{
    d_tree_wrapper_t w;
    for (int i = 0; i < 300; ++i)
        w.optimize_sampling_fraction(record_for(w, 0.7f, 0.7f), 1.0f);
    EXPECT_EQ(w.optimizer.variable(), 0.0f);  // θ = 0: the regularisation's gradient is 0 too
}

TEST(SamplingFraction, RecordRoutesRadianceAndTraining)
{
    d_tree_wrapper_t w;
    d_tree_record_t r = record_for(w, 0.05f, 2.0f);
    r.radiance = 3.0f;
    r.wo_pdf = 0.5f;
    r.direction = canonical_direction({0.3f, 0.3f});  // the splat box lies inside the square

    w.record(r, directional_filter_t::box, 0);  // no training
    w.building.build();
    EXPECT_FLOAT_EQ(w.building.sum(), 3.0f / 0.5f * 0.5f);
    EXPECT_EQ(w.building.statistical_weight(), 0.5f);
    EXPECT_EQ(w.optimizer.iteration(), 0);

    r.is_delta = true;  // delta directions train but are not recorded
    for (int i = 0; i < 3; ++i)
        w.record(r, directional_filter_t::box, 1);
    w.building.build();
    EXPECT_EQ(w.building.statistical_weight(), 0.5f);
    EXPECT_EQ(w.optimizer.iteration(), 1);

    r.product = 0;  // nothing to learn from
    for (int i = 0; i < 3; ++i)
        w.record(r, directional_filter_t::box, 1);
    EXPECT_EQ(w.optimizer.iteration(), 1);
}

TEST(SamplingFraction, ConcurrentTrainingLosesNoRecords)
{
    d_tree_wrapper_t w;
    const d_tree_record_t r = record_for(w, 0.7f, 0.7f, 1.0f);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                w.optimize_sampling_fraction(r, 1.0f);
                w.record_irradiance({0.3f, 0.3f}, 1.0f, 1.0f);
            }
        });
    for (auto& t : threads)
        t.join();
    // Batches of weight 1 never exceed the batch size alone: two records make one step.
    EXPECT_EQ(w.optimizer.iteration(), 4000);
    EXPECT_EQ(w.building.statistical_weight(), 8000.0f);
}

TEST(SamplingFraction, CopyStartsWithAFreeLock)
{
    d_tree_wrapper_t w;
    w.optimize_sampling_fraction(record_for(w, 0.1f, 1.0f, 2.0f), 1.0f);
    const d_tree_wrapper_t copy(w);
    EXPECT_EQ(copy.optimizer.variable(), w.optimizer.variable());
    d_tree_wrapper_t again(copy);
    again.optimize_sampling_fraction(record_for(again, 0.1f, 1.0f, 2.0f), 1.0f);  // would spin forever otherwise
    EXPECT_EQ(again.optimizer.iteration(), 2);
}
