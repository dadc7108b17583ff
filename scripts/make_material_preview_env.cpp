// Writes the light of material previews: a latitude-longitude Radiance picture (top row the
// zenith, u = φ / 2π) of a clear sky over a mid-grey ground with a soft, warm sun patch high
// to one side, so that a previewed sphere shows its diffuse shading, a sharp highlight and
// a horizon in its reflections. The preview scales it by 3. The build runs it once:
//
//     make_material_preview_env <output.hdr>

#include "scripts/equirect_picture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int width = 512;
constexpr int height = 256;
using namespace equirect;

constexpr float sun_azimuth = 120 * degree;
constexpr float sun_elevation = 50 * degree;
constexpr float sun_radius = 8 * degree;

rgb_t radiance(float azimuth, float elevation)
{
    if (elevation < 0) {
        // The ground darkens slowly away from the horizon.
        const float g = 0.12f + 0.08f * std::exp(elevation * 4.0f);
        return {g, g, 0.95f * g};
    }
    const float zenith = std::sin(elevation);
    rgb_t sky{0.35f - 0.15f * zenith, 0.45f - 0.12f * zenith, 0.6f - 0.05f * zenith};
    const float angle = angle_between(azimuth, elevation, sun_azimuth, sun_elevation);
    const float sun = angle < sun_radius ? 12.0f * (1.0f - angle / sun_radius) : 0.0f;
    return {sky.r + sun, sky.g + 0.96f * sun, sky.b + 0.88f * sun};
}

} // namespace

int main(int argc, char** argv)
{
    return write_equirect_picture(argc, argv, "make_material_preview_env", width, height, radiance);
}
