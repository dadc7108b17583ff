/*
 * Tests the debug objects that get_guiding_object builds from live spatial trees, and the image
 * and colour helpers used to draw a directional tree. A name selects the object: the SD-tree and
 * C-tree names each yield a snapshot object, and any other name fails. Each snapshot answers only
 * its own tree interface plus the primary object interface, and lists leaves in a fixed
 * depth-first order. It stays unchanged when the live tree is later refined or destroyed. The
 * image tests check the side length against sampling depth and where energy lands on the
 * blue-to-red ramp.
 */
#include "guiding/c_tree.h"
#include "guiding/d_tree_image.h"
#include "guiding/guided_schedule.h"
#include "guiding/guiding_objects.h"
#include "guiding/sd_tree.h"

#include "render_api/i_guiding_trees.h"
#include "render_api/ids.h"
#include "render_api/params.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VORTA_NS;
using namespace VORTA_NS::path_guiding;

namespace {

// Per the note, the box grows by 0.5 on every side, so the unsplit leaf spans 11 units centred on
// 5, and one split gives half-widths of 5.5 with centres -0.5 + 2.75 = 2.25 and 10.5 - 2.75 =
// 7.75.
const guiding_box_t scene{{0, 0, 0}, {10, 10, 10}};  // grown: [-0.5, 10.5]³

// Passes no C tree, since only the SD-tree name is asked for; returns a null pointer if the object
// lacks the SD-tree interface.
plexo::iptr<vorta::i_sd_tree_t> sd_snapshot(const std::shared_ptr<sd_tree_t>& tree)
{
    plexo::iptr<vorta::i_object_t> object;
    EXPECT_TRUE(get_guiding_object(vorta::params::_sd_tree_, tree, nullptr, object));
    return plexo::iptr<vorta::i_sd_tree_t>::query(object, vorta::iid_sd_tree);
}

// A tree split twice along x (then y) with its records built into sampling trees.
std::shared_ptr<sd_tree_t> split_tree()
{
    auto tree = std::make_shared<sd_tree_t>(scene);
    d_tree_wrapper_t& leaf = *tree->find_leaf({1, 1, 1});
    for (int i = 0; i < 40; ++i)
        leaf.record_irradiance({0.75f, 0.3f}, 2.0f, 1.0f);  // the splat box lies inside
    // With threshold 15 a leaf holding 40 records splits into 20 each, then into 10 each; 10 is
    // not above 15, so splitting stops at four leaves.
    refine_sd_tree(*tree, 15, 0.01f, -1);  // 40 → 20 → 10: four leaves
    return tree;
}

// Depth 0 leaves the default sampling tree untouched, and the check confirms that such a tree
// already has depth 0.
boost::shared_ptr<gilext::any_image_t> image_of_depth(int depth, float threshold = 0.01f)
{
    d_tree_wrapper_t w;
    d_tree_t empty;
    if (depth > 0)
        w.sampling.reset(empty, depth, threshold);
    EXPECT_EQ(w.sampling.max_depth(), depth);
    return render_d_tree_image(w);
}

} // namespace

TEST(GuidingObjects, NoTreeNoObject)
{
    plexo::iptr<vorta::i_object_t> out;
    EXPECT_FALSE(get_guiding_object(vorta::params::_sd_tree_, nullptr, nullptr, out));
    EXPECT_FALSE(get_guiding_object(vorta::params::_c_tree_, nullptr, nullptr, out));
    EXPECT_FALSE(out);

    // Unknown names leave out as it was.
    auto tree = std::make_shared<sd_tree_t>(scene);
    ASSERT_TRUE(get_guiding_object(vorta::params::_sd_tree_, tree, nullptr, out));
    vorta::i_object_t* held = out.get();
    // Succeeding or failing, the call must not reset or replace out, so a caller can probe names
    // without losing a held object.
    EXPECT_FALSE(get_guiding_object("light bvh", tree, std::make_shared<c_tree_t>(scene), out));
    EXPECT_EQ(out.get(), held);
}

TEST(GuidingObjects, AnswerTheirOwnInterfacesOnly)
{
    auto sd = std::make_shared<sd_tree_t>(scene);
    auto c = std::make_shared<c_tree_t>(scene);
    plexo::iptr<vorta::i_object_t> sd_object, c_object;
    ASSERT_TRUE(get_guiding_object(vorta::params::_sd_tree_, sd, c, sd_object));
    ASSERT_TRUE(get_guiding_object(vorta::params::_c_tree_, sd, c, c_object));

    EXPECT_TRUE(plexo::iptr<vorta::i_sd_tree_t>::query(sd_object, vorta::iid_sd_tree));
    EXPECT_FALSE(plexo::iptr<vorta::i_c_tree_t>::query(sd_object, vorta::iid_c_tree));
    // Neither snapshot answers the base unknown interface, only its own tree interface and the
    // primary object.
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(sd_object, plexo::iid_unknown));
    EXPECT_TRUE(plexo::iptr<vorta::i_c_tree_t>::query(c_object, vorta::iid_c_tree));
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(c_object, plexo::iid_unknown));

    // The primary face comes back for iid_object, also from the tree interface.
    const auto face = plexo::iptr<vorta::i_sd_tree_t>::query(sd_object, vorta::iid_sd_tree);
    EXPECT_EQ(plexo::iptr<vorta::i_object_t>::query(face, vorta::iid_object).get(), sd_object.get());
    // The tree interface is a distinct face of the same object; querying it for the primary
    // interface leads back to the original pointer.
    EXPECT_NE(static_cast<void*>(face.get()), static_cast<void*>(sd_object.get()));

    const auto d = face->get_d_tree(0);
    ASSERT_TRUE(d);
    EXPECT_TRUE(plexo::iptr<vorta::i_d_tree_t>::query(d, vorta::iid_d_tree));
    EXPECT_TRUE(plexo::iptr<vorta::i_object_t>::query(d, vorta::iid_object));
    EXPECT_FALSE(plexo::iptr<plexo::i_unknown_t>::query(d, plexo::iid_unknown));
}

TEST(GuidingObjects, UnsplitTreeIsOneLeafOverTheGrownBox)
{
    auto tree = std::make_shared<sd_tree_t>(scene);
    const auto s = sd_snapshot(tree);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->get_leaf_centers().size(), 1u);
    EXPECT_EQ(s->get_leaf_centers()[0], (vorta::math::vec<float, 3>(5.0f, 5.0f, 5.0f)));
    ASSERT_EQ(s->get_leaf_boxes().size(), 1u);
    EXPECT_FLOAT_EQ(s->get_leaf_boxes()[0].lower[0], -0.5f);
    EXPECT_FLOAT_EQ(s->get_leaf_boxes()[0].upper[2], 10.5f);
    // A fresh leaf splits evenly between BSDF and guide sampling and has no recorded energy, so
    // sum, weight and mean are all zero.
    EXPECT_EQ(s->get_leaf_sampling_fraction(0), 0.5f);
    EXPECT_EQ(s->get_leaf_sum(0), 0.0f);
    EXPECT_EQ(s->get_leaf_weight(0), 0.0f);
    EXPECT_EQ(s->get_leaf_mean(0), 0.0f);
}

TEST(GuidingObjects, SnapshotListsLeavesDepthFirstAndStaysFixed)
{
    auto tree = split_tree();
    const auto s = sd_snapshot(tree);
    ASSERT_EQ(s->get_leaf_centers().size(), 4u);
    // x splits first, then y; lower halves first.
    const float lo = 2.25f, hi = 7.75f;
    const vorta::math::vec<float, 3> expected[] = {{lo, lo, 5.0f}, {lo, hi, 5.0f}, {hi, lo, 5.0f}, {hi, hi, 5.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->get_leaf_centers()[i], expected[i]) << i;
        const auto& box = s->get_leaf_boxes()[i];
        EXPECT_FLOAT_EQ(box.upper[0] - box.lower[0], 5.5f);
        EXPECT_FLOAT_EQ(box.upper[1] - box.lower[1], 5.5f);
        EXPECT_FLOAT_EQ(box.upper[2] - box.lower[2], 11.0f);
        EXPECT_FLOAT_EQ(s->get_leaf_weight(i), 40.0f);  // the sampling tree's weight
        EXPECT_NEAR(s->get_leaf_sum(i), 80.0f, 1e-3f);
        // The mean is sum over 4π times weight: 80 / (4π·40) ≈ 0.159.
        EXPECT_NEAR(s->get_leaf_mean(i), 80.0f / (4 * 3.14159265f * 40.0f), 1e-5f);
        // The leaf containing the centre is this very leaf.
        EXPECT_TRUE(s->find_d_tree(expected[i])->is_same(s->get_d_tree(i))) << i;
        EXPECT_FALSE(s->find_d_tree(expected[(i + 1) % 4])->is_same(s->get_d_tree(i))) << i;
    }

    // Later changes of the live tree do not reach the snapshot.
    tree->find_leaf({1, 1, 1})->building.record_irradiance({0.5f, 0.5f}, 1.0f, 1000.0f);
    refine_sd_tree(*tree, 15, 0.01f, -1);
    EXPECT_EQ(s->get_leaf_centers().size(), 4u);
    EXPECT_FLOAT_EQ(s->get_leaf_weight(0), 40.0f);
    EXPECT_GT(sd_snapshot(tree)->get_leaf_centers().size(), 4u);
}

TEST(GuidingObjects, IsSameHoldsWithinOneSnapshotOnly)
{
    auto tree = split_tree();
    const auto a = sd_snapshot(tree);
    const auto b = sd_snapshot(tree);
    EXPECT_TRUE(a->get_d_tree(2)->is_same(a->get_d_tree(2)));
    EXPECT_FALSE(a->get_d_tree(2)->is_same(a->get_d_tree(1)));
    // Identity is only checked within one snapshot, so the same leaf index from two snapshots of
    // one tree does not match.
    EXPECT_FALSE(a->get_d_tree(2)->is_same(b->get_d_tree(2)));
    EXPECT_FALSE(a->get_d_tree(2)->is_same(plexo::iptr<vorta::i_d_tree_t>()));

    // A leaf view keeps its snapshot alive after the snapshot object is gone.
    plexo::iptr<vorta::i_d_tree_t> leaf;
    {
        const auto c = sd_snapshot(tree);
        leaf = c->get_d_tree(0);
    }
    // Dropping the live tree as well proves the leaf view reads its own copy of the data.
    tree.reset();
    EXPECT_GT(leaf->get_weight(), 0.0f);
    EXPECT_EQ(leaf->get_sampling_fraction(), 0.5f);
}

TEST(GuidingObjects, ImageSizeFollowsTheSamplingDepth)
{
    struct Case {
        int depth;
        float threshold;
        std::ptrdiff_t side;
    };
    // Each depth quadruples the side, 1, 4, 16, 64, up to a limit of 128 that depth 5 also
    // reaches.
    const Case cases[] = {{0, 0.01f, 1}, {1, 0.01f, 4}, {2, 0.01f, 16}, {3, 0.01f, 64}, {4, 0.01f, 128}, {5, 0.0f, 128}};
    for (const auto& c : cases) {
        const auto image = image_of_depth(c.depth, c.threshold);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->dimensions().x, c.side) << c.depth;
        EXPECT_EQ(image->dimensions().y, c.side) << c.depth;
        EXPECT_EQ(image->index(), std::size_t(gilext::rgb8_index));
    }
}

TEST(GuidingObjects, ImageShowsWhereTheLightComesFrom)
{
    // All energy around +z (u near 1) at azimuth ¾ turn (v near 0.75).
    d_tree_wrapper_t w;
    d_tree_t empty;
    // Records go into the building tree and build() then moves them into the sampling tree, which
    // the image is drawn from.
    w.building.reset(empty, 20, 0.01f);
    for (int i = 0; i < 100; ++i)
        w.building.record_irradiance({0.6f, 0.78f}, 1.0f, 1.0f);
    w.build();
    ASSERT_EQ(w.sampling.max_depth(), 4);

    const auto image = render_d_tree_image(w);
    const auto view = boost::gil::const_view(boost::variant2::get<gilext::rgb8_image_t>(*image));
    const gilext::rgb8_pixel_t blue(0, 0, 255), red(255, 0, 0);
    int lit = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Blue is the ramp colour for zero and below, so only pixels carrying energy are
            // counted.
            if (view(x, y) == blue)
                continue;
            ++lit;
            // Polar angle on the +z side of the equator: right half; azimuth: rows near ¾.
            EXPECT_GE(x, 64) << x << "," << y;
            // (the splat covered the depth-4 cells v ∈ [0.6875, 0.8125))
            EXPECT_GE(y, 87) << x << "," << y;
            EXPECT_LE(y, 104) << x << "," << y;
        }
    EXPECT_GT(lit, 4);
}

TEST(GuidingObjects, ColourRampRunsFromBlueToRed)
{
    struct Case {
        float x;
        gilext::rgb8_pixel_t colour;
    };
    // These cases imply a ramp level l = tanh(0.01·x), so dividing atanh(l) by 0.01 picks the
    // input for a chosen level.
    const float third = std::atanh(1.0f / 3.0f) / 0.01f;  // l = 1/3: exactly green
    const float half = std::atanh(0.5f) / 0.01f;          // l = ½: halfway green → yellow
    const Case cases[] = {
        {0.0f, {0, 0, 255}},
        {-5.0f, {0, 0, 255}},
        {third + 0.01f, {0, 254, 0}},
        {half, {127, 255, 0}},
        {1e6f, {255, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto p = d_tree_image_colour(c.x);
        EXPECT_NEAR(int(p[0]), int(c.colour[0]), 1) << c.x;
        EXPECT_NEAR(int(p[1]), int(c.colour[1]), 1) << c.x;
        EXPECT_NEAR(int(p[2]), int(c.colour[2]), 1) << c.x;
    }
}

TEST(GuidingObjects, CTreeSnapshotListsLeafCentres)
{
    auto tree = std::make_shared<c_tree_t>(scene);
    for (int i = 0; i < 10; ++i)
        tree->count_hit({1, 1, 1});
    // Ten hits at one point split the root along x and then y, giving the same four centres as the
    // SD-tree split.
    tree->refine(0.4f, -1);  // x, then y: four leaves
    plexo::iptr<vorta::i_object_t> object;
    ASSERT_TRUE(get_guiding_object(vorta::params::_c_tree_, nullptr, tree, object));
    const auto c = plexo::iptr<vorta::i_c_tree_t>::query(object, vorta::iid_c_tree);
    ASSERT_TRUE(c);
    const float lo = 2.25f, hi = 7.75f;
    const std::vector<vorta::math::vec<float, 3>> expected = {
        {lo, lo, 5.0f}, {lo, hi, 5.0f}, {hi, lo, 5.0f}, {hi, hi, 5.0f}};
    EXPECT_EQ(c->get_points(), expected);

    // Refining the live C tree afterwards does not change the point list the snapshot already
    // holds.
    tree->refine(0.01f, -1);
    EXPECT_EQ(c->get_points().size(), 4u);
}
