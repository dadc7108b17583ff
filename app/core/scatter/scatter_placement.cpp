/*
 * Turns one surface point and one asset entry into an SRT parameter map. A random scale comes
 * first. The shared asset-placement offset is then taken from the box scaled by it, and each axis
 * is shifted by a random spread. A direction comes from the entry's direction alignment and the
 * normal, and three random angles follow. The asset-placement helpers build the matrix and write
 * the parameters. Draws come from the caller's generator in a fixed order (scale; x, y, z offsets;
 * x, y, z angles), so changing that order changes every scatter a seed gives.
 */
#include "app/core/scatter/scatter_placement.h"

#include "app/core/assets/asset_placement.h"
#include "app/core/document/param_access.h"
#include "app/core/scatter/scatter_settings.h"

#include "scenix/matrix.h"
#include "scenix/params.h"

namespace app {

namespace sp = scenix::params;
using scenix::math::vec3f;

namespace {

float read_float(const plexo::any_map& entry, const char* key, float fallback)
{
    // The value starts at the fallback, so it stands unless try_get_param writes the entry's value
    // over it.
    float value = fallback;
    try_get_param(entry, plexo::ustring(key), value);
    return value;
}

plexo::ustring read_ustring(const plexo::any_map& entry, const plexo::ustring& key)
{
    plexo::ustring value;
    try_get_param(entry, key, value);
    return value;
}

// lo + u·(hi − lo), the range taken in single precision and the product in double.
float draw_range(std::mt19937& generator, float lo, float hi)
{
    // With lo 0.5, hi 1.5 and u 0.25, the result is 1.0 · 0.25 + 0.5 = 0.75. When lo equals hi the
    // result is lo, but two generator outputs are still used.
    return float(double(hi - lo) * next_canonical(generator) + double(lo));
}

} // namespace

void compute_instance_placement(std::mt19937& generator, const vec3f& box_min, const vec3f& box_max, const vec3f& point,
                                const vec3f& normal, const plexo::any_map& entry, plexo::any_map& out)
{
    // The defaults 1 and 1 give s = 1, yet the draw still happens, so later draws keep their place
    // in the sequence.
    const float s = draw_range(generator, read_float(entry, "rnd sc min", 1.f), read_float(entry, "rnd sc max", 1.f));

    // The anchor of the scaled box plus the fixed bias, then a random offset around it.
    scenix::box_t scaled;
    // The box is scaled before anchoring, so the anchor is taken on the asset at the size it will
    // have.
    for (int i = 0; i < 3; ++i) {
        scaled.min[i] = box_min[i] * s;
        scaled.max[i] = box_max[i] * s;
    }
    vec3f offset = placement_offset(scaled, entry);
    static const char* const rnd_bias_keys[3] = {"x rnd bias", "y rnd bias", "z rnd bias"};
    for (int i = 0; i < 3; ++i) {
        const float spread = read_float(entry, rnd_bias_keys[i], 0.f);
        // The shift spans [−spread/2, spread/2): spread 2 with u 0.75 adds 0.5. A spread of 0
        // still uses a draw.
        offset[i] = float(double(offset[i]) + (next_canonical(generator) - 0.5) * double(spread));
    }

    const vec3f direction = alignment_direction(read_ustring(entry, sp::_dir_align_), normal);

    static const char* const rot_min_keys[3] = {"x rnd rot min", "y rnd rot min", "z rnd rot min"};
    static const char* const rot_max_keys[3] = {"x rnd rot max", "y rnd rot max", "z rnd rot max"};
    vec3f angles;
    for (int i = 0; i < 3; ++i)
        angles[i] = draw_range(generator, read_float(entry, rot_min_keys[i], 0.f), read_float(entry, rot_max_keys[i], 1.f));

    set_srt_params(placement_matrix(point, direction, angles, offset, s), out);
}

} // namespace app
