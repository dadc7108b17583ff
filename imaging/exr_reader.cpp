#include "imaging/exr_reader.h"

#include "imaging/exr_stream.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <OpenEXR/ImfArray.h>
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
    : file_(std::move(file)), stream_(std::make_unique<imfIStream>(file_.get()))
{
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

    const std::size_t w = std::size_t(width_);
    Imf::Array2D<Imf::Rgba> pixels(height_, width_);
    // Data-window pixel (x, y) lands at index (y - min y) * width + (x - min x); the base is
    // computed in integers so that no pointer leaves the buffer.
    const std::ptrdiff_t offset = -std::ptrdiff_t(min_x_) - std::ptrdiff_t(min_y_) * std::ptrdiff_t(w);
    Imf::Rgba* base = reinterpret_cast<Imf::Rgba*>(reinterpret_cast<std::intptr_t>(&pixels[0][0])
        + offset * std::intptr_t(sizeof(Imf::Rgba)));
    input_->setFrameBuffer(base, 1, w);
    input_->readPixels(min_y_, max_y_);

    tbb::task_group_context context;
    tbb::parallel_for(
        tbb::blocked_range<int>(0, height_, 1),
        [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y != rows.end(); ++y) {
                auto* out = reinterpret_cast<rgba16f_pixel_t*>(raw.row(y));
                const Imf::Rgba* in = pixels[y];
                for (std::size_t x = 0; x < w; ++x)
                    out[x] = rgba16f_pixel_t(half_t(replace_non_finite(in[x].r)), half_t(replace_non_finite(in[x].g)),
                        half_t(replace_non_finite(in[x].b)), half_t(replace_non_finite(in[x].a)));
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
