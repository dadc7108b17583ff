/*
 * Writes any view as an 8-bit uncompressed TIFF. The output stream is closed first, libtiff
 * reopens the temporary path by name, and all tags are set before any row is written. Each row is
 * converted to 8 bits into one reused buffer and written as a scanline, then the data is flushed.
 * The handle's destructor closes the file on every exit, thrown or not.
 */
#include "imaging/tiff_writer.h"

#include "imaging/file_mgr_output.h"
#include "imaging/image_io_convert.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"
#include "imaging/tiff_handle.h"

#include <cstdint>
#include <vector>

namespace gilext {

void tiff_writer::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    // Any layout with more than one channel is written with three samples.
    const int channels = channel_count(raw.index) == 1 ? 1 : 3;
    // The stream is closed before libtiff opens the same temporary file by name.
    file_.close_stream();
    tiff_handle handle;
    if (!handle.open(file_.temp_path(), "w"))
        throw_io_failure("tiff_writer: fail to open file");
    TIFF* tiff = handle.tiff;
    // The && chain stops at the first tag libtiff refuses.
    const bool tags = TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(raw.height)) == 1
        && TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(raw.width)) == 1
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) == 1
        && TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE) == 1
        && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1
        && TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1
        && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels) == 1
        && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) == 1
        && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)) == 1;
    if (!tags)
        throw_io_failure("");

    // One row of 8-bit samples, reused for every row.
    std::vector<std::uint8_t> row(std::size_t(raw.width) * std::size_t(channels));
    for (std::ptrdiff_t y = 0; y < raw.height; ++y) {
        convert_row_to_8bit(raw, y, channels, row.data());
        if (TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) != 1)
            throw_io_failure("tiff_write_view: fail to write file");
    }
    // Flushing writes the pending data and directory, so write failures surface here as
    // exceptions; the handle's destructor then closes the file.
    if (TIFFFlush(tiff) != 1)
        throw_io_failure("tiff_write_view: fail to write file");
}

} // namespace gilext
