// Draws the hand cursors of library drags into <folder>/Cursors: "OpenHand" (over an item)
// and "Grab" (an item held), each at 24 and 48 pixels ("-24.png", "-48.png"): a white hand
// with a black outline on transparent ground, centred so that the hot spot can sit in the
// middle. The build runs it once:
//
//     make_cursors <resource folder>

#include "imaging/image_io.h"
#include "imaging/pixel_types.h"

#include <boost/gil.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct point_t {
    float x, y;
};

// A finger or thumb: a segment with a radius (units of a 24-pixel cursor).
struct capsule_t {
    point_t a, b;
    float radius;
};

struct hand_t {
    const char* name;
    std::vector<capsule_t> digits;
};

float capsule_distance(const capsule_t& c, point_t p)
{
    const float dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
    const float t = std::clamp(((p.x - c.a.x) * dx + (p.y - c.a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.x - (c.a.x + t * dx), p.y - (c.a.y + t * dy)) - c.radius;
}

// The palm: a rounded rectangle.
float palm_distance(point_t p)
{
    constexpr float cx = 12.0f, cy = 16.0f, hx = 5.5f, hy = 4.5f, r = 2.5f;
    const float qx = std::abs(p.x - cx) - (hx - r), qy = std::abs(p.y - cy) - (hy - r);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float hand_distance(const hand_t& hand, point_t p)
{
    float d = palm_distance(p);
    for (const auto& digit : hand.digits)
        d = std::min(d, capsule_distance(digit, p));
    return d;
}

const std::vector<hand_t> hands = {
    {"OpenHand",
     {{{8.0f, 5.0f}, {8.0f, 14.0f}, 1.4f},
      {{11.0f, 3.5f}, {11.0f, 14.0f}, 1.4f},
      {{14.0f, 4.5f}, {14.0f, 14.0f}, 1.4f},
      {{16.8f, 7.0f}, {16.5f, 14.0f}, 1.3f},
      {{7.0f, 17.0f}, {3.5f, 11.5f}, 1.4f}}},
    {"Grab",
     {{{8.0f, 10.0f}, {8.0f, 14.0f}, 1.5f},
      {{11.0f, 9.5f}, {11.0f, 14.0f}, 1.5f},
      {{14.0f, 9.5f}, {14.0f, 14.0f}, 1.5f},
      {{16.6f, 10.5f}, {16.5f, 14.0f}, 1.4f},
      {{7.0f, 17.0f}, {5.0f, 13.5f}, 1.5f}}},
};

void draw(const hand_t& hand, int size, const std::filesystem::path& file)
{
    constexpr int samples = 4;
    const float unit = 24.0f / float(size);
    gilext::rgba8_image_t image(size, size);
    auto view = boost::gil::view(image);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float white = 0, black = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const point_t p{(x + (sx + 0.5f) / samples) * unit, (y + (sy + 0.5f) / samples) * unit};
                    const float d = hand_distance(hand, p);
                    if (d < 0.0f)
                        white += 1;
                    else if (d < 1.0f)
                        black += 1;
                }
            const float n = samples * samples;
            const float alpha = (white + black) / n;
            const auto grey = std::uint8_t(alpha > 0 ? std::lround(255.0f * white / (white + black)) : 0);
            view(x, y) = gilext::rgba8_pixel_t(grey, grey, grey, std::uint8_t(std::lround(255.0f * alpha)));
        }
    gilext::any_image_t any(std::move(image));
    gilext::write_view(file.string(), boost::gil::view(any), 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cursors <resource folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Cursors";
        std::filesystem::create_directories(folder);
        for (const auto& hand : hands)
            for (const int size : {24, 48})
                draw(hand, size, folder / (std::string(hand.name) + "-" + std::to_string(size) + ".png"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_cursors: %s\n", e.what());
        return 1;
    }
    return 0;
}
