/*
 * Reads TIFF images through a libtiff handle held in a private state. The constructor opens the
 * file and caches size and format tags. read_image maps those tags to a pixel type, rejects
 * oversize images and strips that cannot hold the image, and allocates the image. apply then
 * re-reads the tags, checks that the view's type and size match, and copies the image scanline by
 * scanline, interleaving separate planes.
 */
#include "imaging/tiff_reader.h"

#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"
#include "imaging/tiff_handle.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gilext {

// Created in the constructor and deleted by the destructor, or by the constructor itself when
// opening fails.
struct tiff_reader::state {
    tiff_handle handle;
};

namespace {

// A tag that cannot be read or a row that cannot be decoded: libtiff's own words when it
// gave any, else what we could not do.
[[noreturn]] void throw_unreadable(const tiff_handle& handle, const char* what)
{
    throw_io_failure("tiff_reader: " + (handle.last_error.empty() ? std::string(what) : handle.last_error));
}

std::uint16_t tag16(TIFF* tiff, ttag_t tag)
{
    std::uint16_t value = 0;
    // A tag that is neither present nor given a default by libtiff reads as 0.
    return TIFFGetFieldDefaulted(tiff, tag, &value) == 1 ? value : 0;
}

// The most a strip can expand when decoded, by compression; 0 when no bound is known.
std::uint64_t expansion_bound(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;   // two bytes give at most 128
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032; // zlib's largest ratio
    case COMPRESSION_LZW: return 4096;     // a code stands for at most 4096 bytes
    default: return 0;
    }
}

// Before any pixel is allocated: every strip must lie inside the file, and the strips
// together must be able to hold the image at the compression's largest ratio. A 17 KB file
// that claims a 16384 x 16384 float image is refused here, not after 4 GiB are allocated.
void check_strips(TIFF* tiff, std::uint32_t height, std::uint16_t samples)
{
    if (TIFFIsTiled(tiff))
        return;
    // The size comes from the client's own size callback.
    const std::uint64_t file_size = TIFFGetSizeProc(tiff)(TIFFClientdata(tiff));
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    // The offset and count arrays belong to libtiff and are not freed here.
    if (strips == 0 || TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) != 1 || TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1
        || !offsets || !counts)
        throw_io_failure("tiff_reader: the file has no image strips");
    std::uint64_t stored = 0;
    for (std::uint32_t s = 0; s < strips; ++s) {
        // The length is compared against the room left after the offset, so offset + count cannot
        // wrap around.
        if (offsets[s] > file_size || counts[s] > file_size - offsets[s])
            throw_io_failure("tiff_reader: image data lies past the end of the file");
        stored += counts[s];
    }
    const std::uint64_t bound = expansion_bound(tag16(tiff, TIFFTAG_COMPRESSION));
    // With separate planes each sample has its own full set of scanlines.
    const std::uint64_t planes = tag16(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE ? samples : 1;
    const std::uint64_t needed = std::uint64_t(TIFFScanlineSize64(tiff)) * height * planes;
    // Uncompressed 100 x 100 rgb8 gives a scanline of 300 bytes and needs 30000 bytes of strips.
    // An unknown compression (bound 0) skips this test.
    if (bound > 0 && stored * bound < needed)
        throw_io_failure("tiff_reader: the file is too short for its image size");
}

} // namespace

int tiff_alternative(int bits, int photometric, int samples)
{
    const int by_samples[3][3] = {
        {gray8_index, rgb8_index, rgba8_index},
        {gray16_index, rgb16_index, rgba16_index},
        {gray32f_index, rgb32f_index, rgba32f_index},
    };
    // Selects the row of by_samples; any other bit depth has no alternative.
    const int depth = bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : -1;
    if (depth < 0)
        return -1;
    if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1)
        return by_samples[depth][0];
    if (photometric == PHOTOMETRIC_RGB && samples == 3)
        return by_samples[depth][1];
    if (photometric == PHOTOMETRIC_RGB && samples == 4)
        return by_samples[depth][2];
    // Any other combination, such as a palette image or 2 samples, has no alternative.
    return -1;
}

tiff_reader::tiff_reader(const std::string& path)
    : state_(new state)
{
    // The message is copied before the state that holds it is deleted. The destructor does not run
    // when a constructor throws, so the state is deleted here.
    if (!state_->handle.open(path, "r")) {
        const std::string why = state_->handle.last_error;
        delete state_;
        throw_io_failure("tiff_reader: fail to open file" + (why.empty() ? std::string() : " (" + why + ")"));
    }
    TIFF* tiff = state_->handle.tiff;
    std::uint32_t width = 0, height = 0;
    // The return values are ignored, so a missing size stays 0.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // A side above max_image_side is stored as max_image_side + 1. It still fits an int and
    // remains larger than the limit.
    width_ = width > std::uint32_t(max_image_side) ? int(max_image_side) + 1 : int(width);
    height_ = height > std::uint32_t(max_image_side) ? int(max_image_side) + 1 : int(height);
    bits_ = tag16(tiff, TIFFTAG_BITSPERSAMPLE);
    samples_ = tag16(tiff, TIFFTAG_SAMPLESPERPIXEL);
    std::uint16_t photometric = 0;
    photometric_ = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1 ? photometric : 0;
}

tiff_reader::~tiff_reader()
{
    delete state_;
}

void tiff_reader::apply(const any_image_view_t& view)
{
    TIFF* tiff = state_->handle.tiff;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, photometric = 0;
    // The tags are read again here rather than taken from the cached members, and every tag must
    // be readable.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1
        || TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) != 1
        || TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
        throw_unreadable(state_->handle, "the image's size, depth or colour kind is missing");
    const raw_view_t raw = raw_view(view);
    if (std::int64_t(width) != raw.width || std::int64_t(height) != raw.height)
        throw_io_failure("tiff_read_view: input view size does not match TIFF file size");

    // Integer samples must be unsigned and 32-bit ones IEEE floats: other sample formats
    // would come out as garbage.
    const std::uint16_t format = tag16(tiff, TIFFTAG_SAMPLEFORMAT);
    const std::uint16_t samples = tag16(tiff, TIFFTAG_SAMPLESPERPIXEL);
    // libtiff's default for an absent SampleFormat is unsigned integer. A 16-bit file therefore
    // passes without the tag, while a 32-bit file must declare IEEE floats.
    const bool format_ok = bits == 32 ? format == SAMPLEFORMAT_IEEEFP : format == SAMPLEFORMAT_UINT;
    if (raw.index != tiff_alternative(bits, photometric, samples) || !format_ok)
        throw_io_failure("tiff_read_view: input view type is incompatible with the image type");

    const std::size_t sample_size = bits / 8;
    const std::size_t pixel_size = sample_size * samples;
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    if (scanline <= 0)
        throw_unreadable(state_->handle, "the image has no readable rows");
    // libtiff fills a whole scanline, and the copy takes width × pixel_size bytes. The buffer is
    // sized to the larger of the two, so neither can overrun it.
    std::vector<std::uint8_t> row(std::max<std::size_t>(std::size_t(scanline), std::size_t(width) * pixel_size), 0);

    // A single-sample image is read as contiguous whatever its planar tag says.
    if (samples == 1 || tag16(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_CONTIG) {
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, 0) != 1)
                throw_unreadable(state_->handle, "an image row cannot be decoded");
            std::memcpy(raw.row(y), row.data(), std::size_t(width) * pixel_size);
        }
        return;
    }
    // Separate planes: each plane in turn, its samples placed into the interleaved pixels.
    for (std::uint16_t s = 0; s < samples; ++s)
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, s) != 1)
                throw_unreadable(state_->handle, "an image row cannot be decoded");
            // For rgb16 with separate planes, pixel_size is 6 and sample_size is 2. Plane s = 2
            // therefore lands 4 bytes into each pixel.
            std::uint8_t* out = raw.row(y) + s * sample_size;
            for (std::uint32_t x = 0; x < width; ++x)
                std::memcpy(out + x * pixel_size, row.data() + x * sample_size, sample_size);
        }
}

void tiff_reader_dynamic::read_image(any_image_t& image)
{
    // Uses the values cached by the constructor; a missing tag (0) finds no alternative.
    const int index = tiff_alternative(bits_, photometric_, samples_);
    if (index < 0)
        throw_io_failure("tiff_reader_dynamic::read_image(): no matching image type between those of the given any_image "
                         "and that of the file");
    if (!image_size_allowed(width_, height_))
        throw_io_failure("dynamic_io: image size out of range");
    // The strips are checked before prepare_image, so a file whose strips cannot hold its claimed
    // size is refused without allocating the image.
    check_strips(state_->handle.tiff, std::uint32_t(height_), std::uint16_t(samples_));
    prepare_image(image, index, width_, height_);
    apply(boost::gil::view(image));
}

} // namespace gilext
