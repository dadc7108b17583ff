#include "imaging/image_io_view.h"

#include "imaging/image_io_error.h"

#include <boost/variant2/variant.hpp>

namespace gilext {

raw_view_t raw_view(const any_image_view_t& view)
{
    raw_view_t raw;
    raw.index = static_cast<int>(view.index());
    boost::variant2::visit(
        [&](const auto& v) {
            raw.width = v.width();
            raw.height = v.height();
            raw.row_stride = static_cast<std::ptrdiff_t>(v.pixels().row_size());
            if (raw.width > 0 && raw.height > 0)
                raw.first = reinterpret_cast<std::uint8_t*>(&v(0, 0));
        },
        view);
    return raw;
}

void prepare_image(any_image_t& image, int index, std::ptrdiff_t width, std::ptrdiff_t height)
{
    if (!image_size_allowed(width, height))
        throw_io_failure("dynamic_io: image size out of range");
    if (index < 0 || index >= pixel_type_count)
        throw_io_failure("dynamic_io: unsupported view type for the given file format");
    // Built in place (the old image released first): assigning a made image would copy
    // every pixel, the image type having no move.
    image = any_image_t();
    visit_pixel_type(index, [&](auto t) {
        using P = typename decltype(t)::type;
        image.template emplace<image_of<P>>(width, height, 0);
    });
}

} // namespace gilext
