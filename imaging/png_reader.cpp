#include "imaging/png_reader.h"

#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gilext {

namespace {

constexpr const char* library_error = "png_get_file_size: fail to call setjmp()";

// Each function below that calls libpng sets its own landing point and holds no object with
// a destructor, so the library's longjmp never crosses a C++ frame; it reports failure by
// its result, and the caller throws.

// The library's own text of its last error, kept for the message (a plain buffer: the
// landing point is reached by longjmp).
struct error_text_t {
    char text[200] = {};
};

void on_error(png_structp png, png_const_charp message)
{
    if (auto* error = static_cast<error_text_t*>(png_get_error_ptr(png)); error && message)
        std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

// libpng reports a chunk over its size cap, and memory it could not get for one, only as a
// warning and reads on (allocating the claimed size), so its cap would never act: those
// are errors here. Other warnings (an odd colour profile, say) leave the image intact.
void on_warning(png_structp png, png_const_charp message)
{
    static const char* const fatal[] = {"too large", "exceeds", "insufficient memory", "Insufficient memory"};
    for (const char* text : fatal)
        if (std::strstr(message, text))
            png_error(png, message);
}

bool read_header(png_structp png, png_infop info, FILE* file)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, png_uint_32(max_image_side), png_uint_32(max_image_side));
    png_set_chunk_malloc_max(png, 64u << 20);
    png_init_io(png, file);
    png_set_sig_bytes(png, 4);
    png_read_info(png, info);
    return true;
}

bool read_rows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (png_get_bit_depth(png, info) > 8)
        png_set_swap(png);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Bytes left in the file from its current position; -1 when it cannot be told.
long long bytes_left(FILE* file)
{
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return end < position ? -1 : end - position;
}

// deflate expands at most about 1032:1, so the file must hold at least this share of the
// filtered rows (one filter byte a row, a few more for interlacing).
constexpr unsigned long long max_deflate_ratio = 1100;

} // namespace

struct png_reader::state {
    png_structp png = nullptr;
    png_infop info = nullptr;
    error_text_t error;

    // What the library failed on, after the step's own message.
    [[noreturn]] void fail() const
    {
        throw_io_failure(error.text[0] ? std::string(library_error) + ": " + error.text : std::string(library_error));
    }
};

int png_alternative(int bit_depth, int color_type)
{
    const bool wide = bit_depth == 16;
    if (bit_depth != 8 && bit_depth != 16)
        return -1;
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: return wide ? gray16_index : gray8_index;
    case PNG_COLOR_TYPE_RGB: return wide ? rgb16_index : rgb8_index;
    case PNG_COLOR_TYPE_RGB_ALPHA:
    case PNG_COLOR_TYPE_GRAY_ALPHA: return wide ? rgba16_index : rgba8_index;
    default: return -1;
    }
}

png_reader::png_reader(boost::shared_ptr<FILE> file)
    : file_(std::move(file))
{
    png_byte signature[4];
    if (std::fread(signature, 1, sizeof signature, file_.get()) != sizeof signature)
        throw_io_failure("png_check_validity: fail to read file");
    if (png_sig_cmp(signature, 0, sizeof signature) != 0)
        throw_io_failure("png_check_validity: invalid png file");

    state_ = new state;
    state_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_->error, &on_error, &on_warning);
    if (!state_->png) {
        delete state_;
        state_ = nullptr;
        throw_io_failure("png_get_file_size: fail to call png_create_write_struct()");
    }
    state_->info = png_create_info_struct(state_->png);
    if (!state_->info) {
        png_destroy_read_struct(&state_->png, nullptr, nullptr);
        delete state_;
        state_ = nullptr;
        throw_io_failure("png_get_file_size: fail to call png_create_info_struct()");
    }
    if (!read_header(state_->png, state_->info, file_.get())) {
        png_destroy_read_struct(&state_->png, &state_->info, nullptr);
        const std::unique_ptr<state> failed(std::exchange(state_, nullptr));
        failed->fail();
    }
    width_ = static_cast<int>(png_get_image_width(state_->png, state_->info));
    height_ = static_cast<int>(png_get_image_height(state_->png, state_->info));
    bit_depth_ = png_get_bit_depth(state_->png, state_->info);
    color_type_ = png_get_color_type(state_->png, state_->info);
}

png_reader::~png_reader()
{
    if (state_) {
        png_destroy_read_struct(&state_->png, &state_->info, nullptr);
        delete state_;
    }
}

void png_reader::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    if (raw.width != width_ || raw.height != height_)
        throw_io_failure("png_read_view: input view size does not match PNG file size");
    if (raw.index != png_alternative(bit_depth_, color_type_))
        throw_io_failure("png_read_view: input view type is incompatible with the image type");
    // The rows go straight into the view (packed or not), interlaced files included.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y)
        rows[std::size_t(y)] = raw.row(y);
    if (!read_rows(state_->png, state_->info, rows.data()))
        state_->fail();
}

void png_reader_dynamic::read_image(any_image_t& image)
{
    const int index = png_alternative(bit_depth_, color_type_);
    if (index < 0)
        throw_io_failure("png_reader_dynamic::read_image(): no matching image type between those of the given any_image "
                         "and that of the file");
    // Checked before allocating: a header of a few bytes must not cost gigabytes.
    const unsigned long long row_bytes = (unsigned long long)(width_) * png_get_channels(state_->png, state_->info) * (bit_depth_ / 8) + 1;
    const long long left = bytes_left(file_.get());
    if (left >= 0 && (unsigned long long)(left) * max_deflate_ratio < row_bytes * (unsigned long long)(height_))
        throw_io_failure("png_reader: the file is too short for its image size");
    prepare_image(image, index, width_, height_);
    apply(boost::gil::view(image));
}

} // namespace gilext
