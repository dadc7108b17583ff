// Writes the program's icons into the resource folder's "icons" folder, whose presence is
// also how the program recognises its resource folder. For now that is the window icon
// "lumivex.ico": a lit glossy sphere on a dark rounded tile, in 16, 32, 48 and 256 pixel
// sizes. The build runs it once:
//
//     make_icons <output folder>
//
// The ICO entries are 32-bit BGRA device-independent bitmaps (with the all-clear AND mask
// the format still requires), which every icon reader understands.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

struct rgba_t {
    float r, g, b, a; // linear colour, straight (not premultiplied) alpha
};

// Signed distance to a rounded square covering [0, 1]² with corner radius r.
float rounded_square_distance(float x, float y, float r)
{
    const float qx = std::abs(x - 0.5f) - (0.5f - r), qy = std::abs(y - 0.5f) - (0.5f - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// The icon at a point of the unit square (y down), before anti-aliasing.
rgba_t icon_sample(float x, float y)
{
    if (rounded_square_distance(x, y, 0.2f) > 0)
        return {0, 0, 0, 0};
    // Tile: deep blue at the top to violet at the bottom.
    rgba_t c{0.02f + 0.06f * y, 0.03f + 0.02f * y, 0.12f + 0.05f * y, 1.0f};
    // Sphere in the middle, lit from the upper left, with a warm rim from a light behind.
    const float cx = 0.5f, cy = 0.54f, radius = 0.3f;
    const float dx = (x - cx) / radius, dy = (y - cy) / radius;
    const float d2 = dx * dx + dy * dy;
    if (d2 < 1) {
        const float nz = std::sqrt(1 - d2);
        const float lx = -0.5f, ly = -0.6f, lz = 0.62f; // towards the key light
        const float lambert = std::max(0.0f, dx * lx + dy * ly + nz * lz);
        const float rim = std::pow(1 - nz, 3.0f);
        const float hx = dx - 0.45f * -0.5f, hy = dy - 0.45f * -0.55f;
        const float highlight = std::exp(-(hx * hx + hy * hy) * 60.0f);
        c = {0.9f * lambert + 1.2f * rim + 2.0f * highlight, 0.55f * lambert + 0.5f * rim + 2.0f * highlight,
             0.2f * lambert + 0.1f * rim + 2.0f * highlight, 1.0f};
    }
    // Floor glow under the sphere.
    const float glow = std::exp(-((x - 0.5f) * (x - 0.5f) * 18 + (y - 0.88f) * (y - 0.88f) * 220));
    c.r += 0.35f * glow;
    c.g += 0.22f * glow;
    c.b += 0.08f * glow;
    return c;
}

std::uint8_t encode(float linear)
{
    return std::uint8_t(std::lround(255 * std::pow(std::clamp(linear, 0.0f, 1.0f), 1.0f / 2.2f)));
}

// Rows top to bottom, BGRA bytes.
std::vector<std::uint8_t> draw_icon(int size)
{
    constexpr int ss = 4; // supersampling per axis
    std::vector<std::uint8_t> bgra(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            rgba_t sum{0, 0, 0, 0};
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const rgba_t s = icon_sample((x + (sx + 0.5f) / ss) / size, (y + (sy + 0.5f) / ss) / size);
                    sum = {sum.r + s.r * s.a, sum.g + s.g * s.a, sum.b + s.b * s.a, sum.a + s.a};
                }
            std::uint8_t* p = &bgra[(std::size_t(y) * size + x) * 4];
            const float alpha = sum.a / (ss * ss);
            const float k = sum.a > 0 ? 1.0f / sum.a : 0.0f; // back to straight alpha
            p[0] = encode(sum.b * k);
            p[1] = encode(sum.g * k);
            p[2] = encode(sum.r * k);
            p[3] = std::uint8_t(std::lround(255 * alpha));
        }
    return bgra;
}

void put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// One ICO image: BITMAPINFOHEADER (height doubled for the mask), pixels bottom-up, AND mask.
std::vector<std::uint8_t> icon_image(int size)
{
    const std::vector<std::uint8_t> bgra = draw_icon(size);
    const std::size_t mask_row = std::size_t((size + 31) / 32) * 4;
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, std::uint32_t(size));
    put32(out, std::uint32_t(2 * size));
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, 0);  // uncompressed
    put32(out, std::uint32_t(size * size * 4 + mask_row * size));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = size - 1; y >= 0; --y)
        out.insert(out.end(), bgra.begin() + std::ptrdiff_t(y) * size * 4, bgra.begin() + std::ptrdiff_t(y + 1) * size * 4);
    out.insert(out.end(), mask_row * size, 0); // alpha decides; the mask keeps every pixel
    return out;
}

void write_ico(const std::filesystem::path& file, const std::vector<int>& sizes)
{
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes)
        images.push_back(icon_image(size));
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, unsigned(sizes.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.push_back(std::uint8_t(sizes[i] >= 256 ? 0 : sizes[i])); // 0 stands for 256
        out.push_back(std::uint8_t(sizes[i] >= 256 ? 0 : sizes[i]));
        out.push_back(0); // no palette
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, std::uint32_t(images[i].size()));
        put32(out, offset);
        offset += std::uint32_t(images[i].size());
    }
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!f.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <output folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        write_ico(folder / "lumivex.ico", {16, 32, 48, 256});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
