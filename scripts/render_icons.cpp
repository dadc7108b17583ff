// Renders the interface icons listed in app/icons.h from their drawings in app/icons/
// into the resource folder's "icons" folder, each at its logical size and at twice that
// size for high-density displays:
//
//     render_icons <drawings folder> <output folder>
//
// The drawings are white on transparent; the program tints them when it loads them, so
// only the alpha of these PNG files carries the shape.

#include "app/icons.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

void render(const std::filesystem::path& svg, const std::filesystem::path& png, int width, int height)
{
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(svg.c_str(), &error);
    if (!handle) {
        const std::string why = error ? error->message : "unreadable";
        g_clear_error(&error);
        throw std::runtime_error(svg.string() + ": " + why);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    std::string why;
    if (!drawn) {
        why = error ? error->message : "cannot render";
        g_clear_error(&error);
    } else if (cairo_surface_write_to_png(surface, png.c_str()) != CAIRO_STATUS_SUCCESS) {
        why = "cannot write " + png.string();
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!why.empty())
        throw std::runtime_error(svg.string() + ": " + why);
}

std::string file_name(const char* name, int width, int height)
{
    return std::string(name) + "-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icons <drawings folder> <output folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path drawings(argv[1]), out(argv[2]);
        std::filesystem::create_directories(out);
        for (const app::icon_entry_t& icon : app::icon_entries) {
            const auto svg = drawings / (std::string(icon.name) + ".svg");
            for (int scale : {1, 2}) {
                const int w = icon.width * scale, h = icon.height * scale;
                render(svg, out / file_name(icon.name, w, h), w, h);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
