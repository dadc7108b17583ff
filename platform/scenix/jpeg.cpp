/*
 * Turns JPEG bytes into 8-bit gray or RGB pixels, and such pixels back into JPEG bytes, using
 * libjpeg, and reports every codec failure as std::runtime_error. Each public entry checks its
 * arguments and sets up an error_manager_t whose handlers longjmp back into run_decompress or
 * run_compress. It then destroys the codec itself once the run has returned, whether the run
 * succeeded, jumped back or threw. When a run returns false, the reason is in the manager's
 * message buffer, and the entry throws that text through fail, which adds the "JPEG: " prefix.
 */
#include "scenix/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

namespace scenix {

namespace {

// libjpeg reports errors through this manager; it jumps back to the call that set `jump`
// (only C frames and plain data lie in between), which then throws. Warnings count as
// errors: they mean corrupt data.
struct error_manager_t {
    // This must stay the first member: libjpeg keeps a pointer to it, and on_error casts that
    // pointer back to the whole manager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // This is filled by format_message when libjpeg fails, or by run_decompress for an image that
    // is too large; it stays empty otherwise.
    char message[JMSG_LENGTH_MAX];
};

// This replaces libjpeg's error_exit, which must not return to the library. It formats the codec's
// text into the manager first, because the frame that set the jump throws that text later.
[[noreturn]] void on_error(j_common_ptr codec)
{
    auto* e = reinterpret_cast<error_manager_t*>(codec->err);
    (*codec->err->format_message)(codec, e->message);
    std::longjmp(e->jump, 1);
}

// libjpeg passes −1 for a warning and 0 or more for trace messages; trace messages are dropped
// here.
void on_message(j_common_ptr codec, int level)
{
    if (level < 0) // a warning: corrupt data
        on_error(codec);
}

// This must run before jpeg_create_*, because the create call reads codec.err.
template <class Codec>
void install(error_manager_t& e, Codec& codec)
{
    codec.err = jpeg_std_error(&e.pub);
    e.pub.error_exit = on_error;
    e.pub.emit_message = on_message;
    e.message[0] = 0;
}

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error("JPEG: " + text); }

// Everything between setjmp and the codec calls is plain data, so the jump skips no destructor.
bool run_decompress(jpeg_decompress_struct& codec, error_manager_t& e, const std::uint8_t* data, std::size_t bytes, jpeg_image_t& out)
{
    // setjmp returns nonzero only when on_error jumps back; the codec is then half-run, and the
    // caller destroys it.
    if (setjmp(e.jump))
        return false;
    jpeg_create_decompress(&codec);
    jpeg_mem_src(&codec, data, static_cast<unsigned long>(bytes));
    jpeg_read_header(&codec, TRUE);
    // A gray source stays one channel and every other colour space is requested as RGB, so
    // output_components comes out as 1 or 3.
    codec.out_color_space = codec.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    // This fills in the output width, height and components without starting decompression, so the
    // size can be checked before any buffer is allocated.
    jpeg_calc_output_dimensions(&codec);
    const std::size_t w = codec.output_width, h = codec.output_height, c = std::size_t(codec.output_components);
    // Example: 20000x20000 RGB is 1.2e9 bytes, which is over jpeg_max_bytes (2^28 = 268435456), so
    // it is refused even though each side is under jpeg_max_side.
    if (w == 0 || h == 0 || w > std::size_t(jpeg_max_side) || h > std::size_t(jpeg_max_side) || w * h * c > jpeg_max_bytes) {
        std::snprintf(e.message, sizeof e.message, "image of %zux%zu pixels is too large", w, h);
        // This returns without a jump; the caller still destroys the created codec and then throws
        // this message.
        return false;
    }
    out.size = {int(w), int(h)};
    out.channels = int(c);
    // If this throws, the catch in jpeg_decompress destroys the codec before rethrowing.
    out.pixels.resize(w * h * c); // may throw std::bad_alloc before the codec runs on
    jpeg_start_decompress(&codec);
    while (codec.output_scanline < codec.output_height) {
        // Each scanline is written in place at row·w·c, with no padding between rows.
        JSAMPROW row = out.pixels.data() + std::size_t(codec.output_scanline) * w * c;
        jpeg_read_scanlines(&codec, &row, 1);
    }
    jpeg_finish_decompress(&codec);
    return true;
}

bool run_compress(jpeg_compress_struct& codec, error_manager_t& e, const math::vec2i& size, int channels, const std::uint8_t* pixels,
                  int quality, unsigned char** buffer, unsigned long* bytes)
{
    if (setjmp(e.jump))
        return false;
    jpeg_create_compress(&codec);
    // libjpeg allocates *buffer and grows it as it writes, and *bytes ends up as the length
    // written.
    jpeg_mem_dest(&codec, buffer, bytes);
    codec.image_width = JDIMENSION(size[0]);
    codec.image_height = JDIMENSION(size[1]);
    codec.input_components = channels;
    // The caller has already limited channels to 1 or 3, so this covers every case.
    codec.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, quality, TRUE);
    jpeg_start_compress(&codec, TRUE);
    const std::size_t stride = std::size_t(size[0]) * std::size_t(channels);
    while (codec.next_scanline < codec.image_height) {
        // libjpeg's row type is non-const, but jpeg_write_scanlines only reads from it.
        JSAMPROW row = const_cast<std::uint8_t*>(pixels) + std::size_t(codec.next_scanline) * stride;
        jpeg_write_scanlines(&codec, &row, 1);
    }
    jpeg_finish_compress(&codec);
    return true;
}

} // namespace

jpeg_image_t jpeg_decompress(const std::uint8_t* data, std::size_t bytes)
{
    // Missing input fails before any codec is created, so there is nothing to destroy.
    if (!data || bytes == 0)
        fail("no data");
    // The codec and the manager live in this frame, outside the setjmp call, so they stay valid
    // after on_error jumps back.
    jpeg_decompress_struct codec{};
    error_manager_t e{};
    install(e, codec);
    jpeg_image_t out;
    bool ok = false;
    // A longjmp never reaches this catch, because it ends as a false return. Only a C++ exception,
    // such as bad_alloc from the resize, arrives here.
    try {
        ok = run_decompress(codec, e, data, bytes, out);
    } catch (...) {
        jpeg_destroy_decompress(&codec);
        throw;
    }
    jpeg_destroy_decompress(&codec);
    if (!ok)
        fail(e.message);
    return out;
}

jpeg_image_t jpeg_decompress(const blob_t& data) { return jpeg_decompress(data.data(), data.size()); }

blob_t jpeg_compress(const math::vec2i& size, int channels, const std::uint8_t* pixels, int quality)
{
    if (channels != 1 && channels != 3)
        fail("only 1 or 3 channels can be written");
    if (size[0] <= 0 || size[1] <= 0 || size[0] > jpeg_max_side || size[1] > jpeg_max_side)
        fail("image size out of range");
    if (!pixels)
        fail("no pixels");
    if (quality < 1 || quality > 100)
        fail("quality out of range");
    jpeg_compress_struct codec{};
    error_manager_t e{};
    install(e, codec);
    unsigned char* buffer = nullptr; // the codec's memory destination, freed with free()
    unsigned long bytes = 0;
    const bool ok = run_compress(codec, e, size, channels, pixels, quality, &buffer, &bytes);
    // The codec is destroyed first. The memory buffer is then owned by unique_ptr, which frees it
    // on the throw path and on the return path alike.
    jpeg_destroy_compress(&codec);
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
    if (!ok)
        fail(e.message);
    // The bytes are copied into the blob; the codec's buffer is freed when owned goes out of
    // scope.
    return blob_t(owned.get(), owned.get() + bytes);
}

} // namespace scenix
