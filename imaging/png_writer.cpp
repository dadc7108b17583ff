/*
 * Writes any dynamic view as an 8-bit PNG. apply picks gray, RGB or RGBA from the channel count
 * and builds a conversion context holding one row buffer. It then hands write_png a callback that
 * converts each row to 8 bits just before libpng writes it. write_png holds the setjmp landing
 * point, so a libpng error longjmps back there and comes out as a false result. apply then
 * destroys the libpng structures and throws.
 */
#include "imaging/png_writer.h"

#include "imaging/file_mgr_output.h"
#include "imaging/image_io_convert.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace gilext {

namespace {

constexpr const char* library_error = "png_write_initialize: fail to call setjmp(png_jmpbuf())";

// libpng's message is dropped and control jumps to write_png's landing point, so every failure
// surfaces only as the library_error text.
void on_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings are ignored and the write goes on.
void on_warning(png_structp, png_const_charp) {}

// The rows come from `next_row`, which converts row y into `row` and returns it. This
// function holds no object with a destructor, so libpng's longjmp crosses no C++ frame;
// next_row itself must not throw.
using row_source = const std::uint8_t* (*)(void* context, std::ptrdiff_t y);

bool write_png(png_structp png, png_infop info, FILE* file, const raw_view_t* raw, int color_type, row_source next_row,
    void* context)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    // The bit depth is always 8 because every row passes through convert_row_to_8bit first.
    png_set_IHDR(png, info, png_uint_32(raw->width), png_uint_32(raw->height), 8, color_type, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::ptrdiff_t y = 0; y < raw->height; ++y)
        png_write_row(png, next_row(context, y));
    png_write_end(png, info);
    return true;
}

struct conversion {
    const raw_view_t* raw;
    int channels;
    std::vector<std::uint8_t> row;
};

// The same buffer of width × channels bytes is reused for every row; for example, a 640-wide RGB
// view gives 1920 bytes.
const std::uint8_t* convert_row(void* context, std::ptrdiff_t y)
{
    auto* c = static_cast<conversion*>(context);
    convert_row_to_8bit(*c->raw, y, c->channels, c->row.data());
    return c->row.data();
}

} // namespace

void png_writer::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    const int channels = channel_count(raw.index);
    // Any channel count other than 1 or 3 is written as RGBA.
    const int color_type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    conversion context {&raw, channels, std::vector<std::uint8_t>(std::size_t(raw.width) * std::size_t(channels), 0)};

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &on_error, &on_warning);
    if (!png)
        throw_io_failure("png_write_initialize: fail to call png_create_write_struct()");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw_io_failure("png_write_initialize: fail to call png_create_info_struct()");
    }
    const bool written = write_png(png, info, file_.get(), &raw, color_type, &convert_row, &context);
    // The structures are destroyed on both paths before any throw, so a failed write leaves no
    // libpng state behind.
    png_destroy_write_struct(&png, &info);
    if (!written)
        throw_io_failure(library_error);
}

} // namespace gilext
