/*
 * Tests add_model_to_scene. A readable model adds one root child per call, named after the file
 * stem with "-1" on a repeat, plus the asset's own nodes. A missing or unreadable file, or a null
 * graph, returns false and adds nothing. A progress callback that returns false cancels and fills
 * the reason. A named pipe as the material side file does not stall the import.
 */
#include "app/core/assets/model_placement.h"

#include "app/core/core_test_support.h"

#include "scenix/path_index.h"

#include <sys/stat.h>

#include <chrono>

namespace {

// Collects the names of nodes whose path has one element, that is, direct children of the root.
// Using a set makes the comparison ignore order.
std::set<std::string> root_children(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    std::set<std::string> names;
    for (const auto& node : *graph->get_path_nodes())
        if (node->get_path().size() == 1)
            names.insert(node->get_path().front().string());
    return names;
}

TEST(model_placement, a_model_joins_the_root_once_per_import_under_its_file_name)
{
    core_test::temp_folder_t t;
    core_test::write_text(t / "m" / "panel.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const auto graph = scenix::create_scenix();
    graph->init();

    EXPECT_TRUE(app::add_model_to_scene(graph, t / "m" / "panel.obj", {}));
    EXPECT_TRUE(app::add_model_to_scene(graph, t / "m" / "panel.obj", {}));
    // The second import of the same file does not collide with the first; it is placed as
    // "panel-1".
    EXPECT_EQ(root_children(graph), (std::set<std::string>{"panel", "panel-1"}));
    EXPECT_GT(graph->get_path_nodes()->size(), 2u) << "the asset's own nodes come along";
}

TEST(model_placement, an_unreadable_model_changes_nothing)
{
    core_test::temp_folder_t t;
    core_test::write_text(t / "broken.obj", "this is no model\n");
    const auto graph = scenix::create_scenix();
    graph->init();
    // Neither the missing file nor the broken one adds nodes; the graph stays empty.
    EXPECT_FALSE(app::add_model_to_scene(graph, t / "missing.obj", {}));
    EXPECT_FALSE(app::add_model_to_scene(graph, t / "broken.obj", {}));
    EXPECT_TRUE(graph->get_path_nodes()->empty());
    EXPECT_FALSE(app::add_model_to_scene(nullptr, t / "broken.obj", {}));
}

TEST(model_placement, a_cancel_adds_nothing_and_a_named_pipe_as_side_file_does_not_block)
{
    core_test::temp_folder_t t;
    core_test::write_text(t / "panel.obj", "mtllib pipe.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const auto graph = scenix::create_scenix();
    graph->init();
    std::string reason;
    // The callback refuses at its first call. The reason out-parameter then holds the importer's
    // cancel line.
    EXPECT_FALSE(app::add_model_to_scene(graph, t / "panel.obj", [](float, const std::string&) { return false; }, &reason));
    EXPECT_NE(reason.find("could not be imported: cancelled"), std::string::npos) << reason;
    EXPECT_TRUE(graph->get_path_nodes()->empty());

    // A material file that is a named pipe nobody writes: the reader is refused it instead
    // of waiting for a writer, and the model reads without it.
    ASSERT_EQ(::mkfifo((t / "pipe.mtl").c_str(), 0600), 0);
    // The ten-second bound turns a read that blocks on the pipe into a failure instead of a hung
    // test.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(app::add_model_to_scene(graph, t / "panel.obj", [](float, const std::string&) { return true; }, &reason)) << reason;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
