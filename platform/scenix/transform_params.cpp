/*
 * Turns a transform parameter map into a matrix at a given time by choosing a builder from the
 * `_xform_type_` string. Each component is read through get() or keyframes, so plain and animated
 * values go through the same code. Anything unrecognised, including a missing or non-ustring type,
 * ends in the `_matrix_` lookup.
 */
#include "scenix/transform_params.h"

#include "scenix/anim_channel.h"
#include "scenix/keyframes.h"
#include "scenix/params.h"
#include "scenix/values.h"

namespace scenix {

namespace {

// Returns a value-initialised matrix_t when `_matrix_` is missing, holds another type, or holds
// keyframes with no keys; empty keyframes are tested first so at() is never called on them.
matrix_t matrix_at(const any_map& m, float time)
{
    const auto it = m.find(params::_matrix_);
    if (it == m.end())
        return {};
    if (const auto* plain = boost::any_cast<matrix_t>(&it->second))
        return *plain;
    if (const auto* keys = boost::any_cast<keyframes_t<matrix_t>>(&it->second); keys && !keys->keys.empty())
        return keys->at(time);
    return {};
}

} // namespace

matrix_t transform_matrix(const any_map& m, float time)
{
    const auto it = m.find(params::_xform_type_);
    // A `_xform_type_` holding any type other than plexo::ustring gives a null type, so the map
    // falls through to the `_matrix_` lookup at the end.
    const auto* type = it == m.end() ? nullptr : boost::any_cast<plexo::ustring>(&it->second);
    if (type && *type == params::_lookat_)
        return lookat_matrix(get(m, params::_eye_, time, math::vec3f{0.f, 0.f, 0.f}), get(m, params::_target_, time, math::vec3f{0.f, 0.f, -1.f}),
                             get(m, params::_up_, time, math::vec3f{0.f, 1.f, 0.f}));
    if (type && *type == params::_srt_)
        return srt_matrix(get(m, params::_scale_, time, math::vec3f{1.f, 1.f, 1.f}), get(m, params::_rotation_, time, math::vec3f{0.f, 0.f, 0.f}),
                          get(m, params::_translation_, time, math::vec3f{0.f, 0.f, 0.f}));
    if (type && *type == params::_anim_channel_) {
        const auto channel = find_anim_channel(m, params::_channel_);
        // A missing or unreadable channel yields a value-initialised matrix_t instead of failing.
        return channel ? channel->get_matrix(time) : matrix_t{};
    }
    return matrix_at(m, time);
}

} // namespace scenix
