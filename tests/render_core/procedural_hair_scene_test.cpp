// Procedural hair made by the scene cache: its images come from files through the cache's
// image loading, and the built group's geometry is the grown hair.

#include "scene_cache_support.h"

#include "shapes/i_rtc_geometry.h"
#include "shapes/procedural_hair.h"

#include <gtest/gtest.h>

using namespace scene_cache_support;

namespace {

class procedural_hair_scene_test : public cache_test {
protected:
    // A graph of one w × h plane at the origin for the hair to grow on.
    static plexo::iptr<plexo::i_unknown_t> plane_surfaces(float w, float h)
    {
        auto surfaces = scenix::create_scenix();
        auto group = scenix::create_transform_path_node(surfaces, {}, {{sp::_name_, std::string("g")}}, {}, 1, 0, 0);
        surfaces->add_path_nodes({group});
        surfaces->add_path_nodes(
            {scenix::create_plane_path_node(surfaces, group->get_path(), {{sp::_width_, w}, {sp::_height_, h}}, {})});
        return surfaces;
    }

    // The cache's procedural hair of `node` after the group over it was built.
    const procedural_hair_t& built(const plexo::iptr<scenix::i_geometry_t>& node)
    {
        plexo::iptr<i_shape_group_t> group;
        testing::internal::CaptureStdout();
        cache->get_shape_group(group, {shape_key_t{1.0f, nullptr, node}}, {node}, {nullptr}, {1.0f});
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(group);
        cache->get_procedural_hair(m_shape, node, {});
        return static_cast<const procedural_hair_t&>(*m_shape);
    }

    plexo::iptr<i_shape_t> m_shape;
};

TEST_F(procedural_hair_scene_test, a_density_file_keeps_roots_only_where_it_is_white)
{
    // Columns 0..3 black, 4..7 white.
    write_gray_png(folder / "density.png", 8, 1, [](int x, int) { return x < 4 ? 0 : 255; });
    const auto node = scenix::create_procedural_hair(plexo::make_uany_map({
        {sp::_surfaces_, plane_surfaces(2, 2)},
        {sp::_hair_count_, 1000},
        {sp::_hair_density_, any_map{{sp::_file_path_, plexo::ustring("density.png")}}},
    }));
    const auto& hair = built(node);
    ASSERT_GT(hair.roots().size(), 300u);
    ASSERT_LT(hair.roots().size(), 700u);
    for (const hair_root_t& r : hair.roots())
        EXPECT_GT(r.uv[0], 3.0f / 7.0f);
    EXPECT_NE(plexo::iptr<i_rtc_geometry_t>::query(m_shape, iid_rtc_geometry)->get_geometry(), nullptr);
    EXPECT_EQ(impl().image_count(), 1u);
}

TEST_F(procedural_hair_scene_test, a_missing_file_leaves_the_hair_without_images)
{
    const auto node = scenix::create_procedural_hair(plexo::make_uany_map({
        {sp::_surfaces_, plane_surfaces(2, 2)},
        {sp::_hair_count_, 200},
        {sp::_hair_density_, any_map{{sp::_file_path_, plexo::ustring("nowhere.png")}}},
        {sp::_hair_length_scale_, any_map{}},
    }));
    const auto& hair = built(node);
    EXPECT_EQ(hair.roots().size(), 200u);
    EXPECT_EQ(hair.curve_arrays().curve_uvs.size(), 200u);
}

} // namespace
