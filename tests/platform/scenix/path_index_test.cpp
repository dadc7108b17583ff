/*
 * Checks that path_index_t sorts path nodes by comparing paths element by element, so every node
 * comes right after its parent and each subtree forms one unbroken run. It also checks lookups by
 * exact path, by direct children and by subtree. The fixture makes nine nodes through a scenix
 * graph, shuffles their order and builds the index from them in SetUp, so every TEST_F reads the
 * same index. Free helpers for prefixes, parents, any-vector conversion and base folders are
 * tested on their own, without the fixture.
 */
#include "scenix/path_index.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using scenix::path_t;

// Builds a path_t with one element per string, in the given order; an empty list gives an empty
// path.
path_t P(std::initializer_list<const char*> names)
{
    path_t p;
    for (const char* n : names)
        p.emplace_back(n);
    return p;
}

// Turns nodes into their path texts such as "/a/x", keeping their order, so a range can be
// compared with a list of strings.
std::vector<std::string> texts(std::span<const scenix::path_node_ptr> nodes)
{
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.push_back(scenix::to_string(n->get_path()));
    return out;
}

// Names chosen so that plain string order would interleave subtrees: "a" < "a b" < "a/x"
// as texts, and "ab" sorts between "a"'s children and "b".
class path_index_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph = scenix::create_scenix();
        std::vector<path_t> paths = {P({"a"}),      P({"a", "x"}), P({"a", "x", "1"}), P({"a", "y"}), P({"a b"}),
                                     P({"a b", "x"}), P({"ab"}),    P({"b"}),           P({"a", "x", "0"})};
        // The fixed seed gives the same shuffled order on every run, and that order differs from
        // sorted order, so the index has to do its own sorting.
        std::shuffle(paths.begin(), paths.end(), std::mt19937(7));
        std::vector<scenix::path_node_ptr> nodes;
        for (const auto& p : paths)
            nodes.push_back(graph->make_path_node(p, scenix::create_group_node(nullptr)));
        index = scenix::path_index_t(nodes);
    }

    // Keeps the graph that made the nodes for as long as the fixture lives.
    plexo::iptr<scenix::i_scenix_t> graph;
    scenix::path_index_t index;
};

TEST_F(path_index_test, orders_by_name_with_parents_first)
{
    // As plain text, "/a b" would sort before "/a/x" because a space comes before '/'. Sorting by
    // element puts all of "/a"'s subtree first, then "a b", then "ab".
    EXPECT_EQ(texts({index.begin(), index.end()}),
              (std::vector<std::string>{"/a", "/a/x", "/a/x/0", "/a/x/1", "/a/y", "/a b", "/a b/x", "/ab", "/b"}));
}

TEST_F(path_index_test, subtree_is_one_contiguous_range)
{
    struct case_t {
        path_t root;
        std::vector<std::string> expected;
    };
    const case_t cases[] = {
        {P({"a"}), {"/a", "/a/x", "/a/x/0", "/a/x/1", "/a/y"}},
        {P({"a", "x"}), {"/a/x", "/a/x/0", "/a/x/1"}},
        {P({"a b"}), {"/a b", "/a b/x"}},
        {P({"b"}), {"/b"}},
        {P({"c"}), {}},
        {P({"a", "z"}), {}},
        {{}, {"/a", "/a/x", "/a/x/0", "/a/x/1", "/a/y", "/a b", "/a b/x", "/ab", "/b"}},
    };
    for (const auto& c : cases) {
        // For a path that is not in the index ("c", "a/z") the result is empty. The empty path
        // counts as the root and returns every node.
        const auto range = index.subtree(c.root);
        EXPECT_EQ(texts(range), c.expected) << scenix::to_string(c.root);
        // The range lies inside the index, in one piece.
        if (!range.empty()) {
            // Finds where the range's first node sits in the whole index, then checks that the
            // rest of the range follows it in order, so the subtree is one unbroken slice.
            const auto first = std::find(index.begin(), index.end(), range.front());
            EXPECT_TRUE(std::equal(range.begin(), range.end(), first));
        }
    }
}

TEST_F(path_index_test, find_and_children)
{
    // Asserted first so that the next line never dereferences a null result.
    ASSERT_TRUE(index.find(P({"a", "x", "1"})));
    EXPECT_EQ(index.find(P({"a", "x", "1"}))->get_path(), P({"a", "x", "1"}));
    EXPECT_FALSE(index.find(P({"a", "x", "2"})));
    // find matches exact paths only: neither a missing sibling nor a path below an existing node
    // is found.
    EXPECT_FALSE(index.find(P({"a", "x", "1", "deeper"})));
    EXPECT_EQ(texts(index.children(P({"a"}))), (std::vector<std::string>{"/a/x", "/a/y"}));
    // The children of the empty path are the top-level nodes, in the same order as the index.
    EXPECT_EQ(texts(index.children({})), (std::vector<std::string>{"/a", "/a b", "/ab", "/b"}));
    // A leaf has no children, so the result is empty.
    EXPECT_TRUE(index.children(P({"b"})).empty());
}

TEST(path_helpers, prefix_parent_and_any_vector_round_trip)
{
    EXPECT_TRUE(scenix::is_prefix(P({"a"}), P({"a", "b"})));
    EXPECT_TRUE(scenix::is_prefix(P({"a"}), P({"a"})));
    EXPECT_FALSE(scenix::is_prefix(P({"a", "b"}), P({"a"})));
    // Elements are compared whole, so "ab" is not a prefix of a/b.
    EXPECT_FALSE(scenix::is_prefix(P({"ab"}), P({"a", "b"})));
    EXPECT_TRUE(scenix::is_child(P({"a"}), P({"a", "b"})));
    // is_child is true only for a direct child, exactly one element deeper.
    EXPECT_FALSE(scenix::is_child(P({"a"}), P({"a", "b", "c"})));
    EXPECT_EQ(scenix::parent_path(P({"a", "b"})), P({"a"}));
    // The parent of an empty path is again empty.
    EXPECT_EQ(scenix::parent_path({}), path_t{});

    const path_t p = P({"Perspective Transform", "Perspective"});
    // A name containing a space survives the round trip through a vector of boost::any.
    EXPECT_EQ(scenix::any_vector_to_path(scenix::path_to_any_vector(p)), p);
    // Each element must hold the library's ustring; a std::string element throws bad_any_cast and
    // is not converted.
    EXPECT_THROW(scenix::any_vector_to_path({boost::any(std::string("not a ustring"))}), boost::bad_any_cast);
}

TEST(path_helpers, base_path_finds_the_enclosing_folder)
{
    // One folder is written with a trailing slash, to show that the match returns the folder as it
    // is spelled in the set.
    const std::set<std::filesystem::path> folders = {"/lib/std", "/lib/user/"};
    EXPECT_EQ(scenix::base_path("/lib/std/mat/glass.lxm", folders), std::filesystem::path("/lib/std"));
    EXPECT_EQ(scenix::base_path("/lib/user/x", folders), std::filesystem::path("/lib/user/"));
    EXPECT_EQ(scenix::base_path("/lib/std", folders), std::filesystem::path("/lib/std"));
    // "/lib/standard" begins with the same characters as "/lib/std" but not with the same element,
    // so there is no match and the result is an empty path.
    EXPECT_EQ(scenix::base_path("/lib/standard/x", folders), std::filesystem::path());
    // A path that leaves the folder through ".." gets no base.
    EXPECT_EQ(scenix::base_path("/lib/std/../other/x", folders), std::filesystem::path());
}

} // namespace
