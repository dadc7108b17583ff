/*
 * Writes the rendered picture to an image file and builds the Save Image dialog's filter string.
 * write_render_image always computes both the linear float image and the 8-bit display image, then
 * keeps one of them according to the file's extension. save_image_wildcard joins one
 * "description|patterns" pair per format and passes the result through case_blind_filter.
 */
#include "app/core/render/render_image_file.h"

#include "app/core/render/tone_mapping.h"
#include "app/core/text/import_formats.h"

#include "imaging/image_io.h"

#include <wx/intl.h>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>

#include <utility>
#include <vector>

namespace app {
namespace {

// "*.jpg;*.jpeg" for {"jpg", "jpeg"}.
wxString patterns(const std::vector<const char*>& extensions)
{
    wxString out;
    for (const char* extension : extensions)
        out += (out.empty() ? "*." : ";*.") + wxString(extension);
    return out;
}

} // namespace

bool is_hdr_image_extension(const std::string& extension)
{
    const std::string lower = boost::algorithm::to_lower_copy(extension);
    // The extension comes from boost::filesystem::path with its dot, so ".EXR" lowers to ".exr"
    // and matches, while "exr" without the dot does not.
    return lower == ".exr" || lower == ".hdr";
}

void write_render_image(const std::string& path, const plexo::iptr<vorta::i_renderer_t>& renderer,
                        const std::shared_ptr<vorta::render_buffer_t>& buffer)
{
    gilext::rgba32f_image_t linear;
    gilext::rgba8_image_t display;
    compute_images(renderer, buffer, linear, display);
    boost::shared_ptr<gilext::any_image_t> image;
    if (is_hdr_image_extension(boost::filesystem::path(path).extension().string()))
        image = boost::make_shared<gilext::any_image_t>(std::move(linear));
    else
        image = boost::make_shared<gilext::any_image_t>(std::move(display));
    // The 100 is the quality passed to the writer; formats without a quality setting are given it
    // as well.
    gilext::write_image(path, image, 100);
}

wxString save_image_wildcard()
{
    // The description shows the lower-case patterns; the filter matches both cases.
    const std::vector<std::pair<wxString, std::vector<const char*>>> filters = {
        {_("JPEG files"), {"jpg", "jpeg"}},
        {_("PNG files"), {"png"}},
        {_("BMP files"), {"bmp"}},
        {_("TIFF files"), {"tif", "tiff"}},
        {_("EXR files"), {"exr"}},
        {_("HDR files"), {"hdr"}},
        {_("All image files"), {"jpg", "jpeg", "png", "bmp", "tif", "tiff", "exr", "hdr"}},
        {_("All HDRI files"), {"exr", "hdr"}},
    };
    wxString wildcard;
    for (const auto& [description, extensions] : filters) {
        if (!wildcard.empty())
            wildcard += "|";
        // Each entry becomes, for example, "JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg", and entries
        // are joined by "|", the wxWidgets wildcard form of alternating descriptions and patterns.
        wildcard += description + " (" + patterns(extensions) + ")|" + patterns(extensions);
    }
    return case_blind_filter(wildcard);
}

} // namespace app
