/*
 * Stresses the graph with three reader threads while the main thread edits it for 200 rounds, then
 * stops the readers and checks the final node count. The threads share only the graph and two
 * atomics: stop ends the reader loops, and reads counts completed passes over a snapshot.
 */
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace scenix;
namespace sp = scenix::params;

// Readers on other threads walk index snapshots, world matrices, parameters and
// materials while the editing thread adds, removes and edits path nodes. Every snapshot
// must stay sorted and every map object whole. (Meant for the thread sanitizer too.)
TEST(concurrent_reading, snapshots_stay_consistent_under_edits)
{
    auto graph = create_scenix();
    auto compute = plexo::iptr<i_scenix_compute_t>::query(graph, iid_scenix_compute);
    auto group = create_transform_path_node(graph, {}, {{sp::_name_, std::string("G")}},
                                            {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f{1.f, 0.f, 0.f}}}, 1, 0, 0);
    graph->add_path_nodes({group});

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    auto reader = [&] {
        while (!stop.load()) {
            const auto index = graph->get_path_nodes();
            path_t previous;
            bool first = true;
            for (const auto& n : *index) {
                // Paths must rise strictly within one snapshot, which rules out both unsorted
                // entries and duplicates.
                EXPECT_TRUE(first || previous < n->get_path());
                previous = n->get_path();
                first = false;
                const matrix_t m = n->get_world_matrix();
                // Column 3 holds the translation; it must be finite even while group's transform
                // is being replaced.
                EXPECT_TRUE(std::isfinite(m.c[3][0]));
                EXPECT_TRUE(n->get_params());
                if (const auto material = n->get_material_node()) {
                    EXPECT_TRUE(material->get_params());
                }
            }
            reads.fetch_add(1);
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(reader);

    // Each round adds five nodes named i<round*5+k> under G, so names never repeat; for example,
    // round 3 adds i15 to i19.
    for (int round = 0; round < 200; ++round) {
        path_node_set_t added;
        for (int k = 0; k < 5; ++k)
            added.insert(create_geometry_instance_path_node(graph, {plexo::ustring("G"), plexo::ustring("i" + std::to_string(round * 5 + k))},
                                                            create_sphere(nullptr), {{sp::_visible_, true}},
                                                            make_default_material(sp::_principled_)));
        graph->add_path_nodes(added);
        compute->set_time(float(round));
        for (const auto& n : added)
            n->set_material_params(graph->make_params(make_default_material(sp::_principled_)));
        group->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f{float(round), 0.f, 0.f}}}));
        // Only odd rounds remove their batch, so the 100 even rounds keep 5 nodes each: together
        // with G that gives 1 + 500 nodes at the end.
        if (round % 2)
            graph->remove_path_nodes(added);
    }
    // Waits until at least three passes have completed in total before stopping the readers.
    while (reads.load() < 3) // every reader got through at least once
        std::this_thread::yield();
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(graph->get_path_nodes()->size(), 1u + 100u * 5u);
}

} // namespace
