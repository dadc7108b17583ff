/*
 * Pins the text held by each renderer and render-setting name in vorta::params, and checks that no
 * two names are equal. The rows expect _normal_renderer_ to hold "studio renderer" and
 * _studio_renderer_ to hold "normal renderer", as the test's name states.
 */
#include "render_api/params.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RenderParams, NamesHoldTheirTextsWithTheTwoRendererTextsCrossed)
{
    const std::pair<const plexo::ustring*, const char*> rows[] = {
        {&vorta::params::_gi_renderer_, "gi renderer"},
        {&vorta::params::_albedo_renderer_, "albedo renderer"},
        {&vorta::params::_normal_renderer_, "studio renderer"},
        {&vorta::params::_studio_renderer_, "normal renderer"},
        {&vorta::params::_dl_renderer_, "dl renderer"},
        {&vorta::params::_depth_renderer_, "depth renderer"},
        {&vorta::params::_resolution_, "resolution"},
        {&vorta::params::_quality_, "quality"},
        {&vorta::params::_shutter_open_, "shutter open"},
        {&vorta::params::_shutter_close_, "shutter close"},
        {&vorta::params::_clamping_, "clamping"},
        {&vorta::params::_light_bvh_, "light bvh"},
        {&vorta::params::_sd_tree_, "sd tree"},
        {&vorta::params::_c_tree_, "c tree"},
    };
    // Collecting the names in a set and comparing its size with the 14 rows proves that every name
    // is distinct.
    std::set<plexo::ustring> distinct;
    for (const auto& [name, text] : rows) {
        EXPECT_EQ(*name, plexo::ustring(text)) << text;
        distinct.insert(*name);
    }
    EXPECT_EQ(distinct.size(), std::size(rows));
}

} // namespace
