/*
 * Reads the three animation settings from a document, silently keeping the defaults of
 * animation_settings_t for any value that is missing, mistyped or outside its range. It also
 * copies the five settings that preview and render switch so that they can be put back. Lookups go
 * through find_typed, which yields null for an absent key or another stored type.
 */
#include "app/core/animation_settings.h"

#include "app/core/document_settings.h"

#include "scenix/params.h"

#include <boost/any.hpp>

#include <cmath>
#include <vector>

namespace app {

namespace {

// The pointer form of boost::any_cast returns null rather than throwing, so a mistyped entry reads
// as absent.
template <class T>
const T* find_typed(const plexo::any_map& map, const char* key)
{
    const auto it = map.find(plexo::ustring(key));
    return it == map.end() ? nullptr : boost::any_cast<T>(&it->second);
}

template <class T>
const T* find_typed(const plexo::any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : boost::any_cast<T>(&it->second);
}

bool usable_side(int side)
{
    return side >= animation_settings_t::min_side && side <= animation_settings_t::max_side;
}

} // namespace

animation_settings_t read_animation_settings(const plexo::any_map& document)
{
    animation_settings_t settings;
    // Both sides must pass usable_side: 16 x 20000 keeps the whole default 720 x 480.
    if (const auto* resolution = find_typed<scenix::math::vec<int, 2>>(document, "anim resolution");
        resolution && usable_side(resolution->x()) && usable_side(resolution->y())) {
        settings.resolution = *resolution;
    }
    // Quality has a lower bound only: 1 and 1e6 are both kept, while 0.5 and NaN leave the default
    // 4.
    if (const auto* quality = find_typed<float>(document, "anim quality"); quality && std::isfinite(*quality) && *quality >= 1.0f) {
        settings.quality = *quality;
    }
    // Any positive finite rate is kept, 0.5 as well as 500; 0, negative rates and infinity leave
    // 25.
    if (const auto* fps = find_typed<float>(document, "anim fps"); fps && std::isfinite(*fps) && *fps > 0.0f) {
        settings.fps = *fps;
    }
    return settings;
}

plexo::any_map save_switched_settings(const plexo::any_map& document)
{
    plexo::any_map saved;
    const auto* renderer = find_typed<plexo::any_map>(document, "renderer");
    // A document without a renderer map saves the default renderer parameters, so the snapshot
    // always holds a "renderer" entry.
    saved["renderer"] = renderer ? *renderer : make_default_renderer_params();
    if (const auto* sensor = find_typed<std::vector<boost::any>>(document, "current sensor")) {
        saved["current sensor"] = *sensor;
    }
    const auto* time = find_typed<float>(document, "current time");
    saved["current time"] = time ? *time : 0.0f;
    const auto* blur = find_typed<bool>(document, "motion blur");
    saved["motion blur"] = blur ? *blur : false;
    const auto* shutter = find_typed<float>(document, scenix::params::_shutter_speed_);
    saved[scenix::params::_shutter_speed_] = shutter ? *shutter : 50.0f;
    return saved;
}

} // namespace app
