// Debug snapshots of the guiding trees are taken while the workers of a pass record into
// them: the snapshot holds the tree's mutex, the workers do not. The copies must read what
// the workers add atomically (and the sampling fraction's optimiser under its lock), so
// that snapshot and recording never race; run under ThreadSanitizer (label tsan).

#include "guiding/c_tree.h"
#include "guiding/guided_schedule.h"
#include "guiding/guiding_objects.h"
#include "guiding/sd_tree.h"

#include "render_api/i_guiding_trees.h"
#include "render_api/ids.h"
#include "render_api/params.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace VORTA_NS;
using namespace VORTA_NS::path_guiding;

namespace {

const guiding_box_t scene{{0, 0, 0}, {10, 10, 10}};

// A tree of several leaves with learned sampling trees, as after the warm-up.
std::shared_ptr<sd_tree_t> trained_tree()
{
    auto tree = std::make_shared<sd_tree_t>(scene);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 0; i < 400; ++i)
        tree->find_leaf({10 * u(rng), 10 * u(rng), 10 * u(rng)})->record_irradiance({u(rng), u(rng)}, 1.0f, 1.0f);
    refine_sd_tree(*tree, 60, 0.01f, -1);
    return tree;
}

// What a worker records at one vertex: radiance into the building tree and one step of the
// sampling fraction's training.
void record_vertex(sd_tree_t& tree, c_tree_t& caustics, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const math::vec3f p(10 * u(rng), 10 * u(rng), 10 * u(rng));
    d_tree_wrapper_t* leaf = tree.find_leaf(p);
    d_tree_record_t r;
    r.direction = {2 * u(rng) - 1, 2 * u(rng) - 1, 0.5f};
    r.statistical_weight = 0.5f;
    r.radiance = 1.0f + u(rng);
    r.product = 0.3f;
    r.wo_pdf = 0.2f;
    r.bsdf_pdf = 0.3f;
    r.d_tree_pdf = leaf->pdf(r.direction);
    leaf->record(r, directional_filter_t::box, 1);
    (void)leaf->sampling_fraction();  // what the next vertex's direction choice reads
    caustics.count_hit(p);
}

// The building weight summed over the leaves of a copy.
double building_weight(const sd_tree_t& copy)
{
    double sum = 0;
    for (const auto& node : copy.nodes())
        if (node.is_leaf)
            sum += node.d_tree.building.statistical_weight();
    return sum;
}

} // namespace

TEST(GuidingSnapshots, SnapshotsWhileWorkersRecordSeeAGrowingTree)
{
    auto tree = trained_tree();
    auto caustics = std::make_shared<c_tree_t>(scene);
    for (int i = 0; i < 8; ++i)
        caustics->count_hit({1.0f + i, 2, 3});
    caustics->refine(0.2f, -1);
    caustics->build();

    constexpr int workers = 3;
    constexpr int records = 20000;
    std::atomic<int> running{workers};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            std::mt19937 rng(100 + w);
            for (int i = 0; i < records; ++i)
                record_vertex(*tree, *caustics, rng);
            --running;
        });

    // Meanwhile the GUI side takes snapshots: the public objects and plain copies.
    double last_weight = 0;
    float last_hits = 0;
    int snapshots = 0;
    do {
        plexo::iptr<vorta::i_object_t> sd, c;
        ASSERT_TRUE(get_guiding_object(vorta::params::_sd_tree_, tree, nullptr, sd));
        ASSERT_TRUE(get_guiding_object(vorta::params::_c_tree_, nullptr, caustics, c));
        const auto view = plexo::iptr<vorta::i_sd_tree_t>::query(sd, vorta::iid_sd_tree);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->get_leaf_centers().size(), view->get_leaf_boxes().size());

        std::lock_guard lock(tree->mutex());
        const sd_tree_t copy(*tree);
        const c_tree_t caustic_copy(*caustics);
        const double weight = building_weight(copy);
        EXPECT_GE(weight, last_weight);
        EXPECT_GE(caustic_copy.total(), last_hits);
        last_weight = weight;
        last_hits = caustic_copy.total();
        ++snapshots;
    } while (running.load() > 0);
    for (auto& t : threads)
        t.join();

    EXPECT_GT(snapshots, 0);
    // Every record counted: 0.5 per record, exactly representable in the float sums.
    const sd_tree_t final_copy(*tree);
    EXPECT_DOUBLE_EQ(building_weight(final_copy), 0.5 * workers * records);
    EXPECT_FLOAT_EQ(c_tree_t(*caustics).total(), 8.0f + float(workers * records));
}
