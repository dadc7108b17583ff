// Writes the light of asset thumbnails: a latitude-longitude Radiance picture (top row the
// zenith, u = φ / 2π) of an even, bright studio dome with one broad key light, so that an
// asset reads clearly from every side at intensity 1 and the preview's colour 0.7. The build
// runs it once:
//
//     make_asset_preview_env <output.hdr>

#include "scripts/equirect_picture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int width = 512;
constexpr int height = 256;
using namespace equirect;

// The key light: a soft patch high in front and to the side of the default preview eye.
constexpr float key_azimuth = 30 * degree;
constexpr float key_elevation = 45 * degree;
constexpr float key_radius = 25 * degree;

rgb_t radiance(float azimuth, float elevation)
{
    // A dome that is brighter above than below, so that shapes keep their roundness.
    const float up = 0.5f * (1.0f + std::sin(elevation));
    const float dome = 0.35f + 0.65f * up;
    const float angle = angle_between(azimuth, elevation, key_azimuth, key_elevation);
    const float key = angle < key_radius ? 3.0f * (1.0f - angle / key_radius) : 0.0f;
    const float v = dome + key;
    return {v, v, 0.98f * v};
}

} // namespace

int main(int argc, char** argv)
{
    return write_equirect_picture(argc, argv, "make_asset_preview_env", width, height, radiance);
}
