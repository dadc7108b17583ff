// Writes the default environment that a model import gives an open scene: a
// latitude-longitude Radiance picture (top row the zenith, u = φ / 2π, +Z up) of a clear
// afternoon sky with a soft sun over a neutral ground. The import uses it at intensity 1, so
// the radiances are chosen for a well exposed picture at gain 1: the sky about 1, the sun disc
// bright enough to cast clear shadows without the long-tailed noise of a true sun. The build
// runs it once:
//
//     make_default_env <output.hdr>

#include "scripts/equirect_picture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int width = 1024;
constexpr int height = 512;
using namespace equirect;

// The sun: direction and size. A disc of 3° with a wide glow reads as a sun yet stays
// easy to sample for a progressive path tracer.
constexpr float sun_azimuth = 130 * degree;
constexpr float sun_elevation = 35 * degree;
constexpr float sun_radius = 3 * degree;
constexpr float sun_radiance = 60.0f;

// Blue overhead, paler and warmer at the horizon, brighter around the sun.
rgb_t sky(float elevation, float sun_angle)
{
    const float h = std::clamp(elevation / (pi / 2), 0.0f, 1.0f);
    const rgb_t zenith{0.35f, 0.55f, 1.05f};
    const rgb_t horizon{1.05f, 1.05f, 1.0f};
    const float t = std::pow(h, 0.45f);
    const rgb_t base = (1 - t) * horizon + t * zenith;
    const float aureole = 1.5f * std::exp(-sun_angle / (12 * degree));
    return base + aureole * rgb_t{1.0f, 0.9f, 0.75f};
}

// A neutral ground lit by the sky, darker straight down.
rgb_t ground(float elevation)
{
    const float d = std::clamp(-elevation / (pi / 2), 0.0f, 1.0f);
    return (0.32f - 0.1f * d) * rgb_t{1.0f, 0.95f, 0.88f};
}

rgb_t radiance(float azimuth, float elevation)
{
    const float sun_angle = angle_between(azimuth, elevation, sun_azimuth, sun_elevation);
    if (elevation < 0) {
        // A short soft blend keeps the horizon from being a hard seam.
        const float blend = std::clamp(-elevation / (2 * degree), 0.0f, 1.0f);
        return (1 - blend) * sky(0, sun_angle) + blend * ground(elevation);
    }
    rgb_t c = sky(elevation, sun_angle);
    const float edge = std::clamp((sun_radius - sun_angle) / (0.5f * degree), 0.0f, 1.0f);
    return c + (sun_radiance * edge) * rgb_t{1.0f, 0.93f, 0.82f};
}

} // namespace

int main(int argc, char** argv)
{
    return write_equirect_picture(argc, argv, "make_default_env", width, height, radiance);
}
