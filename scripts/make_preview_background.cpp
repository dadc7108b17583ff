// Writes the backdrop of asset thumbnails: a 512 × 512 PNG picture, light grey at the top
// fading to a slightly darker grey at the bottom, quiet enough that the asset stands out.
// The build runs it once:
//
//     make_preview_background <output.png>

#include "imaging/image_io.h"
#include "imaging/pixel_types.h"

#include <boost/gil.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_preview_background <output.png>\n");
        return 2;
    }
    try {
        constexpr int size = 512;
        const std::filesystem::path out(argv[1]);
        if (out.has_parent_path())
            std::filesystem::create_directories(out.parent_path());
        gilext::rgb8_image_t image(size, size);
        auto view = boost::gil::view(image);
        for (int y = 0; y < size; ++y) {
            const float t = float(y) / float(size - 1);
            const auto grey = static_cast<std::uint8_t>(235.0f - 45.0f * t);
            for (int x = 0; x < size; ++x)
                view(x, y) = gilext::rgb8_pixel_t(grey, grey, grey);
        }
        gilext::any_image_t any(std::move(image));
        gilext::write_view(out.string(), boost::gil::view(any), 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_preview_background: %s\n", e.what());
        return 1;
    }
    return 0;
}
