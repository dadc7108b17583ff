// The application controller's standard-library update: the Downloads menu's update and
// the start-up check, with the library window's thumbnail scan after new packages.

#include "app/core/application/app_manager.h"

#include "app/library/library.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/opt_out_question.h"
#include "app/update/package_startup.h"

#include <wx/intl.h>

namespace app {
namespace {

empty_library_answer_t ask_about_empty_library(wxWindow* parent)
{
    opt_out_box_t box;
    box.parent = parent;
    box.message = _("Your library of materials, environments and backgrounds is empty, check for available downloads?");
    box.caption = _("Warning");
    box.style = wxOK | wxCANCEL | wxCENTRE;
    box.check_label = _("Don't show this message again");
    const opt_out_answer_t answer = ask_opt_out_question(box);
    return {answer.button == wxID_OK, answer.checked};
}

} // namespace

void app_manager_t::update_standard_library()
{
    run_standard_library_update(*this, [this] {
        if (library)
            library->update_thumbnails();
    });
}

void app_manager_t::check_standard_library(std::function<void()> done)
{
    run_standard_library_check(
        *this, [this] { return ask_about_empty_library(main_frame); },
        [this] {
            if (library)
                library->update_thumbnails();
        },
        std::move(done));
}

} // namespace app
