// The scene's image-level query runs on the program's thread while the scene updates on
// another: the image tables they share must stay consistent (run under ThreadSanitizer).

#include "scene_cache_support.h"

#include "render_api/i_scene.h"

#include <atomic>
#include <thread>

using namespace scene_cache_support;

namespace {

class image_query_test : public cache_test {};

TEST_F(image_query_test, levels_can_be_read_while_the_scene_updates_and_prunes)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        write_gray_png(folder / name, 16, 16, [](int x, int y) { return 8 * (x ^ y); });
    const auto texture = [](const char* name) {
        return any_map{{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring(name)}};
    };
    auto group = add_group("Group");
    auto box = add_child(group, "Box", scene_fixture::make_mesh(scene_fixture::cube(0, 1)), {},
                         {{sp::_front_, any_map{{sp::_basecolor_, texture("a.png")}}}});
    make_scene();
    update();

    std::atomic<bool> done{false};
    std::atomic<int> empty{0};
    std::thread reader([&] {
        const any_map query{{sp::_file_path_, plexo::ustring("c.png")}};
        while (!done)
            if (public_scene->get_image_levels(query, nullptr).size() != 5)
                ++empty;
    });
    for (int i = 0; i < 40; ++i) {
        // Switching the texture makes the update load one image and prune the other.
        const any_map side{{sp::_basecolor_, texture(i % 2 ? "a.png" : "b.png")}};
        box->set_material_params(graph->make_params({{sp::_front_, side}}));
        update();
    }
    done = true;
    reader.join();
    EXPECT_EQ(empty.load(), 0) << "every query saw the full mip chain";
    EXPECT_EQ(public_scene->get_image_levels({{sp::_file_path_, plexo::ustring("c.png")}}, nullptr).size(), 5u);
}

} // namespace
