/*
 * Checks an animation's output before rendering. The folder must exist, be a directory and allow
 * writing and entering. After that, a video extension opens the encoder and an image extension
 * must be one the writer knows. Every failure becomes a translated message naming the file.
 * frame_failure_message turns the frame taker's counts into the message shown after the render.
 */
#include "app/core/animation/animation_output.h"

#include "app/core/animation/animation_frames.h"
#include "app/core/text/display_text.h"

#include <boost/filesystem/operations.hpp>
#include <wx/intl.h>

#include <unistd.h>

#include <array>
#include <algorithm>

namespace app {

namespace {

namespace fs = boost::filesystem;

// Why files cannot be made in `folder`; empty when they can.
wxString folder_problem(const fs::path& folder)
{
    boost::system::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_not_found) {
        // A name below a file reads as missing; say what is really in the way.
        for (fs::path above = folder.parent_path(); !above.empty(); above = above.parent_path()) {
            const fs::file_status found = fs::status(above, error);
            if (found.type() != fs::file_not_found) {
                return found.type() == fs::directory_file ? _("the folder does not exist") : _("the folder is no directory");
            }
        }
        return _("the folder does not exist");
    }
    // Any other status error also reads as no directory.
    if (error || status.type() != fs::directory_file) {
        return _("the folder is no directory");
    }
    // W_OK is needed to create files in the folder and X_OK to reach them.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return _("the folder is not writable");
    }
    return {};
}

bool known_image_extension(const std::string& extension)
{
    // Compared against the lower-cased extension, so ".PNG" matches ".png".
    static const std::array<std::string, 8> known = {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".bmp", ".hdr", ".exr"};
    return std::find(known.begin(), known.end(), extension) != known.end();
}

wxString output_message(const fs::path& output, const wxString& reason)
{
    return wxString::Format(_("Cannot write the animation to \"%s\": %s."), display_path(output), reason);
}

} // namespace

wxString settle_animation_output(const fs::path& output, av_encoder_t& encoder, const scenix::math::vec<int, 2>& resolution,
                                 float fps)
{
    // A bare file name is checked against the current directory.
    const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
    if (const wxString problem = folder_problem(folder); !problem.empty()) {
        return output_message(output, problem);
    }
    const std::string extension = lower_extension(output);
    if (is_video_extension(extension)) {
        // For example, 721 x 480 is refused before any encoder is opened.
        if (resolution.x() % 2 != 0 || resolution.y() % 2 != 0) {
            return output_message(output, _("the video needs an even width and height"));
        }
        // The path's own bytes as text: wstring() converts through the locale, which fails
        // for any name beyond ASCII under a C or POSIX locale.
        if (!encoder.open(wxString::FromUTF8(output.string()).ToStdWstring(), resolution, int(fps))) {
            // Removes anything the failed open may have created, ignoring errors, so no file is
            // left behind.
            boost::system::error_code ignored;
            fs::remove(output, ignored);
            return output_message(output, _("the video encoder cannot write this file"));
        }
        return {};
    }
    if (!known_image_extension(extension)) {
        return output_message(output, _("no video or image format matches the file name"));
    }
    return {};
}

wxString frame_failure_message(const frame_failures_t& failures)
{
    if (failures.failed == 0) {
        return {};
    }
    // The counts are cast to long long to match %lld, and the error text goes through display_text
    // before it is shown.
    return wxString::Format(_("%lld of %lld frames could not be written.\nFirst error: %s"), static_cast<long long>(failures.failed),
                            static_cast<long long>(failures.frames), display_text(failures.first_error));
}

} // namespace app
