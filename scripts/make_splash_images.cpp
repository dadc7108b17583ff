// Writes the eight splash pictures the program picks from at random when it starts:
// a small ray-traced still life (glossy spheres on a floor under a soft key light) with the
// product name across it, each picture in its own colours and arrangement. The build runs it
// once:
//
//     make_splash_images <output folder>
//
// and finds splash-0.jpg ... splash-7.jpg in the folder. The pictures are 1280 x 720; the
// splash screen halves them on ordinary displays and shows them whole on dense ones.

#include "imaging/image_io.h"
#include "imaging/pixel_types.h"

#include <boost/gil.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Each picture is traced at this size with 2 x 2 samples per pixel, so one picture costs 1280 x
// 720 x 4 primary rays before shadow and reflection rays.
constexpr int width = 1280;
constexpr int height = 720;
constexpr int picture_count = 8;
constexpr int jpeg_quality = 92;

// Serves for points, directions and linear colours alike; z points up, with the floor at z = 0 and
// the sky brightening as a direction's z grows.
struct vec3 {
    float x, y, z;
};

vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(float s, vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
// Component-wise product, used to tint one colour by another, such as a surface colour by the
// light colour.
vec3 operator*(vec3 a, vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
vec3 normalize(vec3 a) { return (1.0f / std::sqrt(dot(a, a))) * a; }
// Mirrors d about the plane with normal n; n must be unit length for the result to keep d's
// length.
vec3 reflect(vec3 d, vec3 n) { return d - (2 * dot(d, n)) * n; }

// Spheres rest on the floor because make_scene puts each centre at a height equal to its radius.
struct sphere_t {
    vec3 centre;
    float radius;
    vec3 colour;
    // Sets the highlight's sharpness in shade and, above 0.3, adds one mirrored ray.
    float gloss; // 0 matte ... 1 mirror-like highlight
};

// Built once per picture by make_scene and only read afterwards by the tracing functions.
struct scene_t {
    std::vector<sphere_t> spheres;
    vec3 floor_colour, sky_top, sky_horizon, light_colour;
    // Unit length, since make_scene normalizes it, so it can go straight into dot products.
    vec3 light_direction; // towards the light
};

// Hue in [0, 1) to a saturated linear colour.
vec3 hue_colour(float hue, float saturation, float value)
{
    // Wraps the hue into [0, 1) and scales it to a sextant position in [0, 6); for example hue
    // 1.125 becomes 0.125, giving h = 0.75.
    const float h = 6 * (hue - std::floor(hue));
    const float c = value * saturation;
    // Ramps between 0 and the chroma inside each sextant; for h = 0.75, fmod gives 0.75, |0.75 -
    // 1| = 0.25, so x = 0.75 c.
    const float x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1));
    const float m = value - c;
    vec3 rgb{};
    // The integer part of h picks the sextant, which decides which channel holds the chroma, which
    // holds the ramp and which is zero.
    switch (int(h)) {
    case 0: rgb = {c, x, 0}; break;
    case 1: rgb = {x, c, 0}; break;
    case 2: rgb = {0, c, x}; break;
    case 3: rgb = {0, x, c}; break;
    case 4: rgb = {x, 0, c}; break;
    default: rgb = {c, 0, x}; break;
    }
    // Lifts every channel by m, so the largest channel equals value and the smallest equals value
    // minus chroma.
    return rgb + vec3{m, m, m};
}

// Each picture has its own hue and its own arrangement, chosen by a generator seeded with the
// picture's number so that every build makes the same eight pictures.
scene_t make_scene(int n)
{
    // Every unit() call below draws from this one sequence, so reordering the calls changes every
    // picture's arrangement.
    std::mt19937 random(1000 + n);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Hues step by an eighth per picture: picture 3 has base hue 0.375.
    const float base_hue = float(n) / picture_count;
    scene_t scene;
    // The floor takes the opposite hue, pale and dark, so the spheres stand out against it.
    scene.floor_colour = hue_colour(base_hue + 0.5f, 0.2f, 0.4f);
    scene.sky_top = hue_colour(base_hue, 0.55f, 0.25f);
    scene.sky_horizon = hue_colour(base_hue + 0.08f, 0.25f, 0.9f);
    scene.light_colour = {1.0f, 0.95f, 0.88f};
    // The light leans between -0.6 and -0.4 in x and stays above the scene because z is positive.
    scene.light_direction = normalize({-0.6f + 0.2f * unit(random), -0.5f, 0.9f});
    // Pictures have 3, 4 or 5 spheres as n % 3 is 0, 1 or 2.
    const int count = 3 + n % 3;
    for (int i = 0; i < count; ++i) {
        const float radius = 0.35f + 0.35f * unit(random);
        // Spreads the spheres over equal slots across x from -2.2 to 2.2, jittered by up to 0.15;
        // with 4 spheres the first centre starts at -2.2 + 4.4 * 0.5 / 4 = -1.65.
        const float x = -2.2f + 4.4f * (i + 0.5f) / count + 0.3f * (unit(random) - 0.5f);
        // Odd-numbered spheres sit further from the camera (which looks along +y) than even ones,
        // so neighbours overlap less.
        const float y = 0.8f * (unit(random) - 0.5f) + (i % 2 ? 0.6f : -0.2f);
        // Values in a braced list are evaluated left to right, so the gloss draw always comes
        // after the position draws.
        scene.spheres.push_back({{x, y, radius}, radius, hue_colour(base_hue + 0.12f * i, 0.7f, 0.8f), unit(random)});
    }
    return scene;
}

// The nearest surface along a ray, filled the same way for a sphere or the floor so shade treats
// both alike.
struct hit_t {
    float distance;
    vec3 position, normal, colour;
    float gloss;
};

// Solves the ray-sphere quadratic with the leading term taken as 1, which holds only for a
// unit-length direction.
std::optional<float> intersect(const sphere_t& s, vec3 origin, vec3 direction)
{
    const vec3 oc = origin - s.centre;
    const float b = dot(oc, direction);
    const float c = dot(oc, oc) - s.radius * s.radius;
    const float disc = b * b - c;
    if (disc < 0)
        return std::nullopt;
    // Only the nearer root is taken, so a ray starting inside a sphere reports no hit.
    const float t = -b - std::sqrt(disc);
    // The small minimum keeps shadow and reflection rays, which start on a surface, from hitting
    // that same surface again.
    if (t <= 1e-4f)
        return std::nullopt;
    return t;
}

std::optional<hit_t> trace(const scene_t& scene, vec3 origin, vec3 direction)
{
    std::optional<hit_t> best;
    for (const sphere_t& s : scene.spheres)
        if (auto t = intersect(s, origin, direction); t && (!best || *t < best->distance)) {
            const vec3 p = origin + *t * direction;
            best = hit_t{*t, p, normalize(p - s.centre), s.colour, s.gloss};
        }
    // The floor is the plane z = 0, reachable only by rays heading down; from z = 2.6 with
    // direction z = -0.5 the hit is at t = 5.2.
    if (direction.z < 0) {
        const float t = -origin.z / direction.z;
        if (t > 1e-4f && (!best || t < best->distance)) {
            const vec3 p = origin + t * direction;
            // A faint checker keeps the floor from looking like a flat wash.
            const bool odd = (int(std::floor(p.x)) + int(std::floor(p.y))) & 1;
            // The floor's gloss of 0.1 stays under the 0.3 reflection threshold in shade, so it
            // only gets a faint highlight.
            best = hit_t{t, p, {0, 0, 1}, (odd ? 0.9f : 1.0f) * scene.floor_colour, 0.1f};
        }
    }
    return best;
}

vec3 sky(const scene_t& scene, vec3 direction)
{
    // Downward directions clamp to 0 and take the horizon colour; z = 0.25 gives sqrt 0.5, halfway
    // to the top colour.
    const float up = std::clamp(direction.z, 0.0f, 1.0f);
    return scene.sky_horizon + std::sqrt(up) * (scene.sky_top - scene.sky_horizon);
}

// Soft shadow: the light is a disc, sampled along a few fixed directions around its centre.
float light_visibility(const scene_t& scene, vec3 position)
{
    const vec3 l = scene.light_direction;
    // u and v span the plane across the light direction; this needs the light not to point
    // straight up, which make_scene's fixed y of -0.5 keeps.
    const vec3 u = normalize(cross(l, {0, 0, 1}));
    const vec3 v = cross(u, l);
    constexpr int samples = 8;
    int visible = 0;
    for (int i = 0; i < samples; ++i) {
        const float a = 2 * 3.14159265f * i / samples;
        // Each sample lies on a ring 0.08 off the light's centre, so the visible fraction moves in
        // eighths at shadow edges.
        const vec3 d = normalize(l + 0.08f * (std::cos(a) * u + std::sin(a) * v));
        bool blocked = false;
        for (const sphere_t& s : scene.spheres)
            blocked = blocked || intersect(s, position, d).has_value();
        visible += blocked ? 0 : 1;
    }
    return float(visible) / samples;
}

// Ambient light reaching a point: the sky dome less what the spheres hide of it.
float ambient_visibility(const scene_t& scene, const hit_t& hit)
{
    // Multiplies one factor per sphere: a sphere of radius 0.5 at distance 1 straight along the
    // normal gives 1 - 1 x 0.25 = 0.75.
    float open = 1.0f;
    for (const sphere_t& s : scene.spheres) {
        const vec3 to = s.centre - hit.position;
        const float d2 = dot(to, to);
        // Skips a sphere whose centre is at the point itself, where the direction to it cannot be
        // normalized.
        if (d2 < 1e-6f)
            continue;
        const float cosine = std::max(0.0f, dot(hit.normal, normalize(to)));
        open *= 1.0f - cosine * std::min(1.0f, s.radius * s.radius / d2);
    }
    return open;
}

vec3 shade(const scene_t& scene, vec3 origin, vec3 direction, int depth = 0)
{
    const auto hit = trace(scene, origin, direction);
    if (!hit)
        return sky(scene, direction);
    const float lambert = std::max(0.0f, dot(hit->normal, scene.light_direction));
    const float direct = lambert * light_visibility(scene, hit->position);
    const float ambient = 0.35f * ambient_visibility(scene, *hit);
    // Direct light is tinted by the light colour; ambient is tinted by the sky seen along the
    // normal, so upward faces take the top colour and side faces the horizon.
    vec3 c = (1.7f * direct) * (hit->colour * scene.light_colour) + ambient * (hit->colour * sky(scene, hit->normal));
    const vec3 r = reflect(direction, hit->normal);
    // The exponent runs from 20 for matte surfaces to 220 at full gloss, narrowing the highlight
    // as gloss grows.
    const float highlight = std::pow(std::max(0.0f, dot(r, scene.light_direction)), 20 + 200 * hit->gloss);
    c = c + (3.0f * hit->gloss * direct * highlight) * scene.light_colour;
    // Only primary hits reflect, so a mirrored ray gets no further bounce and recursion is at most
    // one level deep.
    if (depth == 0 && hit->gloss > 0.3f) {
        // A Schlick-style weight: 0.04 head-on, rising towards 0.54 at grazing angles; the negated
        // dot is positive for rays meeting the front of a surface.
        const float fresnel = 0.04f + 0.5f * std::pow(1 - std::max(0.0f, -dot(direction, hit->normal)), 5.0f);
        c = c + (fresnel * hit->gloss) * shade(scene, hit->position, r, depth + 1);
    }
    return c;
}

// The product name in a 5 x 7 dot font, drawn as rounded dots.
constexpr std::array<const char*, 7> glyph(char ch)
{
    // Each of the seven row strings has five characters, '1' marking a dot; a character not listed
    // gives a blank glyph.
    switch (ch) {
    case 'L': return {"10000", "10000", "10000", "10000", "10000", "10000", "11111"};
    case 'U': return {"10001", "10001", "10001", "10001", "10001", "10001", "01110"};
    case 'M': return {"10001", "11011", "10101", "10101", "10001", "10001", "10001"};
    case 'I': return {"01110", "00100", "00100", "00100", "00100", "00100", "01110"};
    case 'V': return {"10001", "10001", "10001", "10001", "10001", "01010", "00100"};
    case 'E': return {"11111", "10000", "10000", "11110", "10000", "10000", "11111"};
    case 'X': return {"10001", "10001", "01010", "00100", "01010", "10001", "10001"};
    default: return {"00000", "00000", "00000", "00000", "00000", "00000", "00000"};
    }
}

// Coverage of the title at a picture point, 0 to 1.
float title_coverage(float px, float py)
{
    const std::string title = "LUMIVEX";
    constexpr float dot_size = 12.0f;
    // One letter advances six dot cells: five columns of dots and one column of gap.
    constexpr float advance = 6 * dot_size;
    // Centres the text without its trailing gap: seven letters take 504 pixels, less 12 for the
    // gap, so the left edge is (1280 - 492) / 2 = 394.
    const float left = (width - advance * title.size() + dot_size) / 2;
    const float top = 70.0f;
    const float gx = (px - left) / dot_size, gy = (py - top) / dot_size;
    if (gx < 0 || gy < 0 || gy >= 7)
        return 0.0f;
    const int letter = int(gx / 6);
    // Column 5 is the gap between letters and never holds a dot.
    const int column = int(gx) % 6;
    if (letter >= int(title.size()) || column >= 5)
        return 0.0f;
    if (glyph(title[letter])[int(gy)][column] != '1')
        return 0.0f;
    const float fx = gx - std::floor(gx) - 0.5f, fy = gy - std::floor(gy) - 0.5f;
    const float d = std::sqrt(fx * fx + fy * fy);
    // Full coverage within about 0.54 cells of the dot's centre, fading to none at 0.62 cells,
    // which gives round dots with a one-pixel soft edge.
    return std::clamp((0.62f - d) * dot_size, 0.0f, 1.0f);
}

std::uint8_t encode(float linear)
{
    // Linear 1 maps to 0.575, and tone reaches 1, where it clamps, only from about linear 6.67.
    const float tone = linear / (1.0f + linear) * 1.15f; // soft shoulder for the highlights
    const float display = std::pow(std::clamp(tone, 0.0f, 1.0f), 1.0f / 2.2f);
    return std::uint8_t(std::lround(255 * display));
}

void render(int n, const std::filesystem::path& file)
{
    const scene_t scene = make_scene(n);
    // The camera sits 7.5 units in front at height 2.6 and looks slightly down at a point 0.45
    // above the floor's origin.
    const vec3 eye{0.0f, -7.5f, 2.6f};
    const vec3 forward = normalize(vec3{0.0f, 0.0f, 0.45f} - eye);
    const vec3 right = normalize(cross(forward, {0, 0, 1}));
    const vec3 up = cross(right, forward);
    // A 36-degree vertical field of view, so half_height is tan 18 degrees, about 0.325.
    const float half_height = std::tan(0.5f * 36.0f * 3.14159265f / 180.0f);
    const float aspect = float(width) / height;

    gilext::rgb8_image_t image(width, height);
    auto view = boost::gil::view(image);
    constexpr int ss = 2; // supersampling per axis
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            vec3 sum{0, 0, 0};
            float title = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    // Samples sit at quarter and three-quarter offsets inside the pixel.
                    const float px = x + (sx + 0.5f) / ss, py = y + (sy + 0.5f) / ss;
                    const float u = (2 * px / width - 1) * half_height * aspect;
                    // Negated because picture rows count downwards while v points up.
                    const float v = (1 - 2 * py / height) * half_height;
                    sum = sum + shade(scene, eye, normalize(forward + u * right + v * up));
                    title += title_coverage(px, py);
                }
            const float k = 1.0f / (ss * ss);
            title *= k;
            const vec3 c = k * sum;
            const vec3 ink = 0.03f * scene.sky_top; // dark letters read on sky and floor alike
            // Title and scene are blended in linear light, before tone mapping, so the letters'
            // edges mix like the rest of the picture.
            const vec3 mixed = (1 - title) * c + title * ink;
            view(x, y) = gilext::rgb8_pixel_t(encode(mixed.x), encode(mixed.y), encode(mixed.z));
        }
    gilext::any_image_t any(std::move(image));
    gilext::write_view(file.string(), boost::gil::view(any), jpeg_quality);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_splash_images <output folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[1]);
        // Succeeds when the folder already exists.
        std::filesystem::create_directories(folder);
        // An exception from any picture ends the loop, so the pictures after it are not written.
        for (int n = 0; n < picture_count; ++n)
            render(n, folder / ("splash-" + std::to_string(n) + ".jpg"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_splash_images: %s\n", e.what());
        return 1;
    }
    return 0;
}
