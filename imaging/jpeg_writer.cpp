/*
 * Writes a view to a JPEG file through libjpeg. apply picks a 1- or 3-channel target and allocates
 * one row buffer. compress runs the whole library session under a setjmp landing point, converting
 * each row to 8 bits just before writing it. After compress returns, apply destroys the compressor
 * if it was created and turns the result code into an exception.
 */
#include "imaging/jpeg_writer.h"

#include "imaging/file_mgr_output.h"
#include "imaging/image_io_convert.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"
#include "imaging/jpeg_error.h"

#include <vector>

namespace gilext {

namespace {

// Passed by pointer so that compress holds no object with a destructor; `row` holds width x
// channels bytes.
struct conversion {
    const raw_view_t* raw;
    int channels;
    std::vector<std::uint8_t> row;
};

// Holds no object with a destructor: the error handler's longjmp crosses no C++ frame.
// Returns 1 when written, 0 on a library error, -1 when a row was refused.
int compress(jpeg_compress_struct* cinfo, jpeg_error_manager* errors, bool* created, FILE* file, int quality,
    conversion* rows)
{
    // A non-zero return means throw_jpeg_error jumped back here after storing the library's
    // message.
    if (setjmp(errors->landing))
        return 0;
    // `created` is set right after creation so that apply knows whether the compressor must be
    // destroyed, even after a jump.
    jpeg_create_compress(cinfo);
    *created = true;
    jpeg_stdio_dest(cinfo, file);
    cinfo->image_width = JDIMENSION(rows->raw->width);
    cinfo->image_height = JDIMENSION(rows->raw->height);
    cinfo->input_components = rows->channels;
    // The colour space must be set before jpeg_set_defaults, which derives its settings from it.
    cinfo->in_color_space = rows->channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    for (std::ptrdiff_t y = 0; y < rows->raw->height; ++y) {
        convert_row_to_8bit(*rows->raw, y, rows->channels, rows->row.data());
        JSAMPROW row = rows->row.data();
        // A refused row returns -1 without finishing the compression; the caller still destroys
        // the compressor.
        if (jpeg_write_scanlines(cinfo, &row, 1) != 1)
            return -1;
    }
    jpeg_finish_compress(cinfo);
    return 1;
}

} // namespace

void jpeg_writer::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    // Gray layouts give 1 channel and all others give 3; an rgba8 view 100 pixels wide gets a
    // 300-byte row buffer.
    const int channels = channel_count(raw.index) == 1 ? 1 : 3;
    conversion rows {&raw, channels, std::vector<std::uint8_t>(std::size_t(raw.width) * std::size_t(channels), 0)};

    jpeg_compress_struct cinfo {};
    jpeg_error_manager errors {};
    cinfo.err = jpeg_install_errors(errors);
    bool created = false;
    const int result = compress(&cinfo, &errors, &created, file_.get(), quality_, &rows);
    // The compressor is destroyed on every path before any exception is thrown.
    if (created)
        jpeg_destroy_compress(&cinfo);
    if (result == 0)
        raise_jpeg_error(errors);
    if (result < 0)
        throw_io_failure("jpeg_writer::apply(): fail to write file");
}

} // namespace gilext
