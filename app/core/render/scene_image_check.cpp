/*
 * Checks an image file before the scene takes it. scene_image_problem tries a full read and turns
 * any failure into text, with an empty string meaning the image is usable. check_scene_image logs
 * that text together with the path and shows it in an error box.
 */
#include "app/core/render/scene_image_check.h"

#include "app/core/jobs/message_box.h"
#include "app/core/log/flog_stream.h"
#include "app/core/text/display_text.h"

#include "imaging/image_io.h"

#include <wx/intl.h>

#include <exception>

namespace app {

std::string scene_image_problem(const boost::filesystem::path& file)
{
    try {
        boost::shared_ptr<gilext::any_image_t> image;
        float gamma = 1.0f;
        // The gamma the reader reports is not used; only success and the presence of a picture
        // matter.
        gilext::read_image(file.string(), image, &gamma);
        // A read that returns no image without throwing is still a problem, so it gets its own
        // message.
        return image ? std::string() : std::string("no picture in the file");
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        // Exceptions not derived from std::exception are caught here, so the function itself never
        // throws.
        return "unknown error";
    }
}

bool check_scene_image(const boost::filesystem::path& file, const wxString& caption)
{
    const std::string problem = scene_image_problem(file);
    if (problem.empty())
        return true;
    // The log line uses the raw path and message, while the box converts both for display.
    flog << "Cannot use the image " + file.string() + ": " + problem + "\n";
    message_box(wxString::Format(_("The image %s cannot be read, so the scene keeps its present one:\n%s"),
                                 display_path(file), display_text(problem)),
                caption, wxOK | wxICON_ERROR | wxCENTRE);
    return false;
}

} // namespace app
