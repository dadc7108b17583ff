#pragma once

// The document-settings side of the render settings page: the states its commands go
// between. Undo applies a command's old state by laying it over the settings, so an old
// state that lacks a value would leave the new one in force: every old state here holds
// the value that was in force, also where a new document stores none (its quality target
// and gamma live only in the renderer until the page sets them).

#include "app/core/edit/edit_gesture.h"

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <boost/any.hpp>

#include <optional>

namespace app {

// The "renderer" map of the document settings; empty when there is none or it is no map.
plexo::any_map renderer_settings(const plexo::any_map& settings);

// A choice of quality target or resolution: {"renderer": {key: value}} before and after,
// to be laid over the settings (the rest of them is no part of the change).
struct settings_change_t {
    plexo::any_map before;
    plexo::any_map after;
};

// The change that stores `chosen` under `key` in the "renderer" map. `in_force` is the
// renderer's value now, which `before` holds when the settings hold none. Nothing when
// `chosen` is that value already (or the dialog was cancelled: no `chosen`).
std::optional<settings_change_t> renderer_choice_change(const plexo::any_map& settings, const plexo::ustring& key,
                                                        const boost::any& in_force,
                                                        const std::optional<boost::any>& chosen);

// The value of a tone parameter in force for `settings`: the "renderer" map's when it
// holds one of the parameter's type, else the renderer's default (gain 1, gamma 1, scale
// white). Empty for a name that is no tone parameter.
boost::any tone_value_in_force(const plexo::any_map& settings, const plexo::ustring& name);

// The tone state {"renderer": {name: value}} as an interned map object, so that a gesture
// sees "unchanged" as identity (edit_gesture_t).
scenix::map_ptr tone_state(const plexo::ustring& name, const boost::any& value);

// What the tone rows show: gain 0 and gamma 1 when the settings hold none, scale white.
float shown_gain(const plexo::any_map& renderer);
float shown_gamma(const plexo::any_map& renderer);
scenix::math::vec3f shown_scale(const plexo::any_map& renderer);

} // namespace app
