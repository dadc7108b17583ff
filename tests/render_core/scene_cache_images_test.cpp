// Images in the scene cache: embedded JPEG data, asset images and files, the image and
// normal-map tables, and the scene's image-level query over them.

#include "scene_cache_support.h"

#include "render_api/i_scene.h"
#include "scenix/jpeg.h"

#include <numeric>

using namespace scene_cache_support;

namespace {

// A JPEG of w x h pixels of `channels` channels, every byte `value`.
scenix::blob_t jpeg_of(int w, int h, int channels, std::uint8_t value)
{
    // Every pixel holds the same value, so even after lossy compression at quality 95 the decoded
    // bytes stay close to it.
    const std::vector<std::uint8_t> pixels(std::size_t(w * h * channels), value);
    return scenix::jpeg_compress({w, h}, channels, pixels.data(), 95);
}

// index is the alternative of the image variant that was built, which tells its pixel type; width
// and height are the decoded size.
struct decoded_shape {
    std::size_t index;
    std::ptrdiff_t width, height;
};

decoded_shape shape_of(const gilext::any_tiled_image_t& image)
{
    return {image.index(), image.width(), image.height()};
}

class images_test : public cache_test {
protected:
    // Turns the cache's output parameter into a return value. A null owner means no asset node to
    // look the image up in.
    boost::shared_ptr<gilext::any_tiled_image_t> create(const any_map& image, const owner_node_t& owner = nullptr)
    {
        boost::shared_ptr<gilext::any_tiled_image_t> out;
        cache->create_image(out, owner, image);
        return out;
    }
};

TEST_F(images_test, embedded_jpeg_data_wins_over_the_file_and_keeps_its_channels)
{
    // The 2 × 2 file exists, so a 24 × 8 result can only come from the embedded data.
    write_gray_png(folder / "file.png", 2, 2, [](int, int) { return 0; });
    struct data_case {
        const char* name;
        int channels;
        std::size_t index;
    };
    // One channel must give a gray8 image and three channels an rgb8 image.
    for (const auto& c : {data_case{"gray", 1, gilext::gray8_index}, data_case{"colour", 3, gilext::rgb8_index}}) {
        SCOPED_TRACE(c.name);
        const auto image =
            create({{sp::_file_path_, plexo::ustring("file.png")}, {sp::_data_, jpeg_of(24, 8, c.channels, 200)}});
        ASSERT_TRUE(image);
        const auto s = shape_of(*image);
        EXPECT_EQ(s.index, c.index);
        EXPECT_EQ(s.width, 24) << "the embedded picture, not the 2 x 2 file";
        EXPECT_EQ(s.height, 8);
    }
    const auto grey = create({{sp::_file_path_, plexo::ustring("x")}, {sp::_data_, jpeg_of(17, 3, 1, 200)}});
    // boost::variant2::get throws if the image is not gray8. The tolerance of 2 allows for JPEG
    // loss.
    const auto v = boost::gil::const_view(boost::variant2::get<gilext::tiled_image_of<gilext::gray8_pixel_t>>(*grey));
    EXPECT_NEAR(int(v(16, 2)[0]), 200, 2) << "the last pixel of a partial tile";
}

TEST_F(images_test, broken_embedded_data_is_an_error_and_a_texture_falls_back)
{
    // Cutting the data in half leaves a JPEG that cannot be decoded.
    auto truncated = jpeg_of(32, 32, 3, 90);
    truncated.resize(truncated.size() / 2);
    const any_map broken{
        {sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("embedded")}, {sp::_data_, truncated}};
    EXPECT_THROW(create(broken), std::runtime_error);
    // Empty embedded data is refused too, rather than falling back to the file.
    EXPECT_THROW(create({{sp::_file_path_, plexo::ustring("e")}, {sp::_data_, scenix::blob_t{}}}), std::runtime_error);

    // When the texture cannot be built, the base colour becomes a constant 0.7 in every spectral
    // lane.
    const auto material = front_material({{sp::_basecolor_, broken}});
    EXPECT_EQ(lanes(spectrum_at_centre(front_surface(*material).params().basecolor)),
              (std::array<float, 4>{0.7f, 0.7f, 0.7f, 0.7f}));
    EXPECT_EQ(impl().image_count(), 0u) << "a failed build caches nothing";
}

TEST_F(images_test, decoded_pixels_of_any_channel_count_are_read_by_their_stride)
{
    // Four channels: each pixel's first three become the colour.
    scenix::jpeg_image_t four{{3, 2}, 4, {}};
    // Pixel i holds 10i, 10i+1, 10i+2, 255. Pixel (2, 1) is i = 5, giving 50, 51, 52, and pixel
    // (0, 1) is i = 3, giving 30, 31, 32. The fourth byte is dropped.
    for (int i = 0; i < 6; ++i)
        for (std::uint8_t b : {10 * i, 10 * i + 1, 10 * i + 2, 255})
            four.pixels.push_back(b);
    const auto rgb = tiled_image_of_decoded(four);
    ASSERT_EQ(rgb->index(), std::size_t(gilext::rgb8_index));
    const auto v = boost::gil::const_view(boost::variant2::get<gilext::tiled_image_of<gilext::rgb8_pixel_t>>(*rgb));
    EXPECT_EQ(v(2, 1), gilext::rgb8_pixel_t(50, 51, 52));
    EXPECT_EQ(v(0, 1), gilext::rgb8_pixel_t(30, 31, 32));

    // Two channels: the first is the grey.
    scenix::jpeg_image_t two{{2, 1}, 2, {7, 99, 8, 99}};
    const auto gray = tiled_image_of_decoded(two);
    const auto g = boost::gil::const_view(boost::variant2::get<gilext::tiled_image_of<gilext::gray8_pixel_t>>(*gray));
    // Pixel (1, 0) starts at byte 2, which holds 8. The 99 in the second channel is skipped.
    EXPECT_EQ(int(g(1, 0)[0]), 8);

    // Sizes that do not match the pixels are refused, never read past the buffer.
    EXPECT_THROW(tiled_image_of_decoded({{3, 2}, 4, std::vector<std::uint8_t>(23)}), std::runtime_error);
    // A zero width is refused, as is a zero channel count on the next line.
    EXPECT_THROW(tiled_image_of_decoded({{0, 2}, 1, {}}), std::runtime_error);
    EXPECT_THROW(tiled_image_of_decoded({{2, 2}, 0, {}}), std::runtime_error);
}

TEST_F(images_test, an_asset_node_supplies_its_embedded_image)
{
    // The asset maps the name wood.jpg to an item holding a 5 × 4 JPEG. The geometry instance made
    // with that asset becomes the owner.
    const auto item = scenix::create_item_node(plexo::make_uany_map(
        {{sp::_file_name_, plexo::ustring("wood.jpg")}, {sp::_data_, jpeg_of(5, 4, 3, 120)}}));
    const auto asset = scenix::create_asset(plexo::make_uany_map({}), {}, {{plexo::ustring("wood.jpg"), item}}, false);
    const auto mesh = scene_fixture::make_mesh(scene_fixture::cube(0, 1));
    const owner_node_t owner = scenix::create_geometry_instance_node(nullptr, mesh, nullptr, asset);

    // No file exists at textures/wood.jpg. The file name finds the asset's item instead, so the
    // width is the item's 5.
    const auto image = create(
        {{sp::_file_path_, plexo::ustring("textures/wood.jpg")}, {sp::_file_name_, plexo::ustring("wood.jpg")}}, owner);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 5);
    // A picture the asset does not hold (a texture file beside an imported model) is read
    // from its file.
    write_gray_png(folder / "own.png", 3, 2, [](int x, int y) { return 40 * (x + y); });
    const auto own = create({{sp::_file_path_, plexo::ustring((folder / "own.png").string())}}, owner);
    ASSERT_TRUE(own) << "an asset's node reads a file it names without an item name";
    EXPECT_EQ(own->width(), 3);
    EXPECT_THROW(create({}), plexo::key_not_found) << "every image needs its path";
}

TEST_F(images_test, one_path_gives_one_image_and_a_missing_file_is_reported)
{
    write_gray_png(folder / "a.png", 4, 4, [](int x, int y) { return 16 * (x + y); });
    const any_map a{{sp::_file_path_, plexo::ustring("a.png")}};
    plexo::iptr<i_image_t> first, second, normals;
    // Asking twice for the same path gives the same cached image.
    cache->get_image(first, nullptr, a);
    cache->get_image(second, nullptr, a);
    EXPECT_EQ(first, second);
    // A 4 × 4 picture halves down to 1 × 1, giving three levels.
    ASSERT_EQ(first->get_levels().size(), 3u) << "4 x 4, 2 x 2, 1 x 1";
    cache->get_bump_image(normals, nullptr, a);
    EXPECT_NE(normals, first) << "the normal map of the same path is cached apart";
    // The normal map is RGB even though the file is gray.
    EXPECT_EQ(normals->get_levels()[0]->index(), std::size_t(gilext::rgb8_index));
    EXPECT_EQ(impl().image_count(), 2u);
    // The memory total is the sum over both cached entries.
    EXPECT_EQ(cache->image_memory(), std::uint64_t(first->get_memory_size() + normals->get_memory_size()));

    const any_map missing{{sp::_file_path_, plexo::ustring("gone.png")}};
    // A missing file is not cached as a failure: each attempt searches again, prints again and
    // throws again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ::testing::internal::CaptureStdout();
        plexo::iptr<i_image_t> none;
        try {
            cache->get_image(none, nullptr, missing);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot create image: gone.png");
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Cannot find image: " + (folder / "gone.png").string() + "\n");
    }

    // Released by everyone else, both are pruned.
    first = second = normals = nullptr;
    // Pruning drops the entries no one else holds, which leaves both the count and the memory at
    // zero.
    cache->prune();
    EXPECT_EQ(impl().image_count(), 0u);
    EXPECT_EQ(cache->image_memory(), 0u);
}

TEST_F(images_test, the_scene_hands_out_the_levels_it_renders)
{
    write_gray_png(folder / "wall.png", 8, 8, [](int x, int) { return 20 * x; });
    write_gray_png(folder / "dot.png", 1, 1, [](int, int) { return 255; });
    const any_map wall{{sp::_type_, sp::_image_texture_}, {sp::_file_path_, plexo::ustring("wall.png")}};
    auto group = add_group("Group");
    add_child(group, "Box", scene_fixture::make_mesh(scene_fixture::cube(0, 1)), {},
              {{sp::_front_, any_map{{sp::_basecolor_, wall}}}});
    make_scene();
    update();

    plexo::iptr<i_image_t> used;
    // The cache hands back the image the update built for the box, so its levels are the very
    // objects the scene returns.
    scene->cache()->get_image(used, nullptr, wall);
    const auto levels = public_scene->get_image_levels(wall, nullptr);
    ASSERT_EQ(levels.size(), used->get_levels().size());
    for (std::size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(levels[i].get(), used->get_levels()[i].get()) << "level " << i;

    // dot.png is not used by any material, yet its single level is still returned.
    const auto dot = public_scene->get_image_levels({{sp::_file_path_, plexo::ustring("dot.png")}}, nullptr);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_EQ(dot[0]->width(), 1);
    // An unknown path gives an empty list, as does an empty query, where the cache's create throws
    // instead.
    EXPECT_TRUE(public_scene->get_image_levels({{sp::_file_path_, plexo::ustring("nothing.png")}}, nullptr).empty());
    EXPECT_TRUE(public_scene->get_image_levels({}, nullptr).empty());
    EXPECT_EQ(public_scene->get_scene_graph(), graph);
}

} // namespace
