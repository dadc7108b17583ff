/*
 * Produces the document settings with one renderer value replaced, or nothing when there is
 * nothing to change. with_renderer_value copies the "renderer" map, returns nothing when the key
 * already holds an equal value of the same type, and otherwise returns a copy of all settings with
 * the updated map. The two public functions only unwrap the dialog's optional first.
 */
#include "app/core/render/renderer_settings_change.h"

#include "app/core/document/app_keys.h"

#include "render_api/params.h"

#include <boost/any.hpp>

namespace app {
namespace {

// The settings with renderer[key] = value, unless it holds that value already.
template <class T>
std::optional<plexo::any_map> with_renderer_value(const plexo::any_map& settings, const plexo::ustring& key, const T& value)
{
    plexo::any_map renderer;
    // A missing "renderer" entry, or one that holds no map, starts from an empty map, which then
    // replaces that entry.
    if (const auto it = settings.find(document_key::renderer); it != settings.end())
        if (const auto* map = boost::any_cast<plexo::any_map>(&it->second))
            renderer = *map;
    if (const auto it = renderer.find(key); it != renderer.end())
        if (const auto* old = boost::any_cast<T>(&it->second); old && *old == value)
            return std::nullopt;
    renderer[key] = value;
    // The whole settings map is copied, so every entry other than "renderer" is carried over
    // unchanged. For example, {renderer: {quality: 100}} with quality 200 returns a copy holding
    // quality 200.
    plexo::any_map changed = settings;
    changed[document_key::renderer] = renderer;
    return changed;
}

} // namespace

std::optional<plexo::any_map> with_render_quality(const plexo::any_map& settings, std::optional<int> quality)
{
    if (!quality)
        return std::nullopt;
    return with_renderer_value(settings, vorta::params::_quality_, *quality);
}

std::optional<plexo::any_map> with_render_resolution(const plexo::any_map& settings, std::optional<size2_t> resolution)
{
    if (!resolution)
        return std::nullopt;
    return with_renderer_value(settings, vorta::params::_resolution_, *resolution);
}

} // namespace app
