/*
 * Tests with_render_quality and with_render_resolution. Each returns a changed copy of the
 * document settings, or nothing when the dialog is cancelled or the chosen value equals the stored
 * one. Both write into the renderer submap, which renderer_of reads back. When the settings lack
 * that submap, the functions add it.
 */
#include "app/core/render/renderer_settings_change.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"

#include "render_api/params.h"
#include "scenix/params.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

namespace {

using app::document_key::renderer;
namespace vp = vorta::params;

const plexo::any_map& renderer_of(const plexo::any_map& settings)
{
    // Throws when there is no renderer entry or it holds no map.
    return boost::any_cast<const plexo::any_map&>(settings.at(renderer));
}

TEST(RendererSettingsChange, CancelOrTheCurrentValueChangesNothing)
{
    plexo::any_map settings = app::make_default_document_settings();
    EXPECT_FALSE(app::with_render_quality(settings, std::nullopt));
    EXPECT_FALSE(app::with_render_resolution(settings, std::nullopt));
    // A new document stores 1920 × 1080, so choosing it again is no change.
    EXPECT_FALSE(app::with_render_resolution(settings, app::size2_t{1920, 1080})) << "the default resolution";

    // The first quality of 64 is stored as a change, so the optional holds settings; the second 64
    // then matches.
    settings = *app::with_render_quality(settings, 64);
    EXPECT_FALSE(app::with_render_quality(settings, 64));
    EXPECT_FALSE(app::with_render_quality({}, std::nullopt)) << "a cancel adds no empty renderer entry";
}

TEST(RendererSettingsChange, NewValueReplacesOnlyItsEntry)
{
    const plexo::any_map settings = app::make_default_document_settings();
    const auto changed = app::with_render_resolution(settings, app::size2_t{1000, 500});
    ASSERT_TRUE(changed);
    EXPECT_EQ(boost::any_cast<app::size2_t>(renderer_of(*changed).at(vp::_resolution_)), (app::size2_t{1000, 500}));
    // Equal sizes show that only the resolution entry was replaced. The renderer type entry stays,
    // as the next line checks.
    EXPECT_EQ(renderer_of(*changed).size(), renderer_of(settings).size());
    EXPECT_EQ(boost::any_cast<plexo::ustring>(renderer_of(*changed).at(scenix::params::_type_)), vp::_gi_renderer_);
    EXPECT_EQ(changed->size(), settings.size());

    const auto quality = app::with_render_quality({}, 16);
    ASSERT_TRUE(quality) << "settings without a renderer entry get one";
    EXPECT_EQ(boost::any_cast<int>(renderer_of(*quality).at(vp::_quality_)), 16);

    // A value of another type is replaced, not compared.
    plexo::any_map odd{{renderer, plexo::any_map{{vp::_quality_, 16.0f}}}};
    // The stored float 16.0f and the chosen int 16 differ by type, so this counts as a change.
    EXPECT_TRUE(app::with_render_quality(odd, 16));
}

} // namespace
