/*
 * Encodes a view as a Radiance file through output_file_t: apply writes the text header, then
 * converts each row to RGBE bytes and writes it encoded or flat. Each scanline is encoded as four
 * component planes read with stride 4, with literals up to the next run of at least min_run equal
 * bytes.
 */
#include "imaging/hdr_writer.h"

#include "imaging/file_mgr_output.h"
#include "imaging/image_io_convert.h"
#include "imaging/image_io_view.h"

#include <algorithm>
#include <string>

namespace gilext {

namespace {

// A run packet's count byte is 128 + run, so max_run keeps it within 255; a literal count of 128
// stays below the reader's run threshold, which starts above 128.
constexpr int min_run = 4;
constexpr int max_run = 127;
constexpr int max_literal = 128;

// Length of the run of equal bytes at i (at most max_run).
int run_length(const std::uint8_t* values, int stride, int i, int n)
{
    int length = 1;
    while (i + length < n && length < max_run && values[(i + length) * stride] == values[i * stride])
        ++length;
    return length;
}

void encode_component(const std::uint8_t* values, int stride, int n, std::vector<std::uint8_t>& out)
{
    int i = 0;
    while (i < n) {
        // Find the next run worth a run packet; the bytes before it go out as literals.
        int start = i;
        // Example: A A B B B B B C gives start 2 and run 5, so this pass writes 2 A A and 133 B,
        // and the next pass writes 1 C.
        int run = 0;
        while (start < n) {
            run = run_length(values, stride, start, n);
            if (run >= min_run)
                break;
            start += run;
            // Cleared so that a search reaching n leaves no run, and only literals are written.
            run = 0;
        }
        while (i < start) {
            const int count = std::min(max_literal, start - i);
            out.push_back(static_cast<std::uint8_t>(count));
            for (int k = 0; k < count; ++k)
                out.push_back(values[(i + k) * stride]);
            i += count;
        }
        if (run >= min_run) {
            out.push_back(static_cast<std::uint8_t>(128 + run));
            out.push_back(values[start * stride]);
            i = start + run;
        }
    }
}

} // namespace

void encode_hdr_rle_scanline(const std::uint8_t* pixels, int width, std::vector<std::uint8_t>& out)
{
    out.push_back(2);
    out.push_back(2);
    // apply passes only widths up to 0x7fff, so this byte has bit 7 clear, which the reader needs
    // in order to recognise the new form.
    out.push_back(static_cast<std::uint8_t>(width >> 8));
    out.push_back(static_cast<std::uint8_t>(width & 0xff));
    for (int component = 0; component < 4; ++component)
        encode_component(pixels + component, 4, width, out);
}

void hdr_writer::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(raw.height) + " +X "
        + std::to_string(raw.width) + "\n";
    file_.write(header.data(), header.size(), "hdr_writer");

    const bool rle = raw.width >= 8 && raw.width <= 0x7fff;
    std::vector<std::uint8_t> line(std::size_t(raw.width) * 4);
    std::vector<std::uint8_t> encoded;
    for (std::ptrdiff_t y = 0; y < raw.height; ++y) {
        convert_row_to_rgbe8(raw, y, line.data());
        if (rle) {
            encoded.clear();
            encode_hdr_rle_scanline(line.data(), static_cast<int>(raw.width), encoded);
            file_.write(encoded.data(), encoded.size(), "hdr_writer");
        } else {
            file_.write(line.data(), line.size(), "hdr_writer");
        }
    }
}

} // namespace gilext
