/*
 * Decodes an OpenEXR file's RGBA channels into an rgba16f image the size of its data window. The
 * constructor scans the headers against the file's size, then opens the library's RGBA reader over
 * a C-file stream and records the window. apply decodes straight into the caller's view, then
 * replaces infinities and NaNs in a parallel pass over the rows. read_image allocates the image
 * before calling apply.
 */
#include "imaging/exr_reader.h"

#include "imaging/exr_header_scan.h"
#include "imaging/exr_stream.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <limits>

namespace gilext {

half replace_non_finite(half value)
{
    // All five exponent bits set means infinity or NaN; any other value is finite and kept as it
    // is.
    if ((value.bits() & 0x7C00) != 0x7C00)
        return value;
    const float f = float(value);
    if (f == std::numeric_limits<float>::infinity())
        return half(65504.0f);
    if (f == -std::numeric_limits<float>::infinity())
        return half(-65504.0f);
    return half(0.0f);
}

exr_reader::exr_reader(boost::shared_ptr<FILE> file)
    : file_(std::move(file))
{
    // Runs before the library sees the file, so damaged attribute sizes are refused before the
    // library allocates for them.
    check_exr_headers(file_.get());
    stream_ = std::make_unique<imfIStream>(file_.get());
    input_ = std::make_unique<Imf::RgbaInputFile>(*stream_, Imf::globalThreadCount());
    const Imath::Box2i window = input_->dataWindow();
    min_x_ = window.min.x;
    min_y_ = window.min.y;
    max_x_ = window.max.x;
    max_y_ = window.max.y;
    // The size in 64 bits: an inverted window or one beyond the limit is refused.
    const long long width = static_cast<long long>(max_x_) - min_x_ + 1;
    const long long height = static_cast<long long>(max_y_) - min_y_ + 1;
    if (!image_size_allowed(width, height))
        throw_io_failure("exr_reader: invalid data window");
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
}

exr_reader::~exr_reader()
{
    // The library's input file reads through stream_, so it is released first.
    input_.reset();
    stream_.reset();
}

void exr_reader::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    if (raw.width != width_ || raw.height != height_)
        throw_io_failure("exr_read_view: input view size does not match exr file size");
    if (raw.index != rgba16f_index)
        throw_io_failure("exr_read_view: input view type is incompatible with the image type");

    static_assert(sizeof(Imf::Rgba) == sizeof(rgba16f_pixel_t), "the library decodes straight into the image");
    // The library's y stride counts whole Rgba pixels, so a row stride that is not a multiple of
    // sizeof(Imf::Rgba) cannot be expressed.
    if (raw.row_stride % std::ptrdiff_t(sizeof(Imf::Rgba)) != 0)
        throw_io_failure("exr_read_view: input view rows are not whole pixels");
    // Decoded straight into the view. Data-window pixel (x, y) lands at row y - min y,
    // column x - min x; the base is computed in integers so that no pointer leaves the view.
    const std::size_t row_pixels = std::size_t(raw.row_stride) / sizeof(Imf::Rgba);
    // For example, min x -2 and min y 10 give base = first + 2 pixels - 10 rows, so pixel (-2, 10)
    // lands on the view's first pixel.
    const std::intptr_t offset = -std::intptr_t(min_x_) * std::intptr_t(sizeof(Imf::Rgba)) - std::intptr_t(min_y_) * raw.row_stride;
    auto* base = reinterpret_cast<Imf::Rgba*>(reinterpret_cast<std::intptr_t>(raw.first) + offset);
    input_->setFrameBuffer(base, 1, row_pixels);
    input_->readPixels(min_y_, max_y_);

    const std::size_t w = std::size_t(width_);
    tbb::task_group_context context;
    tbb::parallel_for(
        tbb::blocked_range<int>(0, height_, 1),
        [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y != rows.end(); ++y) {
                // Runs after readPixels has filled the whole view; rows are independent, so ranges
                // of them can be fixed concurrently.
                auto* px = reinterpret_cast<Imf::Rgba*>(raw.row(y));
                for (std::size_t x = 0; x < w; ++x)
                    px[x] = Imf::Rgba(replace_non_finite(px[x].r), replace_non_finite(px[x].g), replace_non_finite(px[x].b),
                        replace_non_finite(px[x].a));
            }
        },
        tbb::auto_partitioner(), context);
}

void exr_reader_dynamic::read_image(any_image_t& image)
{
    prepare_image(image, rgba16f_index, width_, height_);
    apply(boost::gil::view(image));
}

} // namespace gilext
