/*
 * Writes any image view as a ZIP-compressed OpenEXR file with half RGBA channels. The whole image
 * is first converted into one in-memory buffer, then handed to the library's RGBA writer in a
 * single call.
 */
#include "imaging/exr_writer.h"

#include "imaging/exr_stream.h"
#include "imaging/file_mgr_output.h"
#include "imaging/image_io_view.h"
#include "imaging/pixel_convert.h"

#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>

namespace gilext {

void exr_writer::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    const int width = static_cast<int>(raw.width);
    const int height = static_cast<int>(raw.height);
    // Data and display windows start at (0, 0), with pixel aspect 1, the screen window centred at
    // the origin with width 1, and scan lines stored in increasing y.
    Imf::Header header(width, height, 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
    imfOStream stream(file_.get());
    Imf::RgbaOutputFile output(stream, header, Imf::WRITE_RGBA, Imf::globalThreadCount());

    Imf::Array2D<Imf::Rgba> pixels(height, width);
    // visit_pixel_type calls the lambda with a tag whose type is the view's pixel type, so each
    // row is read as that type.
    visit_pixel_type(raw.index, [&](auto t) {
        using P = typename decltype(t)::type;
        for (int y = 0; y < height; ++y) {
            const P* in = reinterpret_cast<const P*>(raw.row(y));
            for (int x = 0; x < width; ++x) {
                rgba32f_pixel_t p;
                convert_pixel(in[x], p);
                pixels[y][x] = Imf::Rgba(half(float(p[0])), half(float(p[1])), half(float(p[2])), half(float(p[3])));
            }
        }
    });
    // Strides count whole pixels: 1 across and width down.
    output.setFrameBuffer(&pixels[0][0], 1, std::size_t(width));
    output.writePixels(height);
}

} // namespace gilext
