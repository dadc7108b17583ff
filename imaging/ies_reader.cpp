/*
 * Loads an IES profile from the rest of the open file and resamples it into a gray16f image. apply
 * first checks that the view has the size given to the constructor and that the view and the
 * stored format are gray16f, 16 bits and one channel. It then reads at most max_profile_bytes,
 * parses the text, samples it into a float buffer and stores each value as a half. read_image on
 * the dynamic class first makes the image gray16f at the stored size, so apply's checks pass.
 */
#include "imaging/ies_reader.h"

#include "imaging/file_mgr.h"
#include "imaging/ies_profile.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <cstring>
#include <string>
#include <vector>

namespace gilext {

namespace {

// Real profiles are a few kilobytes; a larger file is not a profile.
constexpr std::uint64_t max_profile_bytes = 64u << 20;

} // namespace

// Nothing is read here; the file stays at its current position until apply reads the rest of it.
ies_reader::ies_reader(boost::shared_ptr<FILE> file, int width, int height, int bits_per_channel, int channels)
    : file_(std::move(file)), width_(width), height_(height), bits_per_channel_(bits_per_channel), channels_(channels)
{
}

void ies_reader::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    if (raw.width != width_ || raw.height != height_)
        throw_io_failure("ies_read_view: input view size does not match ies file size");
    if (raw.index != gray16f_index || bits_per_channel_ != 16 || channels_ != 1)
        throw_io_failure("ies_read_view: input view type is incompatible with the image type");

    std::vector<unsigned char> bytes;
    if (!read_rest(file_.get(), bytes, max_profile_bytes))
        throw_io_failure("Cannot load ies profile.");
    const std::string text(bytes.begin(), bytes.end());
    ies_profile profile;
    if (!parse_ies_profile(text, profile))
        throw_io_failure("Cannot load ies profile.");
    // Row-major samples, one float per pixel, zero-filled before sampling; at 512 x 256 this is
    // 131072 floats.
    std::vector<float> values(std::size_t(width_) * std::size_t(height_), 0.0f);
    if (!sample_ies_profile(profile, values.data(), width_, height_, 1))
        throw_io_failure("Cannot sample ies profile.");

    for (int y = 0; y < height_; ++y) {
        // Rows are addressed through the view's row stride, so a view with padded rows is filled
        // correctly.
        auto* row = reinterpret_cast<gray16f_pixel_t*>(raw.row(y));
        for (int x = 0; x < width_; ++x)
            row[x] = gray16f_pixel_t(half_t(half(values[std::size_t(y) * std::size_t(width_) + std::size_t(x)])));
    }
}

void ies_reader_dynamic::read_image(any_image_t& image)
{
    prepare_image(image, gray16f_index, width_, height_);
    apply(boost::gil::view(image));
}

} // namespace gilext
