/*
 * Builds the before and after states of the render settings page's commands. It also reads the
 * tone values that the page shows and the values actually in force. Each state is a {"renderer":
 * {key: value}} map holding one value, either the value in force before the change or the chosen
 * one. Tone states are interned so that an unchanged state can be recognised by identity.
 */
#include "app/core/render/render_settings_edit.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"

#include "scenix/interning.h"
#include "scenix/params.h"
#include "scenix/vec.h"

#include "plexo/any_compare.h"

#include <stdexcept>

namespace app {

namespace {

namespace sp = scenix::params;

bool same_value(const boost::any& a, const boost::any& b)
{
    try {
        // any_compare is an ordering; two values count as equal when neither orders before the
        // other.
        return !plexo::any_compare(a, b) && !plexo::any_compare(b, a);
    } catch (const std::runtime_error&) {
        return false; // values that cannot be ordered count as different
    }
}

// The renderer's own defaults for the tone parameters.
boost::any tone_default(const plexo::ustring& name)
{
    if (name == sp::_gain_ || name == sp::_gamma_)
        return 1.0f;
    if (name == sp::_scale_)
        return scenix::math::vec3f(1.0f, 1.0f, 1.0f);
    return {};
}

} // namespace

plexo::any_map renderer_settings(const plexo::any_map& settings)
{
    plexo::any_map renderer;
    try_get_param(settings, document_key::renderer, renderer);
    return renderer;
}

std::optional<settings_change_t> renderer_choice_change(const plexo::any_map& settings, const plexo::ustring& key,
                                                        const boost::any& in_force,
                                                        const std::optional<boost::any>& chosen)
{
    if (!chosen)
        return std::nullopt;
    plexo::any_map renderer = renderer_settings(settings);
    // Because emplace never overwrites, `before` is the stored value when there is one and
    // `in_force` otherwise.
    renderer.emplace(key, in_force); // only where the settings hold nothing
    const boost::any& before = renderer.at(key);
    // Choosing the value already in force produces no command, just like a cancelled dialog.
    if (same_value(before, *chosen))
        return std::nullopt;
    // Both states name the one value: laid over the settings, neither takes back a later
    // change of anything else (the render mode, Fit Viewport, the other choice).
    const auto state = [&key](const boost::any& value) {
        return plexo::any_map{{document_key::renderer, plexo::any_map{{key, value}}}};
    };
    return settings_change_t{state(before), state(*chosen)};
}

boost::any tone_value_in_force(const plexo::any_map& settings, const plexo::ustring& name)
{
    const boost::any fallback = tone_default(name);
    const plexo::any_map renderer = renderer_settings(settings);
    const auto it = renderer.find(name);
    // A stored value whose type differs from the default's type is ignored, and so is any value
    // for a name without a default, since `fallback` is empty then.
    if (it != renderer.end() && !fallback.empty() && it->second.type() == fallback.type())
        return it->second;
    return fallback;
}

scenix::map_ptr tone_state(const plexo::ustring& name, const boost::any& value)
{
    // Interning makes equal maps one object, which is what lets a gesture treat an unchanged state
    // as identical.
    return scenix::intern_map(plexo::any_map{{document_key::renderer, plexo::any_map{{name, value}}}});
}

float shown_gain(const plexo::any_map& renderer)
{
    // The starting value is what try_get_param leaves when the entry is missing, so a missing gain
    // shows as 0 although the renderer's default gain is 1.
    float gain = 0.0f;
    try_get_param(renderer, sp::_gain_, gain);
    return gain;
}

float shown_gamma(const plexo::any_map& renderer)
{
    float gamma = 1.0f;
    try_get_param(renderer, sp::_gamma_, gamma);
    return gamma;
}

scenix::math::vec3f shown_scale(const plexo::any_map& renderer)
{
    scenix::math::vec3f scale(1.0f, 1.0f, 1.0f);
    try_get_param(renderer, sp::_scale_, scale);
    return scale;
}

} // namespace app
