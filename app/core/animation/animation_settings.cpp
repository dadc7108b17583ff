/*
 * Reads the three animation settings from a document map and snapshots the five settings that
 * preview and render switch. A stored animation value is kept only within the ranges of
 * animation_settings_t; otherwise a warning is logged and a default or the quality cap is used.
 * Both functions look entries up through find_typed, so a missing or mistyped entry takes its
 * default without a log line.
 */
#include "app/core/animation/animation_settings.h"

#include "app/core/document/document_settings.h"

#include "scenix/params.h"

#include <boost/any.hpp>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

namespace {

// The pointer form of boost::any_cast returns null instead of throwing, so an entry holding
// another type than T reads the same as a missing key.
template <class T>
const T* find_typed(const plexo::any_map& map, const char* key)
{
    const auto it = map.find(plexo::ustring(key));
    return it == map.end() ? nullptr : boost::any_cast<T>(&it->second);
}

// Same lookup for keys already held as ustring, such as the shutter-speed parameter name.
template <class T>
const T* find_typed(const plexo::any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : boost::any_cast<T>(&it->second);
}

// Both ends are inclusive: 16 and 16384 pass, 15 and 16385 do not.
bool usable_side(int side)
{
    return side >= animation_settings_t::min_side && side <= animation_settings_t::max_side;
}

// Says in the log which stored value was put aside and what is used instead.
void log_replaced(const char* key, const wxString& stored, const wxString& used)
{
    wxLogWarning("The project's \"%s\" of %s cannot be used; the animation uses %s.", key, stored, used);
}

// FromCDouble formats with the C locale, so the log always shows a point as decimal separator,
// e.g. 2.5.
wxString number(float value)
{
    return wxString::FromCDouble(double(value));
}

} // namespace

animation_settings_t read_animation_settings(const plexo::any_map& document)
{
    using limits = animation_settings_t;
    animation_settings_t settings;
    // A resolution is taken only as a pair: 720 x 20000 keeps the whole default 720 x 480, and the
    // log names both pairs.
    if (const auto* resolution = find_typed<scenix::math::vec<int, 2>>(document, "anim resolution")) {
        if (usable_side(resolution->x()) && usable_side(resolution->y())) {
            settings.resolution = *resolution;
        } else {
            log_replaced("anim resolution", wxString::Format("%d x %d", resolution->x(), resolution->y()),
                         wxString::Format("%d x %d", settings.resolution.x(), settings.resolution.y()));
        }
    }
    if (const auto* quality = find_typed<float>(document, "anim quality")) {
        // A finite quality of at least 1 is kept, capped at max_quality: 10000 becomes 8192. A
        // value of 0.5, NaN or infinity leaves the default 4.
        if (std::isfinite(*quality) && *quality >= 1.0f) {
            settings.quality = std::min(*quality, limits::max_quality);
        }
        // One comparison covers both the capped and the rejected case. NaN never compares equal,
        // so it always reaches the log, while an accepted value in range stays silent.
        if (settings.quality != *quality) {
            log_replaced("anim quality", number(*quality), number(settings.quality));
        }
    }
    if (const auto* fps = find_typed<float>(document, "anim fps")) {
        // The rate must lie within 1 … 1000, both ends inclusive; 0.5, 2000 or infinity keep 25
        // and are logged.
        if (std::isfinite(*fps) && *fps >= limits::min_fps && *fps <= limits::max_fps) {
            settings.fps = *fps;
        } else {
            log_replaced("anim fps", number(*fps), number(settings.fps));
        }
    }
    return settings;
}

plexo::any_map save_switched_settings(const plexo::any_map& document, const plexo::any_map& renderer_in_force)
{
    plexo::any_map saved;
    const auto* renderer = find_typed<plexo::any_map>(document, "renderer");
    plexo::any_map renderer_copy = renderer ? *renderer : make_default_renderer_params();
    // insert skips keys already present. For example, with the document's renderer naming a
    // resolution but no quality, the saved map holds the document's resolution and the in-force
    // quality.
    renderer_copy.insert(renderer_in_force.begin(), renderer_in_force.end()); // the document's own values stay
    saved["renderer"] = std::move(renderer_copy);
    if (const auto* sensor = find_typed<std::vector<boost::any>>(document, "current sensor")) {
        saved["current sensor"] = *sensor;
    }
    const auto* time = find_typed<float>(document, "current time");
    // Missing or mistyped entries are saved as 0, false and 50 respectively, so the snapshot
    // always holds these three keys.
    saved["current time"] = time ? *time : 0.0f;
    const auto* blur = find_typed<bool>(document, "motion blur");
    saved["motion blur"] = blur ? *blur : false;
    const auto* shutter = find_typed<float>(document, scenix::params::_shutter_speed_);
    saved[scenix::params::_shutter_speed_] = shutter ? *shutter : 50.0f;
    return saved;
}

} // namespace app
