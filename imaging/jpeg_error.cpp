#include "imaging/jpeg_error.h"

#include <jerror.h>

#include <stdexcept>
#include <string>

namespace gilext {

namespace {

// Warnings pass, except those that say the data ended early: the library would go on and
// hand back an image whose missing part it made up.
void on_message(j_common_ptr cinfo, int level)
{
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        throw_jpeg_error(cinfo);
}

} // namespace

jpeg_error_mgr* jpeg_install_errors(jpeg_error_manager& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    manager->error_exit = &throw_jpeg_error;
    manager->emit_message = &on_message;
    errors.message[0] = '\0';
    return manager;
}

void throw_jpeg_error(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<jpeg_error_manager*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->landing, 1);
}

void raise_jpeg_error(const jpeg_error_manager& errors)
{
    throw std::runtime_error(std::string(errors.message));
}

} // namespace gilext
