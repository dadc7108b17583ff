// The states the render settings page's commands go between: every old state holds the
// value in force, so undo brings it back even where a new document stores none.

#include "app/core/render/render_settings_edit.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/document_settings.h"

#include "render_api/params.h"
#include "scenix/params.h"
#include "scenix/vec.h"

#include "plexo/any_compare.h"

#include <gtest/gtest.h>

namespace {

namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec2i;
using scenix::math::vec3f;

// Equality built from the map ordering: neither map sorts before the other.
bool same(const plexo::any_map& a, const plexo::any_map& b)
{
    return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a);
}

// Reads one key from the renderer submap that app::renderer_settings returns. A missing key or a
// value of another type throws and fails the test.
template <class T>
T renderer_value(const plexo::any_map& settings, const plexo::ustring& key)
{
    return boost::any_cast<T>(app::renderer_settings(settings).at(key));
}

TEST(RendererChoiceChange, TheOldStateHoldsTheValueInForceWhereTheSettingsHoldNone)
{
    const plexo::any_map settings = app::make_default_document_settings();
    // A new document stores no quality, so the 64 passed as the value in force is the only source
    // for the old state.
    ASSERT_FALSE(app::renderer_settings(settings).count(vp::_quality_));
    // Arguments are the settings, the key, the value in force and the chosen value. The chosen
    // value is an optional, and empty means the dialog was cancelled.
    const auto change = app::renderer_choice_change(settings, vp::_quality_, 64, boost::any(1024));
    ASSERT_TRUE(change);
    EXPECT_EQ(renderer_value<int>(change->before, vp::_quality_), 64);
    EXPECT_EQ(renderer_value<int>(change->after, vp::_quality_), 1024);
    // Nothing else of the settings is part of either state: undo lays the old state over
    // whatever the settings hold by then and must not take back a later change.
    const plexo::any_map only_before{{dk::renderer, plexo::any_map{{vp::_quality_, 64}}}};
    const plexo::any_map only_after{{dk::renderer, plexo::any_map{{vp::_quality_, 1024}}}};
    EXPECT_TRUE(same(change->before, only_before));
    EXPECT_TRUE(same(change->after, only_after));
}

TEST(RendererChoiceChange, NothingChangesForTheValueInForceOrACancelledDialog)
{
    plexo::any_map settings = app::make_default_document_settings();
    struct case_t {
        const char* what;
        plexo::ustring key;
        boost::any in_force;
        std::optional<boost::any> chosen;
    };
    // In the first case the stored 1920 × 1080 outranks the in-force 1 × 1, so choosing 1920 ×
    // 1080 is no change. In the second, quality is unstored, so the in-force 64 is compared.
    const case_t cases[] = {
        {"the stored resolution again", vp::_resolution_, vec2i(1, 1), boost::any(vec2i(1920, 1080))},
        {"the renderer's quality, not stored", vp::_quality_, 64, boost::any(64)},
        {"a cancelled dialog", vp::_quality_, 64, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(app::renderer_choice_change(settings, c.key, c.in_force, c.chosen)) << c.what;
    // The stored value wins over the renderer's: it is what undo would lay over.
    const auto change = app::renderer_choice_change(settings, vp::_resolution_, vec2i(1000, 500), boost::any(vec2i(1000, 500)));
    ASSERT_TRUE(change);
    EXPECT_EQ(renderer_value<vec2i>(change->before, vp::_resolution_), vec2i(1920, 1080));
}

TEST(RendererChoiceChange, SettingsWithoutARendererMapGetOne)
{
    // Empty settings, and a renderer entry that holds an int rather than a map, both fall back to
    // the in-force value for the old state.
    for (const plexo::any_map& settings : {plexo::any_map{}, plexo::any_map{{dk::renderer, 5}}}) {
        const auto change = app::renderer_choice_change(settings, vp::_quality_, 64, boost::any(256));
        ASSERT_TRUE(change);
        EXPECT_EQ(renderer_value<int>(change->before, vp::_quality_), 64);
        EXPECT_EQ(renderer_value<int>(change->after, vp::_quality_), 256);
    }
}

TEST(ToneValues, TheValueInForceFallsBackToTheRenderersDefaults)
{
    struct case_t {
        const char* what;
        plexo::any_map settings;
        plexo::ustring name;
        boost::any want;
    };
    // Gamma is stored as a double here, so it is not taken as the float gamma.
    const plexo::any_map tuned{{dk::renderer, plexo::any_map{{sp::_gain_, 3.0f}, {sp::_gamma_, 2.2}, {sp::_scale_, vec3f(1, 0, 0)}}}};
    // Where nothing usable is stored, gain and gamma fall back to 1.0f and scale to white (1, 1,
    // 1). A double gamma counts as nothing stored.
    const case_t cases[] = {
        {"stored gain", tuned, sp::_gain_, 3.0f},
        {"gamma of another type", tuned, sp::_gamma_, 1.0f},
        {"stored scale", tuned, sp::_scale_, vec3f(1, 0, 0)},
        {"a new document's gamma", app::make_default_document_settings(), sp::_gamma_, 1.0f},
        {"no renderer map: gain", {}, sp::_gain_, 1.0f},
        {"a renderer entry that is no map", {{dk::renderer, 7}}, sp::_scale_, vec3f(1, 1, 1)},
    };
    for (const auto& c : cases) {
        const boost::any got = app::tone_value_in_force(c.settings, c.name);
        // The type must match first, because any_compare orders values and equality needs both
        // orderings to be false.
        ASSERT_EQ(got.type(), c.want.type()) << c.what;
        EXPECT_FALSE(plexo::any_compare(got, c.want) || plexo::any_compare(c.want, got)) << c.what;
    }
}

TEST(ToneValues, RowsShowGainZeroGammaOneAndWhiteForMissingValues)
{
    // The rows show gain 0 for a missing value, while tone_value_in_force falls back to 1 for
    // gain.
    EXPECT_EQ(app::shown_gain({}), 0.0f);
    EXPECT_EQ(app::shown_gamma({}), 1.0f);
    EXPECT_EQ(app::shown_scale({}), vec3f(1, 1, 1));
    const plexo::any_map renderer{{sp::_gain_, 2.0f}, {sp::_gamma_, 1.8f}, {sp::_scale_, vec3f(0.5f, 1, 1)}};
    EXPECT_EQ(app::shown_gain(renderer), 2.0f);
    EXPECT_EQ(app::shown_gamma(renderer), 1.8f);
    EXPECT_EQ(app::shown_scale(renderer), vec3f(0.5f, 1, 1));
}

TEST(ToneValues, EqualStatesAreOneObject)
{
    // tone_state values compare by key and value.
    EXPECT_EQ(app::tone_state(sp::_gain_, 2.0f), app::tone_state(sp::_gain_, 2.0f));
    // Two states differ when either the value or the key differs.
    EXPECT_NE(app::tone_state(sp::_gain_, 2.0f), app::tone_state(sp::_gain_, 2.5f));
    EXPECT_NE(app::tone_state(sp::_gain_, 2.0f), app::tone_state(sp::_gamma_, 2.0f));
}

} // namespace
