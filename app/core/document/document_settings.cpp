/*
 * Builds the maps a new document starts from and derives the renderer's shutter interval from
 * document settings. The default settings nest the renderer and placement maps as values under
 * their keys. The shutter computation reads each setting defensively, so a malformed project still
 * gives a finite interval.
 */
#include "app/core/document/document_settings.h"

#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"

#include "render_api/params.h"
#include "scenix/params.h"
#include "scenix/vec.h"

#include <cmath>
#include <limits>

namespace app {

namespace {

namespace dk = document_key;
namespace pk = placement_key;
namespace sp = scenix::params;
namespace vp = vorta::params;

// Shared by the default settings and by the shutter fallback, so a new document and an invalid
// stored speed give the same interval.
constexpr float default_shutter_speed = 50.0f;

} // namespace

plexo::any_map make_default_renderer_params()
{
    return {
        {sp::_type_, vp::_gi_renderer_},
        {vp::_resolution_, scenix::math::vec2i(1920, 1080)},
        {sp::_scale_, scenix::math::vec3f(1.0f, 1.0f, 1.0f)},
        {sp::_gain_, 1.0f},
        {vp::_clamping_, std::numeric_limits<float>::max()},
    };
}

plexo::any_map make_default_document_settings()
{
    // The shutter speed is stored at the top level under a scenix parameter key, not a
    // document_key.
    return {
        {dk::renderer, make_default_renderer_params()},
        {dk::current_time, 0.0f},
        {dk::motion_blur, false},
        {sp::_shutter_speed_, default_shutter_speed},
        {dk::fit_viewport, false},
        {dk::anim_resolution, scenix::math::vec2i(720, 480)},
        {dk::anim_quality, 4.0f},
        {dk::anim_fps, 25.0f},
        {dk::ast_dlg, make_default_placement_params()},
    };
}

plexo::any_map make_default_placement_params()
{
    return {
        {pk::x_align, sp::_center_},       {pk::y_align, sp::_center_},       {pk::z_align, sp::_min_},
        {sp::_dir_align_, sp::_pos_z_axis_}, {pk::x_bias, 0.0f},            {pk::y_bias, 0.0f},
        {pk::z_bias, 0.0f},                {pk::x_rnd_rot_min, 0.0f},         {pk::x_rnd_rot_max, 0.0f},
        {pk::y_rnd_rot_min, 0.0f},         {pk::y_rnd_rot_max, 0.0f},         {pk::z_rnd_rot_min, 0.0f},
        {pk::z_rnd_rot_max, 0.0f},         {pk::rnd_sc_min, 1.0f},            {pk::rnd_sc_max, 1.0f},
    };
}

plexo::any_map make_shutter_params(const plexo::any_map& settings)
{
    bool motion_blur = false;
    float time = 0.0f;
    float speed = default_shutter_speed;
    // The results are ignored: a missing or wrongly typed value leaves the preset default.
    try_get_param(settings, dk::motion_blur, motion_blur);
    try_get_param(settings, dk::current_time, time);
    // A stored double, a zero, a negative value or NaN falls back to 50 rather than dividing by
    // zero or giving a non-finite close.
    if (!try_get_param(settings, sp::_shutter_speed_, speed) || !std::isfinite(speed) || speed <= 0.0f)
        speed = default_shutter_speed;
    // With time 2, motion blur on and speed 50, the interval is [2, 2.02]. With motion blur off it
    // is [2, 2], zero length.
    return {
        {vp::_shutter_open_, time},
        {vp::_shutter_close_, time + (motion_blur ? 1.0f / speed : 0.0f)},
    };
}

} // namespace app
