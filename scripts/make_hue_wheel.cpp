// Writes the colour picker's hue ring, icons/ColorPanelHueWheel-150.png, from the same
// function the picker falls back on when the file cannot be read.

#include "app/core/edit/hue_wheel_image.h"
#include "imaging/image_io.h"
#include "imaging/pixel_types.h"

#include <boost/gil.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>

// Returns 2 on a wrong argument count, 1 when anything inside the try throws, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hue_wheel <output png>\n");
        return 2;
    }
    try {
        constexpr int size = 150;
        // The buffer holds size × size pixels, rows top to bottom, four bytes each in R, G, B, A
        // order, as the indexing below reads them.
        const std::vector<std::uint8_t> rgba = app::hue_wheel_rgba(size);
        gilext::rgba8_image_t image(size, size);
        auto view = boost::gil::view(image);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Pixel (x, y) starts at byte (y · size + x) · 4; for x = 2, y = 1 that is (150 +
                // 2) · 4 = 608.
                const std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
                view(x, y) = gilext::rgba8_pixel_t(p[0], p[1], p[2], p[3]);
            }
        const std::filesystem::path file(argv[1]);
        std::filesystem::create_directories(file.parent_path());
        gilext::any_image_t any(std::move(image));
        gilext::write_view(file.string(), boost::gil::view(any), 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_hue_wheel: %s\n", e.what());
        return 1;
    }
    return 0;
}
