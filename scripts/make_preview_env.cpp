// Writes the studio light of the quick renderer's studio mode: a latitude-longitude
// Radiance picture (top row the zenith, u = φ / 2π) of a soft, slightly cool sky over a
// darker floor, lit by three rectangular softboxes: a warm key light, a broad fill light
// and a cool top light. The build runs it once:
//
//     make_preview_env <output.hdr>
//
// The render core scales the picture by 5 when it loads it.

#include "scripts/equirect_picture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int width = 512;
constexpr int height = 256;
using namespace equirect;

struct softbox_t {
    float azimuth, elevation;            // centre, radians
    float half_azimuth, half_elevation;  // half extents, radians
    float intensity;
    rgb_t tint;
};

const softbox_t softboxes[] = {
    {45 * degree, 40 * degree, 20 * degree, 14 * degree, 6.0f, {1.0f, 0.97f, 0.92f}},   // key
    {200 * degree, 20 * degree, 28 * degree, 12 * degree, 2.0f, {1.0f, 1.0f, 1.0f}},    // fill
    {300 * degree, 65 * degree, 15 * degree, 10 * degree, 4.0f, {0.92f, 0.96f, 1.0f}},  // top
};

float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Shortest signed difference of two azimuths.
float azimuth_difference(float a, float b)
{
    float d = std::fmod(a - b, 2 * pi);
    if (d > pi)
        d -= 2 * pi;
    if (d < -pi)
        d += 2 * pi;
    return d;
}

// Sky gradient above the horizon, floor below it.
rgb_t backdrop(float elevation)
{
    if (elevation >= 0) {
        const float s = std::sin(elevation);
        return (0.16f + 0.12f * s) * rgb_t{0.95f, 0.97f, 1.0f};
    }
    const float s = std::sin(-elevation);
    return (0.10f - 0.06f * s) * rgb_t{1.0f, 1.0f, 1.0f};
}

// A softbox: full strength over its inner 80 %, a smooth edge to its border and a faint
// glow around it.
rgb_t softbox(const softbox_t& box, float azimuth, float elevation)
{
    const float du = azimuth_difference(azimuth, box.azimuth) * std::cos(elevation) / box.half_azimuth;
    const float dv = (elevation - box.elevation) / box.half_elevation;
    const float d = std::max(std::abs(du), std::abs(dv));
    const float panel = 1.0f - smoothstep(0.8f, 1.0f, d);
    const float glow = 0.03f * std::exp(-d * d);
    return (box.intensity * (panel + glow)) * box.tint;
}

rgb_t studio_radiance(float azimuth, float elevation)
{
    rgb_t c = backdrop(elevation);
    for (const softbox_t& box : softboxes)
        c = c + softbox(box, azimuth, elevation);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    return write_equirect_picture(argc, argv, "make_preview_env", width, height, studio_radiance);
}
