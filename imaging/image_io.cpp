/*
 * Reads and writes images by choosing the format's reader or writer from the path's extension.
 * Both directions first check the whole name against a case-insensitive pattern and take its
 * lower-cased extension. read_by_extension builds the reader on the opened file and sets the gamma
 * only after the read returns. read_any_image adds the path to every failure. read_image fills a
 * fresh shared image and hands it and the gamma over only on success, and writes go through
 * output_file_t, committed after the writer finishes.
 */
#include "imaging/image_io.h"

#include "imaging/bmp_reader.h"
#include "imaging/bmp_writer.h"
#include "imaging/exr_reader.h"
#include "imaging/exr_writer.h"
#include "imaging/file_mgr.h"
#include "imaging/file_mgr_output.h"
#include "imaging/hdr_reader.h"
#include "imaging/hdr_writer.h"
#include "imaging/ies_reader.h"
#include "imaging/image_io_error.h"
#include "imaging/jpeg_reader.h"
#include "imaging/jpeg_writer.h"
#include "imaging/png_reader.h"
#include "imaging/png_writer.h"
#include "imaging/tga_reader.h"
#include "imaging/tiff_reader.h"
#include "imaging/tiff_writer.h"

#include <boost/make_shared.hpp>

#include <cctype>
#include <regex>
#include <stdexcept>

namespace gilext {

namespace {

// The fixed size of the map an IES profile is sampled into, passed to the reader with 16 bits and
// one channel.
constexpr int ies_width = 512;
constexpr int ies_height = 256;

[[noreturn]] void throw_name_error(const std::string& path)
{
    throw_io_failure("Syntax error in file name or format not supported: " + path);
}

// The lower-cased extension of a name that matches `pattern` (sub-match 3).
std::string checked_extension(const std::string& path, const std::regex& pattern)
{
    std::smatch match;
    // regex_match must cover the whole path: "photo.PNG" gives sub-match 3 "PNG", returned as
    // "png", while a name with no dot or with an unlisted extension throws.
    if (!std::regex_match(path, match, pattern))
        throw_name_error(path);
    std::string extension = match[3].str();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::string reading_extension(const std::string& path)
{
    // The greedy (.+) makes the last dot the separator, so "a.b.tif" yields "tif"; tga is accepted
    // only for reading.
    static const std::regex pattern(
        "(.+)(\\.)((png$)|(jpg$)|(jpeg$)|(bmp$)|(tga$)|(tif$)|(tiff$)|(hdr$)|(exr$)|(IES$)|(ies$))",
        std::regex_constants::ECMAScript | std::regex_constants::icase);
    return checked_extension(path, pattern);
}

std::string writing_extension(const std::string& path)
{
    // The same pattern without tga, so a name ending in .tga fails the check before any file is
    // created.
    static const std::regex pattern(
        "(.+)(\\.)((png$)|(jpg$)|(jpeg$)|(bmp$)|(tif$)|(tiff$)|(hdr$)|(exr$)|(IES$)|(ies$))",
        std::regex_constants::ECMAScript | std::regex_constants::icase);
    return checked_extension(path, pattern);
}

// Builds the format's reader over the opened file (its header is checked on construction),
// then matches, prepares and fills the image.
template <typename Reader, typename... Args>
void read_with(const std::string& path, any_image_t& image, Args... args)
{
    // Extra arguments follow the file into the reader's constructor; the ies branch passes 512,
    // 256, 16 and 1 this way.
    Reader reader(file_mgr(path.c_str(), "rb"), args...);
    reader.read_image(image);
}

// The file is written under a temporary name and replaces `path` only when complete.
template <typename Writer, typename... Args>
void write_with(const std::string& path, const any_image_view_t& view, Args... args)
{
    output_file_t file(path);
    Writer(file, args...).apply(view);
    // If the writer throws, commit is never reached, so the exception propagates before the
    // temporary file replaces the target.
    file.commit();
}

} // namespace

namespace {

void read_by_extension(const std::string& path, const std::string& extension, any_image_t& image, float* gamma)
{
    // The default for display-encoded formats; the hdr, exr and ies branches overwrite it with
    // 1.0, and *gamma is written only after the reader returns.
    float file_gamma = 2.2f;
    if (extension == "hdr") {
        read_with<hdr_reader_dynamic>(path, image);
        file_gamma = 1.0f;
    } else if (extension == "exr") {
        read_with<exr_reader_dynamic>(path, image);
        file_gamma = 1.0f;
    } else if (extension == "png") {
        read_with<png_reader_dynamic>(path, image);
    } else if (extension == "jpg" || extension == "jpeg") {
        read_with<jpeg_reader_dynamic>(path, image);
    } else if (extension == "tif" || extension == "tiff") {
        // The TIFF reader takes the path itself rather than a file opened by file_mgr.
        tiff_reader_dynamic(path).read_image(image);
    } else if (extension == "bmp") {
        read_with<bmp_reader_dynamic>(path, image);
    } else if (extension == "tga") {
        read_with<tga_reader_dynamic>(path, image);
    } else if (extension == "ies") {
        read_with<ies_reader_dynamic>(path, image, ies_width, ies_height, 16, 1);
        file_gamma = 1.0f;
    } else {
        throw_name_error(path);
    }
    *gamma = file_gamma;
}

} // namespace

void read_any_image(const std::string& path, any_image_t& image, float* gamma)
{
    const std::string extension = reading_extension(path);
    // Every failure of a reader names the file: the message reaches the user and the log.
    try {
        read_by_extension(path, extension, image, gamma);
    } catch (const std::ios_base::failure& e) {
        throw_io_failure(failure_text(e) + " (" + path + ")");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The JPEG and OpenEXR libraries' own errors keep their kind.
        throw std::runtime_error(std::string(e.what()) + " (" + path + ")");
    }
}

void read_image(const std::string& path, boost::shared_ptr<any_image_t>& out, float* gamma)
{
    // Read straight into the shared image: the image type copies where it could move.
    auto image = boost::make_shared<any_image_t>();
    // A local copy is filled so that a throwing read leaves the caller's gamma untouched, and
    // `out` is assigned only after the read succeeds.
    float file_gamma = *gamma;
    read_any_image(path, *image, &file_gamma);
    out = std::move(image);
    *gamma = file_gamma;
}

void write_view(const std::string& path, const any_image_view_t& view, int quality)
{
    const std::string extension = writing_extension(path);
    // Only the JPEG writer receives `quality`; tga and ies names never get past writing_extension.
    if (extension == "hdr")
        write_with<hdr_writer>(path, view);
    else if (extension == "exr")
        write_with<exr_writer>(path, view);
    else if (extension == "bmp")
        write_with<bmp_writer>(path, view);
    else if (extension == "png")
        write_with<png_writer>(path, view);
    else if (extension == "jpg" || extension == "jpeg")
        write_with<jpeg_writer>(path, view, quality);
    else if (extension == "tif" || extension == "tiff")
        write_with<tiff_writer>(path, view);
    else
        // ies is read but never written.
        throw_name_error(path);
}

void write_image(const std::string& path, const boost::shared_ptr<any_image_t>& image, int quality)
{
    // `image` must hold an image; it is dereferenced without a check.
    write_view(path, boost::gil::view(*image), quality);
}

} // namespace gilext
